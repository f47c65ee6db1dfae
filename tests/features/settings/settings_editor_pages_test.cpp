// The business information, currency, tax and default discount pages: fields filled
// once, typed values stored trimmed by "Save Changes", chips, cards and switches stored
// at once, each page's refusals and messages; and the Settings page opening each.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/sales/providers/cart_provider.h"
#include "features/settings/presentation/screens/business_info_screen.h"
#include "features/settings/presentation/screens/currency_screen.h"
#include "features/settings/presentation/screens/default_discount_screen.h"
#include "features/settings/presentation/screens/tax_settings_screen.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/toggle_switch.h"
#include "support/printing_fixture.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using printingtest::Fixture;

namespace {

// The host belongs to the window, not to a page. currentText() reads the bar on view, and
// waitingCount() leaves that bar out.
SnackBarHost* snacks(Fixture& f) { return SnackBarHost::of(f.window.get()); }

// A missing widget fails the test here, but QVERIFY2 returns from this helper alone, so the
// caller's next lines still run.
void click(Fixture& f, const QString& name) {
  QWidget* w = f.find(name);
  QVERIFY2(w, qPrintable(name));
  QTest::mouseClick(w, Qt::LeftButton);
}

// Clears first, so the result is exactly the given text and not an addition to the filled value.
// The text arrives as key events, blanks included; an empty text just leaves the field empty.
void typeInto(Fixture& f, const QString& field, const QString& text) {
  auto* edit = f.find<QLineEdit>(field);
  QVERIFY2(edit, qPrintable(field));
  edit->clear();
  QTest::keyClicks(edit, text);
}

// Returns names instead of a flag, so one comparison proves both that the right chip is selected
// and that no other chip with the prefix is. An empty list means that none is.
QStringList selectedChips(Fixture& f, const QString& prefix) {
  QStringList out;
  for (auto* chip : f.window->findChildren<ChoiceChip*>())
    if (chip->objectName().startsWith(prefix) && chip->isSelected()) out << chip->objectName();
  return out;
}

}  // namespace

// The tests follow one path: set the stored values, push the page, act on it through its object
// names, then compare the notifier's state, the preference store and the message. Comparing state
// and store separately matters, because a page could update one and miss the other.
class SettingsEditorPagesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }
  // Undoes the dark theme of the layout rows, which would otherwise stay on for the whole
  // application.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // Business information.

  void theBusinessFieldsStartFromTheStoredValuesOrTheDefaults() {
    // Nothing is stored before the push, so the name shows its default and the other three fields
    // are empty.
    Fixture f;
    f.push(new BusinessInfoScreen(*f.container));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("businessNameField"))->text(), QStringLiteral("Varnok Business"));
    QCOMPARE(f.find<QPlainTextEdit>(QStringLiteral("businessAddressField"))->toPlainText(), QString());
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("businessPhoneField"))->text(), QString());
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("businessEmailField"))->text(), QString());

    // Filled once: a change made elsewhere while the page is open does not reach them.
    f.store({.businessInfo = BusinessInfo{QStringLiteral("Elsewhere"), {}, {}, {}}});
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("businessNameField"))->text(), QStringLiteral("Varnok Business"));

    // Here the store comes before the push, the opposite order of the case above, so the fields
    // take the stored values.
    Fixture again;
    again.store({.businessInfo = BusinessInfo{QStringLiteral("Mama Mboga"), QStringLiteral("Moi Avenue 4"),
                                              QStringLiteral("0712 345 678"), QStringLiteral("mama@shop.test")}});
    again.push(new BusinessInfoScreen(*again.container));
    QCOMPARE(again.find<QLineEdit>(QStringLiteral("businessNameField"))->text(), QStringLiteral("Mama Mboga"));
    QCOMPARE(again.find<QPlainTextEdit>(QStringLiteral("businessAddressField"))->toPlainText(),
             QStringLiteral("Moi Avenue 4"));
    QCOMPARE(again.find<QLineEdit>(QStringLiteral("businessPhoneField"))->text(), QStringLiteral("0712 345 678"));
  }

  // Trimming works on the ends alone: " Tom Mboya St\nNairobi \n" becomes "Tom Mboya St\nNairobi",
  // with the inner line break kept.
  void savingStoresTheFourTextsTrimmedAndLeavesTheFieldsAsTyped() {
    Fixture f;
    f.push(new BusinessInfoScreen(*f.container));
    typeInto(f, QStringLiteral("businessNameField"), QStringLiteral("  Duka La Juma "));
    f.find<QPlainTextEdit>(QStringLiteral("businessAddressField"))
        ->setPlainText(QStringLiteral(" Tom Mboya St\nNairobi \n"));
    typeInto(f, QStringLiteral("businessPhoneField"), QStringLiteral(" 0712 000 111"));
    // The address is stored without a check of its form; the page trims it and accepts it.
    typeInto(f, QStringLiteral("businessEmailField"), QStringLiteral("not an e-mail  "));
    click(f, QStringLiteral("saveBusinessInfoButton"));

    const BusinessInfo stored = f.settings().state().businessInfo;
    QCOMPARE(stored, (BusinessInfo{QStringLiteral("Duka La Juma"), QStringLiteral("Tom Mboya St\nNairobi"),
                                   QStringLiteral("0712 000 111"), QStringLiteral("not an e-mail")}));
    auto p = prefs::open();
    QCOMPARE(p->value(QStringLiteral("biz_name")).toString(), QStringLiteral("Duka La Juma"));
    QCOMPARE(p->value(QStringLiteral("biz_address")).toString(), QStringLiteral("Tom Mboya St\nNairobi"));
    QCOMPARE(p->value(QStringLiteral("biz_phone")).toString(), QStringLiteral("0712 000 111"));
    QCOMPARE(p->value(QStringLiteral("biz_email")).toString(), QStringLiteral("not an e-mail"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("businessNameField"))->text(), QStringLiteral("  Duka La Juma "));
    QCOMPARE(snacks(f)->currentText(), QStringLiteral("Business information saved"));
  }

  // A name of blanks is not refused. It is trimmed to nothing and stored empty, and the default
  // name does not take its place.
  void anEmptyNameIsStoredAndASecondSaveReplacesTheMessage() {
    Fixture f;
    f.push(new BusinessInfoScreen(*f.container));
    typeInto(f, QStringLiteral("businessNameField"), QStringLiteral("   "));
    click(f, QStringLiteral("saveBusinessInfoButton"));
    QCOMPARE(f.settings().state().businessInfo.name, QString());
    QCOMPARE(prefs::open()->value(QStringLiteral("biz_name")).toString(), QString());
    // Kept just to compare addresses later. The bar may be gone by then, so the pointer must not
    // be used for anything else.
    QWidget* first = snacks(f)->currentBar();
    click(f, QStringLiteral("saveBusinessInfoButton"));
    // The showing bar was hidden first, so the fresh one does not wait behind it (beyond
    // the hidden bar's exit, with motion on; far less than its four seconds).
    QTRY_COMPARE_WITH_TIMEOUT(snacks(f)->waitingCount(), 0, 1000);
    // Retried, because the old bar can still be current while it leaves. The text alone would
    // prove nothing, since both bars say the same.
    QTRY_VERIFY(snacks(f)->currentBar() != first);
    QCOMPARE(snacks(f)->currentText(), QStringLiteral("Business information saved"));
  }

  void changeLogoOnlySaysItIsComing() {
    Fixture f;
    f.push(new BusinessInfoScreen(*f.container));
    // A copy, not a reference: a reference could follow the change and make the comparison below
    // pass every time.
    const AppSettings before = f.settings().state();
    click(f, QStringLiteral("changeLogoButton"));
    QCOMPARE(snacks(f)->currentText(), QStringLiteral("Logo upload coming soon"));
    QCOMPARE(f.settings().state(), before);
  }

  // Currency.

  void tappingACurrencyStoresItMarksItAndQueuesEachMessage() {
    Fixture f;
    f.push(new CurrencyScreen(*f.container));
    // The pattern is anchored at the start of the object name, so it counts the cards and not
    // other widgets whose names merely contain the word.
    QCOMPARE(f.window->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^currencyCard_"))).size(), 11);
    QVERIFY(f.find(QStringLiteral("currencyCard_KES"))->property("selected").toBool());

    // Three taps give three messages, the repeat on GHS included: one is on view and two wait. The
    // store, by contrast, holds just the last choice.
    click(f, QStringLiteral("currencyCard_EUR"));
    click(f, QStringLiteral("currencyCard_GHS"));
    click(f, QStringLiteral("currencyCard_GHS"));
    QCOMPARE(f.settings().state().currencyCode, QStringLiteral("GHS"));
    QCOMPARE(f.settings().state().currencySymbol, QStringLiteral("GH₵"));
    QCOMPARE(prefs::open()->value(QStringLiteral("currency_code")).toString(), QStringLiteral("GHS"));
    QCOMPARE(prefs::open()->value(QStringLiteral("currency_symbol")).toString(), QStringLiteral("GH₵"));
    // All three cards touched by the choice are checked: the new one is marked, and both the
    // passing EUR and the starting KES have lost their mark.
    QVERIFY(f.find(QStringLiteral("currencyCard_GHS"))->property("selected").toBool());
    QVERIFY(!f.find(QStringLiteral("currencyCard_EUR"))->property("selected").toBool());
    QVERIFY(!f.find(QStringLiteral("currencyCard_KES"))->property("selected").toBool());
    // Not replaced but queued: the first still shows, the repeat tap shows its message again.
    QCOMPARE(snacks(f)->currentText(), QStringLiteral("Currency set to Euro (€)"));
    QCOMPARE(snacks(f)->waitingCount(), 2);
  }

  void aStoredCodeOutsideTheTableMarksNoCard() {
    Fixture f;
    // XOF has no card. The page must open with nothing marked and must not mark the default KES,
    // which would show a currency that is not the stored one.
    QCoro::waitFor(f.settings().setCurrency(QStringLiteral("XOF"), QStringLiteral("CFA")));
    f.push(new CurrencyScreen(*f.container));
    for (auto* card : f.window->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^currencyCard_"))))
      QVERIFY2(!card->property("selected").toBool(), qPrintable(card->objectName()));
  }

  // Tax.

  void theRateFieldStartsWithOneDecimalAndTheSwitchStoresAtOnce() {
    Fixture f;
    f.push(new TaxSettingsScreen(*f.container));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("taxRateField"))->text(), QStringLiteral("0.0"));
    // The chip's name ends in its rate as a whole number, while the field shows the same rate with
    // one decimal.
    QCOMPARE(selectedChips(f, QStringLiteral("taxChip_")), QStringList{"taxChip_0"});
    QVERIFY(!f.find<ToggleSwitch>(QStringLiteral("enableTaxSwitch"))->isChecked());
    // The click on the switch is enough to store it: no save button is pressed and no message
    // appears.
    click(f, QStringLiteral("enableTaxSwitch"));
    QVERIFY(f.settings().state().taxEnabled);
    QCOMPARE(prefs::open()->value(QStringLiteral("tax_enabled")).toBool(), true);
    QVERIFY(!snacks(f)->currentBar());
    // A tap anywhere on the row turns it too.
    click(f, QStringLiteral("enableTaxSwitchTile"));
    QVERIFY(!f.settings().state().taxEnabled);
    QVERIFY(!f.find<ToggleSwitch>(QStringLiteral("enableTaxSwitch"))->isChecked());
  }

  // The rate column is what must be stored afterwards. Refused rows give 5.0, the rate the test
  // stores first, so they prove that a refusal changes nothing.
  void aTypedRateIsCheckedThenStored_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("Please enter a valid rate (0-100)");
    QTest::newRow("100 is valid") << "100" << 100.0 << "Tax rate set to 100.0%";
    QTest::newRow("0 is valid") << "0" << 0.0 << "Tax rate set to 0.0%";
    // Rounding is for the message alone: "  7.26 " is stored as 7.26 and announced as 7.3%.
    QTest::newRow("blanks dropped, one decimal shown") << "  7.26 " << 7.26 << "Tax rate set to 7.3%";
    QTest::newRow("above 100") << "100.5" << 5.0 << refused;
    QTest::newRow("below 0") << "-1" << 5.0 << refused;
    QTest::newRow("letters") << "abc" << 5.0 << refused;
    QTest::newRow("empty") << "" << 5.0 << refused;
    // NaN needs a check of its own. Every ordering comparison with it is false, so "below 0" and
    // "above 100" both miss it and a range test alone would let it through.
    QTest::newRow("nan is not a number") << "nan" << 5.0 << refused;
    QTest::newRow("NaN is not a number") << "NaN" << 5.0 << refused;
    QTest::newRow("inf is not a number") << "inf" << 5.0 << refused;
    QTest::newRow("-inf is not a number") << "-inf" << 5.0 << refused;
  }
  void aTypedRateIsCheckedThenStored() {
    QFETCH(QString, typed);
    QFETCH(double, rate);
    QFETCH(QString, message);
    Fixture f;
    // Starts at 5 and not at the default 0, so a refused value can be told from a rate that was
    // reset or stored as 0.
    QCoro::waitFor(f.settings().setTaxRate(5));
    f.push(new TaxSettingsScreen(*f.container));
    typeInto(f, QStringLiteral("taxRateField"), typed);
    click(f, QStringLiteral("saveTaxRateButton"));
    QCOMPARE(f.settings().state().taxRate, rate);
    QCOMPARE(prefs::open()->value(QStringLiteral("tax_rate")).toDouble(), rate);
    QCOMPARE(snacks(f)->currentText(), message);
    // Holds for accepted and refused rows alike: the save neither reformats the text nor puts the
    // old rate back.
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("taxRateField"))->text(), typed);
    // Saving a rate leaves the switch alone.
    QVERIFY(!f.settings().state().taxEnabled);
  }

  // The chips follow the stored rate, not the field. With 16 typed, the 0 chip stays selected
  // until the save; after saving 7.26, which matches no chip, none is selected.
  void aTypedRateSelectsItsChipOnlyOnceSaved() {
    Fixture f;
    f.push(new TaxSettingsScreen(*f.container));
    typeInto(f, QStringLiteral("taxRateField"), QStringLiteral("16"));
    QCOMPARE(selectedChips(f, QStringLiteral("taxChip_")), QStringList{"taxChip_0"});
    click(f, QStringLiteral("saveTaxRateButton"));
    QCOMPARE(selectedChips(f, QStringLiteral("taxChip_")), QStringList{"taxChip_16"});
    typeInto(f, QStringLiteral("taxRateField"), QStringLiteral("7.26"));
    click(f, QStringLiteral("saveTaxRateButton"));
    QCOMPARE(selectedChips(f, QStringLiteral("taxChip_")), QStringList{});
  }

  void aRefusalDoesNotHideTheShowingMessage() {
    Fixture f;
    f.push(new TaxSettingsScreen(*f.container));
    typeInto(f, QStringLiteral("taxRateField"), QStringLiteral("12"));
    click(f, QStringLiteral("saveTaxRateButton"));
    typeInto(f, QStringLiteral("taxRateField"), QStringLiteral("x"));
    click(f, QStringLiteral("saveTaxRateButton"));
    QCOMPARE(snacks(f)->currentText(), QStringLiteral("Tax rate set to 12.0%"));
    // The refusal waits behind the first message. This differs from the business page, where a
    // second save hides the showing bar first.
    QCOMPARE(snacks(f)->waitingCount(), 1);
  }

  void aTaxChipWritesTheFieldAndTheCartFollowsTheStoredTax() {
    Fixture f;
    // Read before the page opens, so the cart already exists and has to follow the later changes,
    // not just pick up the rate when it is created.
    CartNotifier& cart = f.container->read(cartProvider);
    f.push(new TaxSettingsScreen(*f.container));
    // An unsaved 3 stands in the field when the chip is tapped; the chip must overwrite it as
    // "16.0" and store 16, not 3.
    typeInto(f, QStringLiteral("taxRateField"), QStringLiteral("3"));
    click(f, QStringLiteral("taxChip_16"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("taxRateField"))->text(), QStringLiteral("16.0"));
    QCOMPARE(f.settings().state().taxRate, 16.0);
    QCOMPARE(prefs::open()->value(QStringLiteral("tax_rate")).toDouble(), 16.0);
    QCOMPARE(selectedChips(f, QStringLiteral("taxChip_")), QStringList{"taxChip_16"});
    // Choosing a chip stores without a message, unlike the save button.
    QVERIFY(!snacks(f)->currentBar());
    // The rate is stored while tax is off; the cart taxes only once tax is on.
    QCOMPARE(cart.state().taxRate, 0.0);
    click(f, QStringLiteral("enableTaxSwitch"));
    // The settings hold a percentage and the cart a fraction: 16 becomes 0.16. Mixing up the two
    // would tax a hundredfold.
    QCOMPARE(cart.state().taxRate, 0.16);
    typeInto(f, QStringLiteral("taxRateField"), QStringLiteral("8.5"));
    click(f, QStringLiteral("saveTaxRateButton"));
    // Compared with a tolerance, because 0.085 has no exact binary form and the division may
    // differ in the last digit.
    QVERIFY(std::abs(cart.state().taxRate - 0.085) < 1e-12);
  }

  // Default discount.

  void theDiscountFieldIsEmptyForNoneElseOneDecimal_data() {
    // A stored 0 gives an empty field with the 0 chip selected; the "0.0" seen there is
    // placeholder text, not a value. 12.5 fills the field but matches no chip.
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("chips");
    QTest::newRow("none") << 0.0 << "" << QStringList{"discountChip_0"};
    QTest::newRow("five") << 5.0 << "5.0" << QStringList{"discountChip_5"};
    QTest::newRow("twelve and a half") << 12.5 << "12.5" << QStringList{};
  }
  void theDiscountFieldIsEmptyForNoneElseOneDecimal() {
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(QStringList, chips);
    Fixture f;
    // Stored before the push, because the field takes its value when the page opens.
    QCoro::waitFor(f.settings().setDefaultDiscount(stored));
    f.push(new DefaultDiscountScreen(*f.container));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("discountField"))->text(), shown);
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("discountField"))->placeholderText(), QStringLiteral("0.0"));
    QCOMPARE(selectedChips(f, QStringLiteral("discountChip_")), chips);
  }

  // Unlike the tax page, text that is no number is not refused here: it stores 0 and reports the
  // discount as removed. Just a real number outside 0 to 100 is refused, and those rows give 7.0,
  // the value stored beforehand.
  void aTypedDiscountIsCheckedThenStored_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("Discount must be between 0% and 100%");
    const QString removed = QStringLiteral("Default discount removed");
    QTest::newRow("empty saves none") << "" << 0.0 << removed;
    QTest::newRow("letters save none") << "ten" << 0.0 << removed;
    QTest::newRow("zero") << "0" << 0.0 << removed;
    QTest::newRow("twelve and a half") << " 12.5 " << 12.5 << "Default discount set to 12.5%";
    QTest::newRow("100") << "100" << 100.0 << "Default discount set to 100.0%";
    QTest::newRow("150 refused") << "150" << 7.0 << refused;
    QTest::newRow("negative refused") << "-2" << 7.0 << refused;
    // A float reader takes these as numbers that pass both range checks.
    QTest::newRow("nan is no number, so none") << "nan" << 0.0 << removed;
    QTest::newRow("inf is no number, so none") << "inf" << 0.0 << removed;
  }
  void aTypedDiscountIsCheckedThenStored() {
    QFETCH(QString, typed);
    QFETCH(double, discount);
    QFETCH(QString, message);
    Fixture f;
    // Starts at 7, so removal (0) and refusal (still 7) lead to different results.
    QCoro::waitFor(f.settings().setDefaultDiscount(7));
    f.push(new DefaultDiscountScreen(*f.container));
    typeInto(f, QStringLiteral("discountField"), typed);
    click(f, QStringLiteral("saveDiscountButton"));
    QCOMPARE(f.settings().state().defaultDiscount, discount);
    // Read from the store and not from the state, so a value that is not finite would be caught
    // where the next start would load it.
    const double inStore = prefs::open()->value(QStringLiteral("default_discount")).toDouble();
    QVERIFY(std::isfinite(inStore));
    QCOMPARE(inStore, discount);
    QCOMPARE(snacks(f)->currentText(), message);
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("discountField"))->text(), typed);
  }

  void theNoneChipEmptiesTheFieldAndSelectsItself() {
    Fixture f;
    QCoro::waitFor(f.settings().setDefaultDiscount(10));
    f.push(new DefaultDiscountScreen(*f.container));
    // Moves from 10 to 25 first, so the field holds "25.0" and the tap on the 0 chip has something
    // to empty.
    click(f, QStringLiteral("discountChip_25"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("discountField"))->text(), QStringLiteral("25.0"));
    QCOMPARE(f.settings().state().defaultDiscount, 25.0);
    click(f, QStringLiteral("discountChip_0"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("discountField"))->text(), QString());
    QCOMPARE(f.settings().state().defaultDiscount, 0.0);
    QCOMPARE(prefs::open()->value(QStringLiteral("default_discount")).toDouble(), 0.0);
    QCOMPARE(selectedChips(f, QStringLiteral("discountChip_")), QStringList{"discountChip_0"});
    QVERIFY(!snacks(f)->currentBar());
  }

  // Looks.

  void eachPageFitsWideAndNarrowInBothThemes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << 1100 << false;
    QTest::newRow("wide dark") << 1100 << true;
    QTest::newRow("narrow light") << 380 << false;
    QTest::newRow("narrow dark") << 380 << true;
  }
  void eachPageFitsWideAndNarrowInBothThemes() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    // Applied before any Fixture is made, so each window and page is built under the row's theme.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    const QString suffix = QStringLiteral("-%1-%2").arg(width > 600 ? "wide" : "narrow", dark ? "dark" : "light");
    // Each page is kept as a function, not as a widget, since it has to be built with the
    // container of the Fixture made for it inside the loop.
    const std::pair<const char*, std::function<QWidget*(state::ProviderContainer&)>> pages[] = {
        {"business-info", [](state::ProviderContainer& c) { return new BusinessInfoScreen(c); }},
        {"currency", [](state::ProviderContainer& c) { return new CurrencyScreen(c); }},
        {"tax-settings", [](state::ProviderContainer& c) { return new TaxSettingsScreen(c); }},
        {"default-discount", [](state::ProviderContainer& c) { return new DefaultDiscountScreen(c); }},
    };
    for (const auto& [name, make] : pages) {
      // A new Fixture for each page, gone at the end of its turn, so no page sees the window or
      // settings of the one before.
      Fixture f(QSize(width, 760));
      // Values other than the defaults, so the pages are measured with the tax switch on, both
      // fields filled and chips selected.
      QCoro::waitFor(f.settings().setTaxEnabled(true));
      QCoro::waitFor(f.settings().setTaxRate(16));
      QCoro::waitFor(f.settings().setDefaultDiscount(10));
      QWidget* page = f.push(make(*f.container));
      // Layout and resize events must run first, or the widths below may be those from before the
      // page was shown.
      QCoreApplication::processEvents();
      // Nothing runs past the right edge: the body is as wide as the window allows, no wider.
      auto* scroll = page->findChild<QScrollArea*>();
      QVERIFY(scroll);
      QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(), name);
      QVERIFY2(!scroll->horizontalScrollBar()->isVisible(), name);
      // A field could fit the window and still be squeezed too small to use; 120 is the least
      // width accepted, also at 380. A page without line edits passes this loop unchecked.
      for (auto* field : page->findChildren<QLineEdit*>()) QVERIFY2(field->width() >= 120, name);
      // The search stops at direct children, so it gives the body itself and not some nested
      // widget that would be narrower anyway.
      const QWidget* body = scroll->widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
      // The cap matters at 1100, where the window alone would let the body grow past it.
      QVERIFY(body->width() <= settingsui::kMaxWidth);
      // The name joins page, width and theme, for example "tax-settings-narrow-dark", so no row
      // overwrites the picture of another.
      testenv::saveShot(f.window.get(), QString::fromLatin1(name) + suffix);
    }
  }
};

// The moc output is included after this because the Q_OBJECT class is defined in this .cpp file.
VARNOK_TEST_MAIN(SettingsEditorPagesTest)
#include "settings_editor_pages_test.moc"

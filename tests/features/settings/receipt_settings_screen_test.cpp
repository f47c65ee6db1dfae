// The receipt settings page: the fields filled once, the switches stored alone and at
// once, the header and footer stored trimmed by "Save Changes", the preview's lines for
// each switch and text, and the receipts printing what the page stored.
#include "core/services/receipt_content.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/settings/presentation/screens/receipt_settings_screen.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/toggle_switch.h"
#include "support/printing_fixture.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>

using printingtest::Fixture;

namespace {

// The preview's lines top to bottom as the user sees them; the logo reads "[logo]".
QStringList previewLines(Fixture& f) {
  // A label that is absent and one that is hidden both count as no line, so a caller can't tell
  // them apart. isVisible() is true only when every parent is shown too, so the page has to be
  // pushed before this is called.
  QStringList out;
  for (const char* name : {"previewLogo", "previewName", "previewAddress", "previewPhone", "previewHeader",
                           "previewItems", "previewFooter"}) {
    // The order comes from this list of names, not from positions on the screen.
    auto* line = f.find<QLabel>(QString::fromLatin1(name));
    if (!line || !line->isVisible()) continue;
    // A label holding a picture counts as the logo whatever the picture is.
    out << (line->pixmap().isNull() ? line->text() : QStringLiteral("[logo]"));
  }
  return out;
}

QPlainTextEdit* field(Fixture& f, const char* name) { return f.find<QPlainTextEdit>(QString::fromLatin1(name)); }

// QVERIFY2 in a helper returns from the helper alone: a missing widget marks the test as failed
// and skips the click, but the calling test runs on.
void click(Fixture& f, const char* name) {
  QWidget* w = f.find(QString::fromLatin1(name));
  QVERIFY2(w, name);
  QTest::mouseClick(w, Qt::LeftButton);
}

// Waits until the save has finished. Called before the page is pushed, it makes sure the fields,
// which are filled once, start from these values.
void storeReceipt(Fixture& f, ReceiptSettings r) { QCoro::waitFor(f.settings().updateReceiptSettings(std::move(r))); }

Sale aSale() {
  Sale sale;
  sale.id = QStringLiteral("sale-1");
  sale.total = 100;
  sale.amountPaid = 100;
  return sale;
}

}  // namespace

// Each test makes its own Fixture, puts what it needs in the settings, pushes the page, and then
// compares the fields, the notifier's state and the preference store. Several tests start from the
// defaults, so a new Fixture must not carry over what an earlier test saved.
class ReceiptSettingsScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }
  // Runs after every test function and every data row. The theme belongs to the whole application,
  // so without this a dark row would leave later tests dark.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // The phone 0712 is stored in every row, so its line depends on the switch alone. The address
  // needs both: "all off" stores Moi Ave with the switch off, the third row has the switch on with
  // nothing stored, and neither shows a line. The name and the items line stand in every row.
  void thePreviewShowsALineForEachSwitchAndText_data() {
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("address");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("storedAddress");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QStringList>("lines");
    const QString items = QStringLiteral("--- Receipt Items ---");
    QTest::newRow("all on") << true << true << true << "Moi Ave"
                            << "Karibu"
                            << "Asante" << QStringList{"[logo]", "Duka", "Moi Ave", "0712", "Karibu", items, "Asante"};
    QTest::newRow("all off, no texts") << false << false << false << "Moi Ave"
                                       << ""
                                       << "" << QStringList{"Duka", items};
    QTest::newRow("address on but none stored") << false << true << false << ""
                                                << ""
                                                << "Asante" << QStringList{"Duka", items, "Asante"};
    QTest::newRow("a header of blanks shows nothing") << false << false << true << ""
                                                      << "   "
                                                      << "" << QStringList{"Duka", "0712", items};
  }
  void thePreviewShowsALineForEachSwitchAndText() {
    QFETCH(bool, logo);
    QFETCH(bool, address);
    QFETCH(bool, phone);
    QFETCH(QString, storedAddress);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFETCH(QStringList, lines);
    Fixture f;
    f.store({.businessInfo = BusinessInfo{QStringLiteral("Duka"), storedAddress, QStringLiteral("0712"),
                                          QStringLiteral("duka@shop.test")}});
    // The values go in by position: header, footer, then the logo, address and phone switches.
    // Swapping two of the switches would still compile.
    storeReceipt(f, ReceiptSettings{header, footer, logo, address, phone});
    f.push(new ReceiptSettingsScreen(*f.container));
    // The field keeps the stored text as it is. For the header of three blanks it holds those
    // blanks while the preview drops the line.
    QCOMPARE(field(f, "receiptHeaderField")->toPlainText(), header);
    QCOMPARE(field(f, "receiptFooterField")->toPlainText(), footer);
    QCOMPARE(previewLines(f), lines);
  }

  void thePreviewFollowsTypingBeforeAnythingIsStored() {
    Fixture f;
    f.push(new ReceiptSettingsScreen(*f.container));
    // All three switches are on by default, yet no address or phone line shows, because the
    // default business has neither.
    QCOMPARE(previewLines(f),
             (QStringList{"[logo]", "Varnok Business", "--- Receipt Items ---", "Thank you for your business!"}));
    // The preview trims as the save does: "  Welcome " is typed and "Welcome" is shown. The
    // emptied footer loses its line instead of falling back to the default text.
    QTest::keyClicks(field(f, "receiptHeaderField"), QStringLiteral("  Welcome "));
    field(f, "receiptFooterField")->clear();
    QCOMPARE(previewLines(f), (QStringList{"[logo]", "Varnok Business", "Welcome", "--- Receipt Items ---"}));
    // Equal to the defaults, so the typing reached the preview without touching the settings.
    QCOMPARE(f.settings().state().receiptSettings, ReceiptSettings{});
  }

  void aSwitchStoresOnlyItselfAndTheSaveKeepsIt() {
    Fixture f;
    f.push(new ReceiptSettingsScreen(*f.container));
    // Typed but not saved, to show that a switch does not take the pending text along with it into
    // the store.
    QTest::keyClicks(field(f, "receiptHeaderField"), QStringLiteral("Unsaved header"));
    // One click lands on the switch itself and the next on the row around the other switch; both
    // ways must turn it.
    click(f, "showPhoneSwitch");
    click(f, "showLogoSwitchTile");
    // Starts from the defaults and changes two flags, so the comparison also fails if the header
    // or another field was stored.
    ReceiptSettings expected;
    expected.showPhone = false;
    expected.showLogo = false;
    QCOMPARE(f.settings().state().receiptSettings, expected);
    auto p = prefs::open();
    QCOMPARE(p->value(QStringLiteral("receipt_show_phone")).toBool(), false);
    QCOMPARE(p->value(QStringLiteral("receipt_show_logo")).toBool(), false);
    // An absent key also reads as an empty string, so this says that the typed header was not
    // written, not that the key exists.
    QCOMPARE(p->value(QStringLiteral("receipt_header")).toString(), QString());
    QVERIFY(!f.find<ToggleSwitch>(QStringLiteral("showPhoneSwitch"))->isChecked());
    // A switch stores silently; the message belongs to the save button.
    QVERIFY(!SnackBarHost::of(f.window.get())->currentBar());

    // The save takes the stored switches as they are now, with the two texts trimmed.
    field(f, "receiptFooterField")->setPlainText(QStringLiteral("  Come again \n"));
    click(f, "saveReceiptSettingsButton");
    expected.header = QStringLiteral("Unsaved header");
    expected.footer = QStringLiteral("Come again");
    QCOMPARE(f.settings().state().receiptSettings, expected);
    QCOMPARE(p->value(QStringLiteral("receipt_header")).toString(), QStringLiteral("Unsaved header"));
    QCOMPARE(p->value(QStringLiteral("receipt_footer")).toString(), QStringLiteral("Come again"));
    QCOMPARE(p->value(QStringLiteral("receipt_show_phone")).toBool(), false);
    // Trimming applies to the stored copy. The field still holds the blanks and the line break, so
    // saving does not rewrite what the user typed.
    QCOMPARE(field(f, "receiptFooterField")->toPlainText(), QStringLiteral("  Come again \n"));
    QCOMPARE(SnackBarHost::of(f.window.get())->currentText(), QStringLiteral("Receipt settings saved"));
  }

  void aClearedFooterIsStoredEmptyNotAsTheDefault() {
    Fixture f;
    f.push(new ReceiptSettingsScreen(*f.container));
    field(f, "receiptFooterField")->clear();
    click(f, "saveReceiptSettingsButton");
    QCOMPARE(f.settings().state().receiptSettings.footer, QString());
    QCOMPARE(prefs::open()->value(QStringLiteral("receipt_footer")).toString(), QString());
    // Loading has to tell an empty footer from an absent key: the absent key gives "Thank you for
    // your business!", the empty one must stay empty.
    QCOMPARE(SettingsNotifier::load().receiptSettings.footer, QString());
  }

  void receiptsPrintWhatThePagesStored() {
    Fixture f;
    f.store(
        {.businessInfo = BusinessInfo{QStringLiteral("Duka"), QStringLiteral("Moi Ave"), QStringLiteral("0712"), {}}});
    f.push(new ReceiptSettingsScreen(*f.container));
    field(f, "receiptFooterField")->setPlainText(QStringLiteral(" Asante sana "));
    click(f, "saveReceiptSettingsButton");
    // Turned off after the save, so the receipt below combines the saved footer with a switch
    // stored later: the address goes, the phone stays.
    click(f, "showAddressSwitch");
    receiptcontent::Content c = receiptcontent::of(std::nullopt, aSale(), f.settings().state());
    QCOMPARE(c.footer, QStringLiteral("Asante sana"));
    QCOMPARE(c.address, QString());
    QCOMPARE(c.phone, QStringLiteral("Tel: 0712"));
    // Both switches flip: the phone goes off and the address comes back on, the reverse of the
    // first receipt.
    click(f, "showPhoneSwitch");
    click(f, "showAddressSwitch");
    // A new start reads the same from the preference store.
    c = receiptcontent::of(std::nullopt, aSale(), SettingsNotifier::load());
    QCOMPARE(c.address, QStringLiteral("Moi Ave"));
    QCOMPARE(c.phone, QString());
    QCOMPARE(c.footer, QStringLiteral("Asante sana"));
  }

  void readsWellWideAndNarrowInBothThemes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << 1100 << false;
    QTest::newRow("wide dark") << 1100 << true;
    QTest::newRow("narrow light") << 380 << false;
    QTest::newRow("narrow dark") << 380 << true;
  }
  void readsWellWideAndNarrowInBothThemes() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Built after the theme is applied, so the window and page are created under the theme of the
    // row.
    Fixture f(QSize(width, 900));
    f.store({.businessInfo = BusinessInfo{QStringLiteral("Mama Mboga Groceries"),
                                          QStringLiteral("Tom Mboya Street, Nairobi"),
                                          QStringLiteral("0712 345 678"),
                                          {}}});
    // Both texts and all three switches are set, so each optional preview line takes part in the
    // layout being measured.
    storeReceipt(f, ReceiptSettings{QStringLiteral("Karibu! Fresh produce daily"),
                                    QStringLiteral("Thank you for your business!"), true, true, true});
    auto* page = f.push(new ReceiptSettingsScreen(*f.container));
    // Lets pending layout and resize events run; the widths below could be stale without it.
    QCoreApplication::processEvents();
    auto* scroll = page->findChild<QScrollArea*>();
    // Content wider than the viewport would need sideways scrolling or be cut off, which is most
    // likely at 380.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    QVERIFY(f.find(QStringLiteral("receiptPreview"))->width() > 200);
    // The checks are done by now; what follows only makes pictures.
    if (!testenv::shotsWanted()) return;
    const QString name =
        QStringLiteral("receipt-settings-%1-%2").arg(width > 600 ? "wide" : "narrow", dark ? "dark" : "light");
    testenv::saveShot(f.window.get(), name);
    // The lower half, with the preview.
    scroll->ensureWidgetVisible(f.find(QStringLiteral("saveReceiptSettingsButton")));
    testenv::saveShot(f.window.get(), name + QStringLiteral("-lower"));
  }
};

// The class carries Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// the class is complete.
VARNOK_TEST_MAIN(ReceiptSettingsScreenTest)
#include "receipt_settings_screen_test.moc"

// The PIN page: its two forms, the checks of a save in their order, a PIN of exactly four
// digits (the fields keep digits only and stop at four), removal behind its question, and
// a PIN set here unlocking the unlock page.
#include "core/services/pin_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/settings/presentation/screens/change_pin_screen.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "support/printing_fixture.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using printingtest::Fixture;

namespace {

// A fixture with the PIN screen already pushed and loaded over a known stored PIN, or over none
// when storedPin is empty. It also records each snack bar, so that a test can compare all the
// messages shown since the page opened.
struct Page : Fixture {
  explicit Page(std::optional<QString> storedPin, QSize size = QSize(900, 760)) : Fixture(size) {
    // The PIN outlives the PinService object that wrote it, as each call here makes a new one.
    // Clearing first keeps a PIN from an earlier test out of this page.
    QCoro::waitFor(PinService().clearPin());
    if (storedPin) QCoro::waitFor(PinService().setPin(*storedPin));
    // The spy is attached before the page is pushed, so that no bar shown by the page can be
    // missed.
    shown = std::make_unique<QSignalSpy>(SnackBarHost::of(window.get()), &SnackBarHost::barShown);
    page = push(new ChangePinScreen);
    // The form depends on whether a PIN is stored, so tests may look for fields only after
    // loading. A QVERIFY here would merely leave the constructor and let the test run on with an
    // unready page, hence qFatal.
    if (!QTest::qWaitFor([this] { return page && !page->loading(); })) qFatal("the PIN page did not load");
    QCoreApplication::processEvents();
  }

  // Gives null when the form has no such field, which the tests use to check that a field is
  // absent.
  QLineEdit* field(const char* name) { return find<QLineEdit>(QString::fromLatin1(name)); }
  // Clears the field first, so the text is its whole input, and then sends it key by key so that
  // the field's own filter is at work.
  void type(const char* name, const QString& text) {
    field(name)->clear();
    QTest::keyClicks(field(name), text);
  }
  void press(const char* name) { QTest::mouseClick(find(QString::fromLatin1(name)), Qt::LeftButton); }
  // Lists the messages in the order shown. Comparing the whole list also proves that no other bar
  // came up.
  QStringList bars() const {
    QStringList out;
    for (const auto& args : *shown) out << args.at(0).toString();
    return out;
  }
  // Finishes a running page transition before looking, so the answer does not depend on the
  // animation. It is true only when the root page is the current one again.
  bool closed() {
    nav->finishTransition();
    return nav->currentPage() == root;
  }

  // Turns null if the screen is destroyed, which the wait in the constructor checks before it asks
  // for loading().
  QPointer<ChangePinScreen> page;
  std::unique_ptr<QSignalSpy> shown;
};

// Asks a new service and not the page, so it tells what is really stored.
bool pinIs(const QString& pin) { return QCoro::waitFor(PinService().validatePin(pin)); }

// Returns null while no alert is open or when none of its buttons has this text, so a QTRY_VERIFY
// can poll it until the alert appears.
QPushButton* alertButton(QWidget* window, const QString& text) {
  auto* alert = window->findChild<AlertDialog*>();
  if (!alert) return nullptr;
  for (auto* b : alert->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class ChangePinScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }
  // Runs after every test and every data row, failed ones included, so a dark row cannot colour
  // the next test.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void eachFormShowsItsTitleFieldsAndButtons_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::newRow("no PIN") << false << "Set PIN"
                            << "Set PIN";
    QTest::newRow("a PIN") << true << "Change PIN"
                           << "Update PIN";
  }
  void eachFormShowsItsTitleFieldsAndButtons() {
    QFETCH(bool, stored);
    QFETCH(QString, title);
    QFETCH(QString, button);
    Page p(stored ? std::optional<QString>(QStringLiteral("1234")) : std::nullopt);
    QCOMPARE(p.page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), title);
    QCOMPARE(p.find<QPushButton>(QStringLiteral("savePinButton"))->text(), button);
    // The current PIN field and the remove button must be there exactly when a PIN is stored; the
    // two fields for the new PIN belong to both forms.
    QCOMPARE(p.field("currentPinField") != nullptr, stored);
    QCOMPARE(p.find(QStringLiteral("removePinButton")) != nullptr, stored);
    QVERIFY(p.field("newPinField") && p.field("confirmPinField"));
    for (auto* f : p.page->findChildren<QLineEdit*>()) QCOMPARE(f->echoMode(), QLineEdit::Password);
  }

  // Every row starts from the stored PIN 1234. The pinAfter column shows that a refused save
  // leaves it alone and that only the last row replaces it.
  void theChecksOfASaveComeInTheirOrder_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("pinAfter");
    QTest::newRow("wrong current with a good pair") << "0000"
                                                    << "5678"
                                                    << "5678"
                                                    << "Current PIN is incorrect"
                                                    << "1234";
    // Both the current PIN and the new one are wrong here. The message names the current PIN,
    // which proves that it is checked before the length.
    QTest::newRow("wrong current before a short PIN") << "0000"
                                                      << "56"
                                                      << "56"
                                                      << "Current PIN is incorrect"
                                                      << "1234";
    QTest::newRow("short new PIN") << "1234"
                                   << "567"
                                   << "567"
                                   << "PIN must be at least 4 digits"
                                   << "1234";
    // Both entries have four digits, so the length check passes and only the comparison of the
    // pair can refuse them.
    QTest::newRow("pair differs") << "1234"
                                  << "5678"
                                  << "5679"
                                  << "PINs do not match"
                                  << "1234";
    QTest::newRow("changed") << "1234"
                             << "5678"
                             << "5678"
                             << "PIN updated successfully"
                             << "5678";
  }
  void theChecksOfASaveComeInTheirOrder() {
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, pinAfter);
    Page p(QStringLiteral("1234"));
    p.type("currentPinField", current);
    p.type("newPinField", next);
    p.type("confirmPinField", confirmation);
    p.press("savePinButton");
    QTRY_COMPARE(p.bars(), QStringList{message});
    QVERIFY(pinIs(pinAfter));
    const bool saved = message == QLatin1String("PIN updated successfully");
    // Only a successful save goes back to the root page; after a refusal the page has to stay.
    QCOMPARE(p.closed(), saved);
    if (!saved) QCOMPARE(p.field("newPinField")->text(), next);  // kept to correct
  }

  void settingAPinStoresItAndItUnlocksTheUnlockPage() {
    Page p(std::nullopt);
    p.type("newPinField", QStringLiteral("2468"));
    p.type("confirmPinField", QStringLiteral("2468"));
    p.press("savePinButton");
    QTRY_COMPARE(p.bars(), QStringList{"PIN set successfully"});
    QVERIFY(p.closed());
    QVERIFY(QCoro::waitFor(PinService().isPinSet()));

    int unlocked = 0;
    auto* unlock = p.push(new PinLoginScreen(*p.container, [&unlocked] { ++unlocked; }));
    // Sends the digits as bare key events to the page itself. Qt's digit keys follow one another,
    // so Key_0 plus 2 is Key_2. The events carry no text, so the page has to go by the key code.
    for (QChar c : QStringLiteral("2468")) {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier);
      QCoreApplication::sendEvent(unlock, &down);
    }
    // Exactly one call is expected: the fourth digit unlocks without a confirming key.
    QTRY_COMPARE(unlocked, 1);
  }

  // The first-time form has no current PIN to check, so this shows that the length rule holds
  // there as well.
  void aShortPinIsRefusedWithoutAStoredPinToo() {
    Page p(std::nullopt);
    p.type("newPinField", QStringLiteral("123"));
    p.type("confirmPinField", QStringLiteral("123"));
    p.press("savePinButton");
    QTRY_COMPARE(p.bars(), QStringList{"PIN must be at least 4 digits"});
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
  }

  void theFieldsKeepFourDigitsAndNothingElse_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a fifth digit") << "12345"
                                   << "1234";
    QTest::newRow("letters dropped") << "1a2b"
                                     << "12";
    QTest::newRow("blanks dropped") << " 9 8"
                                    << "98";
  }
  void theFieldsKeepFourDigitsAndNothingElse() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Page p(std::nullopt);
    p.type("newPinField", typed);
    QCOMPARE(p.field("newPinField")->text(), kept);
    // Pasted text goes through the same filter.
    p.field("confirmPinField")->clear();
    // The x is dropped before the length is cut: "98x7654" becomes 987654 and then 9876. Cutting
    // to four characters first would leave only 987.
    QApplication::clipboard()->setText(QStringLiteral("98x7654"));
    p.field("confirmPinField")->setFocus();
    QTest::keyClick(p.field("confirmPinField"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p.field("confirmPinField")->text(), QStringLiteral("9876"));
  }

  // All three fields start hidden. One eye must uncover its own field and leave the other two as
  // they are, and a second trigger must hide the text again.
  void theEyeShowsOneFieldAlone() {
    Page p(QStringLiteral("1234"));
    auto* eye = p.find<QAction>(QStringLiteral("newPinFieldEye"));
    QVERIFY(eye);
    eye->trigger();
    QCOMPARE(p.field("newPinField")->echoMode(), QLineEdit::Normal);
    QCOMPARE(p.field("confirmPinField")->echoMode(), QLineEdit::Password);
    QCOMPARE(p.field("currentPinField")->echoMode(), QLineEdit::Password);
    eye->trigger();
    QCOMPARE(p.field("newPinField")->echoMode(), QLineEdit::Password);
  }

  void removingAsksFirstAndCancelChangesNothing() {
    // Declared before the page, so it is in force while the page is built and is destroyed only
    // after it.
    Motion::ScopedMotion motion(true);
    Page p(QStringLiteral("1234"));
    p.press("removePinButton");
    QTRY_VERIFY(alertButton(p.window.get(), QStringLiteral("Cancel")));
    QCOMPARE(p.window->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Remove PIN?"));
    QTest::mouseClick(alertButton(p.window.get(), QStringLiteral("Cancel")), Qt::LeftButton);
    // The first alert must be gone before the button is pressed again, or the next search could
    // find the old one.
    QTRY_VERIFY(!p.window->findChild<AlertDialog*>());
    QVERIFY(pinIs(QStringLiteral("1234")));
    QCOMPARE(p.nav->currentPage(), p.page.data());

    p.press("removePinButton");
    QTRY_VERIFY(alertButton(p.window.get(), QStringLiteral("Remove")));
    QTest::mouseClick(alertButton(p.window.get(), QStringLiteral("Remove")), Qt::LeftButton);
    QTRY_COMPARE(p.bars(), QStringList{"PIN removed"});
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
    // Here the page has to get back to the root by itself, so the test waits and does not finish
    // the transition as closed() does.
    QTRY_COMPARE(p.nav->currentPage(), p.root);
  }

  void aFlagWithoutAHashRefusesEveryCurrentPinButRemoves() {
    Page p(QStringLiteral("1234"));
    auto store = prefs::open();
    // Takes away the hash alone, after the page has loaded its form for a stored PIN. Even 1234,
    // which was right a moment ago, must now be refused.
    store->remove(QStringLiteral("user_pin_hash"));
    store->sync();
    p.type("currentPinField", QStringLiteral("1234"));
    p.type("newPinField", QStringLiteral("5678"));
    p.type("confirmPinField", QStringLiteral("5678"));
    p.press("savePinButton");
    QTRY_COMPARE(p.bars(), QStringList{"Current PIN is incorrect"});
    // Removal does not ask for the current PIN, so it remains the way out of this state, in which
    // no entry can match.
    p.press("removePinButton");
    QTRY_VERIFY(alertButton(p.window.get(), QStringLiteral("Remove")));
    QTest::mouseClick(alertButton(p.window.get(), QStringLiteral("Remove")), Qt::LeftButton);
    QTRY_VERIFY(!QCoro::waitFor(PinService().isPinSet()));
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
    Page p(QStringLiteral("1234"), QSize(width, 760));
    p.type("currentPinField", QStringLiteral("12"));
    // Takes one picture for each row with two digits typed, and compares nothing itself. The 600
    // limit only picks the name: 380 in the dark theme gives "change-pin-narrow-dark".
    testenv::saveShot(p.window.get(),
                      QStringLiteral("change-pin-%1-%2").arg(width > 600 ? "wide" : "narrow", dark ? "dark" : "light"));
  }
};

VARNOK_TEST_MAIN(ChangePinScreenTest)
#include "change_pin_screen_test.moc"

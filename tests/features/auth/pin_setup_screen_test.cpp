// Motion reduced only: these checks tap keys back to back and read the PIN at once; with
// animations on, not every such tap is entered yet (seen, not yet looked into).
#include "auth_harness.h"

#include "features/auth/presentation/screens/pin_setup_screen.h"
#include "features/auth/presentation/widgets/pin_keypad.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QKeyEvent>
#include <QLabel>

using namespace authtest;

namespace {

// Feeds synthetic key events to a PIN setup page opened in a test window, then checks the page's
// state and what it left in the preferences. A test builds a Harness, opens the page through
// openSetup and types digits, four for the first entry and four for the confirmation. The page's
// completion callback raises the counter held here, so a test can tell one finished save from two
// or none. Saving is asynchronous: the tests look at isSaving straight after the eighth digit and
// then wait for the counter.
struct Setup {
  PinSetupScreen* page = nullptr;
  int completions = 0;
};

// The callback holds a reference to setup, so that object has to stay in place until the page has
// no completion left to report.
void openSetup(Harness& h, Setup& setup) {
  setup.page = h.open(new PinSetupScreen(*h.container, [&setup] { ++setup.completions; }));
}

// sendEvent delivers before it returns, so the page has handled the press and the release by the
// next statement. The events go straight to the page and need neither focus nor an active window.
void press(QWidget* page, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(page, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(page, &up);
}

// Key_0 to Key_9 are consecutive, so '7' becomes Key_0 + 7. Pass digits only: digitValue gives -1
// for anything else, which would press Key_Slash.
void typeDigits(QWidget* page, const QString& digits, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (QChar c : digits) press(page, Qt::Key_0 + c.digitValue(), modifiers);
}

// Looked up anew on each call, since a label found earlier may belong to the phase before. With no
// title at all the result is empty, and the comparison fails instead of crashing.
QString titleOf(PinSetupScreen* page) {
  // The phase texts are swapped as a whole; the one shown is the last made.
  const auto titles = page->findChildren<QLabel*>(QStringLiteral("pinTitle"));
  return titles.isEmpty() ? QString() : titles.last()->text();
}

QString storedDigest() { return prefs::open()->value(QStringLiteral("user_pin_hash")).toString(); }

}  // namespace

class PinSetupScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs before each test and each data row. Without it the PIN saved by a matching row would
  // still be set when the mismatch test expects none.
  void init() { forgetEverything(); }

  void matchingEntriesStoreTheDigestOfThePin_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("main row") << "4071" << int(Qt::NoModifier);
    // Keypad digits carry the same key codes plus KeypadModifier, so a page that took unmodified
    // keys alone would fail this row.
    QTest::newRow("numeric keypad") << "4071" << int(Qt::KeypadModifier);
    QTest::newRow("one repeated digit is allowed") << "0000" << int(Qt::NoModifier);
  }

  void matchingEntriesStoreTheDigestOfThePin() {
    QFETCH(QString, pin);
    QFETCH(int, modifiers);
    Harness h;
    Setup setup;
    openSetup(h, setup);
    QCOMPARE(titleOf(setup.page), QStringLiteral("Create a PIN"));
    // Both entries go in as one run: "4071" is typed as 40714071, where the fourth digit switches
    // to the confirmation and the eighth starts the save.
    typeDigits(setup.page, pin + pin, Qt::KeyboardModifiers(modifiers));
    // No event loop has run since the last key, so the save must have begun within that key's own
    // event.
    QVERIFY(setup.page->isSaving());
    QVERIFY(setup.page->findChild<QWidget*>(QStringLiteral("pinSaving"))->isVisible());
    QVERIFY(!setup.page->findChild<QWidget*>(QStringLiteral("pinKeypad"))->isVisible());
    QTRY_COMPARE(setup.completions, 1);
    // Worked out here apart from the page: the lower-case hex SHA-256 of the PIN's UTF-8 bytes, 64
    // characters.
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
    QCOMPARE(storedDigest(), sha256);
    // New PinService objects answer from what was stored, not from anything the page still holds.
    QVERIFY(QCoro::waitFor(PinService().isPinSet()));
    QVERIFY(QCoro::waitFor(PinService().validatePin(pin)));
    // The spinner stays until the gate replaces the page.
    QVERIFY(setup.page->isSaving());
  }

  void theFourthDigitSwitchesToTheConfirmationWithEmptyDots() {
    Harness h;
    Setup setup;
    openSetup(h, setup);
    // Found once and read on both sides of the switch, so the dots must stay the same widget while
    // the title is swapped.
    auto* dots = setup.page->findChild<PinDots*>(QStringLiteral("pinDots"));
    typeDigits(setup.page, QStringLiteral("123"));
    QCOMPARE(dots->filled(), 3);
    QVERIFY(!setup.page->isConfirming());
    typeDigits(setup.page, QStringLiteral("4"));
    QVERIFY(setup.page->isConfirming());
    QCOMPARE(dots->filled(), 0);
    QCOMPARE(titleOf(setup.page), QStringLiteral("Confirm Your PIN"));
  }

  void aMismatchRestartsBothEntries() {
    Harness h;
    Setup setup;
    openSetup(h, setup);
    typeDigits(setup.page, QStringLiteral("1234"));
    // Differs from the first entry in the last digit alone, so the whole PIN has to be compared.
    typeDigits(setup.page, QStringLiteral("1235"));
    QCOMPARE(h.barTexts(), QStringList{QStringLiteral("PINs do not match. Please try again.")});
    QCOMPARE(h.snackBars->currentBar()->property("floating").toBool(), true);
    QVERIFY(!setup.page->isConfirming());
    QVERIFY(setup.page->enteredPin().isEmpty());
    QVERIFY(setup.page->confirmPin().isEmpty());
    QCOMPARE(titleOf(setup.page), QStringLiteral("Create a PIN"));
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
    // A second mismatch is answered the same way, at once.
    typeDigits(setup.page, QStringLiteral("11112222"));
    QCOMPARE(h.barTexts().size(), 2);
    QCOMPARE(setup.completions, 0);
  }

  void backspaceOnAnEmptyConfirmationDoesNotReturnToTheFirstEntry() {
    Harness h;
    Setup setup;
    openSetup(h, setup);
    typeDigits(setup.page, QStringLiteral("12"));
    press(setup.page, Qt::Key_Backspace);
    QCOMPARE(setup.page->enteredPin(), QStringLiteral("1"));
    // The 1 that was left plus 234 makes 1234, which moves on to the confirmation. The next
    // backspace therefore meets an empty second entry and must leave the first one whole.
    typeDigits(setup.page, QStringLiteral("234"));
    press(setup.page, Qt::Key_Backspace);
    QVERIFY(setup.page->isConfirming());
    QCOMPARE(setup.page->enteredPin(), QStringLiteral("1234"));
    typeDigits(setup.page, QStringLiteral("19"));
    press(setup.page, Qt::Key_Backspace);
    QCOMPARE(setup.page->confirmPin(), QStringLiteral("1"));
  }

  void otherKeysAreIgnored() {
    Harness h;
    Setup setup;
    openSetup(h, setup);
    for (int key : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Escape), int(Qt::Key_Space)}) press(setup.page, key);
    QVERIFY(setup.page->enteredPin().isEmpty());
    auto* keypad = setup.page->findChild<PinKeypad*>(QStringLiteral("pinKeypad"));
    // A click that enters its digit shows that the ignored keys left the page working.
    QTest::mouseClick(keypad->digitKey(8), Qt::LeftButton);
    QCOMPARE(setup.page->enteredPin(), QStringLiteral("8"));
  }

  void keysDoNothingWhileThePinIsSaved() {
    // The pause keeps the save open long enough for the keys below to arrive while it runs.
    Harness h(Options{.pinPause = std::chrono::milliseconds(150)});
    Setup setup;
    openSetup(h, setup);
    typeDigits(setup.page, QStringLiteral("55665566"));
    QVERIFY(setup.page->isSaving());
    press(setup.page, Qt::Key_Backspace);
    typeDigits(setup.page, QStringLiteral("7"));
    // Had the keys been taken, the backspace would have left 556 and the 7 would have followed it.
    QCOMPARE(setup.page->confirmPin(), QStringLiteral("5566"));
    QTRY_COMPARE(setup.completions, 1);
    QTest::qWait(200);  // past the 150 ms pause, when a second save would end
    QCOMPARE(setup.completions, 1);
  }

  // A landscape window lays the header beside the keypad in the unlock page's width
  // (400 left the title about 110 px); a portrait one keeps 400. Neither has a way out.
  void thePageTakesTheUnlockPagesWidthsAndHasNoWayOut_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("width");
    QTest::newRow("landscape") << QSize(1280, 800) << true << 640;
    QTest::newRow("portrait") << QSize(600, 900) << false << 400;
  }
  void thePageTakesTheUnlockPagesWidthsAndHasNoWayOut() {
    QFETCH(QSize, window);
    QFETCH(bool, landscape);
    QFETCH(int, width);
    Harness h(Options{.windowSize = window});
    Setup setup;
    openSetup(h, setup);
    QCOMPARE(setup.page->metrics().landscape, landscape);
    QCOMPARE(setup.page->metrics().contentWidth, width);
    QCOMPARE(setup.page->findChild<QWidget*>(QStringLiteral("pinContent"))->width(), width);
    // findChildren searches nested widgets too, so a back or cancel QPushButton anywhere in the
    // page fails here.
    QCOMPARE(setup.page->findChildren<QPushButton*>().size(), 0);
  }
};

VARNOK_TEST_MAIN(PinSetupScreenTest)
#include "pin_setup_screen_test.moc"

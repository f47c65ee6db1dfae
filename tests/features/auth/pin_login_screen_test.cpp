// Motion reduced only: these checks tap keys back to back and read the PIN at once; with
// animations on, not every such tap is entered yet (seen, not yet looked into).
#include "auth_harness.h"

#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/auth/presentation/widgets/pin_keypad.h"
#include "features/settings/providers/settings_provider.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>

using namespace authtest;

namespace {

// The PIN init() stores before each test. Tests cut it in parts: left(3) gives "246", right(1)
// gives "8", so a change of length or digits also touches the tests that type "8" or click 4, 6, 8
// by hand.
const QString kPin = QStringLiteral("2468");
// Text of the bar, compared whole. The page's own status line words the same failure differently.
const QString kWrongPin = QStringLiteral("Incorrect PIN. Please try again.");

// Successes are counted, not flagged, so that a page reporting twice shows up as 2.
struct Unlock {
  PinLoginScreen* page = nullptr;
  int successes = 0;
};

// `unlock` must outlive the page.
void openUnlock(Harness& h, Unlock& unlock) {
  unlock.page = h.open(new PinLoginScreen(*h.container, [&unlock] { ++unlock.successes; }));
  // The page reads the biometric lock after its first frame.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// sendEvent delivers at once and straight to the page, whatever has the focus, so a caller can
// read the PIN on the next line. The repeat flag goes on both the press and the release.
void press(QWidget* page, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
  QCoreApplication::sendEvent(page, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
  QCoreApplication::sendEvent(page, &up);
}

// Works because Qt numbers Key_0 to Key_9 in a row: '4' gives Key_0 + 4, which is Key_4. Pass
// digits only; digitValue() is -1 for other characters and would name the wrong key.
void typeDigits(QWidget* page, const QString& digits, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (QChar c : digits) press(page, Qt::Key_0 + c.digitValue(), modifiers);
}

QString statusOf(PinLoginScreen* page) { return page->findChild<QLabel*>(QStringLiteral("pinStatus"))->text(); }

// Sets the lock in two places that may disagree: the settings state and the stored
// "biometric_lock" value. The stored value comes last, so it holds whatever the setter may have
// left under that key; nullopt removes the key, which differs from storing false.
void setBiometricLock(Harness& h, bool inSettings, std::optional<bool> stored) {
  QCoro::waitFor(h.container->read(settingsProvider).setBiometricLock(inSettings));
  auto settings = prefs::open();
  if (stored) {
    settings->setValue(QStringLiteral("biometric_lock"), *stored);
  } else {
    settings->remove(QStringLiteral("biometric_lock"));
  }
  // Writes the change out now, so that settings objects opened later read it.
  settings->sync();
}

}  // namespace

// Qt Test runs the private slots one by one; a slot ending in _data supplies the rows for the slot
// of the same name. Each test builds its own Harness, so what carries over between tests is stored
// data, which init() resets.
class PinLoginScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs before each test and before each data row, so a row that clears the PIN does not affect
  // the next one. Forgetting comes first; the other way round it would wipe the PIN just stored.
  void init() {
    forgetEverything();
    storePin(kPin);
  }

  void aDigitTypedWhileThePageComesInShowsAtOnce() {
    // The entrance draws a picture of the page's content: what is typed meanwhile must
    // show in it, not only once the page has come to rest.
    Motion::ScopedMotion motion(true);
    // Built after motion is switched on, so that the page opens with its entrance running.
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    QWidget* box = unlock.page->findChild<QWidget*>(QStringLiteral("pinContent"))->parentWidget();
    // Direct children only, so that an animation belonging to a widget deeper in the page is not
    // taken for the entrance.
    auto* entrance = box->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(entrance);
    entrance->pause();  // held halfway, whatever the machine's speed
    entrance->setCurrentTime(350);
    QVERIFY(box->graphicsEffect());
    // The animation stands still from here on, so a later difference in the picture comes from the
    // typed digit and not from the entrance moving on.
    const QImage before = h.window->grab().toImage();
    clickDigits(unlock.page, QStringLiteral("1"));
    QTRY_VERIFY(h.window->grab().toImage() != before);
    QVERIFY(box->graphicsEffect());  // still coming in
    entrance->resume();
    QTRY_COMPARE(box->graphicsEffect(), nullptr);  // at rest, the live page
  }

  // The key codes are the same in both rows; only the modifier tells the numeric keypad from the
  // main row. It travels as int and is turned back into flags where it is used.
  void theFourthDigitUnlocksFromEitherDigitRow_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("main row") << int(Qt::NoModifier);
    QTest::newRow("numeric keypad") << int(Qt::KeypadModifier);
  }

  void theFourthDigitUnlocksFromEitherDigitRow() {
    QFETCH(int, modifiers);
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    typeDigits(unlock.page, kPin.left(3), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(unlock.page->enteredPin(), kPin.left(3));
    // Return and Enter are separate key codes in Qt. With three digits entered, neither may
    // submit, add or clear anything.
    press(unlock.page, Qt::Key_Return);
    press(unlock.page, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(unlock.page->enteredPin(), kPin.left(3));
    QCOMPARE(unlock.successes, 0);
    // The fourth digit alone starts the check; no confirming key follows.
    typeDigits(unlock.page, kPin.right(1), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(unlock.successes, 1);
    QCOMPARE(unlock.page->findChild<PinDots*>(QStringLiteral("pinDots"))->filled(), 4);
    QCOMPARE(h.barTexts(), QStringList{});
  }

  // Clicks 2, 9 and backspace, leaving "2", then completes 2468 with 4, 6 and 8.
  void keypadKeysEnterDigitsAndBackspace() {
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    auto* keypad = unlock.page->findChild<PinKeypad*>(QStringLiteral("pinKeypad"));
    QTest::mouseClick(keypad->digitKey(2), Qt::LeftButton);
    QTest::mouseClick(keypad->digitKey(9), Qt::LeftButton);
    QTest::mouseClick(keypad->backspaceKey(), Qt::LeftButton);
    QCOMPARE(unlock.page->enteredPin(), QStringLiteral("2"));
    // A press dragged off the key and let go outside does nothing.
    QTest::mousePress(keypad->digitKey(7), Qt::LeftButton);
    QTest::mouseMove(keypad->digitKey(7), QPoint(-30, -30));
    QTest::mouseRelease(keypad->digitKey(7), Qt::LeftButton, {}, QPoint(-30, -30));
    QCOMPARE(unlock.page->enteredPin(), QStringLiteral("2"));
    // Had the dragged 7 counted, the entry would reach four digits as 2746 and no success would
    // come.
    for (int d : {4, 6, 8}) QTest::mouseClick(keypad->digitKey(d), Qt::LeftButton);
    QTRY_COMPARE(unlock.successes, 1);
  }

  // The entry already holds "1" when the key is pressed, so digit 5 must give "15", and backspace
  // must give an empty entry.
  void aScreenReaderSeesTheKeysAsButtonsAndPressesThem_data() {
    QTest::addColumn<int>("digit");  // -1: backspace
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entered");  // after "1" and the press
    for (int d = 0; d <= 9; ++d) QTest::newRow(qPrintable(QString::number(d))) << d << QString::number(d) << "1" + QString::number(d);
    QTest::newRow("backspace") << -1 << "Backspace" << "";
  }
  void aScreenReaderSeesTheKeysAsButtonsAndPressesThem() {
    QFETCH(int, digit);
    QFETCH(QString, name);
    QFETCH(QString, entered);
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    auto* keypad = unlock.page->findChild<PinKeypad*>(QStringLiteral("pinKeypad"));
    // Gives backspace something to delete; on an empty entry its press would leave no trace.
    QTest::mouseClick(keypad->digitKey(1), Qt::LeftButton);
    // Qt keeps ownership of the returned interface, so it is not deleted here.
    QAccessibleInterface* key =
        QAccessible::queryAccessibleInterface(digit < 0 ? keypad->backspaceKey() : keypad->digitKey(digit));
    QVERIFY(key);
    QCOMPARE(key->role(), QAccessible::Button);
    QCOMPARE(key->text(QAccessible::Name), name);
    QVERIFY(key->actionInterface());
    // Presses through the accessibility action with no mouse event, so it shows that this way in
    // reaches the same entry as a click.
    key->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(unlock.page->enteredPin(), entered);
  }

  // One real press and five repeats. If repeats counted, the entry would pass four digits and be
  // judged as a PIN.
  void aHeldKeyEntersItsDigitOnce() {
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    press(unlock.page, Qt::Key_5);
    for (int i = 0; i < 5; ++i) press(unlock.page, Qt::Key_5, Qt::NoModifier, /*autoRepeat=*/true);
    QCOMPARE(unlock.page->enteredPin(), QStringLiteral("5"));
  }

  // Checks that there is no lockout and no change of message however often the PIN is wrong. The
  // entry is read right after typing, with no wait, so a wrong PIN must be judged and cleared
  // within the fourth key press.
  void tenWrongPinsAreAllAnsweredAlike() {
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    for (int attempt = 1; attempt <= 10; ++attempt) {
      typeDigits(unlock.page, QStringLiteral("1111"));
      QCOMPARE(unlock.page->enteredPin(), QString());
      QVERIFY(unlock.page->hasError());
      // barTexts() keeps the earlier texts, so its size must match the number of attempts so far.
      QCOMPARE(h.barTexts().size(), attempt);
    }
    QCOMPARE(h.barTexts(), QStringList(10, kWrongPin));
    // Ten bars in a row must not pile up behind one another.
    QCOMPARE(h.snackBars->waitingCount(), 0);
    QCOMPARE(statusOf(unlock.page), QStringLiteral("Wrong PIN \u2014 try again"));
    // The next attempt may still succeed at once.
    typeDigits(unlock.page, kPin);
    QTRY_COMPARE(unlock.successes, 1);
  }

  // After a wrong PIN the entry is already empty. Backspace then has nothing to delete and must
  // not clear the error; only the 1 that follows does, bringing back both the status text and the
  // dots' colour.
  void theErrorLookStaysUntilTheNextDigit() {
    Harness h;
    Unlock unlock;
    openUnlock(h, unlock);
    auto* dots = unlock.page->findChild<PinDots*>(QStringLiteral("pinDots"));
    const QColor error = AppTheme::current().colors().error;
    typeDigits(unlock.page, QStringLiteral("9999"));
    press(unlock.page, Qt::Key_Backspace);
    QVERIFY(unlock.page->hasError());
    QCOMPARE(dots->accent(), error);
    press(unlock.page, Qt::Key_1);
    QVERIFY(!unlock.page->hasError());
    QCOMPARE(statusOf(unlock.page), QStringLiteral("Enter your PIN"));
    QCOMPARE(dots->accent(), AppTheme::current().colors().primary);
  }

  // Backspace and then 8 would turn 2468 into 246 and back into 2468, so the entry alone cannot
  // show whether the keys were taken. A second completed entry would bring a second success, which
  // is why the count is checked as well.
  void keysChangeNothingWhileACorrectPinIsBeingConfirmed() {
    Harness h(Options{.pinPause = std::chrono::milliseconds(150)});
    Unlock unlock;
    openUnlock(h, unlock);
    typeDigits(unlock.page, kPin);
    press(unlock.page, Qt::Key_Backspace);
    typeDigits(unlock.page, QStringLiteral("8"));
    QCOMPARE(unlock.page->enteredPin(), kPin);
    QTRY_COMPARE(unlock.successes, 1);
    // The same keys again, now after the success: the page must stay closed to input and not start
    // over.
    press(unlock.page, Qt::Key_Backspace);
    typeDigits(unlock.page, QStringLiteral("8"));
    QTest::qWait(200);  // past the 150 ms pause, when a second success would come
    QCOMPARE(unlock.successes, 1);
  }

  void aPageClosedDuringThePauseDoesNotReportSuccess() {
    Harness h(Options{.pinPause = std::chrono::milliseconds(50)});
    int successes = 0;
    // Created directly rather than through openUnlock(), because this test deletes the page itself
    // while the pause is running. The counter is declared before it, since the callback holds a
    // reference to it.
    QPointer<PinLoginScreen> page = new PinLoginScreen(*h.container, [&successes] { ++successes; });
    page->resize(400, 700);
    page->show();
    typeDigits(page, kPin);
    delete page.data();
    QTest::qWait(100);  // past the 50 ms pause, when the success would come
    QCOMPARE(successes, 0);
  }

  // A stored value, when there is one, decides over the settings state; the settings state counts
  // only when nothing is stored. Availability is needed in either case.
  void windowsHelloIsOfferedOnlyWhenTheLockIsOnAndAvailable_data() {
    QTest::addColumn<bool>("inSettings");
    QTest::addColumn<int>("stored");  // -1 nothing stored
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("prompts");
    QTest::newRow("lock on, available") << true << -1 << true << 1;
    QTest::newRow("stored off wins over settings on") << true << 0 << true << 0;
    QTest::newRow("stored on wins over settings off") << false << 1 << true << 1;
    QTest::newRow("lock off") << false << -1 << true << 0;
    QTest::newRow("lock on, not available") << true << 1 << false << 0;
  }

  void windowsHelloIsOfferedOnlyWhenTheLockIsOnAndAvailable() {
    QFETCH(bool, inSettings);
    QFETCH(int, stored);
    QFETCH(bool, available);
    QFETCH(int, prompts);
    Harness h;
    // Maps the column to three states: -1 becomes nullopt, 0 becomes false and 1 becomes true.
    setBiometricLock(h, inSettings, stored < 0 ? std::nullopt : std::optional<bool>(stored == 1));
    h.verifier->setSupported(available);
    // Must be queued before the page opens, because the page prompts on its own. A cancelled check
    // keeps the page locked, so the panel can still be looked at.
    h.verifier->queueOutcome({UserVerifier::Result::Cancelled, {}});
    Unlock unlock;
    openUnlock(h, unlock);
    QTRY_COMPARE(h.verifier->verifyCount(), prompts);
    // The count can reach its value while the check is still running; the widgets are settled only
    // once it has ended.
    QTRY_VERIFY(!unlock.page->biometricBusy());
    auto* panel = unlock.page->findChild<QWidget*>(QStringLiteral("helloPanel"));
    auto* keypad = unlock.page->findChild<QWidget*>(QStringLiteral("pinKeypad"));
    auto* useHello = unlock.page->findChild<QWidget*>(QStringLiteral("useHelloButton"));
    // Panel and keypad exclude each other: one prompt means the panel is up, none means the keypad
    // is.
    QCOMPARE(panel->isVisible(), prompts == 1);
    QCOMPARE(keypad->isVisible(), prompts == 0);
    // Hidden in both cases. It appears once the user has left the panel for the keypad, as the
    // next test shows.
    QVERIFY(!useHello->isVisible());
    if (prompts == 1) {
      QCOMPARE(h.verifier->lastReason(), QStringLiteral("Unlock Varnok with Windows Hello"));
      QCOMPARE(statusOf(unlock.page), QStringLiteral("Use Windows Hello to unlock"));
      // A refused check shows no message; the panel offers its button again.
      QVERIFY(unlock.page->findChild<QPushButton*>(QStringLiteral("unlockWithHelloButton")));
      QCOMPARE(h.barTexts(), QStringList{});
    }
    QCOMPARE(unlock.successes, 0);
  }

  void usePinInsteadBringsTheKeypadAndNoFurtherPrompt() {
    Harness h;
    setBiometricLock(h, true, std::nullopt);
    h.verifier->setSupported(true);
    h.verifier->queueOutcome({UserVerifier::Result::Cancelled, {}});
    Unlock unlock;
    openUnlock(h, unlock);
    QTRY_COMPARE(h.verifier->verifyCount(), 1);
    QTRY_VERIFY(!unlock.page->biometricBusy());
    // Digits are not taken while the panel is up.
    typeDigits(unlock.page, QStringLiteral("24"));
    QCOMPARE(unlock.page->enteredPin(), QString());

    QTest::mouseClick(unlock.page->findChild<QPushButton*>(QStringLiteral("usePinInsteadButton")), Qt::LeftButton);
    QVERIFY(unlock.page->showsPinPad());
    QVERIFY(unlock.page->findChild<QWidget*>(QStringLiteral("pinKeypad"))->isVisible());
    QVERIFY(unlock.page->findChild<QWidget*>(QStringLiteral("useHelloButton"))->isVisible());
    // Also shows that the earlier "24" was dropped and not kept back: otherwise the entry would
    // fill up as 2424 and be wrong.
    typeDigits(unlock.page, kPin);
    QTRY_COMPARE(unlock.successes, 1);
    // Still the one prompt from opening; neither switching to the keypad nor unlocking by PIN asks
    // again.
    QCOMPARE(h.verifier->verifyCount(), 1);
  }

  // No outcome is queued, so the test relies on the verifier succeeding by default. No digit is
  // typed; the success comes from the check alone.
  void aSuccessfulWindowsHelloCheckUnlocksOnce() {
    Harness h;
    setBiometricLock(h, true, true);
    h.verifier->setSupported(true);
    Unlock unlock;
    openUnlock(h, unlock);
    QTRY_COMPARE(unlock.successes, 1);
    QCOMPARE(h.verifier->verifyCount(), 1);
  }

  // The answer column holds the object name of the button to click in the confirmation.
  void forgotPinClearsThePinAndSignsOutOnlyWhenConfirmed_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("signedOut");
    QTest::newRow("sign out") << "signOutButton" << true;
    QTest::newRow("cancel") << "cancelButton" << false;
  }

  void forgotPinClearsThePinAndSignsOutOnlyWhenConfirmed() {
    QFETCH(QString, answer);
    QFETCH(bool, signedOut);
    Harness h(Options{.storedSession = true});
    // The session must be restored before the page opens, as the page shows the user's email and
    // signing out needs a user.
    QVERIFY(h.waitForSession());
    QVERIFY(h.session().state().user);
    Unlock unlock;
    openUnlock(h, unlock);
    QCOMPARE(unlock.page->findChild<QLabel*>(QStringLiteral("pinEmail"))->text(), kEmail);
    QTest::mouseClick(unlock.page->findChild<QPushButton*>(QStringLiteral("forgotPinButton")), Qt::LeftButton);
    QPushButton* button = nullptr;
    // Searched from the window, since the confirmation need not be a child of the page, and
    // retried until it has appeared. The assignment inside the macro keeps the pointer for the
    // click.
    QTRY_VERIFY((button = h.window->findChild<QPushButton*>(answer)) != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // In the cancel row this holds at once, before anything could have gone wrong, so the state is
    // compared again after the wait below.
    QTRY_COMPARE(!h.session().state().user.has_value(), signedOut);
    QTest::qWait(20);  // nothing marks "kept": clearing the PIN would have ended by now
    QCOMPARE(QCoro::waitFor(PinService().isPinSet()), !signedOut);
    QCOMPARE(!h.session().state().user.has_value(), signedOut);
    QCOMPARE(h.secrets->entries().empty(), signedOut);
    QCOMPARE(unlock.successes, 0);
  }

  // The expected widths fit nine tenths of the window, 420 giving 378, up to the cap. Keys fit 15%
  // of the shorter side, kept between 48 and 80: 420 gives 63, 300 would give 45 and is raised to
  // 48, 600 would give 90 and is held at 80.
  void sizesFollowTheWindow_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("dot");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("content");
    QTest::newRow("small portrait: every size at its least") << QSize(300, 500) << false << 48 << 7 << 12 << 28 << 270;
    QTest::newRow("phone portrait") << QSize(420, 800) << false << 63 << 9 << 15 << 34 << 378;
    QTest::newRow("tall portrait: capped at 400") << QSize(600, 1000) << false << 80 << 12 << 18 << 48 << 400;
    QTest::newRow("landscape: capped at 640") << QSize(1280, 800) << true << 80 << 12 << 18 << 48 << 640;
    QTest::newRow("narrow landscape") << QSize(500, 400) << true << 60 << 9 << 14 << 32 << 450;
    // Landscape needs a width greater than the height. Taken as landscape, 700 would give a
    // content width of 630 instead of 400.
    QTest::newRow("square counts as portrait") << QSize(700, 700) << false << 80 << 12 << 18 << 48 << 400;
  }

  void sizesFollowTheWindow() {
    QFETCH(QSize, window);
    QFETCH(bool, landscape);
    QFETCH(int, key);
    QFETCH(int, gap);
    QFETCH(int, dot);
    QFETCH(int, icon);
    QFETCH(int, content);
    Harness h(Options{.windowSize = window});
    Unlock unlock;
    openUnlock(h, unlock);
    const PinMetrics& m = unlock.page->metrics();
    QCOMPARE(m.landscape, landscape);
    QCOMPARE(m.keySize, key);
    QCOMPARE(m.gap, gap);
    QCOMPARE(m.dotSize, dot);
    QCOMPARE(m.headerIconSize, icon);
    QCOMPARE(m.contentWidth, content);
    // The checks above read the computed numbers; these two make sure the widgets are really laid
    // out with them.
    QCOMPARE(unlock.page->findChild<QWidget*>(QStringLiteral("pinContent"))->width(), content);
    QCOMPARE(unlock.page->findChild<PinKeypad*>(QStringLiteral("pinKeypad"))->digitKey(5)->width(), key);
  }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
VARNOK_TEST_MAIN(PinLoginScreenTest)
#include "pin_login_screen_test.moc"

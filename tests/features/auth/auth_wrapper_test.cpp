/*
 * Checks which page the sign-in gate shows: sign-in, PIN entry, PIN setup or the shell. One test
 * feeds the choice function a table of states; the others run a gate in a Harness window against a
 * fake service and follow its currentKey() and keyHistory() while the event loop turns. Order
 * matters throughout: a stored PIN is written before the Harness is built, and the fake's answer
 * is queued before the click that asks for it. The shell factory is static and so shared between
 * tests, and a test that replaces it puts testShell back through a scope guard.
 */
#include "auth_harness.h"
#include "core/theme/app_theme.h"

#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/auth/presentation/screens/pin_setup_screen.h"
#include "shared/widgets/animated_switcher.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

using namespace authtest;

namespace {

// Needs the sign-in page to be up and an answer already queued in h.fake. It returns right after
// the click, so callers wait for the gate's next key themselves.
void signInThroughPage(Harness& h) {
  auto* login = h.find<LoginScreen>(QStringLiteral("loginScreen"));
  QVERIFY(login);
  login->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(kEmail);
  login->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret"));
  QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
}

// What the shell's "Sign Out" does: clear the PIN and sign out, then put a new gate in
// place of the whole stack, at once, before anything else runs.
QCoro::Task<void> signOutAsTheShellDoes(Harness* h) {
  // The harness is held by pointer across this suspension, so it must outlive the task.
  co_await h->auth().signOutAndClearPin();
  // The new gate is built over the same container, so it meets the session state that the sign-out
  // has just left behind.
  [[maybe_unused]] auto replaced = h->window->replaceAll(new AuthWrapper(*h->container), fadeRoute());
}

// A shell as the real one comes: whole only some turns after it is made. It counts where
// it is painted.
class ComingShell : public QWidget {
 public:
  ComingShell() {
    setObjectName(QStringLiteral("comingShell"));
    setProperty(AnimatedSwitcher::kStillBuilding, true);
    // The outer timer fires in a later turn of the event loop and only then arms the inner one, so
    // the flag stays set past the first turn. With `this` as context, neither fires once the shell
    // is deleted.
    QTimer::singleShot(0, this, [this] {
      QTimer::singleShot(0, this, [this] { setProperty(AnimatedSwitcher::kStillBuilding, false); });
    });
  }
  // Counts all paint events; the two counters below are subsets of it, and one paint may fall into
  // both.
  int paints = 0;
  int paintsWhileBuilding = 0;
  int paintsWhileSwitching = 0;
  // The pixels painted while the switch ran (its picture is painted a band at a time).
  qint64 areaWhileSwitching = 0;

 protected:
  // Sorts each paint by the state at that moment: the shell's own building flag, and whether the
  // switcher that holds it is animating.
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    if (property(AnimatedSwitcher::kStillBuilding).toBool()) ++paintsWhileBuilding;
    // The cast gives null while the shell's parent is not a switcher, and such a paint counts in
    // `paints` but not as part of a switch.
    auto* switcher = qobject_cast<AnimatedSwitcher*>(parentWidget());
    if (switcher && switcher->isAnimating()) {
      ++paintsWhileSwitching;
      // The rectangles of a region do not overlap, so their areas add up to the pixels painted.
      // Four bands of 360 by 160 over a 360 by 640 shell sum to 230400, exactly the shell once.
      for (const QRect& r : event->region()) areaWhileSwitching += qint64(r.width()) * r.height();
    }
    QPainter(this).fillRect(rect(), Qt::darkCyan);
  }
};

}  // namespace

// Qt Test runs the slots in the order they are declared, and calls init() before each data row as
// well as before each plain test.
class AuthWrapperTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { AuthWrapper::setShellFactory(&testShell); }
  void init() { forgetEverything(); }

  // The rows fix the precedence of the inputs: several set flags that would lead elsewhere if a
  // later check came first.
  void choiceFollowsSessionPinAndFlags_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("pinRunning");
    QTest::addColumn<bool>("pinFailed");
    QTest::addColumn<bool>("pinSet");
    QTest::addColumn<bool>("justSignedIn");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("key");
    QTest::newRow("session still loading") << false << false << true << false << false << false << false << "loading";
    // The PIN, the arrival and the unlock are all set here, yet without a session none of them
    // counts.
    QTest::newRow("no session") << true << false << false << false << true << true << true << "login";
    // While the flag is being read, pinSet is false only for want of an answer. Taking it at its
    // word would send a user who has a PIN to pin_setup.
    QTest::newRow("flag read for the first time") << true << true << true << false << false << true << false
                                                  << "pin_check";
    // A failed read outranks pinSet, so the user has to sign in again rather than meet a PIN page
    // based on an uncertain flag.
    QTest::newRow("flag could not be read") << true << true << false << true << true << true << false << "login";
    QTest::newRow("pin set, locked, just signed in") << true << true << false << false << true << true << false
                                                     << "pin_login";
    QTest::newRow("pin set, locked, restored") << true << true << false << false << true << false << false
                                               << "pin_login";
    QTest::newRow("pin set, unlocked") << true << true << false << false << true << true << true << "main";
    QTest::newRow("no pin, just signed in") << true << true << false << false << false << true << false
                                            << "pin_setup";
    // Being unlocked does not replace having a PIN: the same inputs with pinSet true, as in the
    // unlocked row above, lead to main.
    QTest::newRow("no pin, just signed in, unlocked") << true << true << false << false << false << true << true
                                                      << "pin_setup";
    // With no PIN to ask for and no arrival seen, nothing vouches for the user, so the choice
    // falls back to sign-in.
    QTest::newRow("no pin, session not seen arriving") << true << true << false << false << false << false << false
                                                       << "login";
  }

  // Calls the static choice directly, with no gate, window or event loop, so a failing row points
  // at the rule itself and not at timing.
  void choiceFollowsSessionPinAndFlags() {
    QFETCH(bool, loaded);
    QFETCH(bool, session);
    QFETCH(bool, pinRunning);
    QFETCH(bool, pinFailed);
    QFETCH(bool, pinSet);
    QFETCH(bool, justSignedIn);
    QFETCH(bool, unlocked);
    QFETCH(QString, key);
    SessionState state{loaded, session ? std::optional<UserSession>(UserSession{"u", kEmail, std::nullopt})
                                       : std::nullopt};
    QCOMPARE(AuthWrapper::chooseKey(state, AuthWrapper::PinFlag{pinRunning, pinFailed, pinSet}, justSignedIn,
                                    unlocked),
             key);
  }

  void gateOpensThePageForHowTheSessionCame_data() {
    QTest::addColumn<bool>("storedSession");
    QTest::addColumn<bool>("storedPin");
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<QString>("key");
    QTest::newRow("no session") << false << false << false << "login";
    QTest::newRow("restored session with a PIN") << true << true << false << "pin_login";
    // The gate was there when the session came out of storage, which leads where justSignedIn does
    // in the table above. A gate made later over the same session shows login instead.
    QTest::newRow("restored session without a PIN") << true << false << false << "pin_setup";
    QTest::newRow("fresh sign-in without a PIN") << false << false << true << "pin_setup";
    // The PIN is stored apart from the session, so it still guards a sign-in made without a stored
    // session.
    QTest::newRow("fresh sign-in with a PIN left from before") << false << true << true << "pin_login";
  }

  void gateOpensThePageForHowTheSessionCame() {
    QFETCH(bool, storedSession);
    QFETCH(bool, storedPin);
    QFETCH(bool, signIn);
    QFETCH(QString, key);
    // Stored before the harness exists, so the PIN is already in place when the gate first asks
    // for the flag.
    if (storedPin) storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = storedSession});
    auto* gate = h.open(new AuthWrapper(*h.container));
    if (signIn) {
      // signInThroughPage looks the sign-in page up by name, so the page has to be in place before
      // the click.
      QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
      h.fake.enqueue(signInAccepted());
      signInThroughPage(h);
    }
    QTRY_COMPARE(gate->currentKey(), key);
    // A restored session never goes straight to the shell.
    QVERIFY(!gate->keyHistory().contains(QStringLiteral("main")));
  }

  // Goes the whole way from a restored session through the PIN page to the widget that the shell
  // factory made.
  void correctPinOpensTheShell() {
    storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = true});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    clickDigits(gate->currentChild(), QStringLiteral("2468"));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    QVERIFY(h.find<QLabel>(QStringLiteral("testShell")));
  }

  // The shell is made under the whole sheet, though the root before its first frame holds
  // the gate's alone.
  void theShellIsMadeUnderTheWholeSheet() {
    // The applied sheet is global to the application. The guard puts it back even when a failing
    // check returns from the test early.
    const auto restore = qScopeGuard([] { AppTheme::apply(AppTheme::light()); });
    AppTheme::apply(AppTheme::light(), AppTheme::Sheet::Gate);
    QString sheetAtTheShell;
    // The lambda refers to a local string. The guard below is declared after that string and so
    // runs before it is destroyed, which keeps the static factory from holding a dead reference.
    AuthWrapper::setShellFactory([&](state::ProviderContainer& c) {
      sheetAtTheShell = qApp->styleSheet();
      return testShell(c);
    });
    const auto restoreShell = qScopeGuard([] { AuthWrapper::setShellFactory(&testShell); });
    storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = true});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    // The PIN page still runs on the gate's sheet, so the change to the whole sheet must fall
    // between here and the call of the factory.
    QCOMPARE(qApp->styleSheet(), AppTheme::light().gateStyleSheet());
    clickDigits(gate->currentChild(), QStringLiteral("2468"));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    QVERIFY(sheetAtTheShell == AppTheme::light().styleSheet());
  }

  // The shell costs more to build and paint than a frame allows: it comes together
  // beneath the PIN page's picture, is painted once into a picture of itself when whole
  // (a band a turn: the bands together are the shell once), and only the two pictures
  // move while the switch runs; the shell itself is shown at its end. The PIN is typed
  // on the keyboard alone.
  void theShellComesInAsOnePictureOfItself() {
    // The switch has to take time, or there would be no animation in which to count paints.
    Motion::ScopedMotion motion(true);
    storePin(QStringLiteral("2468"));
    AuthWrapper::setShellFactory([](state::ProviderContainer&) -> QWidget* { return new ComingShell; });
    const auto restore = qScopeGuard([] { AuthWrapper::setShellFactory(&testShell); });
    Harness h(Options{.storedSession = true});
    auto* gate = h.open(new AuthWrapper(*h.container));
    auto* switcher = gate->findChild<AnimatedSwitcher*>(QStringLiteral("authSwitcher"));
    // Qt gives the keyboard focus only within the active window, and the PIN is typed at the focus
    // widget below.
    QApplication::setActiveWindow(h.window.get());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    // Lets the switch to the PIN page end first, so that the animation seen later can only be the
    // one that brings in the shell.
    QTRY_VERIFY(!switcher->isAnimating());
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : gate->currentChild();
    QTest::keyClicks(keys, QStringLiteral("2468"));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    // ComingShell has no Q_OBJECT macro, so qobject_cast cannot be used on it.
    auto* shell = dynamic_cast<ComingShell*>(gate->currentChild());
    QVERIFY(shell);
    // The key already names the new page when its switch begins, so main is current while the
    // animation still runs.
    QVERIFY(switcher->isAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(!switcher->isAnimating(), 5000);
    QCOMPARE(shell->paintsWhileBuilding, 0);
    // The limit is on area and not on the number of paints, since several bands are several paint
    // events but may add up to one shell at most.
    QVERIFY2(shell->areaWhileSwitching <= qint64(shell->width()) * shell->height(),
             qPrintable(QString::number(shell->areaWhileSwitching)));
    QVERIFY(shell->paintsWhileSwitching >= 1);
    // At least one paint has to fall outside the switch, which shows that the live widget replaced
    // its picture.
    QTRY_VERIFY(shell->paints > shell->paintsWhileSwitching);  // then itself, in the window
    QCOMPARE(shell->geometry(), switcher->rect());
    QVERIFY(shell->isVisible());
  }

  void completingSetupReachesTheShellWithoutWaitingScreenAndKeepsThePage() {
    Harness h(Options{.storedSession = true, .pinPause = std::chrono::milliseconds(30)});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
    QPointer<QWidget> setup = gate->currentChild();
    // The new PIN 1357 followed by its repetition, eight digits in one go.
    clickDigits(setup, QStringLiteral("13571357"));
    // Checked with no wait after the last digit: the 30 ms pause keeps the page in its saving
    // state long enough to be seen.
    QVERIFY(static_cast<PinSetupScreen*>(setup.data())->isSaving());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    // The keys before pin_setup are cut off. A history of loading, pin_setup, main becomes
    // pin_setup, main, and a waiting key between the two would fail the comparison.
    const QStringList history = gate->keyHistory();
    QCOMPARE(history.mid(history.indexOf(QStringLiteral("pin_setup"))),
             (QStringList{QStringLiteral("pin_setup"), QStringLiteral("main")}));
    // The gate lets go of the setup page after the switch; the QPointer turns null when the page
    // is deleted.
    QVERIFY(QTest::qWaitFor([&] { return setup.isNull(); }));
  }

  // The first gate saw the sign-in happen and offers PIN setup. The second finds the session
  // already there, so it has seen no arrival and asks for a sign-in.
  void newGateOverAnExistingSessionWithoutPinShowsSignIn() {
    Harness h;
    auto* first = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(first->currentKey(), QStringLiteral("login"));
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    QTRY_COMPARE(first->currentKey(), QStringLiteral("pin_setup"));

    // Never put in the window: the gate chooses its key without being shown.
    AuthWrapper second(*h.container);
    QTRY_COMPARE(second.currentKey(), QStringLiteral("login"));
  }

  void signingOutAndInAgainAsksForANewPin() {
    storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = true});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    clickDigits(gate->currentChild(), QStringLiteral("2468"));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));

    // Runs the event loop until the task ends. Unlike the shell's own sign-out, this keeps the
    // same gate, which has to find its way back to login by itself.
    QCoro::waitFor(h.auth().signOutAndClearPin());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    // The old PIN was cleared with the sign-out; had it stayed, the key here would be pin_login.
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
  }

  void aRestoredUserWithoutAnAccessTokenMeetsTheSignInPage() {
    storePin(QStringLiteral("2468"));
    prefs::open()->setValue(QStringLiteral("user_json"), QString::fromUtf8(json::dump(userJson())));
    // Storage holds the user and a refresh token but no access token, and that is not enough to
    // restore a session.
    Harness h(Options{.secrets = {{QStringLiteral("refresh_token"), QStringLiteral("refresh-0")}}});
    auto* gate = h.open(new AuthWrapper(*h.container));
    // Until loading ends the gate has nothing to decide on, so the key is judged only after that.
    QTRY_VERIFY(h.session().state().loaded);
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    // The stored PIN must not bring up its page even for a moment, which the final key alone would
    // not show.
    QVERIFY(!gate->keyHistory().contains(QStringLiteral("pin_login")));
  }

  void aPinPageThatLeavesDuringItsPauseUnlocksNothing_data() {
    QTest::addColumn<bool>("pinStored");
    QTest::newRow("unlock page after a correct PIN") << true;
    QTest::newRow("setup page after storing the PIN") << false;
  }

  // The PIN is accepted, but the page waits 300 ms before it reports that. Signing out within this
  // time must make the late report count for nothing.
  void aPinPageThatLeavesDuringItsPauseUnlocksNothing() {
    QFETCH(bool, pinStored);
    Motion::ScopedMotion motion(true);
    if (pinStored) storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = pinStored, .pinPause = std::chrono::milliseconds(300)});
    auto* gate = h.open(new AuthWrapper(*h.container));
    auto* switcher = gate->findChild<AnimatedSwitcher*>(QStringLiteral("authSwitcher"));
    if (!pinStored) {
      QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
      h.fake.enqueue(signInAccepted());
      signInThroughPage(h);
    }
    const QString pinKey = pinStored ? QStringLiteral("pin_login") : QStringLiteral("pin_setup");
    QTRY_COMPARE(gate->currentKey(), pinKey);
    // The switch to the PIN page has to be over, or the check for a running animation after the
    // sign-out could be met by the wrong one.
    QTRY_VERIFY(!switcher->isAnimating());
    QPointer<QWidget> pinPage = gate->currentChild();
    clickDigits(pinPage, pinStored ? QStringLiteral("2468") : QStringLiteral("24682468"));

    // The session ends while the page pauses; the gate's 450 ms switch outlasts the pause.
    QCoro::waitFor(h.auth().signOut());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    QVERIFY(switcher->isAnimating());
    QVERIFY(!pinPage.isNull());
    // The page is alive but no longer the one shown, which is the state in which its pause runs
    // out.
    QVERIFY(!AppNavigator::isShown(pinPage));
    // The page is deleted when the longer switch ends, so by now its pause has run out too and any
    // late unlock would have taken effect.
    QTRY_VERIFY(pinPage.isNull());

    // The next sign-in still has to give the PIN.
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    // signOut() leaves the PIN in place, and the setup row stored one before its pause, so both
    // rows end at pin_login. A leftover unlock would lead to main instead.
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    QTest::qWait(20);  // nothing marks "stays": a switch away would have begun by now
    QCOMPARE(gate->currentKey(), QStringLiteral("pin_login"));
  }

  void afterSignOutTheNewSignInPageHasTheKeyboard() {
    Motion::ScopedMotion motion(true);
    storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = true});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QApplication::setActiveWindow(h.window.get());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    clickDigits(gate->currentChild(), QStringLiteral("2468"));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));

    // Watches for the old gate's deletion, since the raw pointer `gate` must not be used after the
    // stack is replaced.
    QPointer<AuthWrapper> old(gate);
    async::start(signOutAsTheShellDoes(&h), QStringLiteral("Sign-out"));
    QTRY_VERIFY(old.isNull());
    QTRY_VERIFY(!h.window->isTransitioning());
    auto* fresh = qobject_cast<AuthWrapper*>(h.window->currentPage());
    QVERIFY(fresh);
    QTRY_COMPARE(fresh->currentKey(), QStringLiteral("login"));
    auto* email = fresh->currentChild()->findChild<QLineEdit*>(QStringLiteral("emailField"));
    QTRY_VERIFY(email->hasFocus());
    // Sent to whichever widget has the focus and not to the field directly, so the text proves
    // where a user's typing would go.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a@b"));
    QCOMPARE(email->text(), QStringLiteral("a@b"));
  }

  void theFirstPageIsInPlaceAtOnceAndOnlyAChangeAnimates() {
    Motion::ScopedMotion motion(true);
    Harness h;
    // With the session loaded before the gate is made, the first choice is already the final one
    // and no loading page comes before it.
    QVERIFY(h.waitForSession());
    auto* gate = h.open(new AuthWrapper(*h.container));
    auto* switcher = gate->findChild<AnimatedSwitcher*>(QStringLiteral("authSwitcher"));
    QCOMPARE(gate->currentKey(), QStringLiteral("login"));
    // The window's first frame shows the page itself, not the start of a fade.
    QVERIFY(!switcher->isAnimating());
    // A graphics effect left on the page would mean it is still being faded in.
    QVERIFY(!gate->currentChild()->graphicsEffect());
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
    QVERIFY(switcher->isAnimating());
  }

  void switchingPagesFadesTheOldOneOutAndDeletesIt() {
    Motion::ScopedMotion motion(true);
    Harness h;
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    // The gate owns its pages and deletes them, so the old one is watched through a QPointer.
    QPointer<QWidget> login = gate->currentChild();
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
    // Once settled, nothing is left wrapped around or in front of the new page.
    QVERIFY(QTest::qWaitFor([&] { return login.isNull() && !gate->currentChild()->graphicsEffect(); }, 5000));
    // The new page has to fill the whole gate, with no offset left over from the switch.
    QCOMPARE(gate->currentChild()->geometry(), gate->rect());
  }
};

// The include of the .moc file below is needed because a class with Q_OBJECT is declared in this
// source file itself.
VARNOK_TEST_MAIN(AuthWrapperTest)
#include "auth_wrapper_test.moc"

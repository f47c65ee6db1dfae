#include "auth_harness.h"

#include "core/utils/motion.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/auth/presentation/screens/pin_setup_screen.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPointer>

using namespace authtest;

namespace {

void signInThroughPage(Harness& h) {
  auto* login = h.find<LoginScreen>(QStringLiteral("loginScreen"));
  QVERIFY(login);
  login->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(kEmail);
  login->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret"));
  QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
}

}  // namespace

class AuthWrapperTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { AuthWrapper::setShellFactory(&testShell); }
  void init() { forgetEverything(); }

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
    QTest::newRow("no session") << true << false << false << false << true << true << true << "login";
    QTest::newRow("flag read for the first time") << true << true << true << false << false << true << false
                                                  << "pin_check";
    QTest::newRow("flag could not be read") << true << true << false << true << true << true << false << "login";
    QTest::newRow("pin set, locked, just signed in") << true << true << false << false << true << true << false
                                                     << "pin_login";
    QTest::newRow("pin set, locked, restored") << true << true << false << false << true << false << false
                                               << "pin_login";
    QTest::newRow("pin set, unlocked") << true << true << false << false << true << true << true << "main";
    QTest::newRow("no pin, just signed in") << true << true << false << false << false << true << false
                                            << "pin_setup";
    QTest::newRow("no pin, just signed in, unlocked") << true << true << false << false << false << true << true
                                                      << "pin_setup";
    QTest::newRow("no pin, session not seen arriving") << true << true << false << false << false << false << false
                                                       << "login";
  }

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
    QTest::newRow("restored session without a PIN") << true << false << false << "pin_setup";
    QTest::newRow("fresh sign-in without a PIN") << false << false << true << "pin_setup";
    QTest::newRow("fresh sign-in with a PIN left from before") << false << true << true << "pin_login";
  }

  void gateOpensThePageForHowTheSessionCame() {
    QFETCH(bool, storedSession);
    QFETCH(bool, storedPin);
    QFETCH(bool, signIn);
    QFETCH(QString, key);
    if (storedPin) storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = storedSession});
    auto* gate = h.open(new AuthWrapper(*h.container));
    if (signIn) {
      QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
      h.fake.enqueue(signInAccepted());
      signInThroughPage(h);
    }
    QTRY_COMPARE(gate->currentKey(), key);
    // A restored session never goes straight to the shell.
    QVERIFY(!gate->keyHistory().contains(QStringLiteral("main")));
  }

  void correctPinOpensTheShell() {
    storePin(QStringLiteral("2468"));
    Harness h(Options{.storedSession = true});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    clickDigits(gate->currentChild(), QStringLiteral("2468"));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    QVERIFY(h.find<QLabel>(QStringLiteral("testShell")));
  }

  void completingSetupReachesTheShellWithoutWaitingScreenAndKeepsThePage() {
    Harness h(Options{.storedSession = true, .pinPause = std::chrono::milliseconds(30)});
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
    QPointer<QWidget> setup = gate->currentChild();
    clickDigits(setup, QStringLiteral("13571357"));
    QVERIFY(static_cast<PinSetupScreen*>(setup.data())->isSaving());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    const QStringList history = gate->keyHistory();
    QCOMPARE(history.mid(history.indexOf(QStringLiteral("pin_setup"))),
             (QStringList{QStringLiteral("pin_setup"), QStringLiteral("main")}));
    QVERIFY(QTest::qWaitFor([&] { return setup.isNull(); }));
  }

  void newGateOverAnExistingSessionWithoutPinShowsSignIn() {
    Harness h;
    auto* first = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(first->currentKey(), QStringLiteral("login"));
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    QTRY_COMPARE(first->currentKey(), QStringLiteral("pin_setup"));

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

    QCoro::waitFor(h.auth().signOutAndClearPin());
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
  }

  void switchingPagesFadesTheOldOneOutAndDeletesIt() {
    Motion::ScopedMotion motion(true);
    Harness h;
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    QPointer<QWidget> login = gate->currentChild();
    h.fake.enqueue(signInAccepted());
    signInThroughPage(h);
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_setup"));
    // Once settled, nothing is left wrapped around or in front of the new page.
    QVERIFY(QTest::qWaitFor([&] { return login.isNull() && !gate->currentChild()->graphicsEffect(); }, 5000));
    QCOMPARE(gate->currentChild()->geometry(), gate->rect());
  }
};

VARNOK_TEST_MAIN(AuthWrapperTest)
#include "auth_wrapper_test.moc"

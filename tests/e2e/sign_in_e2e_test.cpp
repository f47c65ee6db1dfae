/*
 * Drives the sign-in gate through the test harness, with its client pointed at a started service
 * instead of the harness's fake. One test signs in and creates a PIN, then builds a second harness
 * from the first one's secrets to see the gate ask for that PIN. The other checks that a wrong
 * password leaves the gate where it was, with one message. Preferences are cleared before each
 * test, but not between the two starts inside the first.
 */
#include "../features/auth/auth_harness.h"

#include "features/auth/presentation/screens/auth_wrapper.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QLabel>

using namespace authtest;

namespace {

// Left out, the secrets are empty, which makes a first start with no tokens. Passing another
// harness's entries makes a later start on the same computer.
Options against(const ServiceFixture& service, std::map<QString, QString> secrets = {}) {
  Options options;
  options.baseUrl = service.baseUrl();
  options.apiKey = service.apiKey();
  options.secrets = std::move(secrets);
  return options;
}

}  // namespace

class SignInEndToEndTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A plain label takes the shell's place, so reaching "main" depends on the gate alone.
  void initTestCase() { AuthWrapper::setShellFactory(&testShell); }
  void init() { forgetEverything(); }

  void signInCreatePinAndTheNextStartAsksForThatPin() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    const QString pin = QStringLiteral("3141");
    std::map<QString, QString> credentials;
    {
      Harness first(against(service));
      auto* gate = first.open(new AuthWrapper(*first.container));
      QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
      auto* page = gate->currentChild();
      QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("emailField")), ServiceFixture::demoEmail());
      QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("passwordField")), service.demoPassword());
      QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
      QTRY_COMPARE_WITH_TIMEOUT(gate->currentKey(), QStringLiteral("pin_setup"), 15000);
      // Typed as 31413141: the first four digits create the PIN, the next four confirm it.
      clickDigits(gate->currentChild(), pin + pin);
      QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
      QCOMPARE(first.barTexts(), QStringList{});
      // Copied out while the harness lives, because the secret store belongs to its client and
      // goes away with it.
      credentials = first.secrets->entries();
    }
    QVERIFY(!credentials.empty());

    // A new start: new client, container and gate over the same preferences and keyring.
    Harness second(against(service, credentials));
    auto* gate = second.open(new AuthWrapper(*second.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("pin_login"));
    // The address may be filled in after the page appears, so its text is polled.
    QTRY_COMPARE(gate->currentChild()->findChild<QLabel*>(QStringLiteral("pinEmail"))->text(),
                 ServiceFixture::demoEmail());
    clickDigits(gate->currentChild(), QStringLiteral("0000"));
    // The fourth digit completes the entry and brings the message. The entry must then start
    // afresh, since the right PIN is typed next without deleting anything.
    QCOMPARE(second.barTexts(), QStringList{QStringLiteral("Incorrect PIN. Please try again.")});
    clickDigits(gate->currentChild(), pin);
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("main"));
    // The current key shows only where the gate ended. The history also rules out a passing visit
    // to the setup page.
    QVERIFY(!gate->keyHistory().contains(QStringLiteral("pin_setup")));
  }

  void aWrongPasswordIsShownOnTheSignInPage() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Harness h(against(service));
    auto* gate = h.open(new AuthWrapper(*h.container));
    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    auto* page = gate->currentChild();
    page->findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(ServiceFixture::demoEmail());
    page->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("not-the-password"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
    // The refusal comes back from the service, so the message is waited for. Its wording is left
    // open, only that there is some.
    QTRY_COMPARE_WITH_TIMEOUT(h.barTexts().size(), 1, 15000);
    QVERIFY(!h.barTexts().at(0).isEmpty());
    QCOMPARE(gate->currentKey(), QStringLiteral("login"));
  }
};

VARNOK_TEST_MAIN(SignInEndToEndTest)
#include "sign_in_e2e_test.moc"

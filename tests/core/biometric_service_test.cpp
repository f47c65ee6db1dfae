/*
 * Checks how BiometricService turns a verifier's answers, refusals and exceptions into plain
 * booleans and log lines. Each test prepares a scripted verifier, then moves it into the service,
 * so the script has to be set before the move or reached through a raw pointer kept from before
 * it. The last test uses the platform's own verifier instead.
 */
#include "core/services/biometric_service.h"
#include "core/utils/log.h"
#include "support/test_main.h"

#include <QCoroTask>

using Result = UserVerifier::Result;

class BiometricServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void availabilityAsksForSupportThenForBiometrics_data() {
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("biometrics");
    QTest::addColumn<bool>("available");
    // Either answer is enough: device support without biometrics counts as available, and so does
    // the reverse.
    QTest::newRow("supported") << true << false << true;
    QTest::newRow("biometrics only") << false << true << true;
    QTest::newRow("neither") << false << false << false;
  }
  void availabilityAsksForSupportThenForBiometrics() {
    QFETCH(bool, supported);
    QFETCH(bool, biometrics);
    QFETCH(bool, available);
    auto verifier = std::make_unique<ScriptedUserVerifier>();
    verifier->setSupported(supported);
    verifier->setCanCheckBiometrics(biometrics);
    BiometricService service(std::move(verifier));
    QCOMPARE(QCoro::waitFor(service.isAvailable()), available);
  }

  void aFailingAvailabilityCheckIsLoggedAndUnavailable() {
    auto verifier = std::make_unique<ScriptedUserVerifier>();
    verifier->setAvailabilityFailure(QStringLiteral("no sensor service"));
    BiometricService service(std::move(verifier));
    devlog::Capture log;
    // The failure inside the check becomes false and does not reach the caller; the log line is
    // the only trace of its cause.
    QVERIFY(!QCoro::waitFor(service.isAvailable()));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("Biometric availability check failed: no sensor service")});
  }

  void verificationOutcomesBecomeTrueOrFalse_data() {
    // The enum travels through the table as an int and is cast back when the outcome is queued.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("verified") << int(Result::Verified) << QString() << true << QStringList();
    // Cancelling is a normal choice, so it gives false without a log line, unlike a refusal.
    QTest::newRow("cancelled by the user") << int(Result::Cancelled) << QString() << false << QStringList();
    QTest::newRow("refused") << int(Result::Failed) << QString() << false
                             << QStringList{QStringLiteral("Biometric authentication failed: device locked")};
    // With a thrown text set, the result column is not used; the exception's text ends up in the
    // same log sentence as a refusal's detail.
    QTest::newRow("platform call threw") << int(Result::Failed) << QStringLiteral("broken") << false
                                         << QStringList{QStringLiteral("Biometric authentication failed: broken")};
  }
  void verificationOutcomesBecomeTrueOrFalse() {
    QFETCH(int, result);
    QFETCH(QString, thrown);
    QFETCH(bool, verified);
    QFETCH(QStringList, logged);
    auto verifier = std::make_unique<ScriptedUserVerifier>();
    if (thrown.isEmpty()) {
      // Only a refusal carries a detail, which has to reappear after the colon in the logged line.
      verifier->queueOutcome({Result(result), result == int(Result::Failed) ? QStringLiteral("device locked") : QString()});
    } else {
      verifier->queueThrow(thrown);
    }
    BiometricService service(std::move(verifier));
    devlog::Capture log;
    QCOMPARE(QCoro::waitFor(service.authenticate()), verified);
    QCOMPARE(log.lines(), logged);
  }

  void theReasonDefaultsToTheWindowsHelloSentence() {
    auto verifier = std::make_unique<ScriptedUserVerifier>();
    // Stays valid after the move because the service keeps the verifier alive; it is the only way
    // left to read what the script recorded.
    auto* script = verifier.get();
    BiometricService service(std::move(verifier));
    // No outcome was queued, so this relies on the script verifying by default.
    QVERIFY(QCoro::waitFor(service.authenticate()));
    QCOMPARE(script->lastReason(), QStringLiteral("Unlock Varnok with Windows Hello"));
    QVERIFY(QCoro::waitFor(service.authenticate(QStringLiteral("Confirm the refund"))));
    QCOMPARE(script->lastReason(), QStringLiteral("Confirm the refund"));
    // One platform prompt for each authenticate call, with no repeat.
    QCOMPARE(script->verifyCount(), 2);
  }

  void thisPlatformReportsNotAvailable() {
    BiometricService service(makePlatformUserVerifier());
    QVERIFY(!QCoro::waitFor(service.isAvailable()));
    // Authenticating without a prior availability check must also end in false, not in an
    // exception.
    QVERIFY(!QCoro::waitFor(service.authenticate()));
  }
};

VARNOK_TEST_MAIN(BiometricServiceTest)
#include "biometric_service_test.moc"

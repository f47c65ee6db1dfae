/*
 * Runs ApiService against a real service process to check signing in, renewing an expired access
 * token and being refused. Each test starts its own service, loads the environment from a file and
 * only then creates the client. Secrets are kept in memory and preferences are cleared before each
 * test, so no sign-in carries over to the next one.
 */
#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/utils/log.h"
#include "support/service_fixture.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Reduces an answer to its status code, so that a call can be compared in one line. The task is
// taken by value and lives in the coroutine while it is awaited.
QCoro::Task<int> statusOf(QCoro::Task<ApiResponse> task) {
  const ApiResponse response = co_await task;
  co_return response.status;
}

}  // namespace

class AuthEndToEndTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testenv::forgetPreferences(); }

  void expiredAccessTokenIsRefreshedOnceAndTheCallRepeated() {
    // One second is long enough for the first call and short enough to wait out below.
    ServiceFixture service({"--access-ttl-seconds", "1"});
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    QVERIFY(ApiConstants::loadEnvironmentFrom(service.envFile()));
    ApiService api(std::make_unique<MemorySecretStore>());

    QCOMPARE(QCoro::waitFor(api.signIn(ServiceFixture::demoEmail(), service.demoPassword())), std::nullopt);
    QCOMPARE(api.user()->email, ServiceFixture::demoEmail());
    const QString path = ApiConstants::user(api.user()->id);
    QCOMPARE(QCoro::waitFor(statusOf(api.get(path))), 200);
    const auto firstToken = api.accessToken();
    const auto refreshToken = api.refreshToken();

    QTest::qWait(1500);  // the access token's one second runs out
    // Starts after the wait, so it covers just the renewed call, which must succeed without
    // logging anything.
    devlog::Capture log;
    QCOMPARE(QCoro::waitFor(statusOf(api.get(path))), 200);

    QVERIFY(api.accessToken() != firstToken);
    // Renewal replaces the access token alone; the new one must also reach the secret store.
    QCOMPARE(api.refreshToken(), refreshToken);
    QCOMPARE(QCoro::waitFor(api.secrets().read("access_token")), api.accessToken());
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
  }

  void wrongPasswordGivesTheServicesErrorText() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    QVERIFY(ApiConstants::loadEnvironmentFrom(service.envFile()));
    ApiService api(std::make_unique<MemorySecretStore>());

    const auto result = QCoro::waitFor(api.signIn(ServiceFixture::demoEmail(), "not-the-password"));

    QCOMPARE(result, std::optional<QString>("Invalid email or password"));
    QVERIFY(!api.user());
    QVERIFY(!api.accessToken());
  }

  void callsWithoutTheServiceKeyAreRefused() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    QTemporaryDir dir;
    const QString env = dir.filePath("no-key.env");
    QFile file(env);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file names the address but no key. The password used below is the right one, so the
    // missing key alone explains the refusal.
    file.write("BASE_URL=" + service.baseUrl().toUtf8() + "\n");
    file.close();
    QVERIFY(ApiConstants::loadEnvironmentFrom(env));
    ApiService api(std::make_unique<MemorySecretStore>());

    const auto result = QCoro::waitFor(api.signIn(ServiceFixture::demoEmail(), service.demoPassword()));
    QCOMPARE(result, std::optional<QString>("Invalid API key"));
    QVERIFY(!api.user());
    QCOMPARE(QCoro::waitFor(statusOf(api.get("/groups"))), 401);
    QVERIFY(!QCoro::waitFor(api.resetPassword(ServiceFixture::demoEmail())));
  }
};

VARNOK_TEST_MAIN(AuthEndToEndTest)
#include "auth_e2e_test.moc"

/*
 * Points the module loader at an empty folder and checks that ApiService and NetworkImageLoader
 * calls still finish, with a failure their callers can handle. A working fake service stands by to
 * show that nothing is sent.
 */
#include "core/services/api_service.h"
#include "core/services/network_image_loader.h"
#include "core/services/network_module.h"
#include "support/fake_http_service.h"
#include "support/request_outcome.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>

namespace {

const QString kUnreachable = QStringLiteral("Could not reach the server. Check your connection and try again.");

}  // namespace

// A program whose folder holds no module (a broken install): every request fails as one
// that could not reach the service, at once and every time, and nothing hangs.
class MissingNetworkModuleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once before the tests, so the folder is set before a request looks for the module.
  void initTestCase() {
    QVERIFY(m_empty.isValid());
    net::setModuleFolder(m_empty.path());
  }

  void everyRequestFailsAsUnreachable() {
    FakeHttpService fake;
    testenv::pointEnvironmentAt(fake.baseUrl());
    ApiService api(std::make_unique<MemorySecretStore>());
    // The second round shows that an earlier failure neither hangs nor changes later calls.
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(QCoro::waitFor(testenv::outcomeOf(api.get(QStringLiteral("/health")))), kUnreachable);
      QCOMPARE(QCoro::waitFor(testenv::outcomeOf(api.post(QStringLiteral("/sales"), Json::object()))), kUnreachable);
    }
    QCOMPARE(QCoro::waitFor(api.signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw"))),
             std::optional<QString>(kUnreachable));
    QVERIFY(!QCoro::waitFor(api.resetPassword(QStringLiteral("ann@shop.test"))));
    // The service was up, so the failures come from the module alone.
    QVERIFY(fake.requests().isEmpty());
    QVERIFY(!net::loaded());
  }

  void aPictureLoadEndsWithoutOne() {
    NetworkImageLoader loader;
    QVERIFY(QCoro::waitFor(loader.load(QStringLiteral("https://pictures.test/a.png"))).isNull());
    // A failed load must not stay counted as pending.
    QCOMPARE(loader.pendingCount(), 0);
  }

 private:
  QTemporaryDir m_empty;
};

#include "network_module_missing_test.moc"

VARNOK_TEST_MAIN(MissingNetworkModuleTest)

#include "core/services/api_service.h"
#include "core/services/network_image_loader.h"
#include "core/services/network_module.h"
#include "support/fake_http_service.h"
#include "support/request_outcome.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFileInfo>
#include <QTemporaryDir>

// The network module as the application has it: read from the program's own folder (the
// build copies it beside every test, as beside varnok) by the first request, which waits
// for it. Its process loads the module once, so whatever is asked before the first
// request is asked first here.
class NetworkModuleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testenv::forgetPreferences(); }

  void aRequestBeforeTheModuleIsLoadedWaitsForIt() {
    QVERIFY(!net::loaded());
    FakeHttpService fake;
    testenv::pointEnvironmentAt(fake.baseUrl());
    fake.enqueue(FakeHttpService::json(200, Json::array()));
    ApiService api(std::make_unique<MemorySecretStore>());
    // Two calls sent before anything loaded the module: both wait, neither fails.
    QCoro::Task<QString> first = testenv::outcomeOf(api.get(QStringLiteral("/health")));
    fake.enqueue(FakeHttpService::json(201, Json::array()));
    QCoro::Task<QString> second = testenv::outcomeOf(api.get(QStringLiteral("/health")));
    QCOMPARE(QCoro::waitFor(std::move(first)), QStringLiteral("200"));
    QCOMPARE(QCoro::waitFor(std::move(second)), QStringLiteral("201"));
    QVERIFY(net::loaded());
    QCOMPARE(fake.requests().size(), 2);
  }

  void theModuleIsLoadedOnceFromTheProgramsFolder() {
    net::startLoading(/*warmUpTls=*/true);  // already loaded: nothing more
    const net::NetworkApi* api = QCoro::waitFor(net::module());
    QVERIFY(api);
    QCOMPARE(api, net::loaded());
    QCOMPARE(QCoro::waitFor(net::module()), api);
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + u'/' +
                              QString::fromLatin1(net::kNetworkModuleFile)));
  }
};

#include "network_module_test.moc"

VARNOK_TEST_MAIN(NetworkModuleTest)

// Sales through the outbox against the real varnok-service: a sale made while the
// service is down, an answer lost when the application went away mid-post, a refusal,
// and rows of one user while another is signed in. What counts is what the service
// holds at the end: one set of records per sale, never two, never none.
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "features/sales/services/sales_api.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

Sale twoLineSale() {
  return Sale{.customerId = QStringLiteral("walk-in"),
              .personName = QStringLiteral("Walk-in Customer"),
              .items = {SaleItem{.productId = QStringLiteral("p-milk"), .productName = QStringLiteral("Milk"),
                                 .quantity = 2, .unitPrice = 60, .costPrice = 45},
                        SaleItem{.productId = QStringLiteral("p-bread"), .productName = QStringLiteral("Bread"),
                                 .quantity = 1, .unitPrice = 55, .costPrice = 40}},
              .subtotal = 175,
              .taxAmount = 0,
              .total = 175,
              .amountPaid = 175,
              .type = SaleType::cash};
}

// The application's side on one set of files: its client (signed in as `email`), the
// outbox and the sender. Destroying it is the application going away.
struct Till {
  Till(const ServiceFixture& service, const QString& folder, const QString& email,
       ApiService::Options options = {}) {
    testenv::pointEnvironmentAt(service.baseUrl(), service.apiKey());
    api = std::make_unique<ApiService>(std::make_unique<MemorySecretStore>(), options);
    const auto failed = QCoro::waitFor(api->signIn(email, service.demoPassword()));
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    box = std::make_unique<RecordOutbox>(folder);
    sender = std::make_unique<OutboxSender>(box.get(), api.get(), &lifecycle, OutboxSender::Options{1h, 1h});
  }

  QString record(const Sale& s, const QString& groupId, const QString& userId) {
    box->add(OutboxRecord{.id = s.id,
                          .kind = QStringLiteral("sale"),
                          .path = QStringLiteral("/groups/") + groupId + QStringLiteral("/sales"),
                          .body = SalesApi::saleBody(s, {}),
                          .userId = userId,
                          .groupId = groupId,
                          .local = SalesApi::snapshot(s)});
    return s.id;
  }

  void sendNow() {
    QSignalSpy idle(sender.get(), &OutboxSender::idle);
    sender->kick();
    QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0 && !sender->isSending(), 20000);
  }

  FakeLifecycleSource lifecycle;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<RecordOutbox> box;
  std::unique_ptr<OutboxSender> sender;
};

int serviceLines(ServiceClient& client, const QString& token, const QString& groupId) {
  const auto answer = client.send("GET", QStringLiteral("/groups/") + groupId + QStringLiteral("/sales?canonical=true"),
                                  nullptr, token);
  return answer.status == 200 ? int(answer.json["sales"].size()) : -1;
}

}  // namespace

class SaleOutboxE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_user = m_client->userId(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    QVERIFY(!m_shop.isEmpty());
    m_demoLines = serviceLines(*m_client, m_token, m_shop);  // the demo shop's own history
    QVERIFY(m_demoLines >= 0);
  }
  void cleanup() {
    m_client.reset();
    m_service.reset();
  }

  void aSaleMadeWhileTheServiceIsDownReachesItOnceItIsStarted() {
    QTemporaryDir files;
    Till till(*m_service, files.path(), ServiceFixture::demoEmail());
    m_service->stop();
    const QString id = till.record(twoLineSale(), m_shop, m_user);
    till.sendNow();
    QCOMPARE(till.box->entry(id)->state, OutboxState::Pending);
    QVERIFY(till.sender->isRetryScheduled());

    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    till.lifecycle.set(AppLifecycle::Hidden);
    till.lifecycle.set(AppLifecycle::Resumed);
    QTRY_COMPARE_WITH_TIMEOUT(till.box->entry(id)->state, OutboxState::Sent, 20000);
    QCOMPARE(serviceLines(*m_client, m_token, m_shop), m_demoLines + 2);
  }

  void aTillTornDownMidPostAndBuiltAgainOnTheSameFilesSendsTheSaleExactlyOnce() {
    QTemporaryDir files;
    QString id;
    {
      // A time limit of nothing: the client gives up at the first turn of the event loop
      // and aborts its post, so the row stays pending, as when the window closed mid-post.
      Till till(*m_service, files.path(), ServiceFixture::demoEmail(), ApiService::Options{0ms, 0ms});
      id = till.record(twoLineSale(), m_shop, m_user);
      till.sendNow();
      QCOMPARE(till.box->entry(id)->state, OutboxState::Pending);
      // The service took that post all the same; only its answer never came back. (Sent
      // here as the till sent it, so that no race decides whether it arrived.)
      const OutboxRecord row = till.box->entry(id)->record;
      QCOMPARE(m_client->send("POST", row.path, row.body, m_token, {{"Idempotency-Key", id.toUtf8()}}).status, 201);
      QCOMPARE(serviceLines(*m_client, m_token, m_shop), m_demoLines + 2);
    }
    Till again(*m_service, files.path(), ServiceFixture::demoEmail());
    again.sendNow();
    QCOMPARE(again.box->entry(id)->state, OutboxState::Sent);
    QCOMPARE(serviceLines(*m_client, m_token, m_shop), m_demoLines + 2);
  }

  void aSaleTheServiceRefusesIsKeptAsRefusedWithItsReason() {
    QTemporaryDir files;
    Till till(*m_service, files.path(), ServiceFixture::demoEmail());
    Sale empty = twoLineSale();
    empty.items.clear();
    const QString id = till.record(empty, m_shop, m_user);
    till.sendNow();
    const auto row = till.box->entry(id);
    QCOMPARE(row->state, OutboxState::Refused);
    QCOMPARE(row->status, 400);
    QCOMPARE(row->error, QStringLiteral("A sale needs at least one item"));
    QCOMPARE(till.box->shown(QStringLiteral("sale"), m_shop).size(), 1);
  }

  void salesOfOneUserAreNotSentUnderAnother() {
    QTemporaryDir files;
    QString id;
    {
      Till other(*m_service, files.path(), ServiceFixture::memberEmail(QStringLiteral("Sale")));
      id = other.record(twoLineSale(), m_shop, m_user);  // recorded under the demo owner
      other.sendNow();
      QCOMPARE(other.box->entry(id)->state, OutboxState::Pending);
      QCOMPARE(serviceLines(*m_client, m_token, m_shop), m_demoLines);
    }
    Till owner(*m_service, files.path(), ServiceFixture::demoEmail());
    owner.sendNow();
    QCOMPARE(owner.box->entry(id)->state, OutboxState::Sent);
    QCOMPARE(serviceLines(*m_client, m_token, m_shop), m_demoLines + 2);
  }

 private:
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_user;
  QString m_shop;
  int m_demoLines = 0;
};

VARNOK_TEST_MAIN(SaleOutboxE2eTest)
#include "sale_outbox_e2e_test.moc"

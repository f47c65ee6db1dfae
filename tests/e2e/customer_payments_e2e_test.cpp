// Customer payments against the real varnok-service: a payment taken while the service
// is down reaches it later and settles the right sale records, and a credit sale then a
// payment leave the service's balance and the client's the same.
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QSignalSpy>

namespace {

Json creditSaleBody(const QString& customerId, double price) {
  return Json{{"items", Json::array({Json{{"productId", "p-sugar"}, {"productName", "Sugar"}, {"unitPrice", price},
                                          {"costPrice", 1.0}, {"quantity", 1}}})},
              {"isCredit", true},
              {"customerId", customerId.toStdString()},
              {"personName", "Zawadi"}};
}

void sendNow(OutboxSender& sender) {
  QSignalSpy idle(&sender, &OutboxSender::idle);
  sender.kick();
  QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0 && !sender.isSending(), 20000);
}

}  // namespace

class CustomerPaymentsE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aPaymentTakenWhileTheServiceIsDownReachesItLaterAndSettlesTheOlderSale() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    const QString shop = s.activeGroupId();
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString customers = QStringLiteral("/groups/") + shop + QStringLiteral("/customers");
    QCOMPARE(client.send("POST", customers,
                         Json{{"id", "c-e2e"}, {"name", "Zawadi"}, {"phone", "0700"}, {"email", nullptr},
                              {"address", nullptr}, {"balance", 0.0}, {"creditLimit", 1000.0}, {"notes", nullptr},
                              {"isActive", true}},
                         token)
                 .status,
             201);
    const QString sales = QStringLiteral("/groups/") + shop + QStringLiteral("/sales");
    const auto older = client.send("POST", sales, creditSaleBody(QStringLiteral("c-e2e"), 60), token);
    const auto newer = client.send("POST", sales, creditSaleBody(QStringLiteral("c-e2e"), 40), token);
    QCOMPARE(newer.status, 201);
    const QString olderId = json::toQString(older.json["sales"][0]["id"]);
    const QString newerId = json::toQString(newer.json["sales"][0]["id"]);

    auto& people = s.hold(customersProvider);
    auto& sold = s.hold(salesProvider);
    QCoro::waitFor(people.refresh());
    QCoro::waitFor(sold.refresh());
    QCOMPARE(people.find(QStringLiteral("c-e2e"))->totalDebt, 100.0);

    auto& sender = s.container->read(outboxSenderProvider);
    service.stop();
    people.recordPayment(QStringLiteral("c-e2e"), PaymentMethod::mobile, std::nullopt, 70);
    QCOMPARE(people.find(QStringLiteral("c-e2e"))->totalDebt, 30.0);
    sendNow(sender);
    const auto rows = s.outbox.pending(s.api.user()->id, shop);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(QString::fromStdString(rows.at(0).record.body.dump()),
             QStringLiteral(R"({"amount":70.0,"method":"mobile","notes":""})"));

    QVERIFY2(service.start(), qPrintable(service.errorString()));
    sendNow(sender);
    QCOMPARE(s.outbox.entry(rows.at(0).record.id)->state, OutboxState::Sent);

    const auto list = client.send("GET", sales, nullptr, token);
    bool olderPaid = false;
    bool newerPaid = true;
    for (const Json& r : list.json["sales"]) {
      if (json::toQString(r["id"]) == olderId) olderPaid = r["paymentStatus"].get<bool>();
      if (json::toQString(r["id"]) == newerId) newerPaid = r["paymentStatus"].get<bool>();
    }
    QVERIFY(olderPaid);
    QVERIFY(!newerPaid);

    // The service's balance and the client's agree once the client fetches again.
    QCoro::waitFor(people.refresh());
    QCOMPARE(people.find(QStringLiteral("c-e2e"))->totalDebt, 30.0);
  }
};

VARNOK_TEST_MAIN(CustomerPaymentsE2eTest)
#include "customer_payments_e2e_test.moc"

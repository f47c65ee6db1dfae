// Customer payments against the real varnok-service: a payment taken while the service
// is down reaches it later and settles the right sale records, and a credit sale then a
// payment leave the service's balance and the client's the same.
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "features/customers/providers/customer_payments_provider.h"
#include "features/customers/providers/customer_rules.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QSignalSpy>

namespace {

// One line of quantity 1 with no tax and nothing paid, so each sale raises the debt by exactly its
// price: 60 and then 40 make 100.
Json creditSaleBody(const QString& customerId, double price) {
  return Json{{"items", Json::array({Json{{"productId", "p-sugar"},
                                          {"productName", "Sugar"},
                                          {"unitPrice", price},
                                          {"costPrice", 1.0},
                                          {"quantity", 1}}})},
              {"isCredit", true},
              {"customerId", customerId.toStdString()},
              {"personName", "Zawadi"}};
}

// A credit sale of one line rung up on this device.
Sale creditSale(const QString& customerId, double price) {
  // Nothing is paid and there is no tax, so the whole price is owed. The totals are plain values
  // that do not follow the items: a caller that appends a line must set subtotal, tax and total
  // itself.
  return Sale{.customerId = customerId,
              .personName = QStringLiteral("Zawadi"),
              .items = {SaleItem{.productId = QStringLiteral("p-sugar"),
                                 .productName = QStringLiteral("Sugar"),
                                 .quantity = 1,
                                 .unitPrice = price,
                                 .costPrice = 1}},
              .subtotal = price,
              .taxAmount = 0,
              .total = price,
              .amountPaid = 0,
              .type = SaleType::credit};
}

// Runs one round of sending and waits up to 20 seconds for its end. The spy is connected before
// the kick so that an idle signal sent during the kick is counted too. Idle means the sender has
// stopped trying, not that the service took the rows: the tests also call this with the service
// stopped, and then look at the outbox to learn the outcome.
void sendNow(OutboxSender& sender) {
  QSignalSpy idle(&sender, &OutboxSender::idle);
  sender.kick();
  QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0 && !sender.isSending(), 20000);
}

}  // namespace

// Each test starts its own service and session, so balances begin from known figures. The client
// stands for anything outside this device, while the customers and sales lists are the device's
// view. A payment or sale made here changes those lists at once and waits in the outbox until
// sendNow passes it on; the tests compare both sides before and after that step.
class CustomerPaymentsE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Debts of 60 and 40 are met by a payment of 70. It covers the older sale in full and leaves 10,
  // too little for the newer one, so exactly one of the two may read as paid.
  void aPaymentTakenWhileTheServiceIsDownReachesItLaterAndSettlesTheOlderSale() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    const QString shop = s.activeGroupId();
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString customers = QStringLiteral("/groups/") + shop + QStringLiteral("/customers");
    QCOMPARE(client
                 .send("POST", customers,
                       Json{{"id", "c-e2e"},
                            {"name", "Zawadi"},
                            {"phone", "0700"},
                            {"email", nullptr},
                            {"address", nullptr},
                            {"balance", 0.0},
                            {"creditLimit", 1000.0},
                            {"notes", nullptr},
                            {"isActive", true}},
                       token)
                 .status,
             201);
    const QString sales = QStringLiteral("/groups/") + shop + QStringLiteral("/sales");
    // The order of these two requests decides which sale is the older. A sale of one line gives
    // one record, so the first record in each answer identifies the sale.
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
    // Stopped before the payment is recorded, so that the first round of sending has to fail and
    // the payment has to stay in the outbox.
    service.stop();
    people.recordPayment(QStringLiteral("c-e2e"), PaymentMethod::mobile, std::nullopt, 70);
    // The device takes the payment off at once, 100 - 70 = 30, without an answer from the service.
    QCOMPARE(people.find(QStringLiteral("c-e2e"))->totalDebt, 30.0);
    sendNow(sender);
    const auto rows = s.outbox.pending(s.api.user()->id, shop);
    QCOMPARE(rows.size(), 1);
    // Compared as text, so key order and number format count as well as the values. The payment
    // was recorded without notes, which go out as an empty string.
    QCOMPARE(QString::fromStdString(rows.at(0).record.body.dump()),
             QStringLiteral(R"({"amount":70.0,"method":"mobile","notes":""})"));

    QVERIFY2(service.start(), qPrintable(service.errorString()));
    sendNow(sender);
    // Looked up by the id the row had while it waited, so this is the same row delivered, not a
    // second one made after the restart.
    QCOMPARE(s.outbox.entry(rows.at(0).record.id)->state, OutboxState::Sent);

    const auto list = client.send("GET", sales, nullptr, token);
    // Both flags start at the opposite of what is expected, so a sale that is absent from the
    // answer fails the test instead of passing unnoticed.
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

  // The probe: debt 100, a payment of 70 taken offline, and a fetch of the customers and
  // the sales before the outbox sends it. The debt stays 30 and the older sale stays paid,
  // before the send, after it, and after the next fetch.
  void aFetchBeforeThePaymentIsSentKeepsItOnTheDebtAndTheSales() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString shop = s.activeGroupId();
    QVERIFY(addCustomer(client, token, shop, QStringLiteral("c-probe")));
    const QString sales = QStringLiteral("/groups/") + shop + QStringLiteral("/sales");
    const auto older = client.send("POST", sales, creditSaleBody(QStringLiteral("c-probe"), 60), token);
    QCOMPARE(client.send("POST", sales, creditSaleBody(QStringLiteral("c-probe"), 40), token).status, 201);
    const QString olderId = json::toQString(older.json["sales"][0]["id"]);

    auto& people = s.hold(customersProvider);
    auto& sold = s.hold(salesProvider);
    QCoro::waitFor(people.refresh());
    QCoro::waitFor(sold.refresh());
    // Looks through the device's current sales on each call, so it follows every refresh. It gives
    // -1 when the older sale is not listed, which cannot be mistaken for an unpaid sale at 0.
    const auto paidOnOlder = [&] {
      for (const Sale& sale : sold.state())
        if (sale.id == olderId) return sale.amountPaid;
      return -1.0;
    };

    auto& sender = s.container->read(outboxSenderProvider);
    service.stop();
    people.recordPayment(QStringLiteral("c-probe"), PaymentMethod::cash, std::nullopt, 70);
    sendNow(sender);  // fails: the payment waits
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    // The service answers without knowing of the payment, so its own figures are still a debt of
    // 100 and nothing paid. The device has to lay the waiting payment over both answers: 100 - 70
    // leaves 30, and 60 of the 70 fills the older sale.
    QCoro::waitFor(people.refresh());
    QCoro::waitFor(sold.refresh());
    QCOMPARE(people.find(QStringLiteral("c-probe"))->totalDebt, 30.0);
    QCOMPARE(paidOnOlder(), 60.0);

    // From here the service counts the payment itself. If the device went on subtracting it as
    // well, the debt would fall to 30 - 70 = -40, so the figure is checked before the next fetch
    // and after it.
    sendNow(sender);
    QCOMPARE(people.find(QStringLiteral("c-probe"))->totalDebt, 30.0);
    QCoro::waitFor(people.refresh());
    QCoro::waitFor(sold.refresh());
    QCOMPARE(people.find(QStringLiteral("c-probe"))->totalDebt, 30.0);
    QCOMPARE(paidOnOlder(), 60.0);
    // One more fetch with nothing new sent, to show that 30 holds and was not right for a single
    // answer only.
    QCoro::waitFor(people.refresh());
    QCOMPARE(people.find(QStringLiteral("c-probe"))->totalDebt, 30.0);
  }

  // Customers left and shown again: a new list starts from a cache younger than five
  // minutes and makes no request at once, yet shows the payment and the credit sale this
  // device made since that cache was written.
  void aNewCustomersListShowsWhatThisDeviceRecordedSinceItsCache() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString shop = s.activeGroupId();
    QVERIFY(addCustomer(client, token, shop, QStringLiteral("c-paid")));
    QVERIFY(addCustomer(client, token, shop, QStringLiteral("c-owes")));
    QCOMPARE(client
                 .send("POST", QStringLiteral("/groups/") + shop + QStringLiteral("/sales"),
                       creditSaleBody(QStringLiteral("c-paid"), 4070), token)
                 .status,
             201);
    // Held for the whole test, unlike the customers list below, because only that list is meant to
    // go away and be built anew.
    auto& sold = s.hold(salesProvider);
    auto& sender = s.container->read(outboxSenderProvider);
    {
      // This listener belongs to the block, so it ends at the closing brace, as it would when the
      // user leaves the screen. Using s.hold here would keep the first list alive and the later
      // part would not test a new one.
      auto screen = s.container->listen(
          customersProvider, [](auto&) {}, false);
      auto& people = s.container->read(customersProvider);
      QCoro::waitFor(people.refresh());
      QCOMPARE(people.find(QStringLiteral("c-paid"))->totalDebt, 4070.0);
      // The cache has to be written before the payment and the sale are made. Otherwise it could
      // already contain them, and the new list would have nothing to add.
      QTRY_VERIFY(s.cache.isFresh(QStringLiteral("customers"), std::chrono::seconds(300), shop));
      people.recordPayment(QStringLiteral("c-paid"), PaymentMethod::cash, std::nullopt, 1250);
      sold.addSale(creditSale(QStringLiteral("c-owes"), 640));
      // A credit sale added through the sales list must raise the debt in the customers list
      // straight away, from 0 to 640.
      QCOMPARE(people.find(QStringLiteral("c-owes"))->totalDebt, 640.0);
      sendNow(sender);
    }
    QCOMPARE(s.outbox.pending(s.api.user()->id, shop).size(), 0);
    // The balance as the service holds it, or -1 when the customer is not in the answer.
    const auto customer = [&](const char* id) {
      const auto answer =
          client.send("GET", QStringLiteral("/groups/") + shop + QStringLiteral("/customers"), nullptr, token);
      for (const Json& c : answer.json["customers"])
        if (c["id"] == id) return c["balance"].get<double>();
      return -1.0;
    };
    // 4070 - 1250 = 2820, and 0 + 640 = 640. The service's figures are settled first, so the new
    // list below is compared with amounts known to be right.
    QCOMPARE(customer("c-paid"), 2820.0);
    QCOMPARE(customer("c-owes"), 640.0);

    // Read before any event runs, so before any fetch could answer.
    auto again = s.container->listen(
        customersProvider, [](auto&) {}, false);
    auto& people = s.container->read(customersProvider);
    // A list that took the cached figures alone would show 4070 and 0 here.
    QCOMPARE(people.find(QStringLiteral("c-paid"))->totalDebt, 2820.0);
    QCOMPARE(people.find(QStringLiteral("c-owes"))->totalDebt, 640.0);
    // The fetched balances already include the payment and the sale, so the list must not apply
    // them a second time.
    QCoro::waitFor(people.refresh());
    QCOMPARE(people.find(QStringLiteral("c-paid"))->totalDebt, 2820.0);
    QCOMPARE(people.find(QStringLiteral("c-owes"))->totalDebt, 640.0);
  }

  // Credit sales, one rung up on this device and one from elsewhere, then paid in full on
  // this device: once everything reached the service and the sales were fetched again,
  // both read paid in the customer's detail, not only after a restart.
  void creditSalesPaidInFullHereReadPaidAfterTheNextFetch() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString shop = s.activeGroupId();
    QVERIFY(addCustomer(client, token, shop, QStringLiteral("c-full")));
    QCOMPARE(client
                 .send("POST", QStringLiteral("/groups/") + shop + QStringLiteral("/sales"),
                       creditSaleBody(QStringLiteral("c-full"), 50), token)
                 .status,
             201);
    auto& people = s.hold(customersProvider);
    auto& sold = s.hold(salesProvider);
    auto& sender = s.container->read(outboxSenderProvider);
    QCoro::waitFor(people.refresh());
    QCoro::waitFor(sold.refresh());
    // Two lines with tax: the service keeps a record per line, each owing its share.
    Sale here = creditSale(QStringLiteral("c-full"), 40);
    here.items.append(SaleItem{.productId = QStringLiteral("p-salt"),
                               .productName = QStringLiteral("Salt"),
                               .quantity = 2,
                               .unitPrice = 10,
                               .costPrice = 1});
    // The lines are 1 x 40 and 2 x 10, so the subtotal is 60, and 20 of tax makes 80. These
    // replace the figures creditSale set for its single line.
    here.subtotal = 60;
    here.taxAmount = 20;
    here.total = 80;
    sold.addSale(here);
    sendNow(sender);
    QCoro::waitFor(sold.refresh());
    QCoro::waitFor(people.refresh());
    // 50 from the sale made elsewhere and 80 from this one.
    QCOMPARE(people.find(QStringLiteral("c-full"))->totalDebt, 130.0);

    // Exactly the whole debt, so no sale may keep an open amount afterwards.
    people.recordPayment(QStringLiteral("c-full"), PaymentMethod::cash, std::nullopt, 130);
    sendNow(sender);
    QCOMPARE(s.outbox.pending(s.api.user()->id, shop).size(), 0);
    // Collects the customer's sales that still look unpaid by either measure: an open amount
    // worked out with the customer's debt, or less paid than the total. It returns text so that a
    // failed comparison shows the amounts, for example "0 of 50 paid"; an empty string means that
    // none is open.
    const auto open = [&] {
      QStringList unpaid;
      const double debt = people.find(QStringLiteral("c-full"))->totalDebt;
      for (const Sale& sale : customers::creditSalesOf(sold.state(), QStringLiteral("c-full")))
        if (customers::openAmount(sale, debt) > 0 || sale.amountPaid < sale.total)
          unpaid << QStringLiteral("%1 of %2 paid").arg(sale.amountPaid).arg(sale.total);
      return unpaid.join(QStringLiteral(", "));
    };
    // With no sales listed, open() would be empty as well, so the list has to be shown to hold
    // something first.
    QVERIFY(!customers::creditSalesOf(sold.state(), QStringLiteral("c-full")).isEmpty());
    QCOMPARE(open(), QString());
    // The first round reads what the service made of the payment; the second shows that the result
    // stays the same when nothing further was sent.
    for (int fetch = 0; fetch < 2; ++fetch) {
      QCoro::waitFor(people.refresh());
      QCoro::waitFor(sold.refresh());
      QCOMPARE(people.find(QStringLiteral("c-full"))->totalDebt, 0.0);
      // The service keeps one record per line: the one sale from elsewhere and the two
      // lines of this device's.
      QCOMPARE(customers::creditSalesOf(sold.state(), QStringLiteral("c-full")).size(), 3);
      QCOMPARE(open(), QString());
    }
  }

  // After a restart the payments list starts empty, but a payment the service has not
  // taken yet, and one it refused, are read back from the outbox, the refusal with its
  // reason.
  void paymentsTheServiceHasNotTakenAreListedAfterARestart() {
    // One customer for each outcome: c-gone for the payment the service refuses and c-wait for the
    // one it never receives.
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString shop = s.activeGroupId();
    QVERIFY(addCustomer(client, token, shop, QStringLiteral("c-gone")));
    QVERIFY(addCustomer(client, token, shop, QStringLiteral("c-wait")));
    auto& people = s.hold(customersProvider);
    QCoro::waitFor(people.refresh());
    auto& sender = s.container->read(outboxSenderProvider);

    // Refused: the customer was removed on the service before the payment reached it.
    QCOMPARE(
        client.send("DELETE", QStringLiteral("/groups/") + shop + QStringLiteral("/customers/c-gone"), nullptr, token)
            .status,
        200);
    // The device has not refreshed since the customer was removed, so its list still has c-gone
    // and the payment can be recorded.
    people.recordPayment(QStringLiteral("c-gone"), PaymentMethod::cash, QStringLiteral("cash at the door"), 100);
    sendNow(sender);
    // Stopped only after the first payment has had its answer. Stopping earlier would leave both
    // payments waiting, with no refusal to read back.
    service.stop();
    people.recordPayment(QStringLiteral("c-wait"), PaymentMethod::bank, std::nullopt, 40);
    sendNow(sender);

    s.container->read(dataStoreProvider)->customerPayments.clear();  // what a restart leaves
    // With the store's list emptied just above, both entries have to come from the outbox rows.
    // They are expected in the order they were recorded.
    const QList<CustomerPayment> listed = s.container->read(customerPaymentsProvider);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).customerId, QStringLiteral("c-gone"));
    QCOMPARE(listed.at(0).notes.value_or(QString()), QStringLiteral("cash at the door"));
    QCOMPARE(listed.at(1).customerId, QStringLiteral("c-wait"));
    QCOMPARE(listed.at(1).amount, 40.0);
    // A payment and its outbox row share one id, which is how a listed payment leads to its state
    // and to the reason for a refusal.
    const auto refused = s.outbox.entry(listed.at(0).id);
    QCOMPARE(refused->state, OutboxState::Refused);
    // The reason kept with the row is the text the service gave.
    QCOMPARE(refused->error, QStringLiteral("No such customer in this group"));
    QCOMPARE(s.outbox.entry(listed.at(1).id)->state, OutboxState::Pending);
  }

 private:
  // Adds a customer who owes nothing, with a limit above the largest debt in these tests, 4070. It
  // returns whether the service answered 201 and leaves the check to the caller, because a QVERIFY
  // in a helper leaves only the helper and the test would run on.
  static bool addCustomer(ServiceClient& client, const QString& token, const QString& shop, const QString& id) {
    return client
               .send("POST", QStringLiteral("/groups/") + shop + QStringLiteral("/customers"),
                     Json{{"id", id.toStdString()},
                          {"name", "Zawadi"},
                          {"phone", "0700"},
                          {"email", nullptr},
                          {"address", nullptr},
                          {"balance", 0.0},
                          {"creditLimit", 10000.0},
                          {"notes", nullptr},
                          {"isActive", true}},
                     token)
               .status == 201;
  }
};

VARNOK_TEST_MAIN(CustomerPaymentsE2eTest)
#include "customer_payments_e2e_test.moc"

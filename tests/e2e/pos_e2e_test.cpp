// The road of a sale against the real varnok-service: from the cart through Checkout and
// the outbox to the service, with the service's stock, stock-out lines and the customer's
// balance following, and a refused sale kept in the list with the service's reason.
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/sales/services/checkout.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

namespace {

// Returns a copy of the first object whose field equals the value, or a null Json when none does.
// An object without the field reads as an empty string there and is passed over.
Json find(const Json& list, const char* key, const QString& value) {
  for (const Json& item : list)
    if (item.value(key, std::string()) == value.toStdString()) return item;
  return nullptr;
}

}  // namespace

class PosE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cashAndCreditSalesReachTheServiceWithStockAndDebtFollowing() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.signedIn());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    const QString shop = s.activeGroupId();
    auto& products = s.hold(productsProvider);
    auto& customers = s.hold(customersProvider);
    QCoro::waitFor(products.refresh());
    QCoro::waitFor(customers.refresh());
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    // Taken before any sale, since the shop may already have stock-out lines; the check at the end
    // looks at the difference.
    const auto stockOutBefore = client.send("GET", "/groups/" + shop + "/stock/out", nullptr, token).json;

    // Three units are sold below, so a stock of at least 5 leaves 2 or more and the subtraction
    // cannot run into zero.
    const auto stocked = std::find_if(products.state().cbegin(), products.state().cend(),
                                      [](const Product& p) { return p.isActive && p.quantity >= 5; });
    QVERIFY(stocked != products.state().cend());
    // Copied, so the quantity and price from before the sales stay at hand after the list has
    // changed.
    const Product item = *stocked;
    const auto found = std::find_if(customers.state().cbegin(), customers.state().cend(),
                                    [](const Customer& c) { return c.name == QStringLiteral("Alice Wambui"); });
    QVERIFY(found != customers.state().cend());
    const Customer alice = *found;  // the list is replaced by every change
    const double aliceBefore = alice.totalDebt;

    auto& cart = s.container->read(cartProvider);
    cart.addProduct(item);
    cart.addProduct(item);
    // Two units go on this sale, with no customer chosen.
    const Sale cash = Checkout::record(*s.container, SaleType::cash);
    // The cart starts empty again after the first record, so the credit sale holds one unit. Were
    // the first two still in it, the stock would fall by 5 and not by the 3 checked below.
    cart.setCustomer(alice.id, alice.name);
    cart.addProduct(item);
    const Sale credit = Checkout::record(*s.container, SaleType::credit);

    // Locally at once.
    QCOMPARE(products.find(item.id)->quantity, item.quantity - 3);
    // Just the credit sale raises the debt; the cash sale leaves it alone.
    QCOMPARE(customers.find(alice.id)->totalDebt, aliceBefore + credit.total);

    // And on the service once the sender has posted both.
    RecordOutbox* outbox = s.container->read(recordOutboxProvider);
    // The service is asked for its figures after both sales are marked Sent. Asked sooner, it
    // could still answer with the stock and balance from before.
    QTRY_COMPARE_WITH_TIMEOUT(outbox->entry(cash.id)->state, OutboxState::Sent, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(outbox->entry(credit.id)->state, OutboxState::Sent, 20000);
    const Json product = find(client.send("GET", "/groups/" + shop + "/products", nullptr, token).json["products"],
                              "id", item.id);
    QCOMPARE(product["available_stock"].get<qint64>(), item.quantity - 3);
    const Json balance = find(client.send("GET", "/groups/" + shop + "/customers", nullptr, token).json["customers"],
                              "id", alice.id);
    // One unit was sold on credit, so the balance grows by one selling price, for example from 200
    // to 250 for an item at 50.
    QCOMPARE(balance["balance"].get<double>(), aliceBefore + item.sellingPrice);
    const auto stockOut = client.send("GET", "/groups/" + shop + "/stock/out", nullptr, token).json;
    // Lines are counted here, not units: two sales with one product each add 2, although 3 units
    // left the shop.
    QCOMPARE(stockOut["stockOut"].size(), stockOutBefore["stockOut"].size() + 2);

    // A fetch after both were acknowledged shows the service's records instead.
    auto& sales = s.hold(salesProvider);
    // Once a sale has been acknowledged and fetched, it needs no delivery mark any more, so
    // delivery() has nothing to return for it.
    QCoro::waitFor(sales.refresh());
    QVERIFY(!sales.delivery(cash.id));
    QVERIFY(!sales.delivery(credit.id));
  }

  void aSaleTheServiceRefusesStaysInTheListMarkedWithTheReason() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& sales = s.hold(salesProvider);
    // Built by hand and added straight to the notifier, past the cart and Checkout, to bring a
    // sale without items before the service.
    Sale empty{.customerId = QStringLiteral("walk-in"), .personName = QStringLiteral("Walk-in Customer"), .items = {},
               .subtotal = 0, .taxAmount = 0, .total = 0, .amountPaid = 0, .type = SaleType::cash};
    sales.addSale(empty);
    QTRY_COMPARE_WITH_TIMEOUT(sales.delivery(empty.id)->state, OutboxState::Refused, 20000);
    QCOMPARE(sales.delivery(empty.id)->error, QStringLiteral("A sale needs at least one item"));
    // The service did not take this sale, so its answer cannot contain it. The refresh shows that
    // the notifier keeps a refused sale of its own beside the fetched ones.
    QCoro::waitFor(sales.refresh());
    QVERIFY(std::any_of(sales.state().cbegin(), sales.state().cend(), [&](const Sale& x) { return x.id == empty.id; }));
  }
};

VARNOK_TEST_MAIN(PosE2eTest)
#include "pos_e2e_test.moc"

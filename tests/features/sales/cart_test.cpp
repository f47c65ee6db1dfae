// The cart: lines by product, quantities, the customer, and the tax rate that follows
// the settings while the cart keeps everything else.
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "features/sales/providers/cart_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "support/test_main.h"

#include <QCoroTask>

namespace {

// All three sale prices are equal, so a line costs the same whichever one the cart picks. The
// product's own taxRate of 16 has no say in the tax tests: their rows expect 7.5 percent or none
// for these same products.
Product product(const QString& id, double price, qint64 stock = 3) {
  return Product{.id = id,
                 .name = QStringLiteral("Product ") + id,
                 .description = {},
                 .category = {},
                 .code = {},
                 .buyingPrice = price * 0.7,
                 .sellingPrice = price,
                 .wholesalePrice = price,
                 .specialPrice = price,
                 .taxRate = 16,
                 .quantity = stock,
                 .reorderLevel = 1,
                 .imagePath = std::nullopt};
}

// The override lambda captures this and hands out a raw pointer, so a Fixture has to stay where it
// was built. Member order matters too: container is declared after api and is therefore destroyed
// first, while the service it was given still exists.
struct Fixture {
  Fixture() {
    api = std::make_unique<ApiService>(std::make_unique<MemorySecretStore>());
    container = std::make_unique<state::ProviderContainer>(
        std::vector<state::Override>{apiServiceProvider.overrideWith([this](state::Ref&) { return api.get(); })});
  }
  CartNotifier& cart() { return container->read(cartProvider); }
  SettingsNotifier& settings() { return container->read(settingsProvider); }

  std::unique_ptr<ApiService> api;
  std::unique_ptr<state::ProviderContainer> container;
};

}  // namespace

// Qt Test runs the private slots as tests. Because Q_OBJECT sits in a .cpp, the moc include at the
// end is needed for the class to link.
class CartTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test calls this before every test and every data row, so preferences stored by one row
  // cannot leak into the next.
  void init() { prefs::open()->clear(); }

  void theSameProductTwiceIsOneLineAndKeepsItsFirstPrice() {
    Fixture f;
    Product milk = product(QStringLiteral("milk"), 60);
    f.cart().addProduct(milk);
    // Only the local copy changes; the second add must raise the quantity to 2 and leave the unit
    // price at 60, not 75.
    milk.sellingPrice = 75;  // changed in the catalogue meanwhile
    f.cart().addProduct(milk);
    const CartState& s = f.cart().state();
    QCOMPARE(s.items.size(), 1);
    QCOMPARE(s.items.at(0).quantity, 2);
    QCOMPARE(s.items.at(0).unitPrice, 60.0);
    QCOMPARE(s.itemCount(), 2);
  }

  void aQuantityOfZeroOrLessRemovesTheLineAndNoCapHolds_data() {
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<int>("lines");
    // Column types must match QFETCH exactly, hence the qint64 casts.
    QTest::newRow("seven over a stock of three") << qint64(7) << 1;
    QTest::newRow("zero") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-2) << 0;
  }
  void aQuantityOfZeroOrLessRemovesTheLineAndNoCapHolds() {
    QFETCH(qint64, quantity);
    QFETCH(int, lines);
    Fixture f;
    f.cart().addProduct(product(QStringLiteral("milk"), 60, 3));
    f.cart().updateQuantity(f.cart().state().items.at(0).id, quantity);
    QCOMPARE(f.cart().state().items.size(), lines);
    // The guard matters because at(0) on an emptied list would assert.
    if (lines) QCOMPARE(f.cart().state().items.at(0).quantity, quantity);
  }

  void theTaxRateFollowsTheSettingsAndKeepsTheLines_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    // Two of a at 100 plus one b at 50 give 250, and 250 * 0.16 = 40.
    QTest::newRow("16 on 250") << true << 16.0 << 0.16 << 40.0 << 290.0;
    QTest::newRow("7.5 is a fraction of 0.075") << true << 7.5 << 0.075 << 18.75 << 268.75;
    QTest::newRow("switched off") << false << 16.0 << 0.0 << 0.0 << 250.0;
  }
  void theTaxRateFollowsTheSettingsAndKeepsTheLines() {
    QFETCH(bool, enabled);
    QFETCH(double, percent);
    QFETCH(double, rate);
    QFETCH(double, tax);
    QFETCH(double, total);
    Fixture f;
    f.cart().addProduct(product(QStringLiteral("a"), 100));
    f.cart().addProduct(product(QStringLiteral("a"), 100));
    f.cart().addProduct(product(QStringLiteral("b"), 50));
    // The settings change after the lines are in, so the new rate has to reach a filled cart.
    // waitFor runs the event loop until each setter's coroutine finishes.
    QCoro::waitFor(f.settings().setTaxRate(percent));
    QCoro::waitFor(f.settings().setTaxEnabled(enabled));
    const CartState& s = f.cart().state();
    QCOMPARE(s.items.size(), 2);
    QCOMPARE(s.taxRate, rate);
    QCOMPARE(s.subtotal(), 250.0);
    QCOMPARE(s.taxAmount(), tax);
    QCOMPARE(s.total(), total);
  }

  void clearKeepsTheRateAndGoesBackToTheWalkInCustomer() {
    Fixture f;
    QCoro::waitFor(f.settings().setTaxRate(16));
    QCoro::waitFor(f.settings().setTaxEnabled(true));
    f.cart().addProduct(product(QStringLiteral("a"), 100));
    f.cart().setCustomer(QStringLiteral("c1"), QStringLiteral("Alice"));
    QVERIFY(f.cart().state().hasCustomer());
    f.cart().clear();
    const CartState& s = f.cart().state();
    QVERIFY(s.isEmpty());
    QCOMPARE(s.customerId, QStringLiteral("walk-in"));
    QCOMPARE(s.customerName, QStringLiteral("Walk-in Customer"));
    QCOMPARE(s.taxRate, 0.16);
    // The walk-in id is not empty, yet it does not count as a customer.
    QVERIFY(!s.hasCustomer());
  }

  void amountsStayAtFullPrecision() {
    Fixture f;
    const Product dime = product(QStringLiteral("dime"), 0.1);
    for (int i = 0; i < 3; ++i) f.cart().addProduct(dime);
    QCOMPARE(f.cart().state().subtotal(), 0.1 * 3);
    // QCOMPARE on doubles is fuzzy and would accept a rounded 0.3. This exact comparison catches
    // rounding, since 0.1 * 3 is 0.30000000000000004.
    QVERIFY(f.cart().state().subtotal() != 0.3);
  }
};

VARNOK_TEST_MAIN(CartTest)
#include "cart_test.moc"

// Products and stock against the real local service and its demo shop: the catalogue,
// writes seen again after a poll, one count per stock-in, and the permission checks.
#include "core/constants/api_constants.h"
#include "core/services/service_answer.h"
#include "features/products/providers/products_provider.h"
#include "features/stock/providers/stock_provider.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QSignalSpy>

namespace {

// Returns a copy, which stays valid when a later fetch replaces the list. Of several products with
// the same name the first is taken.
std::optional<Product> named(const QList<Product>& products, const QString& name) {
  for (const Product& p : products) {
    if (p.name == name) return p;
  }
  return std::nullopt;
}

// Each call makes a new id, so one name can be used twice without a clash of records. The price of
// 55.5 has a fraction to show that it survives the trip, and 3 in stock is low enough for a larger
// reduction to reach zero.
Product newProduct(const QString& name) {
  return Product{.id = newRecordId(), .name = name, .description = {}, .category = {}, .code = {},
                 .buyingPrice = 40, .sellingPrice = 55.5, .wholesalePrice = 0, .specialPrice = 0, .taxRate = 16,
                 .quantity = 3, .reorderLevel = 10, .imagePath = std::nullopt};
}

// The service's stock of a product, read by a fresh fetch.
qint64 serviceStock(ServiceSession& s, const QString& productId) {
  auto& products = s.hold(productsProvider);
  QCoro::waitFor(products.refresh());
  const auto p = products.find(productId);
  // A product that is missing gives -1, which keeps it apart from one with a real stock of 0.
  return p ? p->quantity : -1;
}

// 0 when the request went through, else the refused status (-1 for another failure).
// QCoro::waitFor never returns from a task that throws, so the failure is caught here.
QCoro::Task<int> statusOf(QCoro::Task<void> request) {
  // The task is taken by value, so it lives in this coroutine's frame for as long as it is
  // awaited.
  try {
    co_await std::move(request);
    co_return 0;
  } catch (const ApiRefusal& refusal) {
    co_return refusal.status();
  } catch (...) {
    co_return -1;
  }
}

}  // namespace

class ProductsEndToEndTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // One service runs for the whole class, so what one test writes is there for the next. That is
    // why the stock tests compare with a figure read at their start and not with a fixed number.
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
  }
  void cleanupTestCase() { m_service.reset(); }

  void theDemoShopHasAStockedCatalogue() {
    ServiceSession s(*m_service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& products = s.hold(productsProvider);
    QCoro::waitFor(products.refresh());
    const QList<Product> list = products.state();
    QVERIFY(list.size() >= 30);
    // The demo data must offer both stock states, one product that has run out and one that is
    // low.
    QVERIFY(std::any_of(list.begin(), list.end(), [](const Product& p) { return p.isOutOfStock(); }));
    QVERIFY(std::any_of(list.begin(), list.end(), [](const Product& p) { return p.isLowStock(); }));
    auto& stockIn = s.hold(stockInProvider);
    QCoro::waitFor(stockIn.refresh());
    QVERIFY(stockIn.state().records.size() >= 3);
    // Newest first, judged by the two ends of the list; equal dates are accepted.
    QVERIFY(stockIn.state().records.first().date >= stockIn.state().records.last().date);
  }

  void anAddedProductIsStillThereAfterAPollAndItsEditsAndDeletionToo() {
    ServiceSession s(*m_service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& products = s.hold(productsProvider);
    QCoro::waitFor(products.refresh());
    Product added = newProduct(QStringLiteral("Avocado (e2e)"));
    products.add(added);
    // add() returns before the service has answered. Waiting until no write is pending keeps the
    // fetch below from overtaking it and bringing a list without the product.
    QTRY_COMPARE(products.generations().pending(), 0);
    QCoro::waitFor(products.refresh());
    const auto back = named(products.state(), added.name);
    QVERIFY(back);
    QCOMPARE(back->sellingPrice, 55.5);
    // Compared as milliseconds, so the instant counts and not the time zone it is written in.
    QCOMPARE(back->createdAt.toMSecsSinceEpoch(), added.createdAt.toMSecsSinceEpoch());

    products.adjustStock(added.id, -10);  // 3 - 10 stops at 0 on both sides
    QTRY_COMPARE(products.generations().pending(), 0);
    // A 0 shows that the product is still there and was stopped at zero; -1 would mean it is gone.
    QCOMPARE(serviceStock(s, added.id), qint64(0));

    products.deleteProduct(added.id);
    QTRY_COMPARE(products.generations().pending(), 0);
    // The deletion is checked in a fresh list from the service, since the local list alone would
    // not show that the service dropped the product.
    QCoro::waitFor(products.refresh());
    QVERIFY(!named(products.state(), added.name));
  }

  void everyPolledListIsAnsweredUnchangedWhileNothingChanged() {
    ServiceSession s(*m_service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& products = s.hold(productsProvider);
    auto& stockIn = s.hold(stockInProvider);
    QCoro::waitFor(products.refresh());
    QCoro::waitFor(stockIn.refresh());
    // The first fetch of each list leaves the tag that the next one sends along.
    const QByteArray productsTag = products.etag();
    QVERIFY(!productsTag.isEmpty());
    QVERIFY(!stockIn.etag().isEmpty());
    // The two lists must not share a tag, or the one could be taken for an unchanged copy of the
    // other.
    QVERIFY(productsTag != stockIn.etag());

    // The spies start after the first fetches, so they count the second round alone: one unchanged
    // answer for each list.
    QSignalSpy productsUnchanged(&products.events(), &records::RecordEvents::fetchUnchanged);
    QSignalSpy stockUnchanged(&stockIn.events(), &records::RecordEvents::fetchUnchanged);
    const qsizetype count = products.state().size();
    QCoro::waitFor(products.refresh());
    QCoro::waitFor(stockIn.refresh());
    QCOMPARE(productsUnchanged.count(), 1);
    QCOMPARE(stockUnchanged.count(), 1);
    // An unchanged answer carries no records, so the notifier has to keep those it holds and not
    // empty its list.
    QCOMPARE(products.state().size(), count);

    // Every listing a notifier polls answers 304 to its own tag.
    ServiceClient client(*m_service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString group = *products.groupId();
    for (const QString& path : {ApiConstants::products(group), ApiConstants::stockIn(group),
                                ApiConstants::stockOut(group), ApiConstants::customers(group),
                                ApiConstants::sales(group), ApiConstants::expenses(group), ApiConstants::income(group)}) {
      // Both requests use the same query, because a tag stands for one particular address and its
      // answer.
      const QString listing = path + QStringLiteral("?canonical=true");
      const ServiceAnswer first = client.send("GET", listing, nullptr, token);
      QCOMPARE(first.status, 200);
      const QByteArray tag = first.header("ETag");
      // The tag has to begin with its quote, without a W/ in front, since that prefix is added by
      // hand below.
      QVERIFY2(tag.startsWith('"'), qPrintable(path));
      // Sent back in the weak form, as a proxy or a compressing server may turn it into. HTTP
      // compares If-None-Match weakly, so W/"x" has to match "x" and give a 304.
      const ServiceAnswer again = client.send("GET", listing, nullptr, token, {{"If-None-Match", "W/" + tag}});
      QCOMPARE(again.status, 304);
      QVERIFY(again.raw.isEmpty());
      // A foreign tag gets the full list, which shows that the 304 came from matching the tag and
      // not from the mere presence of the header.
      QCOMPARE(client.send("GET", listing, nullptr, token, {{"If-None-Match", "\"other\""}}).status, 200);
    }

    // A change answers 200 with a new tag.
    products.add(newProduct(QStringLiteral("Tagged (e2e)")));
    QTRY_COMPARE(products.generations().pending(), 0);
    QCoro::waitFor(products.refresh());
    QVERIFY(named(products.state(), QStringLiteral("Tagged (e2e)")));
    QVERIFY(!products.etag().isEmpty());
    QVERIFY(products.etag() != productsTag);
    // Still the one from the second round: the fetch after the addition brought a full list and no
    // unchanged answer.
    QCOMPARE(productsUnchanged.count(), 1);
  }

  // Decision 1: a stock-in from either screen raises the service's stock once.
  void aStockInFromEitherScreenRaisesTheServicesStockOnce() {
    ServiceSession s(*m_service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& products = s.hold(productsProvider);
    QCoro::waitFor(products.refresh());
    // Copied before any write; its prices and unit are sent with the stock-in below.
    const Product sugar = *named(products.state(), QStringLiteral("Sugar 1kg"));
    const qint64 before = serviceStock(s, sugar.id);

    // The stock screen's way: the notifier posts with the name, then refetches.
    auto& stockIn = s.hold(stockInProvider);
    QCoro::waitFor(stockIn.addStockIn(sugar.id, sugar.name, 5, sugar.buyingPrice, sugar.sellingPrice, sugar.unit));
    QCOMPARE(stockIn.state().records.first().quantity, qint64(5));
    // With 20 at the start this must be 25. A stock-in that posted the record and also adjusted
    // the product would end at 30.
    QCOMPARE(serviceStock(s, sugar.id), before + 5);

    // The products screen's body has no name; the service takes the product's.
    const StockApi stockApi(&s.api);
    // Goes straight to the service without the notifier; the 0 from statusOf means it was
    // accepted. The total is now 10 above the start, 5 from each way.
    QCOMPARE(QCoro::waitFor(statusOf(stockApi.addStockIn(s.activeGroupId(), NewStockIn{sugar.id, std::nullopt, 5, 150, 180, "kg"}))), 0);
    QCOMPARE(serviceStock(s, sugar.id), before + 10);
    // The notifier knows nothing of the second write, so its list has to be fetched before the
    // newest record can be looked at.
    QCoro::waitFor(stockIn.refresh());
    QCOMPARE(stockIn.state().records.first().name, sugar.name);
  }

  void aRecordedSaleLowersTheStockAndShowsAmongTheGoodsIssued() {
    ServiceSession s(*m_service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& products = s.hold(productsProvider);
    QCoro::waitFor(products.refresh());
    const Product tea = *named(products.state(), QStringLiteral("Kenya Tea Leaves 250g"));
    // The body is written by hand and posted directly, without cart or outbox, so the stock can
    // only fall through the service's own handling of the sale. The braces around the single inner
    // Json make items an array of one line.
    const Json sale{{"items", {Json{{"productId", tea.id.toStdString()}, {"productName", tea.name.toStdString()},
                                    {"unitPrice", 150.0}, {"costPrice", 110.0}, {"quantity", 2}}}},
                    {"isCredit", false}, {"customerId", "walk-in"}, {"personName", "Walk-in Customer"}};
    QCOMPARE(QCoro::waitFor(s.api.post(ApiConstants::sales(s.activeGroupId()), sale)).status, 201);
    QCOMPARE(serviceStock(s, tea.id), tea.quantity - 2);
    auto& stockOut = s.hold(stockOutProvider);
    QCoro::waitFor(stockOut.refresh());
    QVERIFY(!stockOut.state().records.isEmpty());
    // The newest issue comes first, so the sale just posted is the first record.
    QCOMPARE(stockOut.state().records.first().name, tea.name);
    QCOMPARE(stockOut.state().records.first().quantity, qint64(2));
    // The sale named no unit, so the service has to take it from the product.
    QCOMPARE(stockOut.state().records.first().measuringUnit, QStringLiteral("pkt"));
  }

  void writesNeedTheRolesPermission_data() {
    // The role picks the member account to sign in with. The two flags say which write that member
    // may do: adjusting a product, and adding a stock-in.
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("products");
    QTest::addColumn<bool>("stock");
    QTest::newRow("Products Manager") << QStringLiteral("Products Manager") << true << true;
    QTest::newRow("Stock") << QStringLiteral("Stock") << false << true;
    QTest::newRow("Sale") << QStringLiteral("Sale") << false << false;
    QTest::newRow("No Role") << QStringLiteral("No Role") << false << false;
  }
  void writesNeedTheRolesPermission() {
    QFETCH(QString, role);
    QFETCH(bool, products);
    QFETCH(bool, stock);
    ServiceSession s(*m_service, ServiceFixture::memberEmail(role));
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    const QString g = s.activeGroupId();
    const ProductsApi api(&s.api);
    const StockApi stockApi(&s.api);
    // The two permissions are tried apart. For the Stock row the adjustment must give 403 and the
    // stock-in 0; for Products Manager both give 0.
    QCOMPARE(QCoro::waitFor(statusOf(api.adjustStock(g, QStringLiteral("demo-fod-003"), 1))), products ? 0 : 403);
    QCOMPARE(QCoro::waitFor(statusOf(stockApi.addStockIn(g, NewStockIn{"demo-fod-003", std::nullopt, 1, 1, 1, "kg"}))),
             stock ? 0 : 403);
    // Roles that may write products are done here, as the rest needs a refusal.
    if (products) return;

    // Told in a sentence that names the product and the service's reason.
    auto& notifier = s.hold(productsProvider);
    // Set up before the write, so the failure cannot be reported unheard.
    QSignalSpy told(&notifier.events(), &records::RecordEvents::writeFailed);
    notifier.add(newProduct(QStringLiteral("Forbidden fruit")));
    QTRY_COMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toString(),
             QStringLiteral("Could not add \"Forbidden fruit\": You do not have permission to manage products in "
                            "this group"));
  }

  void outsidersAndBadBodiesAreRefused() {
    // Two accounts are signed in at once: the savings group's admin as the outsider, and the
    // shop's owner to show that a bad body is refused even with the permission.
    ServiceSession s(*m_service, ServiceFixture::savingsAdminEmail());
    QVERIFY(s.activate(ServiceFixture::savingsGroupName()));
    ServiceSession owner(*m_service, ServiceFixture::demoEmail());
    QVERIFY(owner.activate(ServiceFixture::businessGroupName()));
    const QString shop = owner.activeGroupId();
    // ApiService hands a refused status back as an answer, so it is read directly here, without
    // the statusOf that the calls through StockApi and ProductsApi need.
    const ApiResponse outsider = QCoro::waitFor(s.api.get(ApiConstants::products(shop)));
    QCOMPARE(outsider.status, 403);

    // Starts from a valid body and spoils one field, so the 400 can be put down to the price sent
    // as a string.
    Json bad = ProductsApi::writeProduct(newProduct(QStringLiteral("Bad")));
    bad["unit_price"] = "60";
    QCOMPARE(QCoro::waitFor(owner.api.post(ApiConstants::products(shop), bad)).status, 400);
    // The delta has to be a whole number, so 1.5 is turned down although the product exists.
    QCOMPARE(QCoro::waitFor(owner.api.put(ApiConstants::adjustStock(shop, "demo-fod-003"), Json{{"delta", 1.5}})).status,
             400);
    // The delta is valid here and the id unknown, which gives 404 and not 400.
    QCOMPARE(QCoro::waitFor(owner.api.put(ApiConstants::adjustStock(shop, "nope"), Json{{"delta", 1}})).status, 404);
    // A stock-in of nothing is refused as a bad body too.
    QCOMPARE(QCoro::waitFor(owner.api.post(ApiConstants::stockIn(shop),
                                           Json{{"productId", "demo-fod-003"}, {"quantity", 0}}))
                 .status,
             400);
  }

 private:
  // Held by pointer so that the service starts in initTestCase, where a failed start can be
  // reported, and ends in cleanupTestCase.
  std::unique_ptr<ServiceFixture> m_service;
};

VARNOK_TEST_MAIN(ProductsEndToEndTest)
#include "products_e2e_test.moc"

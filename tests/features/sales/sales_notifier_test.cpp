// The sales state: what a recorded sale changes at once and what it leaves on disk, how
// a payment spreads over open credit sales (and stops counting once refused), and which
// of this device's sales the list keeps showing beside the service's records.
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "core/utils/clock.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/sales/services/sales_api.h"
#include "features/customers/providers/customer_payments.h"
#include "features/customers/services/customer_payments_api.h"
#include "support/held_workers.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <any>

Q_DECLARE_METATYPE(Json)

using namespace std::chrono_literals;

namespace {

QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'765'800'000'000LL, QTimeZone::utc());

Sale creditSale(const QString& customer, double total, qint64 minutesAgo) {
  return Sale{.customerId = customer,
              .personName = QStringLiteral("Alice"),
              .items = {SaleItem{.productId = QStringLiteral("p1"), .productName = QStringLiteral("Milk"),
                                 .quantity = 1, .unitPrice = total, .costPrice = 1}},
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = 0,
              .type = SaleType::credit,
              .createdAt = kNow.addSecs(-60 * minutesAgo)};
}

Json serviceRecord(const char* id, double price, qint64 dateMs) {
  return Json{{"id", id}, {"product_id", "p1"}, {"name", "Milk"}, {"unit_price", price}, {"quantity", 1},
              {"date", dateMs}};
}

// A credit sale line of customer c1.
Json creditRecord(const char* id, double price, qint64 dateMs, bool paid) {
  Json line = serviceRecord(id, price, dateMs);
  line.update(Json{{"paymentStatus", paid}, {"isCredit", true}, {"customerId", "c1"}});
  return line;
}

// A listing of `lines` followed by 3,000 cash lines a minute apart before `olderThanMs`:
// long enough to be read on a worker.
Json longListing(Json lines, qint64 olderThanMs) {
  for (int i = 0; i < 3000; ++i)
    lines.push_back(serviceRecord(("f" + std::to_string(i)).c_str(), 1, olderThanMs - 60'000 * (i + 1)));
  return Json{{"sales", lines}};
}

Product product(const char* id, qint64 stock) {
  return Product{.id = QString::fromLatin1(id), .name = QString::fromLatin1(id), .description = {}, .category = {},
                 .code = {}, .buyingPrice = 40, .sellingPrice = 60, .wholesalePrice = 60, .specialPrice = 60,
                 .taxRate = 16, .quantity = stock, .reorderLevel = 2, .imagePath = std::nullopt};
}

// A sales notifier of group "g1" made by hand: its outbox in the harness's folder, a
// user who is signed in, and products and customers notifiers on the same store. Those
// two have no group, so they ask the scripted service nothing; the sales cache is fresh,
// so the sales notifier asks only when a test tells it to.
struct Rig {
  explicit Rig(std::optional<QString> group = QStringLiteral("g1"))
      : outbox(h.dir.filePath(QStringLiteral("outbox"))),
        products(&h.store, std::nullopt, h.services(), 1h),
        customers(&h.store, std::nullopt, h.services(), 1h),
        group_(std::move(group)) {
    if (group_) h.seedCache(QStringLiteral("sales"), *group_, Json{{"sales", Json::array()}});
  }
  std::unique_ptr<SalesNotifier> make() {
    SalesNotifier::Links links;
    links.outbox = &outbox;
    links.signedInUser = [] { return std::optional<QString>(QStringLiteral("u1")); };
    links.products = [this] { return &products; };
    links.customers = [this] { return &customers; };
    links.kickSender = [this] { ++kicks; };
    return std::make_unique<SalesNotifier>(&h.store, group_, h.services(), links, 1h);
  }

  // Customer "c1", owing `debt`, in the store the notifiers share.
  void owing(double debt) {
    h.store.customers = {Customer{.id = QStringLiteral("c1"), .name = QStringLiteral("Alice"), .phone = {},
                                  .email = std::nullopt, .address = std::nullopt, .creditLimit = 1000,
                                  .totalDebt = debt, .notes = std::nullopt}};
  }
  // A cash payment of c1's recorded on this till, spread over `sales`.
  bool pays(SalesNotifier& sales, double amount) {
    return customerpayments::record(
               customerpayments::Recording{
                   .store = &h.store,
                   .groupId = QStringLiteral("g1"),
                   .outbox = &outbox,
                   .userId = QStringLiteral("u1"),
                   .allocate = [&sales](const QString& id, double a) { sales.allocatePayment(id, a); },
                   .refreshReport = [] {}},
               QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, amount)
        .has_value();
  }

  RecordHarness h;
  RecordOutbox outbox;
  ProductsNotifier products;
  CustomersNotifier customers;
  std::optional<QString> group_;
  int kicks = 0;
};

}  // namespace

class SalesNotifierTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aPaymentSpreadsOverOpenCreditSalesOldestFirst_data() {
    QTest::addColumn<QList<double>>("totals");  // oldest first
    QTest::addColumn<double>("payment");
    QTest::addColumn<QList<double>>("paid");
    QTest::newRow("150 over 100: the rest is dropped") << QList<double>{100} << 150.0 << QList<double>{100};
    QTest::newRow("70 over 60 and 40") << QList<double>{60, 40} << 70.0 << QList<double>{60, 10};
    QTest::newRow("0 changes nothing") << QList<double>{60, 40} << 0.0 << QList<double>{0, 0};
    QTest::newRow("negative changes nothing") << QList<double>{60} << -20.0 << QList<double>{0};
  }
  void aPaymentSpreadsOverOpenCreditSalesOldestFirst() {
    QFETCH(QList<double>, totals);
    QFETCH(double, payment);
    QFETCH(QList<double>, paid);
    clock_::ScopedFixedClock at(kNow);
    Rig rig(std::nullopt);  // local only
    auto sales = rig.make();
    QStringList ids;
    for (int i = 0; i < totals.size(); ++i) {
      Sale s = creditSale(QStringLiteral("c1"), totals.at(i), 100 - i);
      ids << s.id;
      sales->addSale(s);
    }
    sales->addSale(creditSale(QStringLiteral("someone else"), 500, 200));
    sales->allocatePayment(QStringLiteral("c1"), payment);
    for (int i = 0; i < ids.size(); ++i) {
      const auto it = std::find_if(sales->state().cbegin(), sales->state().cend(),
                                   [&](const Sale& s) { return s.id == ids.at(i); });
      QCOMPARE(it->amountPaid, paid.at(i));
    }
  }

  // One credit sale of two lines as the service keeps it, newest first, so its second
  // line (2 x 10) before its first (1 x 40); with "amountDue" each owes its share of the
  // sale's 80 with tax, 53.33 and 26.67. Payments on this till go over what the lines owe,
  // the first line first as on the service, and end at each line's total to the cent.
  void aPaymentSpreadsOverTheLinesOfASaleAsTheServiceKeepsThem_data() {
    QTest::addColumn<Json>("first");   // the first line's figures
    QTest::addColumn<Json>("second");  // the second line's
    QTest::addColumn<QList<double>>("payments");
    QTest::addColumn<QList<double>>("paid");  // first line, second line
    const Json owes53{{"paymentStatus", false}, {"amountDue", 53.33}, {"amountPaid", 0}};
    const Json owes26{{"paymentStatus", false}, {"amountDue", 26.67}, {"amountPaid", 0}};
    QTest::newRow("taxed, paid in full") << owes53 << owes26 << QList<double>{80} << QList<double>{53.33, 26.67};
    QTest::newRow("taxed, a part: the first line first")
        << owes53 << owes26 << QList<double>{30} << QList<double>{30, 0};
    QTest::newRow("taxed, paid in two parts")
        << owes53 << owes26 << QList<double>{1.04, 78.96} << QList<double>{53.33, 26.67};
    QTest::newRow("taxed, part paid on the service, the rest here")
        << Json{{"paymentStatus", false}, {"amountDue", 53.33}, {"amountPaid", 1.01}} << owes26 << QList<double>{78.99}
        << QList<double>{53.33, 26.67};
    QTest::newRow("taxed, overpaid: the rest is dropped")
        << owes53 << owes26 << QList<double>{50, 100} << QList<double>{53.33, 26.67};
    QTest::newRow("old records without the keys: the lines' sums")
        << Json{{"paymentStatus", false}} << Json{{"paymentStatus", false}} << QList<double>{50}
        << QList<double>{40, 10};
  }
  void aPaymentSpreadsOverTheLinesOfASaleAsTheServiceKeepsThem() {
    QFETCH(Json, first);
    QFETCH(Json, second);
    QFETCH(QList<double>, payments);
    QFETCH(QList<double>, paid);
    Rig rig;
    const qint64 at = kNow.toMSecsSinceEpoch();
    const auto line = [at](const char* id, const char* product, qint64 quantity, double price, const Json& figures) {
      Json r{{"id", id},   {"product_id", product}, {"name", product},   {"unit_price", price}, {"quantity", quantity},
             {"date", at}, {"isCredit", true},      {"customerId", "c1"}};
      r.update(figures);
      return r;
    };
    rig.h.seedCache(
        QStringLiteral("sales"), QStringLiteral("g1"),
        Json{{"sales", Json::array({line("second", "Salt", 2, 10, second), line("first", "Sugar", 1, 40, first)})}});
    auto sales = rig.make();
    for (const double payment : payments) sales->allocatePayment(QStringLiteral("c1"), payment);
    const QStringList ids{QStringLiteral("first"), QStringLiteral("second")};
    for (int i = 0; i < ids.size(); ++i) {
      const auto it = std::find_if(sales->state().cbegin(), sales->state().cend(),
                                   [&](const Sale& s) { return s.id == ids.at(i); });
      QVERIFY(it != sales->state().cend());
      // Exactly, not to a tolerance: a hair below its total a line still reads unpaid.
      QVERIFY2(it->amountPaid == paid.at(i),
               qPrintable(ids.at(i) + QStringLiteral(" paid ") + QString::number(it->amountPaid, 'g', 17)));
    }
  }

  void aRecordedSaleIsOnDiskWithThePostBodyBeforeAnythingElseChanges() {
    Rig rig;
    rig.products.add(product("p1", 3));
    rig.products.add(product("p2", 10));
    auto sales = rig.make();
    Sale sale{.customerId = QStringLiteral("walk-in"),
              .personName = QStringLiteral("Walk-in Customer"),
              .items = {SaleItem{.productId = QStringLiteral("p1"), .productName = QStringLiteral("p1"), .quantity = 5,
                                 .unitPrice = 10.4, .costPrice = 8},
                        SaleItem{.productId = QStringLiteral("gone"), .productName = QStringLiteral("Gone"),
                                 .quantity = 1, .unitPrice = 0.00000000000001, .costPrice = 0}},
              .subtotal = 52.00000000000001,
              .taxAmount = 0,
              .total = 52.00000000000001,
              .amountPaid = 52.00000000000001,
              .type = SaleType::cash};
    sales->addSale(sale);

    const auto row = rig.outbox.entry(sale.id);
    QVERIFY(row);
    QCOMPARE(row->state, OutboxState::Pending);
    QCOMPARE(row->record.path, QStringLiteral("/groups/g1/sales"));
    QCOMPARE(row->record.userId, QStringLiteral("u1"));
    // The stock sent is what the product has after this sale, never below 0.
    QCOMPARE(asText(row->record.body["items"][0]["remainingStock"]), QStringLiteral("0"));
    QCOMPARE(asText(row->record.body["items"][1]["remainingStock"]), QStringLiteral("null"));
    QCOMPARE(rig.kicks, 1);

    QCOMPARE(sales->state().first().id, sale.id);
    QCOMPARE(sales->state().first().total, 52.0);
    QCOMPARE(rig.products.find(QStringLiteral("p1"))->quantity, 0);
    QCOMPARE(rig.products.find(QStringLiteral("p2"))->quantity, 10);
    QCOMPARE(sales->delivery(sale.id)->state, OutboxState::Pending);
  }

  void aCreditSaleAddsItsTotalInCentsToTheCustomersDebt() {
    Rig rig;
    QCoro::waitFor(rig.customers.add(Customer{.id = QStringLiteral("c1"), .name = QStringLiteral("Alice"), .phone = {},
                               .email = std::nullopt, .address = std::nullopt, .creditLimit = 500,
                               .totalDebt = 100, .notes = std::nullopt}));
    auto sales = rig.make();
    Sale credit = creditSale(QStringLiteral("c1"), 52.00000000000001, 0);
    sales->addSale(credit);
    QCOMPARE(rig.customers.find(QStringLiteral("c1"))->totalDebt, 152.0);
    sales->addSale(creditSale(QStringLiteral("nobody"), 10, 0));  // unknown: nothing happens
    QCOMPARE(rig.customers.state().size(), 1);
  }

  void aSaleWithoutAGroupStaysLocalAndStillMovesStockAndDebt() {
    Rig rig(std::nullopt);
    rig.products.add(product("p1", 3));
    auto sales = rig.make();
    Sale s = creditSale(QStringLiteral("c1"), 60, 0);
    sales->addSale(s);
    QCOMPARE(sales->state().size(), 1);
    QVERIFY(!rig.outbox.entry(s.id));
    QCOMPARE(rig.kicks, 0);
    QCOMPARE(rig.products.find(QStringLiteral("p1"))->quantity, 2);
  }

  void aSaleThatCannotBeKeptSafelyChangesNothing() {
    Rig rig;
    rig.products.add(product("p1", 3));
    SalesNotifier::Links links;
    QFile blocker(rig.h.dir.filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordOutbox blocked(rig.h.dir.filePath(QStringLiteral("blocked")));
    links.outbox = &blocked;
    links.signedInUser = [] { return std::optional<QString>(QStringLiteral("u1")); };
    links.products = [&rig] { return &rig.products; };
    SalesNotifier sales(&rig.h.store, QStringLiteral("g1"), rig.h.services(), links, 1h);
    QVERIFY_THROWS_EXCEPTION(OutboxError, sales.addSale(creditSale(QStringLiteral("c1"), 60, 0)));
    QVERIFY(sales.state().isEmpty());
    QCOMPARE(rig.products.find(QStringLiteral("p1"))->quantity, 3);
  }

  void aNewNotifierShowsThisDevicesPendingAndRefusedSalesBesideTheServices() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    const Sale pending = creditSale(QStringLiteral("c1"), 60, 1);
    const Sale refused = creditSale(QStringLiteral("c1"), 70, 2);
    {
      auto first = rig.make();
      first->addSale(pending);
      first->addSale(refused);
    }
    rig.outbox.markRefused(refused.id, 400, QStringLiteral("A sale needs at least one item"));
    // What the service had when the cache was written: an older record.
    rig.h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"),
                    Json{{"sales", Json::array({serviceRecord("r1", 10, kNow.addDays(-1).toMSecsSinceEpoch())})}});
    auto second = rig.make();
    QCOMPARE(second->state().size(), 3);
    QCOMPARE(second->state().at(0).id, pending.id);
    QCOMPARE(second->state().at(1).id, refused.id);
    QCOMPARE(second->state().at(2).id, QStringLiteral("r1"));
    QCOMPARE(second->delivery(refused.id)->state, OutboxState::Refused);
    QCOMPARE(second->delivery(refused.id)->error, QStringLiteral("A sale needs at least one item"));
    QVERIFY(!second->delivery(QStringLiteral("r1")));
  }

  void aSentSaleStaysUntilAFetchThatStartedAfterItsAcknowledgement() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    auto sales = rig.make();
    const Sale s = creditSale(QStringLiteral("c1"), 60, 0);
    sales->addSale(s);

    // A fetch sent before the acknowledgement: its answer may not hold the sale.
    rig.h.fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array()}}, 200).held());
    auto before = sales->refresh();
    QVERIFY(rig.h.waitForRequests(1));
    rig.outbox.markSent(s.id, 201);
    rig.h.fake.release();
    QCoro::waitFor(std::move(before));
    QCOMPARE(sales->state().size(), 1);
    QCOMPARE(sales->delivery(s.id)->state, OutboxState::Sent);

    rig.h.fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array({serviceRecord("r9", 60, kNow.toMSecsSinceEpoch())})}}));
    QCoro::waitFor(sales->refresh());
    QCOMPARE(sales->state().size(), 1);
    QCOMPARE(sales->state().at(0).id, QStringLiteral("r9"));
    QVERIFY(!sales->delivery(s.id));
  }

  // A fetch that was out when the sale was made answers after its acknowledgement, and
  // is dropped for the sale; the next fetch holds the service's record of the sale. The
  // list then shows it once, as that record, and a payment goes to the record.
  void aFetchDroppedForASaleDoesNotKeepTheSaleShownBesideItsRecord() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    auto sales = rig.make();
    rig.h.fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array()}}, 200).held());
    auto early = sales->refresh();
    QVERIFY(rig.h.waitForRequests(1));
    const Sale s = creditSale(QStringLiteral("c1"), 60, 1);
    sales->addSale(s);
    rig.outbox.markSent(s.id, 201);
    rig.h.fake.release();
    QCoro::waitFor(std::move(early));
    QCOMPARE(sales->delivery(s.id)->state, OutboxState::Sent);

    Json record = serviceRecord("r9", 60, kNow.toMSecsSinceEpoch());
    record.update(Json{{"paymentStatus", false}, {"isCredit", true}, {"customerId", "c1"}});
    rig.h.fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array({record})}}));
    QCoro::waitFor(sales->refresh());
    QCOMPARE(sales->state().size(), 1);
    QCOMPARE(sales->state().at(0).id, QStringLiteral("r9"));
    QVERIFY(!sales->delivery(s.id));
    sales->allocatePayment(QStringLiteral("c1"), 60);
    QCOMPARE(sales->state().at(0).amountPaid, 60.0);
  }

  // A fetch that left before the sale's acknowledgement answers with the service's
  // record of it, and the next fetch is answered 304: the list shown is the service's as
  // it is, so it holds the sale, and the sale is no longer shown twice.
  void aSentSaleGoesWhenTheServiceSaysTheListShownHoldsIt() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    auto sales = rig.make();
    const Sale s = creditSale(QStringLiteral("c1"), 60, 1);
    sales->addSale(s);
    const Json listed{{"sales", Json::array({serviceRecord("r9", 60, kNow.toMSecsSinceEpoch())})}};
    rig.h.fake.enqueue(FakeHttpService::json(200, listed, 200).withHeader("ETag", "\"t1\"").held());
    auto before = sales->refresh();
    QVERIFY(rig.h.waitForRequests(1));
    rig.outbox.markSent(s.id, 201);
    rig.h.fake.release();
    QCoro::waitFor(std::move(before));
    QCOMPARE(sales->state().size(), 2);  // the list may not hold the sale: both are shown

    rig.h.fake.enqueue(FakeHttpService::text(304, QByteArray()).withHeader("ETag", "\"t1\""));
    QCoro::waitFor(sales->refresh());
    QCOMPARE(sales->state().size(), 1);
    QCOMPARE(sales->state().at(0).id, QStringLiteral("r9"));
    QVERIFY(!sales->delivery(s.id));
  }

  // Two long lists are read on workers at once, while a payment of this till is still on
  // its way: each is laid over with the payment when it is shown, the last one too.
  void eachLongListIsLaidOverWithThePaymentItCannotHoldYet() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    rig.owing(60);
    auto sales = rig.make();
    const Json listed =
        longListing(Json::array({creditRecord("r1", 60, kNow.toMSecsSinceEpoch(), false)}), kNow.toMSecsSinceEpoch());
    QVERIFY(qsizetype(listed.dump().size()) >= records::kWorkerReadBytes);
    QVERIFY(rig.pays(*sales, 60));

    // One worker, held until both answers wait for it, so the first is read, and shown,
    // while the second waits to be.
    QThreadPool* pool = async::workers();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
    int answered = 0;
    for (auto* network : rig.h.api.findChildren<QNetworkAccessManager*>())
      QObject::connect(network, &QNetworkAccessManager::finished, [&answered] { ++answered; });
    auto held = std::make_unique<HeldWorkers>();
    rig.h.fake.enqueue(FakeHttpService::json(200, listed));
    rig.h.fake.enqueue(FakeHttpService::json(200, listed));
    auto first = sales->refresh();
    auto second = sales->refresh();
    QTRY_COMPARE(answered, 2);
    // What is left of each answer's way to the worker is queued calls, no waiting.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    held.reset();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));

    QCOMPARE(sales->state().size(), 3001);
    QCOMPARE(sales->state().at(0).id, QStringLiteral("r1"));
    QCOMPARE(sales->state().at(0).amountPaid, 60.0);
  }

  // The service took this device's payment before it made the list, but the payment's
  // acknowledgement arrives while the list is read on a worker. Spread over that list again,
  // the payment would pay the customer's next open sale too.
  void aListDuringWhoseReadingAPaymentWasAcknowledgedIsAskedForAgain() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    rig.owing(100);
    auto sales = rig.make();
    // The payment goes to the older sale, which the service's list shows paid already.
    const qint64 hourAgo = kNow.toMSecsSinceEpoch() - 3'600'000;
    const Json listed = longListing(Json::array({creditRecord("r0", 40, kNow.toMSecsSinceEpoch(), false),
                                                 creditRecord("r1", 60, hourAgo, true)}),
                                    hourAgo);
    QVERIFY(qsizetype(listed.dump().size()) >= records::kWorkerReadBytes);
    QVERIFY(rig.pays(*sales, 60));
    const QString paymentId = rig.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1")).at(0).record.id;

    int answered = 0;
    for (auto* network : rig.h.api.findChildren<QNetworkAccessManager*>())
      QObject::connect(network, &QNetworkAccessManager::finished, [&answered] { ++answered; });
    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t1\""));
    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t2\""));
    auto held = std::make_unique<HeldWorkers>();
    auto first = sales->refresh();
    QTRY_COMPARE(answered, 1);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    rig.outbox.markSent(paymentId, 201);
    held.reset();
    const auto owed = [&] {
      QList<double> paid;  // of r0, whenever a list shows it
      for (const Sale& s : sales->state())
        if (s.id == QLatin1String("r0")) paid << s.amountPaid;
      return paid;
    };
    QCoro::waitFor(std::move(first));
    QVERIFY(owed().isEmpty() || owed() == QList<double>{0.0});
    QTRY_COMPARE(sales->etag(), QByteArray("\"t2\""));
    QCOMPARE(rig.h.fake.requests().size(), 2);
    QCOMPARE(owed(), QList<double>{0.0});
    QCOMPARE(sales->state().size(), 3002);
  }

  // The service took both payments of this device before it made the list, and their
  // answers come only after the list is shown: laid over it, they pay the next sale too.
  // Once both are answered the list is asked for again, and shows what the service holds.
  void aListShownBeforeItsPaymentsWereAnsweredIsAskedForAgainOnceAllAre() {
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    rig.owing(100);
    auto sales = rig.make();
    const qint64 hourAgo = kNow.toMSecsSinceEpoch() - 3'600'000;
    const Json listed = Json{{"sales", Json::array({creditRecord("r0", 40, kNow.toMSecsSinceEpoch(), false),
                                                    creditRecord("r1", 60, hourAgo, true)})}};
    QVERIFY(rig.pays(*sales, 30));
    QVERIFY(rig.pays(*sales, 30));
    const QList<OutboxEntry> payments = rig.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1"));
    QCOMPARE(payments.size(), 2);
    const auto paidOfR0 = [&] {
      for (const Sale& s : sales->state())
        if (s.id == QLatin1String("r0")) return s.amountPaid;
      return -1.0;
    };

    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t1\""));
    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t2\""));
    QCoro::waitFor(sales->refresh());
    QCOMPARE(paidOfR0(), 40.0);  // the list cannot tell it holds them already

    rig.outbox.markSent(payments.at(0).record.id, 201);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QCOMPARE(rig.h.fake.requests().size(), 1);  // not once a payment: once all are answered
    rig.outbox.markSent(payments.at(1).record.id, 201);
    QTRY_COMPARE(sales->etag(), QByteArray("\"t2\""));
    QCOMPARE(rig.h.fake.requests().size(), 2);
    QCOMPARE(paidOfR0(), 0.0);
  }

  // A long list is laid over on a worker; a write landing meanwhile is not lost under it.
  // A local change (a sale recorded, a sale marked paid) drops the list, as it would
  // drop an answer still on its way, and the next fetch brings it; a change of this
  // device's rows in the outbox alone (a sale refused) has it laid over again from them.
  void aWriteWhileAListIsLaidOverOnAWorkerIsNotLost_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("a sale recorded here") << QStringLiteral("record");
    QTest::newRow("this device's sale refused") << QStringLiteral("refuse");
    QTest::newRow("a sale marked paid here") << QStringLiteral("markPaid");
  }
  void aWriteWhileAListIsLaidOverOnAWorkerIsNotLost() {
    QFETCH(QString, write);
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    auto sales = rig.make();
    const Sale mine = creditSale(QStringLiteral("c1"), 60, 0);
    sales->addSale(mine);
    // Long enough to be laid over on a worker, short enough to be read on the event loop.
    Json lines = Json::array();
    for (int i = 0; i < int(records::kWorkerComposeRecords); ++i)
      lines.push_back(serviceRecord(("r" + std::to_string(i)).c_str(), 1, kNow.toMSecsSinceEpoch() - 60'000 * (i + 1)));
    const Json listed{{"sales", lines}};
    QVERIFY(qsizetype(listed.dump().size()) < records::kWorkerReadBytes);
    const qsizetype service = lines.size();

    int answered = 0;
    for (auto* network : rig.h.api.findChildren<QNetworkAccessManager*>())
      QObject::connect(network, &QNetworkAccessManager::finished, [&answered] { ++answered; });
    rig.h.fake.enqueue(FakeHttpService::json(200, listed));
    auto held = std::make_unique<HeldWorkers>();
    auto fetch = sales->refresh();
    QTRY_COMPARE(answered, 1);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const Sale next = creditSale(QStringLiteral("c1"), 70, 0);
    if (write == QLatin1String("record")) {
      sales->addSale(next);
    } else if (write == QLatin1String("refuse")) {
      rig.outbox.markRefused(mine.id, 400, QStringLiteral("Credit is closed"));
    } else {
      rig.h.fake.enqueue(FakeHttpService::json(200, Json::object()));
      QVERIFY(QCoro::waitFor(sales->markSalePaid(mine.id)));
    }
    held.reset();
    QCoro::waitFor(std::move(fetch));

    const auto find = [&](const QString& id) {
      return std::find_if(sales->state().cbegin(), sales->state().cend(), [&](const Sale& s) { return s.id == id; });
    };
    QVERIFY(find(mine.id) != sales->state().cend());
    if (write == QLatin1String("record")) {
      QVERIFY(find(next.id) != sales->state().cend());
      QCOMPARE(sales->delivery(next.id)->state, OutboxState::Pending);
      rig.h.fake.enqueue(FakeHttpService::json(200, listed));
      QCoro::waitFor(sales->refresh());
      QCOMPARE(sales->state().size(), service + 2);
    } else if (write == QLatin1String("refuse")) {
      QCOMPARE(sales->state().size(), service + 1);
      QCOMPARE(sales->delivery(mine.id)->state, OutboxState::Refused);
      QCOMPARE(sales->delivery(mine.id)->error, QStringLiteral("Credit is closed"));
    } else {
      QCOMPARE(find(mine.id)->amountPaid, 60.0);
      rig.h.fake.enqueue(FakeHttpService::json(200, listed));
      QCoro::waitFor(sales->refresh());
      QCOMPARE(sales->state().size(), service + 1);
    }
  }

  // A long list from the cache is laid over on a worker before anything of it is shown:
  // this device's sale and its payment of 30 (over the older credit sale first). Kept in
  // memory from earlier in the run, the list is laid over straight away; read from its
  // file (the cache opened afresh, as at a start), the entry is parsed and read on a
  // worker first. What comes meanwhile is neither lost nor counted twice, and every list
  // shown holds the figures of the last: a sale or a payment recorded here, the sale
  // refused, a list fetched from the service. So too for the data store's list a notifier
  // made again starts from, laid over already, and for a stored entry that turns out
  // unreadable: the data store's list is laid over as without a cache. The first fetch
  // waits for the read, then is skipped for the fresh cache; the cached tag is never sent
  // for a list laid over.
  void whatComesWhileTheCachedListIsLaidOverOnAWorkerIsKept_data() {
    QTest::addColumn<QString>("from");  // kept, file, store or unreadable
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<double>("olderPaid");  // of the older credit sale's 40; -1: not listed
    QTest::addColumn<double>("minePaid");   // of this device's credit sale's 60
    for (const char* from : {"kept", "file"}) {
      const QString f = QString::fromLatin1(from);
      const QByteArray at = f == QLatin1String("file") ? QByteArray("read from its file: ") : QByteArray();
      QTest::newRow(at + "nothing") << f << QString() << 30.0 << 0.0;
      QTest::newRow(at + "a sale recorded here") << f << QStringLiteral("record") << 30.0 << 0.0;
      QTest::newRow(at + "a payment of 20 recorded here") << f << QStringLiteral("pay") << 40.0 << 10.0;
      QTest::newRow(at + "this device's sale refused") << f << QStringLiteral("refuse") << 30.0 << 0.0;
      QTest::newRow(at + "a list fetched") << f << QStringLiteral("fetch") << 30.0 << 0.0;
    }
    QTest::newRow("the store's list, nothing") << QStringLiteral("store") << QString() << 30.0 << 0.0;
    QTest::newRow("the store's list, a payment of 20 recorded here")
        << QStringLiteral("store") << QStringLiteral("pay") << 40.0 << 10.0;
    QTest::newRow("unreadable from its file, nothing") << QStringLiteral("unreadable") << QString() << -1.0 << 30.0;
    QTest::newRow("unreadable from its file, a sale recorded here")
        << QStringLiteral("unreadable") << QStringLiteral("record") << -1.0 << 30.0;
    QTest::newRow("unreadable from its file, a payment of 20 recorded here")
        << QStringLiteral("unreadable") << QStringLiteral("pay") << -1.0 << 50.0;
  }
  void whatComesWhileTheCachedListIsLaidOverOnAWorkerIsKept() {
    QFETCH(QString, from);
    QFETCH(QString, meanwhile);
    QFETCH(double, olderPaid);
    QFETCH(double, minePaid);
    clock_::ScopedFixedClock at(kNow);
    Rig rig;
    rig.owing(100);
    const Sale mine = creditSale(QStringLiteral("c1"), 60, 0);
    {
      auto before = rig.make();
      before->addSale(mine);
      QVERIFY(rig.pays(*before, 30));
    }
    const qint64 hourAgo = kNow.toMSecsSinceEpoch() - 3'600'000;
    Json lines = Json::array({creditRecord("older", 40, hourAgo, false)});
    for (int i = 0; i < int(records::kWorkerComposeRecords); ++i)
      lines.push_back(serviceRecord(("r" + std::to_string(i)).c_str(), 1, hourAgo - 60'000 * (i + 1)));
    const Json listed{{"sales", lines}};
    const bool unreadable = from == QLatin1String("unreadable");
    // Unreadable: a map where the list of sales goes, which the reader refuses.
    const Json stored = unreadable ? Json{{"sales", Json{{"padding", std::string(64 * 1024, 'x')}}}} : listed;
    QVERIFY(qsizetype(stored.dump().size()) >= records::kWorkerCacheReadBytes);
    // Kept: as an earlier notifier of the run leaves what it read or wrote.
    std::any reading;
    if (from == QLatin1String("kept")) reading = SalesApi::decodeSales(listed);
    QCoro::waitFor(rig.h.cache.writePayload(QStringLiteral("sales"), stored, QStringLiteral("g1"), "\"t0\"", reading));
    const qsizetype service = unreadable ? 0 : lines.size();
    if (from == QLatin1String("store")) {
      // A notifier made from the cache lays the list over and leaves it in the store; the
      // cache entry no longer reads, so the next starts from the store's list.
      {
        auto laid = rig.make();
        QTRY_COMPARE(laid->state().size(), service + 1);
      }
      rig.h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), Json{{"sales", Json::array({Json{{"id", 5}}})}});
      QCOMPARE(rig.h.store.salesByGroup.value(QStringLiteral("g1")).size(), service + 1);
    }
    const qsizetype asked = rig.h.fake.requests().size();

    auto held = std::make_unique<HeldWorkers>();
    auto sales = rig.make();
    QVERIFY(sales->state().isEmpty());       // nothing of it before it is laid over
    QList<std::pair<double, double>> shown;  // the two sales' payments in every list published
    QObject::connect(sales.get(), &state::NotifierBase::changed, [&] {
      std::pair<double, double> paid{-1, -1};
      for (const Sale& s : sales->state()) {
        if (s.id == QLatin1String("older")) paid.first = s.amountPaid;
        if (s.id == mine.id) paid.second = s.amountPaid;
      }
      shown.append(paid);
    });
    const Sale next = creditSale(QStringLiteral("c1"), 70, 0);
    std::optional<QCoro::Task<void>> fetch;
    if (meanwhile == QLatin1String("record")) {
      sales->addSale(next);
    } else if (meanwhile == QLatin1String("pay")) {
      QVERIFY(rig.pays(*sales, 20));
    } else if (meanwhile == QLatin1String("refuse")) {
      rig.outbox.markRefused(mine.id, 400, QStringLiteral("Credit is closed"));
    } else if (meanwhile == QLatin1String("fetch")) {
      rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t1\""));
      fetch = sales->refresh();
    }
    QVERIFY(sales->state().isEmpty());
    held.reset();
    if (fetch) QCoro::waitFor(std::move(*fetch));
    QTRY_VERIFY(sales->state().size() >= service + 1);
    // The cached list, read or laid over late, does not replace a list from the service.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

    const auto count = [&](const QString& id) {
      return std::count_if(sales->state().cbegin(), sales->state().cend(), [&](const Sale& s) { return s.id == id; });
    };
    QCOMPARE(count(mine.id), 1);
    QCOMPARE(count(next.id), meanwhile == QLatin1String("record") ? 1 : 0);
    QCOMPARE(sales->state().size(), service + 1 + count(next.id));
    QCOMPARE(sales->delivery(mine.id)->state,
             meanwhile == QLatin1String("refuse") ? OutboxState::Refused : OutboxState::Pending);
    QVERIFY(!shown.isEmpty());
    const QList<std::pair<double, double>> whole(shown.size(), {olderPaid, minePaid});
    QCOMPARE(shown, whole);
    QCOMPARE(rig.h.fake.requests().size(), asked + (fetch ? 1 : 0));
    QCOMPARE(sales->etag(), fetch ? QByteArray("\"t1\"") : QByteArray());
  }

  void markingPaidGivesTrueOnlyFor200AndChangesTheListedSale_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("result");
    QTest::newRow("200, listed") << 200 << true << true;
    QTest::newRow("200, not listed") << 200 << false << true;
    QTest::newRow("404") << 404 << true << false;
  }
  void markingPaidGivesTrueOnlyFor200AndChangesTheListedSale() {
    QFETCH(int, status);
    QFETCH(bool, listed);
    QFETCH(bool, result);
    Rig rig;
    rig.h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"),
                    Json{{"sales", Json::array({Json{{"id", "r1"}, {"product_id", "p1"}, {"name", "Milk"},
                                                     {"unit_price", 80.0}, {"paymentStatus", false}}})}});
    auto sales = rig.make();
    rig.h.fake.enqueue(FakeHttpService::json(status, Json::object()));
    const QString id = listed ? QStringLiteral("r1") : QStringLiteral("elsewhere");
    QCOMPARE(QCoro::waitFor(sales->markSalePaid(id)), result);
    QCOMPARE(rig.h.fake.requests().last().path, ("/groups/g1/sales/" + id + "/mark-paid").toUtf8());
    QCOMPARE(sales->state().at(0).amountPaid, status == 200 && listed ? 80.0 : 0.0);
  }

  // The service turns a payment of c1's down: the credit sales it was spread over owe
  // again as soon as the refusal is written, with no fetch, while what a payment it took
  // and a sale it marked paid settled stays.
  void aRefusedPaymentNoLongerPaysTheCreditSales_data() {
    QTest::addColumn<QList<double>>("payments");  // recorded in this order
    QTest::addColumn<QList<int>>("answers");      // the service's status to each
    QTest::addColumn<bool>("newerMarkedPaid");    // before the payments
    QTest::addColumn<QList<double>>("paid");      // the older sale of 60, the newer of 40
    QTest::newRow("the only payment") << QList<double>{50} << QList<int>{400} << false << QList<double>{0, 0};
    QTest::newRow("beside one the service took")
        << QList<double>{50, 30} << QList<int>{400, 201} << false << QList<double>{30, 0};
    QTest::newRow("after the newer was marked paid")
        << QList<double>{50} << QList<int>{400} << true << QList<double>{0, 40};
  }
  void aRefusedPaymentNoLongerPaysTheCreditSales() {
    QFETCH(QList<double>, payments);
    QFETCH(QList<int>, answers);
    QFETCH(bool, newerMarkedPaid);
    QFETCH(QList<double>, paid);
    Rig rig;
    rig.h.signIn();
    const qint64 at = kNow.toMSecsSinceEpoch();
    rig.h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"),
                    Json{{"sales", Json::array({creditRecord("newer", 40, at, false),
                                                creditRecord("older", 60, at - 3'600'000, false)})}});
    auto sales = rig.make();
    rig.owing(100);
    if (newerMarkedPaid) {
      rig.h.fake.enqueue(FakeHttpService::json(200, Json::object()));
      QVERIFY(QCoro::waitFor(sales->markSalePaid(QStringLiteral("newer"))));
    }
    for (const double amount : payments) QVERIFY(rig.pays(*sales, amount));
    for (const int status : answers)
      rig.h.fake.enqueue(FakeHttpService::json(status, status == 400 ? Json{{"error", "Payments are closed"}}
                                                                     : Json::object()));
    const int asked = int(rig.h.fake.requests().size());

    OutboxSender sender(&rig.outbox, &rig.h.api, &rig.h.lifecycle, OutboxSender::Options{1h, 1h});
    QSignalSpy idle(&sender, &OutboxSender::idle);
    sender.kick();
    QTRY_VERIFY(idle.count() > 0 && !sender.isSending());
    QCOMPARE(int(rig.h.fake.requests().size()), asked + int(answers.size()));  // the posts, no listing
    QCOMPARE(rig.outbox.shown(customerpayments::kKind, QStringLiteral("g1")).last().state, OutboxState::Refused);
    const QStringList ids{QStringLiteral("older"), QStringLiteral("newer")};
    for (int i = 0; i < ids.size(); ++i) {
      const auto it = std::find_if(sales->state().cbegin(), sales->state().cend(),
                                   [&](const Sale& s) { return s.id == ids.at(i); });
      QVERIFY(it != sales->state().cend());
      QCOMPARE(it->amountPaid, paid.at(i));
    }
  }
};

VARNOK_TEST_MAIN(SalesNotifierTest)
#include "sales_notifier_test.moc"

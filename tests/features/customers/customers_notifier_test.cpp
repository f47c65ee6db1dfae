// The customers state: reading the service's records, the body it is sent, the local
// writes (a debt from a credit sale, an addition, an edit of an unknown customer), the
// debts of long lists read on a worker (fetched or cached) while this device's payment is
// on its way, and a payment the service refuses.
#include "core/services/api_errors.h"
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "features/customers/providers/customer_debts.h"
#include "features/customers/providers/customers_provider.h"
#include "features/customers/services/customer_payments_api.h"
#include "features/customers/services/customers_api.h"
#include "support/held_workers.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThreadPool>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Json)

namespace {

QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

Customer customer(const char* id, const char* name, double debt = 0) {
  return Customer{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name), .phone = QStringLiteral("0712"),
                  .email = std::nullopt, .address = QStringLiteral("Nairobi"), .creditLimit = 1000, .totalDebt = debt,
                  .notes = std::nullopt};
}

// The service's list as long as a shop's (read on a worker): "c1" owing `owed`, and
// thousands of others.
Json longList(double owed) {
  Json list = Json::array({Json{{"id", "c1"}, {"name", "Alice"}, {"balance", owed}}});
  for (int i = 0; i < 4000; ++i)
    list.push_back(Json{{"id", "f" + std::to_string(i)},
                        {"name", "Customer " + std::to_string(i)},
                        {"phone", "0712 345 678"},
                        {"address", "Moi Avenue, Nairobi"},
                        {"balance", 0}});
  return Json{{"customers", list}};
}

// A customers notifier of "g1" started from a cached list in which "c1" owes 200, with
// the harness's outbox and a signed-in user, and its worker pool cut to one thread that
// a test holds while answers come in.
struct PaymentRig {
  PaymentRig() {
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"),
                Json{{"customers", Json::array({Json{{"id", "c1"}, {"name", "Alice"}, {"balance", 200}}})}});
    pool->setMaxThreadCount(1);
    for (auto* network : h.api.findChildren<QNetworkAccessManager*>())
      QObject::connect(network, &QNetworkAccessManager::finished, [this] { ++answered; });
  }
  ~PaymentRig() { pool->setMaxThreadCount(threads); }
  std::unique_ptr<CustomersNotifier> make() {
    auto n = std::make_unique<CustomersNotifier>(&h.store, QStringLiteral("g1"), h.services(), std::chrono::hours(1));
    CustomersNotifier::PaymentLinks links;
    links.outbox = &h.outbox;
    links.signedInUser = [] { return std::optional<QString>(QStringLiteral("u1")); };
    n->setPaymentLinks(std::move(links));
    return n;
  }
  // Every debt of "c1" the notifier publishes from now on.
  void follow(CustomersNotifier& n) {
    QObject::connect(&n, &state::NotifierBase::changed, [this, &n] {
      if (const auto c = n.find(QStringLiteral("c1"))) shown.append(c->totalDebt);
    });
  }
  // Once `count` answers have come, with the worker held, lets the worker go.
  void readOnceAnswered(int count, HeldWorkers& held) {
    QTRY_COMPARE(answered, count);
    // What is left of each answer's way to the worker is queued calls, no waiting.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    held.release();
  }

  RecordHarness h;
  QThreadPool* pool = async::workers();
  int threads = pool->maxThreadCount();
  int answered = 0;
  QList<double> shown;
};

}  // namespace

class CustomersNotifierTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void recordsWithoutIdOrNameAreLeftOutAndBalanceWinsOverTotalDebt() {
    const Json body{{"customers", Json::array({Json{{"id", "a"}, {"name", "zed"}, {"balance", 0}, {"totalDebt", 50}},
                                               Json{{"name", "No id"}},
                                               Json{{"id", "b"}, {"name", "Zed"}, {"totalDebt", 50}},
                                               Json{{"id", "c"}, {"name", "Amy"}},
                                               "not an object"})}};
    const auto list = CustomersApi::decodeCustomers(body);
    QCOMPARE(list.size(), 3);
    // By character code: upper case first.
    QCOMPARE(list.at(0).name, QStringLiteral("Amy"));
    QCOMPARE(list.at(1).name, QStringLiteral("Zed"));
    QCOMPARE(list.at(1).totalDebt, 50.0);
    QCOMPARE(list.at(2).totalDebt, 0.0);
    QCOMPARE(list.at(0).totalDebt, 0.0);
    QCOMPARE(list.at(0).email.value_or(QStringLiteral("none")), QString());
    QVERIFY(CustomersApi::decodeCustomers(Json::object()).isEmpty());
    QVERIFY(CustomersApi::decodeCustomers(Json{{"customers", nullptr}}).isEmpty());
  }

  void aValueOfTheWrongKindFailsTheWholeAnswer_data() {
    QTest::addColumn<Json>("record");
    QTest::newRow("id as number") << Json{{"id", 42}, {"name", "A"}};
    QTest::newRow("balance as text") << Json{{"id", "a"}, {"name", "A"}, {"balance", "10"}};
    QTest::newRow("isActive as text") << Json{{"id", "a"}, {"name", "A"}, {"isActive", "yes"}};
  }
  void aValueOfTheWrongKindFailsTheWholeAnswer() {
    QFETCH(Json, record);
    QVERIFY_THROWS_EXCEPTION(TypeError, CustomersApi::decodeCustomers(Json{{"customers", Json::array({record})}}));
  }

  void theBodyHasItsKeysInOrderWithNullForNone() {
    QCOMPARE(asText(CustomersApi::customerBody(customer("c1", "Alice", 12.5))),
             QStringLiteral(R"({"id":"c1","name":"Alice","phone":"0712","email":null,"address":"Nairobi",)"
                            R"("balance":12.5,"creditLimit":1000.0,"notes":null,"isActive":true})"));
  }

  void writesChangeTheListAtOnceAndStillTellTheService() {
    RecordHarness h;
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"),
                Json{{"customers", Json::array({Json{{"id", "b"}, {"name", "Bob"}, {"balance", 10}}})}});
    CustomersNotifier n(&h.store, QStringLiteral("g1"), h.services(), 1h);
    QCOMPARE(n.state().size(), 1);

    h.fake.enqueue(FakeHttpService::json(201, Json::object()));
    QCoro::waitFor(n.add(customer("a", "Alice")));
    QCOMPARE(n.state().last().name, QStringLiteral("Alice"));  // at the end until a fetch sorts
    QCOMPARE(h.fake.requests().last().method, QByteArray("POST"));

    h.fake.enqueue(FakeHttpService::json(404, {{"error", "No such customer in this group"}}));
    QCoro::waitFor(n.update(customer("ghost", "Ghost")));
    QCOMPARE(n.state().size(), 2);
    QCOMPARE(h.fake.requests().last().path, QByteArray("/groups/g1/customers/ghost"));

    n.addDebt(QStringLiteral("b"), 0.1 + 0.2);
    QCOMPARE(n.find(QStringLiteral("b"))->totalDebt, 10.3);
    n.addDebt(QStringLiteral("nobody"), 5);
    QCOMPARE(n.state().size(), 2);

    h.fake.enqueue(FakeHttpService::json(200, Json::object()));
    QCoro::waitFor(n.deleteCustomer(QStringLiteral("a")));
    QCOMPARE(n.state().size(), 1);
    QCOMPARE(h.fake.requests().last().method, QByteArray("DELETE"));
    QCOMPARE(h.store.customersByGroup.value(QStringLiteral("g1")).size(), 1);
  }

  // A refresh beside a poll: two long lists, neither holding this device's payment of 70
  // that is still to be sent, both wait for the one worker. Each is laid over with the
  // payment, the second as well as the first.
  void eachLongListReadOnAWorkerIsLaidOverWithThePaymentItCannotHold() {
    PaymentRig rig;
    auto n = rig.make();
    n->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 70);
    QCOMPARE(n->find(QStringLiteral("c1"))->totalDebt, 130.0);
    const Json listed = longList(200);
    QVERIFY(qsizetype(listed.dump().size()) >= records::kWorkerReadBytes);
    rig.follow(*n);

    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t1\""));
    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t1\""));
    HeldWorkers held;
    auto first = n->refresh();
    auto second = n->refresh();
    rig.readOnceAnswered(2, held);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));

    QCOMPARE(n->state().size(), 4001);
    QVERIFY(!rig.shown.isEmpty());
    QCOMPARE(rig.shown, QList<double>(rig.shown.size(), 130.0));
  }

  // A cached list long enough to be read on a worker, with this device's payment of 70
  // still to be sent: nothing of it is shown before the payment is laid over it, and a
  // customer added while it is read stays in the list it gives.
  void aLongCachedListIsShownOnlyLaidOverAndKeepsACustomerAddedMeanwhile() {
    PaymentRig rig;
    rig.make()->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 70);
    const Json cached = longList(200);
    QVERIFY(qsizetype(cached.dump().size()) >= records::kWorkerCacheReadBytes);
    rig.h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), cached);

    auto held = std::make_unique<HeldWorkers>();
    auto n = rig.make();
    rig.follow(*n);
    QVERIFY(n->state().isEmpty());
    rig.h.fake.enqueue(FakeHttpService::json(201, Json::object()));
    auto adding = n->add(customer("n1", "Newcomer"));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QVERIFY(n->state().isEmpty());
    held.reset();
    QTRY_COMPARE(n->state().size(), 4002);
    QCoro::waitFor(std::move(adding));

    QVERIFY(n->find(QStringLiteral("n1")));
    QCOMPARE(n->find(QStringLiteral("c1"))->totalDebt, 130.0);
    QVERIFY(!rig.shown.isEmpty());
    QCOMPARE(rig.shown, QList<double>(rig.shown.size(), 130.0));
    // What the next notifier of the run starts from is the service's list as cached.
    n.reset();
    QCOMPARE(rig.make()->find(QStringLiteral("c1"))->totalDebt, 130.0);
  }

  // At a start, a payment taken before the long cached list is read finds no customer to
  // lower: it is refused, not dropped as if taken; once the list is there it is taken.
  void aPaymentBeforeTheCachedListIsReadIsRefusedNotDropped() {
    PaymentRig rig;
    rig.h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), longList(200));
    auto held = std::make_unique<HeldWorkers>();
    auto n = rig.make();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QVERIFY(n->state().isEmpty());
    QVERIFY_THROWS_EXCEPTION(PlainError, n->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 5));
    QVERIFY(rig.h.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1")).isEmpty());
    held.reset();
    QTRY_VERIFY(n->find(QStringLiteral("c1")));
    n->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 5);
    QCOMPARE(rig.h.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1")).size(), 1);
  }

  // The service took the payment of 70 and listed it, but its answer to the payment came
  // only while that list was read on the worker: the list may hold the payment or not,
  // so it is not shown; the list asked for again is, and the debt is 130 throughout, in
  // a notifier started afresh from the cache too.
  void aListDuringWhoseReadingThePaymentWasAcknowledgedIsAskedForAgain() {
    PaymentRig rig;
    auto n = rig.make();
    n->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 70);
    const QString paymentId = rig.h.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1")).at(0).record.id;
    rig.follow(*n);

    rig.h.fake.enqueue(FakeHttpService::json(200, longList(130)).withHeader("ETag", "\"t1\""));
    rig.h.fake.enqueue(FakeHttpService::json(200, longList(130)).withHeader("ETag", "\"t2\""));
    HeldWorkers held;
    auto first = n->refresh();
    QTRY_COMPARE(rig.answered, 1);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    rig.h.outbox.markSent(paymentId, 201);
    held.release();
    QCoro::waitFor(std::move(first));
    QCOMPARE(rig.shown, QList<double>(rig.shown.size(), 130.0));  // the payment never counted twice
    QTRY_COMPARE(n->etag(), QByteArray("\"t2\""));
    QCOMPARE(rig.h.fake.requests().size(), 2);

    QVERIFY(!rig.shown.isEmpty());
    QCOMPARE(rig.shown, QList<double>(rig.shown.size(), 130.0));
    QCOMPARE(n->state().size(), 4001);
    QCOMPARE(rig.h.outbox.entry(paymentId)->state, OutboxState::Settled);
    QCOMPARE(rig.h.outbox.readerMark(customerdebts::kReader, QStringLiteral("g1")),
             std::optional<qint64>(rig.h.outbox.acknowledgementMark()));

    QTRY_COMPARE(rig.h.cache.kept(QStringLiteral("customers"), QStringLiteral("g1")).value_or(LocalCacheService::Kept{}).etag,
                 QByteArray("\"t2\""));
    n.reset();
    auto again = rig.make();
    QCOMPARE(again->find(QStringLiteral("c1"))->totalDebt, 130.0);
  }

  // The service took the payment of 70 before it made the list, and its answer comes
  // only after the list is shown: laid over it, the payment counts twice. Once it is
  // answered the list is asked for again.
  void aListShownBeforeItsPaymentWasAnsweredIsAskedForAgainOnceItIs() {
    PaymentRig rig;
    auto n = rig.make();
    n->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 70);
    const QString paymentId = rig.h.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1")).at(0).record.id;
    const Json listed = Json{{"customers", Json::array({Json{{"id", "c1"}, {"name", "Alice"}, {"balance", 130}}})}};
    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t1\""));
    rig.h.fake.enqueue(FakeHttpService::json(200, listed).withHeader("ETag", "\"t2\""));
    QCoro::waitFor(n->refresh());
    QCOMPARE(n->find(QStringLiteral("c1"))->totalDebt, 60.0);  // the list cannot tell it holds it already

    rig.h.outbox.markSent(paymentId, 201);
    QTRY_COMPARE(n->etag(), QByteArray("\"t2\""));
    QCOMPARE(rig.h.fake.requests().size(), 2);
    QCOMPARE(n->find(QStringLiteral("c1"))->totalDebt, 130.0);
  }

  // The service turns this device's payment down: it stays in the outbox, shown as
  // refused, but the debt shown counts it no more from the moment the refusal is
  // written, not from the next fetch; a payment the service took beside it still counts.
  // A long list is laid over on a worker; a write landing meanwhile is not lost under
  // it. A customer added here drops the list, as it would an answer still on its way; a
  // payment refused meanwhile has the list laid over again without it.
  void aWriteWhileAListIsLaidOverOnAWorkerIsNotLost_data() {
    QTest::addColumn<bool>("refuses");
    QTest::newRow("the payment refused") << true;
    QTest::newRow("a customer added here") << false;
  }
  void aWriteWhileAListIsLaidOverOnAWorkerIsNotLost() {
    QFETCH(bool, refuses);
    PaymentRig rig;
    auto n = rig.make();
    n->recordPayment(QStringLiteral("c1"), PaymentMethod::cash, std::nullopt, 70);
    const QString paymentId = rig.h.outbox.pending(QStringLiteral("u1"), QStringLiteral("g1")).at(0).record.id;
    // Long enough to be laid over on a worker, short enough to be read on the event loop.
    Json list = Json::array({Json{{"id", "c1"}, {"name", "Alice"}, {"balance", 200}}});
    for (int i = 0; i < int(records::kWorkerComposeRecords); ++i)
      list.push_back(Json{{"id", "f" + std::to_string(i)}, {"name", "Customer " + std::to_string(i)}});
    const Json listed{{"customers", list}};
    QVERIFY(qsizetype(listed.dump().size()) < records::kWorkerReadBytes);

    rig.h.fake.enqueue(FakeHttpService::json(200, listed));
    HeldWorkers held;
    auto fetch = n->refresh();
    QTRY_COMPARE(rig.answered, 1);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    std::optional<QCoro::Task<void>> adding;
    if (refuses) {
      rig.h.outbox.markRefused(paymentId, 400, QStringLiteral("Payments are closed"));
    } else {
      rig.h.fake.enqueue(FakeHttpService::json(201, Json::object()));
      adding = n->add(customer("n1", "Newcomer"));
    }
    held.release();
    QCoro::waitFor(std::move(fetch));
    if (adding) QCoro::waitFor(std::move(*adding));

    if (refuses) {
      QCOMPARE(n->state().size(), list.size());
      QCOMPARE(n->find(QStringLiteral("c1"))->totalDebt, 200.0);
    } else {
      QVERIFY(n->find(QStringLiteral("n1")));
      QCOMPARE(n->find(QStringLiteral("c1"))->totalDebt, 130.0);
    }
  }

  void aRefusedPaymentStopsLoweringTheDebtAtOnce_data() {
    QTest::addColumn<QList<double>>("payments");  // recorded in this order, c1 owing 200
    QTest::addColumn<QList<int>>("answers");      // the service's status to each
    QTest::addColumn<bool>("fetchedBetween");     // laid over a list that cannot hold them
    QTest::addColumn<double>("owed");
    QTest::newRow("on the cached list") << QList<double>{50} << QList<int>{400} << false << 200.0;
    QTest::newRow("laid over a fetched list") << QList<double>{50} << QList<int>{400} << true << 200.0;
    QTest::newRow("larger than the debt") << QList<double>{300} << QList<int>{400} << false << 200.0;
    QTest::newRow("beside one the service took") << QList<double>{50, 30} << QList<int>{400, 201} << false << 170.0;
  }
  void aRefusedPaymentStopsLoweringTheDebtAtOnce() {
    QFETCH(QList<double>, payments);
    QFETCH(QList<int>, answers);
    QFETCH(bool, fetchedBetween);
    QFETCH(double, owed);
    PaymentRig rig;
    rig.h.signIn();
    auto n = rig.make();
    const QString c1 = QStringLiteral("c1");
    for (const double amount : payments) n->recordPayment(c1, PaymentMethod::cash, std::nullopt, amount);
    const Json listed{{"customers", Json::array({Json{{"id", "c1"}, {"name", "Alice"}, {"balance", 200}}})}};
    if (fetchedBetween) {
      rig.h.fake.enqueue(FakeHttpService::json(200, listed));
      QCoro::waitFor(n->refresh());
      QCOMPARE(n->find(c1)->totalDebt, 150.0);
    }
    std::optional<double> atRefusal;
    QObject::connect(&rig.h.outbox, &RecordOutbox::changed, n.get(), [&] {
      for (const OutboxEntry& e : rig.h.outbox.shown(customerpayments::kKind, QStringLiteral("g1")))
        if (e.state == OutboxState::Refused && !atRefusal) atRefusal = n->find(c1)->totalDebt;
    });
    for (const int status : answers)
      rig.h.fake.enqueue(FakeHttpService::json(status, status == 400 ? Json{{"error", "Payments are closed"}}
                                                                     : Json::object()));
    // The list laid over while the payment waited is asked for again once it is answered.
    if (fetchedBetween) rig.h.fake.enqueue(FakeHttpService::json(200, listed));

    OutboxSender sender(&rig.h.outbox, &rig.h.api, &rig.h.lifecycle, OutboxSender::Options{1h, 1h});
    QSignalSpy idle(&sender, &OutboxSender::idle);
    sender.kick();
    QTRY_VERIFY(idle.count() > 0 && !sender.isSending());
    QCOMPARE(rig.h.outbox.shown(customerpayments::kKind, QStringLiteral("g1")).last().state, OutboxState::Refused);
    QCOMPARE(atRefusal, std::optional<double>(owed));
    QTRY_VERIFY(rig.h.fake.findChildren<QTcpSocket*>().isEmpty());
    QCOMPARE(n->find(c1)->totalDebt, owed);
    QCOMPARE(rig.h.store.customersByGroup.value(QStringLiteral("g1")).at(0).totalDebt, owed);
  }
};

VARNOK_TEST_MAIN(CustomersNotifierTest)
#include "customers_notifier_test.moc"

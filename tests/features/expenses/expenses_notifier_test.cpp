// The expenses and income state over a scripted service and an outbox on disk: a write
// shows at once and waits in the outbox, a fetch replaces what the service has kept, a
// delete hides the entry until the service has it, a refusal is shown, and the category
// and source lists.
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "core/utils/clock.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "support/held_workers.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTcpSocket>

using namespace std::chrono_literals;

namespace {

const QString kGroup = QStringLiteral("g1");

Json signInAnswer() {
  return {{"user", {{"id", "u1"}, {"email", "u1@shop.test"}}},
          {"accessToken", "token-u1"},
          {"refreshToken", "refresh-u1"}};
}

Expense transportFare() {
  return Expense{.id = QStringLiteral("e-new"),
                 .category = QStringLiteral("Transport"),
                 .description = QStringLiteral("Fare"),
                 .amount = 300,
                 .date = QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                 .notes = QStringLiteral("to town"),
                 .paymentMethod = PaymentMethod::mobile};
}

FakeHttpService::Answer expenses(Json list) { return FakeHttpService::json(200, Json{{"expenses", std::move(list)}}); }

Json serviceExpense(const char* id, const char* name, qint64 ms = 1709532000000) {
  return Json{{"id", id}, {"name", name}, {"price", 300.0}, {"timestamp", ms}};
}

QStringList ids(const QList<Expense>& list) {
  QStringList out;
  for (const Expense& e : list) out << e.id;
  return out;
}

// A signed-in client, an outbox in a folder of its own, and an expenses notifier of
// group g1 whose first fetch gets `first`.
struct Fixture {
  explicit Fixture(FakeHttpService::Answer first, std::optional<QString> group = kGroup) {
    h.fake.enqueue(FakeHttpService::json(200, signInAnswer()));
    QCoro::waitFor(h.api.signIn(QStringLiteral("u1@shop.test"), QStringLiteral("pw")));
    h.fake.enqueue(std::move(first));
    box = std::make_unique<RecordOutbox>(dir.path());
    notifier = std::make_unique<ExpensesNotifier>(&h.store, std::move(group), h.services(), box.get(), nullptr, 1h);
  }
  ~Fixture() { notifier->dispose(); }
  bool settled(int requests) {
    return h.waitForRequests(requests) && QTest::qWaitFor([&] { return h.fake.findChildren<QTcpSocket*>().isEmpty(); });
  }
  RecordHarness h;
  QTemporaryDir dir;
  std::unique_ptr<RecordOutbox> box;
  std::unique_ptr<ExpensesNotifier> notifier;
};

}  // namespace

class ExpensesNotifierTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void anAddedExpenseShowsAtOnceWithAllItsFieldsAndWaitsInTheOutbox() {
    Fixture f(expenses(Json::array({serviceExpense("s1", "Water bill")})));
    QTRY_COMPARE(f.notifier->state().size(), 1);
    f.notifier->add(transportFare());
    QCOMPARE(ids(f.notifier->state()), QStringList({"e-new", "s1"}));
    QCOMPARE(f.notifier->state().at(0).category, QStringLiteral("Transport"));
    QCOMPARE(ids(f.h.store.expenses), ids(f.notifier->state()));
    QCOMPARE(ids(f.h.store.expensesByGroup.value(kGroup)), ids(f.notifier->state()));
    QVERIFY(f.notifier->marks().contains(QStringLiteral("e-new")));
    QVERIFY(!f.notifier->marks().value(QStringLiteral("e-new")).refused);

    const auto row = f.box->entry(QStringLiteral("e-new"));
    QVERIFY(row);
    QCOMPARE(row->record.path, QStringLiteral("/groups/g1/expenses"));
    QCOMPARE(QString::fromUtf8(json::dump(row->record.body)),
             QStringLiteral(R"({"id":"e-new","name":"Fare","price":300.0,"timestamp":1709618400000})"));
  }

  // An entry added here lies among the service's by its date, newest first, though it is
  // laid over their list last.
  void anAddedEntryLiesAmongTheServicesByItsDate() {
    Fixture f(expenses(
        Json::array({serviceExpense("s1", "Water bill", 1709700000000), serviceExpense("s2", "Rent", 1709500000000)})));
    QTRY_COMPARE(f.notifier->state().size(), 2);
    QCOMPARE(ids(f.notifier->state()), QStringList({"s1", "s2"}));
    f.notifier->add(transportFare());
    QCOMPARE(ids(f.notifier->state()), QStringList({"s1", "e-new", "s2"}));
  }

  // The service keeps four facts: once a fetch that started after the create was taken
  // has come back, the entry reads "Other", no notes and cash.
  void theLocalEntryShowsUntilAFetchAfterItsAcknowledgementThenTheServicesCopy() {
    Fixture f(expenses(Json::array()));
    QVERIFY(f.settled(2));
    f.notifier->add(transportFare());
    f.h.fake.enqueue(expenses(Json::array({serviceExpense("e-new", "Fare")})).held());
    auto early = f.notifier->refresh();
    QVERIFY(f.h.waitForRequests(3));
    f.box->markSent(QStringLiteral("e-new"), 201);  // taken after that fetch left
    QVERIFY(f.h.fake.release());
    QCoro::waitFor(std::move(early));
    QCOMPARE(f.notifier->state().at(0).category, QStringLiteral("Transport"));
    QVERIFY(!f.notifier->marks().contains(QStringLiteral("e-new")));

    f.h.fake.enqueue(expenses(Json::array({serviceExpense("e-new", "Fare")})));
    QCoro::waitFor(f.notifier->refresh());
    QCOMPARE(ids(f.notifier->state()), QStringList({"e-new"}));
    QCOMPARE(f.notifier->state().at(0).category, QStringLiteral("Other"));
    QCOMPARE(f.notifier->state().at(0).paymentMethod, PaymentMethod::cash);
    QVERIFY(!f.notifier->state().at(0).notes);
  }

  // A poll asks with the tag of the list it shows; the service's 304 means that list is
  // still the service's, so a create it acknowledged before the poll left settles too.
  void anUnchangedListIsAskedByItsTagAndA304SettlesWhatTheServiceAlreadyHas() {
    Fixture f(expenses(Json::array()).withHeader("ETag", "\"t1\""));
    QTRY_COMPARE(f.notifier->etag(), QByteArray("\"t1\""));
    f.notifier->add(transportFare());
    f.h.fake.enqueue(expenses(Json::array({serviceExpense("e-new", "Fare")})).withHeader("ETag", "\"t2\""));
    QCoro::waitFor(f.notifier->refresh());
    QCOMPARE(f.h.fake.requests().last().header("If-None-Match"), QByteArray("\"t1\""));
    QCOMPARE(f.notifier->state().at(0).category, QStringLiteral("Transport"));  // still pending

    f.box->markSent(QStringLiteral("e-new"), 201);
    f.h.fake.enqueue(FakeHttpService::text(304, QByteArray()).withHeader("ETag", "\"t2\""));
    QSignalSpy unchanged(&f.notifier->events(), &records::RecordEvents::fetchUnchanged);
    QCoro::waitFor(f.notifier->refresh());
    QCOMPARE(f.h.fake.requests().last().header("If-None-Match"), QByteArray("\"t2\""));
    QCOMPARE(unchanged.count(), 1);
    QCOMPARE(ids(f.notifier->state()), QStringList({"e-new"}));
    QCOMPARE(f.notifier->state().at(0).category, QStringLiteral("Other"));
    QVERIFY(f.notifier->marks().isEmpty());
  }

  void aDeleteHidesTheEntryUntilTheServiceHasItAndARefusalBringsItBackMarked() {
    Fixture f(expenses(Json::array({serviceExpense("s1", "Water bill"), serviceExpense("s2", "Rent")})));
    QTRY_COMPARE(f.notifier->state().size(), 2);
    f.notifier->remove(QStringLiteral("s1"));
    QCOMPARE(ids(f.notifier->state()), QStringList({"s2"}));
    const QString removal = ExpensesApi::deleteRecord(QStringLiteral("s1"), kGroup, QStringLiteral("u1")).id;
    QCOMPARE(f.box->entry(removal)->record.method, QStringLiteral("DELETE"));

    // A fetch that still lists it does not bring it back while the delete waits.
    f.h.fake.enqueue(expenses(Json::array({serviceExpense("s1", "Water bill"), serviceExpense("s2", "Rent")})));
    QCoro::waitFor(f.notifier->refresh());
    QCOMPARE(ids(f.notifier->state()), QStringList({"s2"}));

    f.box->markRefused(removal, 403, QStringLiteral("Only members who manage expenses may do this"));
    QCOMPARE(ids(f.notifier->state()).size(), 2);
    const auto mark = f.notifier->marks().value(QStringLiteral("s1"));
    QVERIFY(mark.removal && mark.refused);
    QCOMPARE(mark.error, QStringLiteral("Only members who manage expenses may do this"));
  }

  void anEntryDeletedBeforeItsCreateWentOutIsNotShownAgain() {
    Fixture f(expenses(Json::array()));
    QVERIFY(f.settled(2));
    f.notifier->add(transportFare());
    f.notifier->remove(QStringLiteral("e-new"));
    QVERIFY(f.notifier->state().isEmpty());
    const auto rows = f.box->pending(QStringLiteral("u1"), kGroup);
    QCOMPARE(rows.size(), 2);  // the create, then the delete
    QCOMPARE(rows.at(0).record.method, QStringLiteral("POST"));
    QCOMPARE(rows.at(1).record.method, QStringLiteral("DELETE"));
    f.box->markRefused(QStringLiteral("e-new"), 400, QStringLiteral("no"));
    QVERIFY(f.notifier->state().isEmpty());
  }

  void withoutAGroupWritesStayInMemoryAndNothingIsQueued() {
    Fixture f(expenses(Json::array()), std::nullopt);
    f.notifier->add(transportFare());
    QCOMPARE(ids(f.notifier->state()), QStringList({"e-new"}));
    QCOMPARE(ids(f.h.store.expenses), QStringList({"e-new"}));
    QVERIFY(!f.box->entry(QStringLiteral("e-new")));
    f.notifier->remove(QStringLiteral("e-new"));
    QVERIFY(f.notifier->state().isEmpty());
  }

  void aNotifierMadeAgainStartsFromTheCacheWithThePendingRowsOverIt() {
    Fixture f(expenses(Json::array({serviceExpense("s1", "Water bill")})));
    QTRY_COMPARE(f.notifier->state().size(), 1);
    f.notifier->add(transportFare());
    f.notifier->dispose();
    QTRY_VERIFY(f.h.cache.isFresh(QStringLiteral("expenses"), 300s, kGroup));
    ExpensesNotifier again(&f.h.store, kGroup, f.h.services(), f.box.get(), nullptr, 1h);
    QCOMPARE(ids(again.state()), QStringList({"e-new", "s1"}));
    QVERIFY(f.settled(2));  // the fresh cache skips the first fetch
    again.dispose();
  }

  // A cached list of a shop's size is read on a worker, and nothing of it shows until it
  // is read with this device's rows laid over it; what comes meanwhile stays: an expense
  // added or deleted here, a list fetched from the service (newer than the cached one).
  // Once read, the entry's tag is the notifier's and its fresh cache skips the first
  // fetch.
  void aLongCachedListIsReadOnAWorkerAndWhatComesMeanwhileStays_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<qsizetype>("shown");
    QTest::addColumn<QString>("newest");
    QTest::newRow("nothing") << QString() << qsizetype(4000) << QStringLiteral("c0");
    QTest::newRow("an expense added here") << QStringLiteral("add") << qsizetype(4001) << QStringLiteral("e-new");
    QTest::newRow("an expense deleted here") << QStringLiteral("remove") << qsizetype(3999) << QStringLiteral("c1");
    QTest::newRow("a list fetched") << QStringLiteral("fetch") << qsizetype(1) << QStringLiteral("s1");
  }
  void aLongCachedListIsReadOnAWorkerAndWhatComesMeanwhileStays() {
    QFETCH(QString, meanwhile);
    QFETCH(qsizetype, shown);
    QFETCH(QString, newest);
    RecordHarness h;
    h.signIn();
    QTemporaryDir dir;
    RecordOutbox box(dir.path());
    Json list = Json::array();
    for (int i = 0; i < 4000; ++i)
      list.push_back(serviceExpense(("c" + std::to_string(i)).c_str(), "Stock delivery", 1709532000000 - 60'000LL * i));
    const Json cached{{"expenses", list}};
    QVERIFY(qsizetype(cached.dump().size()) >= records::kWorkerCacheReadBytes);
    QCoro::waitFor(h.cache.writePayload(QStringLiteral("expenses"), cached, kGroup, "\"t0\""));

    auto held = std::make_unique<HeldWorkers>();
    ExpensesNotifier n(&h.store, kGroup, h.services(), &box, nullptr, 1h);
    QVERIFY(n.state().isEmpty());
    QList<qsizetype> published;
    QObject::connect(&n, &state::NotifierBase::changed, [&] { published << n.state().size(); });
    std::optional<QCoro::Task<void>> fetch;
    if (meanwhile == QLatin1String("add")) {
      n.add(transportFare());
    } else if (meanwhile == QLatin1String("remove")) {
      n.remove(QStringLiteral("c0"));
    } else if (meanwhile == QLatin1String("fetch")) {
      h.fake.enqueue(expenses(Json::array({serviceExpense("s1", "Water bill")})).withHeader("ETag", "\"t1\""));
      fetch = n.refresh();
    }
    QVERIFY(n.state().isEmpty());
    held.reset();
    if (fetch) QCoro::waitFor(std::move(*fetch));
    QTRY_COMPARE(n.state().size(), shown);
    QCOMPARE(n.state().at(0).id, newest);
    if (meanwhile == QLatin1String("add")) QVERIFY(n.marks().contains(QStringLiteral("e-new")));
    // The list from the service is not replaced by the older cached one.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QCOMPARE(n.state().size(), shown);
    QCOMPARE(published, QList<qsizetype>(published.size(), shown));

    const qsizetype asked = h.fake.requests().size();
    QCOMPARE(asked, fetch ? 2 : 1);  // the sign-in, and no first fetch
    h.fake.enqueue(FakeHttpService::text(304, QByteArray()));
    QCoro::waitFor(n.refresh());
    QCOMPARE(h.fake.requests().last().header("If-None-Match"), fetch ? QByteArray("\"t1\"") : QByteArray("\"t0\""));
    n.dispose();
  }

  void incomeReadsItsSourceAndQueuesOnItsOwnPath() {
    RecordHarness h;
    h.fake.enqueue(FakeHttpService::json(200, signInAnswer()));
    QCoro::waitFor(h.api.signIn(QStringLiteral("u1@shop.test"), QStringLiteral("pw")));
    h.fake.enqueue(FakeHttpService::json(
        200, Json{{"incomes", Json::array({Json{{"id", "i1"}, {"name", "Agent"}, {"source", nullptr},
                                                {"category", "Commission"}}})}}));
    QTemporaryDir dir;
    RecordOutbox box(dir.path());
    IncomeNotifier notifier(&h.store, kGroup, h.services(), &box, nullptr, 1h);
    QTRY_COMPARE(notifier.state().size(), 1);
    QCOMPARE(notifier.state().at(0).source, QStringLiteral("Commission"));
    notifier.add(Income{.id = QStringLiteral("i2"), .source = QStringLiteral("Services"),
                        .description = QStringLiteral("Repair"), .amount = 450});
    QCOMPARE(box.entry(QStringLiteral("i2"))->record.path, QStringLiteral("/groups/g1/income"));
    QCOMPARE(h.store.incomes.size(), 2);
    notifier.dispose();
  }

  void theCategoryListKeepsItsOrderUntilTheFirstAdditionSortsIt() {
    DataStore store;
    ExpenseCategoryNotifier categories(&store);
    QCOMPARE(categories.state().first(), QStringLiteral("Rent"));
    categories.add(QStringLiteral("Travel"));
    QCOMPARE(categories.state(), QStringList({"Maintenance", "Marketing", "Other", "Rent", "Salary", "Supplies",
                                              "Transport", "Travel", "Utilities"}));
    categories.add(QStringLiteral("travel"));
    QCOMPARE(categories.state().last(), QStringLiteral("travel"));
    const QStringList before = categories.state();
    QSignalSpy published(&categories, &state::NotifierBase::changed);
    categories.add(QStringLiteral("Travel"));
    QCOMPARE(categories.state(), before);
    QCOMPARE(published.count(), 0);
    QCOMPARE(store.expenseCategories, categories.state());

    IncomeSourceNotifier sources(&store);
    sources.add(QStringLiteral("Grants"));
    QCOMPARE(sources.state(), QStringList({"Commission", "Grants", "Interest", "Other", "Refund", "Sales", "Services"}));
  }
};

VARNOK_TEST_MAIN(ExpensesNotifierTest)
#include "expenses_notifier_test.moc"

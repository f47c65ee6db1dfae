// The dashboard summary: reading the service's payload, and the notifier's fetch,
// refusal, failure, late answers and group switches over a fake service.
#include "core/utils/log.h"
#include "features/dashboard/providers/dashboard_provider.h"
#include "features/dashboard/services/dashboard_api.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QCoroTask>

// Runs a DashboardNotifier against a fake HTTP service that gives out queued answers, then checks
// the notifier's state, the log and the requests sent. With a group, creating the notifier already
// starts a fetch, so its answer has to be queued first; refresh starts another. A refused request
// puts a message in the state, while an answer that cannot be read leaves just a log line. Tests
// of late answers hold a response back and release it after a newer fetch or a group switch. One
// test reads list elements directly with fromJson.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<DashboardData>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Returns an optional so that it has the same type as the state's data, which QCOMPARE needs. The
// order is today, week, month, credit.
std::optional<DashboardData> figures(double today, double week, double month, double credit) {
  return DashboardData{today, week, month, credit};
}

}  // namespace

// Each test that fetches builds its own RecordHarness, so no queued answer or recorded request
// passes to the next. The harness is declared before the notifier, which holds a pointer to its
// api and so must be destroyed first.
class DashboardNotifierTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The rows fall into three groups. A body that can be read gives figures, with no error and no
  // log line; one that cannot gives neither figures nor error but one log line; a refused request
  // gives an error text and no log line.
  void aFetchShowsWhatTheServiceAnswered_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<std::optional<DashboardData>>("data");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<int>("logLines");
    const auto ok = [](Json body) { return FakeHttpService::json(200, body); };
    const std::optional<QString> none;
    const std::optional<DashboardData> empty;

    // Periods the body leaves out read as 0.
    QTest::newRow("the summary under dashboard")
        << ok({{"dashboard", {{"today", {{"total", 120}, {"count", 3}}}}}}) << figures(120, 0, 0, 0) << none << 0;
    // Null counts as absent, so the week's 50 is taken from the body itself. A dashboard of
    // another wrong type does not fall back like this, as a later row shows.
    QTest::newRow("a null dashboard: the body is the summary")
        << ok({{"dashboard", nullptr}, {"week", {{"total", 50}}}}) << figures(0, 50, 0, 0) << none << 0;
    QTest::newRow("every figure") << ok({{"today", {{"total", 10.5}}},
                                         {"week", {{"total", 70}}},
                                         {"month", {{"total", 300.25}, {"count", 9.7}}},
                                         {"outstandingCredit", 42.5}})
                                  << figures(10.5, 70, 300.25, 42.5) << none << 0;
    QTest::newRow("nulls read as nothing") << ok({{"today", nullptr},
                                                  {"week", {{"total", nullptr}}},
                                                  {"outstandingCredit", nullptr},
                                                  {"lowStockAlerts", nullptr},
                                                  {"topProducts", nullptr}})
                                           << figures(0, 0, 0, 0) << none << 0;
    // Elements that are not objects are passed over, but an object with a field of the wrong type
    // fails the whole summary, as the row with a text stock shows.
    QTest::newRow("alerts: a text element is skipped, a bare object read")
        << ok({{"week", {{"total", 5}}}, {"lowStockAlerts", Json::array({"soap", {{"name", "Salt"}}})}})
        << figures(0, 5, 0, 0) << none << 0;
    // The number in product_id would fail if it were read; a usable id keeps it from being looked
    // at.
    QTest::newRow("a top product's id as text, its product_id unread")
        << ok({{"topProducts", Json::array({{{"id", "p1"}, {"product_id", 7}, {"quantity", 2}}})}})
        << figures(0, 0, 0, 0) << none << 0;

    QTest::newRow("a total as text") << ok({{"today", {{"total", "120"}}}}) << empty << none << 1;
    // The total of 1 is fine and the count is not among the figures, yet the text count discards
    // the whole summary: nothing is shown in part.
    QTest::newRow("a count as text") << ok({{"month", {{"total", 1}, {"count", "3"}}}}) << empty << none << 1;
    QTest::newRow("a period that is not an object") << ok({{"today", 5}}) << empty << none << 1;
    QTest::newRow("a top product's id as a number")
        << ok({{"topProducts", Json::array({{{"id", 7}}})}}) << empty << none << 1;
    QTest::newRow("a null id falls to product_id, a number")
        << ok({{"topProducts", Json::array({{{"id", nullptr}, {"product_id", 7}}})}}) << empty << none << 1;
    QTest::newRow("an alert's stock as text")
        << ok({{"lowStockAlerts", Json::array({{{"available_stock", "4"}}})}}) << empty << none << 1;
    QTest::newRow("topProducts not a list") << ok({{"topProducts", "none"}}) << empty << none << 1;
    QTest::newRow("dashboard not an object") << ok({{"dashboard", Json::array({1})}}) << empty << none << 1;
    QTest::newRow("a body that is not an object") << ok(Json::array()) << empty << none << 1;
    QTest::newRow("a body that is not JSON") << FakeHttpService::text(200, "<html>") << empty << none << 1;
    // A lost connection is treated like an unreadable body: it is logged and leaves no error text
    // in the state.
    QTest::newRow("a dropped connection") << FakeHttpService::json(200, Json::object()).dropped() << empty << none << 1;

    // The message is made from the status code; the "down" in the body does not appear in it.
    QTest::newRow("refused") << FakeHttpService::json(503, {{"error", "down"}}) << empty
                             << std::optional<QString>("Dashboard data unavailable (503)") << 0;
    QTest::newRow("forbidden") << FakeHttpService::json(403, {{"error", "not a member"}}) << empty
                               << std::optional<QString>("Dashboard data unavailable (403)") << 0;
  }
  void aFetchShowsWhatTheServiceAnswered() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(std::optional<DashboardData>, data);
    QFETCH(std::optional<QString>, error);
    QFETCH(int, logLines);
    RecordHarness h;
    // The capture has to exist before the notifier, so that it covers the whole fetch.
    devlog::Capture log;
    h.fake.enqueue(answer);
    DashboardNotifier n(&h.api, QStringLiteral("g1"));
    // Loading is already set when the constructor returns. QTRY_VERIFY then runs the event loop
    // until the answer has been handled.
    QVERIFY(n.state().isLoading);
    QTRY_VERIFY(!n.state().isLoading);
    QCOMPARE(n.state().data, data);
    QCOMPARE(n.state().error, error);
    QCOMPARE(log.count(QStringLiteral("Dashboard fetch error: ")), logLines);
    // One request in all: creating the notifier fetches once, and a failure is not tried again.
    QCOMPARE(h.fake.requests().size(), 1);
    QCOMPARE(h.fake.requests().first().method, QByteArray("GET"));
    QCOMPARE(h.fake.requests().first().path, QByteArray("/groups/g1/dashboard"));
    QCOMPARE(h.fake.requests().first().query, QByteArray());
  }

  void theListsElementsReadWithTheirDefaults() {
    // With just a name given, the other fields take their defaults: stock 0, reorder level 10 and
    // unit pcs.
    const LowStockAlert alert = LowStockAlert::fromJson(Json{{"name", "Salt"}});
    QCOMPARE(alert.name, QStringLiteral("Salt"));
    QCOMPARE(alert.quantity, 0);
    QCOMPARE(alert.reorderLevel, 10);
    QCOMPARE(alert.unit, QStringLiteral("pcs"));
    const LowStockAlert full = LowStockAlert::fromJson(
        Json{{"id", "a"}, {"name", "Rice"}, {"available_stock", 2.7}, {"reorder_level", 5}, {"measuring_unit", "kg"}});
    QCOMPARE(full.quantity, 2);  // the fraction is cut toward zero
    QCOMPARE(full.reorderLevel, 5);
    QCOMPARE(full.unit, QStringLiteral("kg"));
    // Without an id the text product_id is accepted. The quantity 3.5 is cut to 3, while the whole
    // number 10 is read as a double revenue.
    const TopProduct top =
        TopProduct::fromJson(Json{{"product_id", "p"}, {"name", "Tea"}, {"quantity", 3.5}, {"revenue", 10}});
    QCOMPARE(top.name, QStringLiteral("Tea"));
    QCOMPARE(top.quantity, 3);
    QCOMPARE(top.revenue, 10.0);
  }

  void aRefusalAfterAGoodFetchDropsTheFigures() {
    RecordHarness h;
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", 80}}}}));
    DashboardNotifier n(&h.api, QStringLiteral("g1"));
    QTRY_VERIFY(n.state().data.has_value());
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", 90}}}}).held());
    auto refresh = n.refresh();
    // Waits until the request has reached the fake and its answer is held, so the state is looked
    // at in the middle of the fetch.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    // While it runs the earlier figures stay, marked as loading.
    QVERIFY(n.state().isLoading);
    QCOMPARE(n.state().data->todayTotal, 80.0);
    QVERIFY(h.fake.release());
    // A QCoro task can be moved but not copied, so it is handed over to waitFor, which runs the
    // event loop until the refresh ends.
    QCoro::waitFor(std::move(refresh));
    QCOMPARE(n.state().data->todayTotal, 90.0);
    h.fake.enqueue(FakeHttpService::json(503, Json::object()));
    QCoro::waitFor(n.refresh());
    // The 90 from the last good fetch is dropped, so old figures never stand beside the error.
    QVERIFY(!n.state().data);
    QCOMPARE(n.state().error, std::optional<QString>(QStringLiteral("Dashboard data unavailable (503)")));
    // A good answer after the refusal clears the error and replaces the figures as a whole.
    h.fake.enqueue(FakeHttpService::json(200, {{"week", {{"total", 5}}}}));
    QCoro::waitFor(n.refresh());
    QVERIFY(!n.state().error);
    QCOMPARE(n.state().data->weekTotal, 5.0);
  }

  void anOlderAnswerThatArrivesLastChangesNothing() {
    RecordHarness h;
    devlog::Capture log;
    // The first fetch's answer is held and, when it comes, fails: were it applied it would
    // empty the figures; its log line tells the test it has been read.
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", "late"}}}}).held());
    DashboardNotifier n(&h.api, QStringLiteral("g1"));
    // The first request must have taken the held answer before the next one is queued, or the two
    // fetches could get each other's answers.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", 2}}}}));
    QCoro::waitFor(n.refresh());
    // The newer fetch finishes while the older one is still open, and its figures show at once.
    QCOMPARE(n.state().data, figures(2, 0, 0, 0));
    QVERIFY(h.fake.release());
    QTRY_COMPARE(log.count(QStringLiteral("Dashboard fetch error: ")), 1);
    // The late failure has been read and logged by now, and it has neither emptied the figures nor
    // set loading again.
    QCOMPARE(n.state().data, figures(2, 0, 0, 0));
    QVERIFY(!n.state().isLoading);
  }

  void whileANewerFetchRunsTheStateStaysLoading() {
    RecordHarness h;
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", 1}}}}).held());
    DashboardNotifier n(&h.api, QStringLiteral("g1"));
    QTRY_COMPARE(h.fake.heldCount(), 1);
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", 2}}}}).held());
    auto refresh = n.refresh();
    // Both requests must be waiting before either is released, so that the two fetches really
    // overlap.
    QTRY_COMPARE(h.fake.heldCount(), 2);
    QVERIFY(h.fake.release());  // the older answer
    QVERIFY(h.fake.release());
    QCoro::waitFor(std::move(refresh));
    // The older answer carries 1 and the newer 2, so a 1 here would mean that the older fetch was
    // applied last.
    QCOMPARE(n.state().data, figures(2, 0, 0, 0));
    QVERIFY(!n.state().isLoading);
  }

  void withoutAGroupNothingIsSent_data() {
    QTest::addColumn<std::optional<QString>>("groupId");
    QTest::newRow("no group") << std::optional<QString>();
    // An optional that holds an empty string counts as no group, just like an optional without a
    // value.
    QTest::newRow("an empty id") << std::optional<QString>(QString());
  }
  void withoutAGroupNothingIsSent() {
    QFETCH(std::optional<QString>, groupId);
    RecordHarness h;
    DashboardNotifier n(&h.api, groupId);
    QVERIFY(!n.state().isLoading);
    // No answer is queued, so refresh has to finish by itself without sending anything or leaving
    // the state loading.
    QCoro::waitFor(n.refresh());
    QVERIFY(!n.state().isLoading);
    QVERIFY(!n.state().data);
    QVERIFY(!n.state().error);
    QCOMPARE(h.fake.requests().size(), 0);
  }

  void aGroupSwitchDropsTheOldAnswerAndFetchesTheNewGroup() {
    RecordHarness h;
    devlog::Capture log;
    auto container = h.container();
    // The text total makes this answer unreadable, so once released it leaves a log line the test
    // can wait for.
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", "late"}}}}).held());
    QList<double> seen;
    // Listening brings the provider to life and so starts the fetch for g1. The callback notes
    // today's total each time it is told of a state with figures.
    auto sub = container->listen(dashboardProvider, [&seen](DashboardNotifier& n) {
      if (n.state().data) seen.append(n.state().data->todayTotal);
    });
    QTRY_COMPARE(h.fake.heldCount(), 1);
    QCOMPARE(h.fake.requests().last().path, QByteArray("/groups/g1/dashboard"));
    // Queued before the switch, because changing the group starts the new fetch, which takes the
    // next answer in the queue.
    h.fake.enqueue(FakeHttpService::json(200, {{"today", {{"total", 222}}}}));
    RecordHarness::setGroup(*container, QStringLiteral("g2"));
    QTRY_COMPARE(h.fake.requests().size(), 2);
    QCOMPARE(h.fake.requests().last().path, QByteArray("/groups/g2/dashboard"));
    // The new group's figures must be in place before the old answer is let go; otherwise this
    // would not be a late arrival.
    QTRY_VERIFY(container->read(dashboardProvider).state().data.has_value());
    QVERIFY(h.fake.release());  // g1's answer, now too late: logged, never shown
    QTRY_COMPARE(log.count(QStringLiteral("Dashboard fetch error: ")), 1);
    QCOMPARE(container->read(dashboardProvider).state().data, figures(222, 0, 0, 0));
    // A single entry shows that listeners got g2's figures once, and that the late answer caused
    // no second notice with figures.
    QCOMPARE(seen, QList<double>{222.0});
  }
};
VARNOK_TEST_MAIN(DashboardNotifierTest)
#include "dashboard_notifier_test.moc"

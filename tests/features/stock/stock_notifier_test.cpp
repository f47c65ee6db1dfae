// The stock movement lists against a scripted service: loading, data and error before
// and after the first success, the cached start, and recording a stock-in.
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "features/stock/providers/stock_provider.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QTcpSocket>

using namespace std::chrono_literals;

namespace {

const QString kGroup = QStringLiteral("g1");

// Every line has the same product id, "p", so only `id` tells two lines apart and a list that
// merged lines by product would come out too short.
Json line(const char* id, const char* name, qint64 date, qint64 quantity = 5) {
  return Json{{"id", id}, {"product_id", "p"}, {"name", name}, {"measuring_unit", "kg"}, {"buying_price", 3},
              {"unit_price", 4.5}, {"quantity", quantity}, {"date", date}};
}

FakeHttpService::Answer stockIn(Json lines, int status = 200) {
  return FakeHttpService::json(status, Json{{"stockIn", std::move(lines)}});
}

// Keeps the order of the list, so one comparison checks both which lines are there and how they
// are sorted.
template <class Entry>
QStringList ids(const QList<Entry>& lines) {
  QStringList out;
  for (const Entry& e : lines) out << e.id;
  return out;
}

// An exchange is over once its socket is gone from the fake. Returns false if sockets remain when
// the wait times out.
bool drained(RecordHarness& h) {
  return QTest::qWaitFor([&] { return h.fake.findChildren<QTcpSocket*>().isEmpty(); });
}

}  // namespace

// The notifiers get a polling interval of one hour, so the fetches seen are the first one and
// those a test causes itself, and the queued answers are used up in a known order.
class StockNotifierTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aFirstFetchRefusedShowsTheStatusText_data() {
    QTest::addColumn<bool>("out");
    QTest::addColumn<QString>("text");
    QTest::newRow("stock in") << false << QStringLiteral("Failed to load stock (503)");
    QTest::newRow("stock out") << true << QStringLiteral("Failed to load stock out (503)");
  }
  void aFirstFetchRefusedShowsTheStatusText() {
    QFETCH(bool, out);
    QFETCH(QString, text);
    devlog::Capture log;
    RecordHarness h;
    h.fake.enqueue(FakeHttpService::json(503, Json{{"error", "busy"}}));
    // Holding the exception_ptr keeps the exception alive after the notifier, which is local to
    // its branch, has been destroyed.
    std::exception_ptr error;
    if (out) {
      StockOutNotifier n(kGroup, h.services(), 1h);
      // The answer needs the event loop, which has not run since the constructor, so the state
      // must still be loading.
      QVERIFY(n.state().isLoading());
      QTRY_VERIFY(n.state().hasError());
      error = n.state().error;
      QCOMPARE(h.fake.requests().at(0).path, QByteArray("/groups/g1/stock/out"));
    } else {
      StockInNotifier n(kGroup, h.services(), 1h);
      QTRY_VERIFY(n.state().hasError());
      error = n.state().error;
      QCOMPARE(h.fake.requests().at(0).query, QByteArray("canonical=true"));
    }
    QCOMPARE(friendlyError(error), text);
    // A refusal by status is shown to the user but must not be logged as a fetch error.
    QCOMPARE(log.count(out ? QStringLiteral("StockOut fetch error: ") : QStringLiteral("StockIn fetch error: ")), 0);
  }

  void aCachedListGivesWayToTheErrorUntilAFetchSucceeds() {
    RecordHarness h;
    h.seedCache(QStringLiteral("stockIn"), kGroup, Json{{"stockIn", {line("c", "Cached", 1)}}});
    h.fake.enqueue(FakeHttpService::text(200, "not json"));
    h.fake.enqueue(stockIn({line("old", "Tea", 100), line("new", "Tea", 200)}));
    // The body is a valid empty list under status 500. If the body were read in spite of the
    // status, the two lines would vanish.
    h.fake.enqueue(stockIn(Json::array(), 500));
    StockInNotifier n(kGroup, h.services(), 1h);
    QCOMPARE(ids(n.state().records), QStringList{"c"});
    // Cached lines are shown, yet they do not count as loaded; that takes a fetch that succeeded.
    QVERIFY(!n.loaded());
    QTRY_VERIFY(n.state().hasError());
    QCoro::waitFor(n.refresh());
    QCOMPARE(ids(n.state().records), (QStringList{"new", "old"}));  // newest first, same product apart
    QVERIFY(n.loaded());
    // The seeded entry held one line, so a size of 2 shows that the fetched list replaced it.
    QTRY_VERIFY(h.cache.readPayload(QStringLiteral("stockIn"), kGroup)->at("stockIn").size() == 2u);
    devlog::Capture log;
    QCoro::waitFor(n.refresh());
    QCOMPARE(ids(n.state().records), (QStringList{"new", "old"}));
    QCOMPARE(log.count(QStringLiteral("StockIn fetch error: ")), 0);
  }

  void withoutAGroupBothListsAreEmptyAndNothingIsSent() {
    RecordHarness h;
    // A missing id and an empty one must both count as no group.
    StockInNotifier in(std::nullopt, h.services(), 1h);
    StockOutNotifier out(QString(), h.services(), 1h);
    QCOMPARE(in.state().phase, StockInState::Phase::Data);
    QCOMPARE(out.state().phase, StockOutState::Phase::Data);
    QCoro::waitFor(in.addStockIn("p", "Tea", 5, 1, 2, "pcs"));
    QTest::qWait(50);  // nothing marks "not sent": a post would reach the fake by now
    QVERIFY(h.fake.requests().isEmpty());
    QVERIFY(!in.polling().isTimerActive());
  }

  void recordingAStockInPostsThenFetchesWhateverTheStatus() {
    devlog::Capture log;
    RecordHarness h;
    h.fake.enqueue(stockIn(Json::array()));
    h.fake.enqueue(FakeHttpService::json(400, Json{{"error", "no"}}));
    h.fake.enqueue(stockIn({line("n", "Tea", 5)}));
    StockInNotifier n(kGroup, h.services(), 1h);
    // The first fetch must have taken its answer before the post goes out, or the 400 meant for
    // the post could go to the fetch.
    QVERIFY(h.waitForRequests(1));
    QVERIFY(drained(h));
    QCoro::waitFor(n.addStockIn("p1", "Tea", 5, 12.5, 20, "kg"));
    // The line comes from the third answer, so the list was fetched again although the post was
    // refused with 400.
    QCOMPARE(ids(n.state().records), QStringList{"n"});
    const auto& post = h.fake.requests().at(1);
    QCOMPARE(post.method + " " + post.path, QByteArray("POST /groups/g1/stock/in"));
    QCOMPARE(QString::fromUtf8(post.body),
             QStringLiteral(R"({"productId":"p1","productName":"Tea","quantity":5,"buyingPrice":12.5,)"
                            R"("unitPrice":20.0,"measuringUnit":"kg"})"));
    QCOMPARE(log.count(QStringLiteral("StockIn API write failed: ")), 0);
  }

  // An element that is no object, like the 7, is left out and null reads as an empty list, while
  // an id that is a number or a list that is a text throws.
  void theLineReaderSortsNewestFirstAndRefusesWrongTexts() {
    const auto lines = StockApi::readStockOut(
        Json{{"stockOut", {line("a", "A", 1), 7, line("c", "C", 3), line("b", "B", 2)}}});
    QCOMPARE(ids(lines), (QStringList{"c", "b", "a"}));
    QVERIFY(StockApi::readStockOut(Json{{"stockOut", nullptr}}).isEmpty());
    QVERIFY_THROWS_EXCEPTION(TypeError, StockApi::readStockIn(Json{{"stockIn", {Json{{"id", 42}}}}}));
    QVERIFY_THROWS_EXCEPTION(TypeError, StockApi::readStockIn(Json{{"stockIn", "x"}}));
  }
};

VARNOK_TEST_MAIN(StockNotifierTest)
#include "stock_notifier_test.moc"

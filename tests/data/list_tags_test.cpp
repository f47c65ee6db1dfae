// Polls that change nothing and answers too large to read on the event loop: what a
// record notifier sends with its ETag, what a 304 leaves alone, where the tag is kept,
// and what a list read on a worker gives and when it is not applied.
#include "data/repositories/record_notifier.h"
#include "features/products/providers/products_provider.h"
#include "features/products/services/products_api.h"
#include "features/stock/providers/stock_provider.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;

namespace {

const QString kGroup = QStringLiteral("g1");
const QString kProducts = QStringLiteral("products");

Json record(const QString& id, const QString& name) {
  return Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"unit_price", 10.0}, {"available_stock", 5}};
}

Json listing(std::initializer_list<const char*> ids) {
  Json products = Json::array();
  for (const char* id : ids) products.push_back(record(QString::fromLatin1(id), QStringLiteral("Product")));
  return Json{{"products", products}};
}

FakeHttpService::Answer tagged(const Json& body, const QByteArray& etag) {
  return FakeHttpService::json(200, body).withHeader("ETag", etag);
}

FakeHttpService::Answer unchanged(const QByteArray& etag) {
  return FakeHttpService::text(304, QByteArray()).withHeader("ETag", etag);
}

QStringList ids(const QList<Product>& products) {
  QStringList out;
  for (const Product& p : products) out << p.id;
  return out;
}

QByteArray cachedTag(RecordHarness& h, const QString& name, const QString& group) {
  const auto cached = h.cache.readCached(name, group);
  return cached ? cached->etag : QByteArray("<no entry>");
}

// A products notifier whose reader can be held on the worker, to act while it reads.
class HeldReadNotifier : public records::StoredRecordNotifier<Product> {
 public:
  struct Gate {
    QSemaphore release;
    std::atomic<bool> onWorker{false};
  };

  HeldReadNotifier(DataStore* store, records::Services services, Gate* gate)
      : StoredRecordNotifier(store, &DataStore::products, &DataStore::productsByGroup, feed(services.api, gate), kGroup,
                             services) {
    startPolling();
  }
  using StoredRecordNotifier::changeLocally;

 private:
  static records::Feed<Product> feed(ApiService* api, Gate* gate) {
    records::Feed<Product> f;
    f.cacheName = kProducts;
    f.fetchFailureLog = QStringLiteral("Products fetch error: ");
    f.pollInterval = 1h;
    f.fetchAnswer = [api](QString g, QByteArray etag) {
      return ProductsApi(api).fetchProductsAnswer(std::move(g), std::move(etag));
    };
    f.read = [gate](const Json& body) {
      if (QThread::currentThread() != qApp->thread()) {
        gate->onWorker = true;
        gate->release.acquire();
      }
      return ProductsApi::readProducts(body);
    };
    return f;
  }
};

// A products notifier that counts how often its reader runs.
class CountedReadNotifier : public records::StoredRecordNotifier<Product> {
 public:
  CountedReadNotifier(DataStore* store, records::Services services, int* reads)
      : StoredRecordNotifier(store, &DataStore::products, &DataStore::productsByGroup, feed(services.api, reads),
                             kGroup, services) {
    startPolling();
  }

 private:
  static records::Feed<Product> feed(ApiService* api, int* reads) {
    records::Feed<Product> f;
    f.cacheName = kProducts;
    f.fetchFailureLog = QStringLiteral("Products fetch error: ");
    f.pollInterval = 1h;
    f.fetchAnswer = [api](QString g, QByteArray etag) {
      return ProductsApi(api).fetchProductsAnswer(std::move(g), std::move(etag));
    };
    f.read = [reads](const Json& body) {
      ++*reads;
      return ProductsApi::readProducts(body);
    };
    return f;
  }
};

// A list whose answer is past the worker threshold.
Json largeListing(int count) {
  Json products = Json::array();
  for (int i = 0; i < count; ++i)
    products.push_back(record(QStringLiteral("p%1").arg(i, 5, 10, QChar(u'0')),
                              QStringLiteral("Product number %1 with a long enough name").arg(i)));
  return Json{{"products", products}};
}

}  // namespace

class ListTagsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void anUnchangedListLeavesStateStoreAndCacheThenAChangeArrivesWith200() {
    RecordHarness h;
    QCoro::waitFor(h.cache.writePayload(kProducts, listing({"c1"}), kGroup, "\"t1\""));
    h.fake.enqueue(unchanged("\"t1\""));
    h.fake.enqueue(tagged(listing({"n1", "n2"}), "\"t2\""));
    h.fake.enqueue(unchanged("\"t2\""));

    ProductsNotifier n(&h.store, kGroup, h.services(), 1h);
    QSignalSpy unchangedSpy(&n.events(), &records::RecordEvents::fetchUnchanged);
    QCOMPARE(n.etag(), QByteArray("\"t1\""));
    QTRY_COMPARE(unchangedSpy.count(), 1);
    QCOMPARE(h.fake.requests().at(0).header("If-None-Match"), QByteArray("\"t1\""));
    QCOMPARE(ids(n.state()), QStringList{"c1"});
    QCOMPARE(ids(h.store.products), QStringList{"c1"});
    QCOMPARE(ids(h.store.productsByGroup.value(kGroup)), QStringList{"c1"});
    QCOMPARE(h.cache.readPayload(kProducts, kGroup)->at("products").size(), 1u);
    QCOMPARE(cachedTag(h, kProducts, kGroup), QByteArray("\"t1\""));

    QCoro::waitFor(n.refresh());
    QCOMPARE(ids(n.state()), (QStringList{"n1", "n2"}));
    QCOMPARE(ids(h.store.products), (QStringList{"n1", "n2"}));
    QCOMPARE(n.etag(), QByteArray("\"t2\""));
    QTRY_COMPARE(cachedTag(h, kProducts, kGroup), QByteArray("\"t2\""));
    QCOMPARE(h.cache.readPayload(kProducts, kGroup)->at("products").size(), 2u);

    QCoro::waitFor(n.refresh());
    QCOMPARE(h.fake.requests().at(2).header("If-None-Match"), QByteArray("\"t2\""));
    QCOMPARE(unchangedSpy.count(), 2);
    QCOMPARE(ids(n.state()), (QStringList{"n1", "n2"}));
  }

  void anUnchangedAnswerCountsAsTheFirstSuccessfulFetchOfALoadedList() {
    RecordHarness h;
    const Json line{{"id", "l1"}, {"product_id", "p1"}, {"name", "Milk"}, {"quantity", 2}, {"date", 1700000000000LL}};
    QCoro::waitFor(h.cache.writePayload(QStringLiteral("stockIn"), Json{{"stockIn", {line}}}, kGroup, "\"s1\""));
    h.fake.enqueue(unchanged("\"s1\""));
    StockInNotifier n(kGroup, h.services(), 1h);
    QVERIFY(!n.loaded());
    QSignalSpy unchangedSpy(&n.events(), &records::RecordEvents::fetchUnchanged);
    QTRY_COMPARE(unchangedSpy.count(), 1);
    QVERIFY(n.loaded());
    QCOMPARE(n.state().records.size(), 1);
    QCOMPARE(h.fake.requests().at(0).header("If-None-Match"), QByteArray("\"s1\""));
  }

  void theTagIsKeptPerGroupAndResourceAndGoesWithItsEntry() {
    RecordHarness h;
    QCoro::waitFor(h.cache.writePayload(kProducts, listing({"a"}), kGroup, "\"p-g1\""));
    QCoro::waitFor(h.cache.writePayload(kProducts, listing({"b"}), QStringLiteral("g2"), "\"p-g2\""));
    QCoro::waitFor(h.cache.writePayload(QStringLiteral("customers"), Json{{"customers", Json::array()}}, kGroup,
                                        "\"c-g1\""));
    QCOMPARE(cachedTag(h, kProducts, QStringLiteral("g2")), QByteArray("\"p-g2\""));
    QCOMPARE(cachedTag(h, QStringLiteral("customers"), kGroup), QByteArray("\"c-g1\""));

    h.fake.enqueue(unchanged("\"p-g2\""));
    {
      ProductsNotifier other(&h.store, QStringLiteral("g2"), h.services(), 1h);
      QVERIFY(h.waitForRequests(1));
      QCOMPARE(h.fake.requests().at(0).header("If-None-Match"), QByteArray("\"p-g2\""));
      QCOMPARE(ids(other.state()), QStringList{"b"});
      other.dispose();
    }

    // An entry written again without a tag has none; the others keep theirs.
    h.seedCache(kProducts, kGroup, listing({"a"}));
    QCOMPARE(cachedTag(h, kProducts, kGroup), QByteArray());
    QCOMPARE(cachedTag(h, kProducts, QStringLiteral("g2")), QByteArray("\"p-g2\""));
    QCoro::waitFor(h.cache.writePayloadText(kProducts, "{\"products\":[]}", QStringLiteral("g3"), "\"raw\""));
    QCOMPARE(cachedTag(h, kProducts, QStringLiteral("g3")), QByteArray("\"raw\""));
    QCOMPARE(h.cache.readPayload(kProducts, QStringLiteral("g3"))->at("products").size(), 0u);

    // A cached list the reader refuses is not started from, so its tag is not sent.
    QCoro::waitFor(h.cache.writePayload(kProducts, Json{{"products", {Json{{"id", 7}}}}}, kGroup, "\"bad\""));
    h.fake.enqueue(tagged(listing({"x"}), "\"fresh\""));
    ProductsNotifier n(&h.store, kGroup, h.services(), 1h);
    QCOMPARE(n.etag(), QByteArray());
    QTRY_COMPARE(ids(n.state()), QStringList{"x"});
    QVERIFY(!h.fake.requests().at(1).hasHeader("If-None-Match"));
  }

  void aLocalChangeForgetsTheTagSoARefusedWriteIsUndoneByTheNextList() {
    RecordHarness h;
    h.fake.enqueue(tagged(listing({"s1"}), "\"t1\""));
    h.fake.enqueue(FakeHttpService::json(403, Json{{"error", "not allowed"}}));
    h.fake.enqueue(tagged(listing({"s1"}), "\"t1\""));
    ProductsNotifier n(&h.store, kGroup, h.services(), 1h);
    QTRY_COMPARE(n.etag(), QByteArray("\"t1\""));

    Product local = ProductsApi::readProducts(listing({"local"})).at(0);
    n.add(local);
    QCOMPARE(n.etag(), QByteArray());
    QTRY_COMPARE(n.generations().pending(), 0);
    QCoro::waitFor(n.refresh());
    QVERIFY(!h.fake.requests().at(2).hasHeader("If-None-Match"));
    QCOMPARE(ids(n.state()), QStringList{"s1"});
    QCOMPARE(n.etag(), QByteArray("\"t1\""));
  }

  void aLargeAnswerReadOnAWorkerGivesTheListThePlainPathGives() {
    const Json body = largeListing(4000);
    QVERIFY(qsizetype(body.dump().size()) >= records::kWorkerReadBytes);
    RecordHarness h;
    h.fake.enqueue(tagged(body, "\"big\""));
    HeldReadNotifier::Gate gate;
    gate.release.release(1);
    HeldReadNotifier n(&h.store, h.services(), &gate);
    QTRY_COMPARE(n.state().size(), 4000);
    QVERIFY(gate.onWorker);

    const QList<Product> plain = ProductsApi::readProducts(body);
    QCOMPARE(ids(n.state()), ids(plain));
    QCOMPARE(n.state().at(1234).name, plain.at(1234).name);
    QCOMPARE(n.state().last().sellingPrice, plain.last().sellingPrice);
    QCOMPARE(ids(h.store.productsByGroup.value(kGroup)), ids(plain));
    QCOMPARE(n.etag(), QByteArray("\"big\""));
    QTRY_COMPARE(cachedTag(h, kProducts, kGroup), QByteArray("\"big\""));
    QCOMPARE(ids(ProductsApi::readProducts(*h.cache.readPayload(kProducts, kGroup))), ids(plain));
  }

  void aNotifierMadeAfreshStartsFromWhatTheCacheKeepsWithoutReadingItAgainAndStillFetches() {
    RecordHarness h;
    QCoro::waitFor(h.cache.writePayload(kProducts, listing({"c1", "c2"}), kGroup, "\"t1\""));
    h.fake.enqueue(unchanged("\"t1\""));
    h.fake.enqueue(unchanged("\"t1\""));
    h.fake.enqueue(tagged(listing({"n1"}), "\"t2\""));
    h.fake.enqueue(unchanged("\"t2\""));
    h.fake.enqueue(unchanged("\"t1\""));
    int reads = 0;
    const auto made = [&](int requests) {
      auto n = std::make_unique<CountedReadNotifier>(&h.store, h.services(), &reads);
      if (!h.waitForRequests(requests)) return std::unique_ptr<CountedReadNotifier>();
      return n;
    };

    auto first = made(1);  // reads the stored entry
    QVERIFY(first);
    QCOMPARE(reads, 1);
    first->dispose();
    auto second = made(2);  // takes what the first read, tag and all, and still asks
    QVERIFY(second);
    QCOMPARE(reads, 1);
    QCOMPARE(ids(second->state()), (QStringList{"c1", "c2"}));
    QCOMPARE(h.fake.requests().at(1).header("If-None-Match"), QByteArray("\"t1\""));

    // A list fetched is kept as it is written: the next notifier shows it unread.
    QCoro::waitFor(second->refresh());
    QCOMPARE(reads, 2);
    second->dispose();
    auto third = made(4);
    QVERIFY(third);
    QCOMPARE(reads, 2);
    QCOMPARE(ids(third->state()), QStringList{"n1"});
    QCOMPARE(h.fake.requests().at(3).header("If-None-Match"), QByteArray("\"t2\""));
    third->dispose();

    // An entry written by another hand leaves nothing kept: it is read from the file.
    QCoro::waitFor(h.cache.writePayload(kProducts, listing({"w1"}), kGroup, "\"t1\""));
    auto fourth = made(5);
    QVERIFY(fourth);
    QCOMPARE(reads, 3);
    QCOMPARE(ids(fourth->state()), QStringList{"w1"});
    fourth->dispose();
  }

  // Two fetches overlap: the first one's long list is still being read on a worker when
  // the second one's answer is shown. The older list must not replace the newer one when
  // its reading ends, nor its tag be kept.
  void anAnswerToAnOlderFetchIsNotAppliedOverANewerOne() {
    RecordHarness h;
    h.fake.enqueue(tagged(largeListing(4000), "\"old\""));
    HeldReadNotifier::Gate gate;
    HeldReadNotifier n(&h.store, h.services(), &gate);
    QSignalSpy dropped(&n.events(), &records::RecordEvents::fetchDropped);
    QTRY_VERIFY(gate.onWorker.load());

    h.fake.enqueue(tagged(listing({"new"}), "\"new\""));
    QCoro::waitFor(n.refresh());
    QCOMPARE(ids(n.state()), QStringList{"new"});

    gate.release.release(1);
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(ids(n.state()), QStringList{"new"});
    QCOMPARE(ids(h.store.productsByGroup.value(kGroup)), QStringList{"new"});
    QCOMPARE(n.etag(), QByteArray("\"new\""));
    QTRY_COMPARE(cachedTag(h, kProducts, kGroup), QByteArray("\"new\""));

    // A newer list is still applied after an older answer was dropped.
    h.fake.enqueue(tagged(listing({"newer"}), "\"newer\""));
    QCoro::waitFor(n.refresh());
    QCOMPARE(ids(n.state()), QStringList{"newer"});
  }

  void aListReadOnAWorkerIsNotAppliedAfterDisposalOrALocalChange_data() {
    QTest::addColumn<bool>("dispose");
    QTest::newRow("disposed meanwhile") << true;
    QTest::newRow("changed locally meanwhile") << false;
  }
  void aListReadOnAWorkerIsNotAppliedAfterDisposalOrALocalChange() {
    QFETCH(bool, dispose);
    RecordHarness h;
    h.seedCache(kProducts, kGroup, listing({"c1"}));
    h.fake.enqueue(tagged(largeListing(4000), "\"big\""));
    HeldReadNotifier::Gate gate;
    HeldReadNotifier n(&h.store, h.services(), &gate);
    QSignalSpy dropped(&n.events(), &records::RecordEvents::fetchDropped);
    QTRY_VERIFY(gate.onWorker.load());

    if (dispose) {
      n.dispose();
    } else {
      n.changeLocally([](QList<Product>& list) { list.removeIf([](const Product& p) { return p.id != "c1"; }); });
    }
    gate.release.release(1);
    if (!dispose) QTRY_COMPARE(dropped.count(), 1);
    QTest::qWait(100);  // an applied answer would have landed by now
    QCOMPARE(ids(h.store.products), QStringList{"c1"});
    QCOMPARE(ids(h.store.productsByGroup.value(kGroup)), QStringList{"c1"});
    QCOMPARE(h.cache.readPayload(kProducts, kGroup)->at("products").size(), 1u);
    QCOMPARE(cachedTag(h, kProducts, kGroup), QByteArray());
    if (!dispose) QCOMPARE(ids(n.state()), QStringList{"c1"});
  }
};

VARNOK_TEST_MAIN(ListTagsTest)
#include "list_tags_test.moc"

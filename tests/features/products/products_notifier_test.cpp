// The products state against a scripted service: where the first list comes from, what a
// fetch may and may not change, the local writes and what they send, and the provider's
// life with the active group.
#include "core/providers/group_provider.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "features/products/providers/products_provider.h"
#include "support/record_harness.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTcpSocket>

using namespace std::chrono_literals;

namespace {

// Drives ProductsNotifier against a fake service that hands out queued answers in the order
// requests arrive. A notifier with a group polls once when created, so each test queues its
// answers and seeds the cache or store before making one. Held answers stay back until release,
// which lets a test decide whether a write or a disposal comes before a fetch returns. Results are
// read from the notifier's state, the store, the cache, the recorded requests and the event
// signals; the last cases cover the provider's change of group and the categories.
const QString kGroup = QStringLiteral("g1");
const QByteArray kProductsPath = "/groups/g1/products";

// A short record with four keys; the reader fills in the rest with its defaults.
Json record(const char* id, const char* name, qint64 stock = 5) {
  return Json{{"id", id}, {"name", name}, {"unit_price", 10.0}, {"available_stock", stock}};
}

// The status can be set apart from the body, so a perfectly readable list can arrive with a
// failing status.
FakeHttpService::Answer listing(Json products, int status = 200) {
  return FakeHttpService::json(status, Json{{"products", std::move(products)}});
}

Product product(const QString& id, const QString& name, qint64 quantity = 5) {
  return Product{.id = id, .name = name, .description = {}, .category = {}, .code = {}, .buyingPrice = 6,
                 .sellingPrice = 10, .wholesalePrice = 0, .specialPrice = 0, .taxRate = 16, .quantity = quantity,
                 .reorderLevel = 10, .imagePath = std::nullopt};
}

// Gives the ids in list order, so comparing them checks the sorting as well as the content.
QStringList ids(const QList<Product>& products) {
  QStringList out;
  for (const Product& p : products) out << p.id;
  return out;
}

// The notifier polls once at creation; the harness's fake answers in queue order.
struct Fixture {
  explicit Fixture(std::vector<FakeHttpService::Answer> answers, std::optional<QString> group = kGroup) {
    // The answers must be queued before the notifier is created, because its creation already
    // sends the first poll.
    for (auto& a : answers) h.fake.enqueue(std::move(a));
    notifier = std::make_unique<ProductsNotifier>(&h.store, std::move(group), h.services(), 1h);
  }
  // Declared before the notifier, so it is destroyed after it: the notifier holds a pointer to
  // this harness's store.
  RecordHarness h;
  std::unique_ptr<ProductsNotifier> notifier;
};

}  // namespace

class ProductsNotifierTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theFirstStateComesFromTheCacheOfAnyAgeThenTheStore() {
    RecordHarness h;
    {
      // The clock is set back 30 days inside this block alone, so the cache entry is dated a month
      // ago when the notifier reads it under the real time.
      clock_::ScopedFixedClock monthAgo(QDateTime::currentDateTime().addDays(-30));
      h.seedCache(QStringLiteral("products"), kGroup, Json{{"products", {record("c1", "Cached")}}});
    }
    h.store.productsByGroup.insert(QStringLiteral("g2"), {product("s1", "Stored")});
    // One held answer for each notifier. Let through, these empty lists could replace the first
    // state before it is checked.
    h.fake.enqueue(listing(Json::array()).held());
    h.fake.enqueue(listing(Json::array()).held());

    // Creation alone, with no answer yet, puts the cached list into the state, the store's current
    // products and the store's list for the group.
    ProductsNotifier cached(&h.store, kGroup, h.services(), 1h);
    QCOMPARE(ids(cached.state()), QStringList{"c1"});
    QCOMPARE(ids(h.store.products), QStringList{"c1"});
    QCOMPARE(ids(h.store.productsByGroup.value(kGroup)), QStringList{"c1"});

    // Nothing is cached for g2, so its list comes from the store's entry for that group, and it
    // replaces g1's list as the current products.
    ProductsNotifier stored(&h.store, QStringLiteral("g2"), h.services(), 1h);
    QCOMPARE(ids(stored.state()), QStringList{"s1"});
    QCOMPARE(ids(h.store.products), QStringList{"s1"});
    // Both are disposed first so that the empty answers arrive at notifiers that no longer apply
    // them. The loop then releases held answers until none is left.
    cached.dispose();
    stored.dispose();
    while (h.fake.release()) {}
  }

  void aFetchReplacesTheListStoreAndCacheWithCanonicalRecords() {
    // The answer lists beans before Zucchini. By code unit "Z" (0x5A) sorts before "b" (0x62), so
    // the ids come out as 1, 2.
    Fixture f({listing({record("2", "beans"), record("1", "Zucchini")})});
    QTRY_COMPARE(ids(f.notifier->state()), (QStringList{"1", "2"}));
    const auto& request = f.h.fake.requests().at(0);
    QCOMPARE(request.path, kProductsPath);
    QCOMPARE(request.query, QByteArray("canonical=true"));
    QCOMPARE(ids(f.h.store.products), (QStringList{"1", "2"}));
    QCOMPARE(ids(f.h.store.productsByGroup.value(kGroup)), (QStringList{"1", "2"}));
    // The cache is waited for separately, because the state may change before the entry can be
    // read back.
    QTRY_VERIFY(f.h.cache.readPayload(QStringLiteral("products"), kGroup).has_value());
    QCOMPARE(f.h.cache.readPayload(QStringLiteral("products"), kGroup)->at("products").size(), 2u);
  }

  void aFetchThatCannotBeUsedChangesNothing_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<bool>("logged");
    // The body is a valid list, so the status alone has to keep it from being applied, and nothing
    // is logged for it.
    QTest::newRow("status 500, silently") << listing({record("x", "New")}, 500) << false;
    // The first record is good, yet it must not appear either: a wrong type refuses the whole
    // answer.
    QTest::newRow("a numeric id") << listing({record("x", "New"), Json{{"id", 7}, {"name", "Bad"}}}) << true;
    QTest::newRow("a body that is not an object") << FakeHttpService::json(200, Json::array()) << true;
  }
  void aFetchThatCannotBeUsedChangesNothing() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(bool, logged);
    // Starts capturing before the notifier exists, so an error from its first poll is counted.
    devlog::Capture log;
    RecordHarness h;
    h.seedCache(QStringLiteral("products"), kGroup, Json{{"products", {record("c1", "Cached")}}});
    h.fake.enqueue(answer);
    ProductsNotifier n(&h.store, kGroup, h.services(), 1h);
    QVERIFY(h.waitForRequests(1));
    // For a row that expects no log this passes at once, which is why the wait below is needed to
    // give a wrong change time to show.
    QTRY_COMPARE(log.count(QStringLiteral("Products fetch error: ")), logged ? 1 : 0);
    QTest::qWait(50);  // an answer that would be applied lands within this turn
    QCOMPARE(ids(n.state()), QStringList{"c1"});
    QCOMPARE(ids(h.store.products), QStringList{"c1"});
    QCOMPARE(h.cache.readPayload(QStringLiteral("products"), kGroup)->at("products").size(), 1u);
  }

  void anEmptyAnswerEmptiesTheListEvenOfLocalAdditions() {
    Fixture f({listing(Json::array()), FakeHttpService::json(201, Json::object()), listing(Json::array())});
    // The poll has to reach the fake before the add. Otherwise the POST could take the first
    // queued answer, which is meant for the poll.
    QVERIFY(f.h.waitForRequests(1));
    f.notifier->add(product("local", "Local"));
    QCOMPARE(ids(f.notifier->state()), QStringList{"local"});
    // A fetch sent while a write is pending is dropped, so the refresh has to wait for the write
    // to settle or the local product would stay.
    QTRY_COMPARE_WITH_TIMEOUT(f.notifier->generations().pending(), 0, 20000);
    QCoro::waitFor(f.notifier->refresh());
    QVERIFY(f.notifier->state().isEmpty());
    QVERIFY(f.h.store.products.isEmpty());
  }

  void adjustStockClampsAndSendsTheDeltaAsked_data() {
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("3 - 5 stops at 0") << qint64(3) << qint64(-5) << qint64(0);
    QTest::newRow("999998 + 5 stops at 999999") << qint64(999998) << qint64(5) << qint64(999999);
    QTest::newRow("10 + 5") << qint64(10) << qint64(5) << qint64(15);
    // Adding the largest qint64 to 10 would overflow, so the limit has to be applied without first
    // forming that sum.
    QTest::newRow("a huge delta does not wrap") << qint64(10) << std::numeric_limits<qint64>::max()
                                               << qint64(999999);
  }
  void adjustStockClampsAndSendsTheDeltaAsked() {
    QFETCH(qint64, stock);
    QFETCH(qint64, delta);
    QFETCH(qint64, expected);
    RecordHarness h;
    h.store.productsByGroup.insert(kGroup, {product("p", "Tea", stock)});
    // The first poll is held because its empty list would otherwise take away the product being
    // adjusted.
    h.fake.enqueue(listing(Json::array()).held());
    h.fake.enqueue(FakeHttpService::json(200, Json::object()));
    ProductsNotifier n(&h.store, kGroup, h.services(), 1h);
    QVERIFY(h.waitForRequests(1));
    n.adjustStock(QStringLiteral("p"), delta);
    // Checked without waiting for the service: the change is made in the state, the store's
    // current products and the group's list before the call returns.
    QCOMPARE(n.state().at(0).quantity, expected);
    QCOMPARE(h.store.products.at(0).quantity, expected);
    QCOMPARE(h.store.productsByGroup.value(kGroup).at(0).quantity, expected);
    QVERIFY(h.waitForRequests(2));
    const auto& put = h.fake.requests().at(1);
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.path, QByteArray("/groups/g1/products/p/adjust-stock"));
    // The body carries the delta asked for and not the change made. With 3 in stock and a delta of
    // -5 the local stock falls by 3, but -5 is sent.
    QCOMPARE(put.json().dump(), (Json{{"delta", delta}}).dump());
    n.dispose();
    h.fake.release();
  }

  void adjustStockOfAnUnknownIdOrWithoutSyncSendsNothing() {
    RecordHarness h;
    h.store.productsByGroup.insert(kGroup, {product("p", "Tea", 4)});
    h.fake.enqueue(listing(Json::array()).held());
    ProductsNotifier n(&h.store, kGroup, h.services(), 1h);
    QVERIFY(h.waitForRequests(1));
    // Watches the notifier's change signal, so an unknown id must not even publish an unchanged
    // list.
    QSignalSpy published(&n, &state::NotifierBase::changed);
    n.adjustStock(QStringLiteral("nope"), 3);
    QCOMPARE(published.count(), 0);
    // The last argument turns sending off: the stock still goes from 4 to 3 locally, and the poll
    // stays the one request.
    n.adjustStock(QStringLiteral("p"), -1, false);
    QCOMPARE(n.state().at(0).quantity, qint64(3));
    QTest::qWait(50);  // nothing marks "not sent": a write would reach the fake by now
    QCOMPARE(h.fake.requests().size(), 1);
    n.dispose();
    h.fake.release();
  }

  void writesChangeTheListsFirstAndSendTheRecord() {
    // The poll is held throughout, so the lists show what the local writes did. The other four
    // answers serve the POST, the two PUTs and the DELETE.
    Fixture f({listing(Json::array()).held(), FakeHttpService::json(201, Json::object()),
               FakeHttpService::json(200, Json::object()), FakeHttpService::json(200, Json::object()),
               FakeHttpService::json(200, Json::object())});
    QVERIFY(f.h.waitForRequests(1));
    auto& n = *f.notifier;
    const Product apple = product("a", "Apple");
    n.add(apple);
    QCOMPARE(ids(n.state()), QStringList{"a"});
    QCOMPARE(ids(f.h.store.productsByGroup.value(kGroup)), QStringList{"a"});
    Product renamed = product("a", "Apricot");
    n.update(renamed);
    QCOMPARE(n.state().at(0).name, QStringLiteral("Apricot"));
    n.update(product("ghost", "Ghost"));  // not listed: nothing local, still sent
    QCOMPARE(ids(n.state()), QStringList{"a"});
    n.deleteProduct(QStringLiteral("a"));
    QVERIFY(n.state().isEmpty());
    QVERIFY(f.h.store.productsByGroup.value(kGroup).isEmpty());
    // Five requests are the poll and four writes, among them the PUT for the product that is not
    // listed.
    QVERIFY(f.h.waitForRequests(5));
    // Requests travel on parallel connections, so they may arrive in any order.
    QStringList sent;
    // The poll was seen before the first write, so it is certain to be request 0 and can be
    // skipped by position.
    for (const auto& r : f.h.fake.requests().mid(1)) {
      sent << QString::fromUtf8(r.method + " " + r.path);
      if (r.method == "POST") QCOMPARE(r.json().dump(), ProductsApi::writeProduct(apple).dump());
    }
    sent.sort();
    QCOMPARE(sent, (QStringList{"DELETE /groups/g1/products/a", "POST /groups/g1/products", "PUT /groups/g1/products/a",
                                "PUT /groups/g1/products/ghost"}));
    f.h.fake.release();
  }

  void withoutAGroupWritesStayLocal() {
    RecordHarness h;
    h.store.products = {product("p", "Tea", 4)};
    // No answer is queued, because without a group even the poll at creation is not sent. The list
    // starts from the store's current products.
    ProductsNotifier n(&h.store, std::nullopt, h.services(), 1h);
    QCOMPARE(ids(n.state()), QStringList{"p"});
    n.add(product("q", "Milk"));
    n.adjustStock(QStringLiteral("p"), 2);
    n.deleteProduct(QStringLiteral("q"));
    QCOMPARE(n.state().at(0).quantity, qint64(6));
    QTest::qWait(50);  // nothing marks "not sent": a write would reach the fake by now
    QVERIFY(h.fake.requests().isEmpty());
  }

  // Decision 2: the user hears of a write the service refused, with the product's name.
  void aRefusedOrFailedWriteIsToldWithTheNameAndReason() {
    devlog::Capture log;
    Fixture f({listing(Json::array()).held(),
               FakeHttpService::json(403, Json{{"error", "You do not have permission to manage products in this group"}})});
    QVERIFY(f.h.waitForRequests(1));
    // The spy is attached before the add, so the failure signal cannot be missed.
    QSignalSpy told(&f.notifier->events(), &records::RecordEvents::writeFailed);
    f.notifier->add(product("a", "Apple"));
    QTRY_COMPARE(told.count(), 1);
    // The text joins the action, the product's name and the reason from the error key of the
    // service's answer.
    QCOMPARE(told.at(0).at(0).toString(),
             QStringLiteral("Could not add \"Apple\": You do not have permission to manage products in this group"));
    QCOMPARE(log.count(QStringLiteral("Add product error: ")), 1);
    QCOMPARE(ids(f.notifier->state()), QStringList{"a"});  // not rolled back
    f.h.fake.release();
  }

  // Decision 3: a poll that left before a local write settled must not undo it.
  void aFetchSentBeforeAWriteSettledIsDropped() {
    // The answers are, in order, for the first poll, the POST, the refresh sent during the POST
    // and a last refresh. The first three are held and released oldest first, and both held polls
    // lack the new product, so applying either would remove it.
    Fixture f({listing({record("old", "Old")}).held(), FakeHttpService::json(201, Json::object()).held(),
               listing({record("old", "Old")}).held(), listing({record("a", "Apple"), record("old", "Old")})});
    QVERIFY(f.h.waitForRequests(1));
    auto& n = *f.notifier;
    QSignalSpy dropped(&n.events(), &records::RecordEvents::fetchDropped);
    n.add(product("a", "Apple"));
    QVERIFY(f.h.waitForRequests(2));
    async::start(n.refresh(), QStringLiteral("test refresh"));  // sent while the post is out
    QVERIFY(f.h.waitForRequests(3));
    QVERIFY(f.h.fake.release());  // the first poll, sent before the add
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(ids(n.state()), QStringList{"a"});
    // Once the POST settles nothing is pending, yet the next poll must still be dropped: what
    // counts is when it was sent, not when it is answered.
    QVERIFY(f.h.fake.release());  // the post settles
    QVERIFY(f.h.fake.release());  // the poll sent while it was out
    QTRY_COMPARE(dropped.count(), 2);
    QCOMPARE(ids(n.state()), QStringList{"a"});
    // The two answers may be read in either order: the post's may come after the poll's.
    QTRY_COMPARE(n.generations().pending(), 0);
    QCoro::waitFor(n.refresh());  // sent after the write settled: applied
    QCOMPARE(ids(n.state()), (QStringList{"a", "old"}));
  }

  void anAnswerAfterDisposalChangesNothing() {
    // Neither the cache nor the store has a list for the group, so the state starts empty and a
    // late answer would show as the product x.
    Fixture f({listing({record("x", "New")}).held()});
    QVERIFY(f.h.waitForRequests(1));
    f.notifier->dispose();
    QVERIFY(f.h.fake.release());
    // The fake has no sockets left once its connections are closed, so by then the released answer
    // has left it.
    QVERIFY(QTest::qWaitFor([&] { return f.h.fake.findChildren<QTcpSocket*>().isEmpty(); }));
    QTest::qWait(50);  // nothing marks "dropped": an applied answer would have landed by now
    QVERIFY(f.notifier->state().isEmpty());
    QVERIFY(f.h.store.products.isEmpty());
  }

  void theProviderFollowsTheActiveGroupAndKeepsEachGroupsList() {
    RecordHarness h;
    h.fake.enqueue(listing({record("a", "Apple")}));
    h.fake.enqueue(listing({record("b", "Bread")}));
    auto container = h.container();
    // The listener does nothing; the subscription is there to keep the provider alive until it is
    // cancelled below.
    auto sub = container->listen(productsProvider, [](ProductsNotifier&) {});
    // The first list has to arrive before the group changes, so that the second queued answer goes
    // to g2 and g1's list is already in the store.
    QTRY_COMPARE(ids(container->read(productsProvider).state()), QStringList{"a"});
    ProductsNotifier* first = &container->read(productsProvider);
    RecordHarness::setGroup(*container, QStringLiteral("g2"));
    // A new group gets a notifier of its own; the old one is not pointed at another group.
    QVERIFY(&container->read(productsProvider) != first);
    QTRY_COMPARE(ids(container->read(productsProvider).state()), QStringList{"b"});
    QCOMPARE(h.fake.requests().at(1).path, QByteArray("/groups/g2/products"));
    QCOMPARE(ids(h.store.productsByGroup.value(kGroup)), QStringList{"a"});
    // With its last listener gone the provider is released, and the flush carries that out at once
    // so that it can be checked here.
    sub.cancel();
    container->flush();
    QVERIFY(!container->exists(productsProvider));
  }

  void categoriesAddRenameAndRemoveInTheStoresList() {
    RecordHarness h;
    CategoriesNotifier n(&h.store);
    // Kept in a variable because its id and creation time are needed below to find the category
    // again and to see that a rename leaves the time alone.
    Category drinks{.name = QStringLiteral("Drinks")};
    n.add(drinks);
    n.add(Category{.name = QStringLiteral("Drinks")});  // names may repeat
    QCOMPARE(n.state().size(), 2);
    QVERIFY(n.state().at(0).id != n.state().at(1).id);
    n.rename(drinks.id, QStringLiteral("Beverages"));
    QCOMPARE(h.store.categories.at(0).name, QStringLiteral("Beverages"));
    QCOMPARE(h.store.categories.at(0).createdAt, drinks.createdAt);
    QCOMPARE(CategoriesNotifier::nameOf(n.state(), drinks.id), QStringLiteral("Beverages"));
    // Removal goes by id, so the second category, still named Drinks, stays. Looking up the
    // removed id then gives the fallback name.
    n.remove(drinks.id);
    QCOMPARE(n.state().size(), 1);
    QCOMPARE(CategoriesNotifier::nameOf(n.state(), drinks.id), QStringLiteral("Unknown"));
  }
};

VARNOK_TEST_MAIN(ProductsNotifierTest)
#include "products_notifier_test.moc"

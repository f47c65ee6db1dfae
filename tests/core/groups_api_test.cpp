/*
 * Checks how group listings and group details are read from JSON, and how a role assignment
 * reports the service's answer. The reader tests are table-driven: each _data slot supplies bodies
 * and expected results to the slot of the same name, which runs once per row. The last test sends
 * real calls through ApiService to a fake HTTP server and turns thrown refusals into optionals it
 * can inspect.
 */
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/groups_api.h"
#include "core/services/secret_store.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>

namespace {

// Takes the task by value so that the coroutine frame owns it across the suspension. An empty
// result means the call completed; exceptions other than ApiRefusal still propagate.
QCoro::Task<std::optional<ApiRefusal>> refusalFrom(QCoro::Task<void> call) {
  try {
    co_await std::move(call);
  } catch (const ApiRefusal& r) {
    co_return r;
  }
  co_return std::nullopt;
}

QStringList ids(const QList<BusinessGroup>& groups) {
  QStringList out;
  for (const BusinessGroup& g : groups) out << g.id;
  return out;
}

}  // namespace

// The readers take the body as the service sends it; the calls turn statuses into
// values or refusals. What a refusal means for the state is the notifier's business.
class GroupsApiTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aListingReadsItsGroupsInOrderAndSkipsWhatIsNotAnObject_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("two groups") << R"({"groups":[{"id":"B","name":"Duka"},{"id":"A","name":"Shop"}]})"
                                << QStringList{"B", "A"};
    QTest::newRow("no key") << R"({})" << QStringList{};
    QTest::newRow("null") << R"({"groups":null})" << QStringList{};
    // The number, the text and the null are dropped without failing the listing, so only A
    // remains.
    QTest::newRow("junk entries") << R"({"groups":[1,"x",null,{"id":"A","name":"Shop"}]})" << QStringList{"A"};
    // Usability is the merge's rule, not the reader's.
    QTest::newRow("unusable kept") << R"({"groups":[{"id":" ","name":""}]})" << QStringList{" "};
  }
  void aListingReadsItsGroupsInOrderAndSkipsWhatIsNotAnObject() {
    QFETCH(QString, body);
    QFETCH(QStringList, ids);
    // The leading :: is needed because the fetched local named ids hides the helper function.
    QCOMPARE(::ids(parseGroupListing(Json::parse(body.toStdString()))), ids);
  }

  void aListingOfTheWrongShapeFails_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("a list") << R"([])";
    QTest::newRow("groups is text") << R"({"groups":"A"})";
    // Unlike a non-object entry, which is skipped, an object with a wrongly typed field fails the
    // whole listing.
    QTest::newRow("a name that is a number") << R"({"groups":[{"id":"A","name":5}]})";
  }
  void aListingOfTheWrongShapeFails() {
    QFETCH(QString, body);
    // Rows must be well-formed JSON, because parsing also happens inside the checked expression.
    QVERIFY_THROWS_EXCEPTION(std::exception, (void)parseGroupListing(Json::parse(body.toStdString())));
  }

  void detailsGiveOnlyAUsableGroup_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("id");  // empty: nothing
    QTest::newRow("a group") << R"({"group":{"id":"A","name":"Shop"}})" << "A";
    QTest::newRow("no name") << R"({"group":{"id":"A","name":"  "}})" << "";
    QTest::newRow("not an object") << R"({"group":["A"]})" << "";
    QTest::newRow("no key") << R"({"groups":[]})" << "";
    QTest::newRow("a list body") << R"([{"id":"A","name":"Shop"}])" << "";
  }
  void detailsGiveOnlyAUsableGroup() {
    QFETCH(QString, body);
    QFETCH(QString, id);
    const std::optional<BusinessGroup> g = parseGroupDetails(Json::parse(body.toStdString()));
    // Qt treats null and empty strings as equal, so a missing group matches the empty id in the
    // row.
    QCOMPARE(g ? g->id : QString(), id);
  }

  void aRefusalCarriesTheStatusAndTheServicesText() {
    FakeHttpService fake;
    testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"));
    ApiService api(std::make_unique<MemorySecretStore>());
    GroupsApi groups(&api);
    // Replies are matched to calls by order: 403, then 500, then 200 for the three assignRole
    // calls below.
    fake.enqueue(FakeHttpService::json(403, Json{{"error", "Only the admin can change roles"}}));
    fake.enqueue(FakeHttpService::json(500, Json{{"message", "boom"}}));
    fake.enqueue(FakeHttpService::json(200, Json{{"ok", true}}));

    // QCoro::waitFor never returns from a task that throws, so the refusal is caught inside.
    const auto refusal = [](QCoro::Task<void> call) { return QCoro::waitFor(refusalFrom(std::move(call))); };
    const auto forbidden = refusal(groups.assignRole("G", "M", "Stock"));
    QVERIFY(forbidden);
    QCOMPARE(forbidden->status(), 403);
    QCOMPARE(forbidden->serviceError(), QStringLiteral("Only the admin can change roles"));
    const auto failed = refusal(groups.assignRole("G", "M", "Stock"));
    QVERIFY(failed);
    QCOMPARE(failed->status(), 500);
    // The 500 body has "message" but no "error", so the refusal carries no service text.
    QCOMPARE(failed->serviceError(), QString());
    QVERIFY(!refusal(groups.assignRole("G", "M", "Stock")));

    // Three calls give exactly three requests, so the 500 was not retried.
    QCOMPARE(fake.requests().size(), 3);
    QCOMPARE(fake.requests().front().method, QByteArray("PUT"));
    // The extra parentheses keep the comma inside the braces from splitting the macro argument.
    QVERIFY(fake.requests().front().json() == (Json{{"role", "Stock"}}));
  }
};

VARNOK_TEST_MAIN(GroupsApiTest)
#include "groups_api_test.moc"

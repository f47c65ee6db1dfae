/*
 * Drives the group notifier against a scripted HTTP service and checks what it shows, stores and
 * requests. Harness joins a real client, a cache in a temporary folder and a provider container. A
 * test seeds the cache, signs in and queues answers; the first read of the group state then builds
 * the notifier, which restores the cache and starts a load. Answers are used up in order, so they
 * are queued as the notifier asks for them: canonical listing, plain listing, details of the
 * active group.
 */
#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/preferences.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "core/utils/log.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

const QString kGroupsPath = QStringLiteral("/groups");

// A usable group whose admin is "boss"; `extra` overrides or adds keys.
Json group(const char* id, const char* name, qint64 timestamp, const Json& extra = Json::object()) {
  Json g{{"id", id}, {"name", name}, {"adminID", "boss"}, {"isGroup", true}, {"timestamp", timestamp}};
  // Runs after the defaults are set, so {"isGroup", false} in extra replaces the true above
  // instead of adding a second key.
  for (const auto& [key, value] : extra.items()) g[key] = value;
  return g;
}

Json members(std::initializer_list<std::pair<const char*, const char*>> idsAndRoles) {
  Json list = Json::array();
  for (const auto& [id, role] : idsAndRoles) list.push_back(Json{{"id", id}, {"name", id}, {"role", role}});
  return list;
}

// The body keeps its groups whatever the status, so a failing listing has to be recognised by its
// status and not by missing content.
FakeHttpService::Answer listing(Json groups, int status = 200) {
  return FakeHttpService::json(status, Json{{"groups", std::move(groups)}});
}

// Details carry a marker, so a test can wait until they have landed.
FakeHttpService::Answer details(Json g) {
  // group() leaves lastMessage unset, so a state that shows this text must have taken in a details
  // answer and not just a listing.
  g["lastMessage"] = "details of " + g["id"].get<std::string>();
  return FakeHttpService::json(200, Json{{"group", std::move(g)}});
}

QString detailsMarker(const QString& id) { return QStringLiteral("details of ") + id; }

QStringList ids(const QList<BusinessGroup>& groups) {
  QStringList out;
  for (const BusinessGroup& g : groups) out << g.id;
  return out;
}

// "id name timestamp" per group, the shape the merge table speaks.
QStringList summary(const QList<BusinessGroup>& groups) {
  QStringList out;
  for (const BusinessGroup& g : groups) out << QStringLiteral("%1 %2 %3").arg(g.id, g.name).arg(g.timestamp);
  return out;
}

// A missing member gives an empty text, so a comparison fails with a readable message instead of
// reading an empty optional.
QString roleOf(const BusinessGroup& g, const QString& memberId) {
  const auto m = g.getMember(memberId);
  return m ? m->role : QString();
}

// A stand-in for the products, sales, ... providers: it follows the active group's id
// and counts how often it is built anew.
int g_scopedBuilds = 0;

class ScopedProbe : public state::StateNotifier<std::optional<QString>> {
 public:
  explicit ScopedProbe(std::optional<QString> groupId) : StateNotifier(std::move(groupId)) { ++g_scopedBuilds; }
};

// Watching only the id ties the probe's life to it: a new record for the same group must leave the
// probe alone, and a different id must build a new one.
const state::Provider<ScopedProbe> scopedProbeProvider{
    "scopedProbe", [](state::Ref& ref) { return std::make_unique<ScopedProbe>(ref.watch(activeGroupIdProvider)); }};

// One signed-in client against a fake service, a cache in a temporary folder and a
// window that stays in the foreground. The poll interval is long unless a test wants
// the timer: each test drives its loads itself.
class Harness {
 public:
  explicit Harness(std::chrono::milliseconds pollInterval = 1h)
      : api(std::make_unique<MemorySecretStore>()), cache(dir.path()) {
    // The address has to be in place before the container exists, because reading the session or
    // loading groups may already need the service.
    testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"));
    QCoro::waitFor(cache.init());
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
        localCacheProvider.overrideWith([this](state::Ref&) { return &cache; }),
        lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
        groupPollIntervalProvider.overrideWith([pollInterval](state::Ref&) { return pollInterval; }),
    });
    // The stored session is read first, so that it cannot land after our sign-in.
    auto& session = container->read(authStateProvider);
    // A QVERIFY here would only leave the constructor and let the test go on with a half-built
    // harness, so a failure ends the run.
    if (!QTest::qWaitFor([&] { return session.state().loaded; })) qFatal("the session never loaded");
  }
  ~Harness() {
    // Without the container there are no notifiers and no poll timer, so no new request can start
    // while the open sockets drain.
    container.reset();
    // Let every answer reach the client before it goes, so that no request of this test
    // times out (and logs) in the middle of a later one. Held answers are cut off.
    const auto drained = [this] { return fake.findChildren<QTcpSocket*>().isEmpty(); };
    if (!QTest::qWaitFor(drained, 2000)) {
      // A held answer would keep its socket open for good. Closing the port cuts it off, and the
      // second wait lets the sockets disappear.
      fake.closePort();
      (void)QTest::qWaitFor(drained, 2000);
    }
    // The sign-in may have left a stored session behind, and the next Harness would read it on
    // starting.
    prefs::open()->clear();
  }

  // `next` is queued behind the sign-in answer, for a group notifier that is rebuilt
  // (and starts loading) by the sign-in itself.
  void signIn(const char* userId, std::vector<FakeHttpService::Answer> next = {}) {
    fake.enqueue(FakeHttpService::json(
        200, Json{{"user", {{"id", userId}, {"email", std::string(userId) + "@varnok.test"}}},
                  {"accessToken", "access"},
                  {"refreshToken", "refresh"}}));
    for (auto& answer : next) fake.enqueue(std::move(answer));
    QCoro::waitFor(container->read(authProvider).signIn(QStringLiteral("x@varnok.test"), QStringLiteral("pw")));
    if (!api.user()) qFatal("sign-in failed");
    // sent() and sentAt() count from here, so index 0 is the first request after the sign-in. When
    // `next` is used a load may already be under way, and this mark can then include some of its
    // requests.
    m_signInRequests = fake.requests().size();
  }
  void signOut() { QCoro::waitFor(container->read(authProvider).signOut()); }

  // As the notifier writes it for `userId`, unless the payload names its own user.
  void seedCache(Json payload, const char* userId) {
    // A payload that has the key keeps it even when its value is null, which is how a row can
    // describe a cache written for no user.
    if (payload.is_object() && !payload.contains("userId")) payload["userId"] = userId;
    QCoro::waitFor(cache.writePayload(QStringLiteral("groups"), std::move(payload)));
  }
  [[nodiscard]] std::optional<Json> cached() { return cache.readPayload(QStringLiteral("groups")); }

  GroupNotifier& groups() { return container->read(groupProvider); }
  const GroupState& state() { return groups().state(); }
  // Requests since the last sign-in, and one of them.
  [[nodiscard]] int sent() const { return fake.requests().size() - m_signInRequests; }
  [[nodiscard]] const FakeHttpService::Request& sentAt(int i) const { return fake.requests().at(m_signInRequests + i); }
  // The query is not part of the path, so this counts both listings: one complete load adds 2.
  [[nodiscard]] int groupListings() const { return fake.count("GET", kGroupsPath.toUtf8()); }
  [[nodiscard]] int detailRequests(const char* id) const { return fake.count("GET", QByteArray("/groups/") + id); }

  // Waits for the active group's details (served by details()) to be in the state.
  bool waitForDetails(const QString& id) {
    return QTest::qWaitFor([&] { return state().activeGroup && state().activeGroup->lastMessage == detailsMarker(id); });
  }

  // The order of these members matters: the cache is built from the folder's path, and the
  // container comes last because its overrides hand out pointers to the api, the cache and the
  // lifecycle source.
  FakeHttpService fake;
  ApiService api;
  QTemporaryDir dir;
  LocalCacheService cache;
  FakeLifecycleSource lifecycle;
  std::unique_ptr<state::ProviderContainer> container;

 private:
  int m_signInRequests = 0;
};

}  // namespace

class GroupProviderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function, so builds counted by one test do not leak into
  // the next.
  void init() { g_scopedBuilds = 0; }

  void theTwoListingsMergeIntoOneListNewestFirst_data() {
    QTest::addColumn<int>("canonicalStatus");
    QTest::addColumn<QByteArray>("canonical");
    QTest::addColumn<int>("plainStatus");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QStringList>("expected");

    // A keeps its canonical time 5 although the plain listing says 9; only its empty name is
    // filled in. Sorted by time that gives A 5, C 3, B 1.
    QTest::newRow("canonical name gap filled, plain-only group added")
        << 200 << QByteArray(R"([{"id":"A","name":"","timestamp":5},{"id":"B","name":"B","timestamp":1}])")
        << 200 << QByteArray(R"([{"id":"A","name":"Alpha","timestamp":9},{"id":"C","name":"C","timestamp":3}])")
        << QStringList{"A Alpha 5", "C C 3", "B B 1"};
    // A time stamp of 0 counts as missing, so A takes 7 from the plain listing and moves ahead of
    // B with 4. Its name is present and stays "A".
    QTest::newRow("a zero time stamp is taken from the plain listing")
        << 200 << QByteArray(R"([{"id":"A","name":"A","timestamp":0},{"id":"B","name":"B","timestamp":4}])")
        << 200 << QByteArray(R"([{"id":"A","name":"Old","timestamp":7}])") << QStringList{"A A 7", "B B 4"};
    QTest::newRow("a group only in the plain listing is added once")
        << 200 << QByteArray(R"([{"id":"A","name":"A","timestamp":2}])") << 200
        << QByteArray(R"([{"id":"C","name":"C","timestamp":1},{"id":"C","name":"C again","timestamp":1}])")
        << QStringList{"A A 2", "C C 1"};
    // The two dropped groups have the highest times, 9 and 8, and would lead the list if they were
    // kept. The entries 7 and "x" are not objects; they are skipped and do not fail the load.
    QTest::newRow("blank ids and empty names are dropped")
        << 200 << QByteArray(R"([{"id":"  ","name":"Blank","timestamp":9},{"id":"D","name":" ","timestamp":8}])")
        << 200 << QByteArray(R"([{"id":"E","name":"E","timestamp":1},7,"x"])") << QStringList{"E E 1"};
    // One refused listing is no error as long as the other one answers; the test body checks that
    // the error stays empty for this row too.
    QTest::newRow("only the plain listing answers")
        << 500 << QByteArray("[]") << 200
        << QByteArray(R"([{"id":"C","name":"C","timestamp":3},{"id":"D","name":"D","timestamp":6}])")
        << QStringList{"D D 6", "C C 3"};
    QTest::newRow("only the canonical listing answers")
        << 200 << QByteArray(R"([{"id":"A","name":"A","timestamp":1}])") << 404 << QByteArray("[]")
        << QStringList{"A A 1"};
  }
  void theTwoListingsMergeIntoOneListNewestFirst() {
    QFETCH(int, canonicalStatus);
    QFETCH(QByteArray, canonical);
    QFETCH(int, plainStatus);
    QFETCH(QByteArray, plain);
    QFETCH(QStringList, expected);
    Harness h;
    h.signIn("boss");
    h.fake.enqueue(listing(Json::parse(canonical.toStdString()), canonicalStatus));
    h.fake.enqueue(listing(Json::parse(plain.toStdString()), plainStatus));
    // The first evaluation reads the state, which builds the notifier and starts the load; the
    // later ones poll until the merged list is there.
    QTRY_COMPARE(summary(h.state().groups), expected);
    QVERIFY(!h.state().isLoading);
    QVERIFY(!h.state().error);
    QCOMPARE(h.sentAt(0).query, QByteArray("canonical=true"));
    QCOMPARE(h.sentAt(1).query, QByteArray());
    // Every group here is a group: the first becomes active and its details are asked for.
    QCOMPARE(h.state().activeGroup->id, expected.first().section(' ', 0, 0));
    // Two listings and one details request make three. The third may leave only after the merged
    // list is shown, so this waits for it.
    QTRY_COMPARE(h.sent(), 3);
    QCOMPARE(h.sentAt(2).path, "/groups/" + h.state().activeGroup->id.toUtf8());
  }

  void aCanonicalGroupTakesOnlyTheMissingDetailsFromThePlainListing() {
    Harness h;
    h.signIn("boss");
    // The blank admin id, the empty image and the time stamp 0 count as missing, just like the
    // absent last message and members. The name "Canon" is present, so "Plain" must not replace
    // it.
    h.fake.enqueue(listing(Json::array({group("A", "Canon", 0,
                                              {{"adminID", " "},
                                               {"image", ""},
                                               {"isGroup", false},
                                               {"isBusinessGroup", true},
                                               {"requireAdminApprovalForLoans", true}})})));
    h.fake.enqueue(listing(Json::array({group("A", "Plain", 4,
                                              {{"adminID", "other"},
                                               {"image", "p.png"},
                                               {"lastMessage", "hi"},
                                               {"isGroup", true},
                                               {"requireAdminApprovalForLoans", false},
                                               {"groupMembers", members({{"u1", "Sale"}})}})})));
    QTRY_COMPARE(h.state().groups.size(), 1);
    const BusinessGroup& a = h.state().groups.first();
    QCOMPARE(a.name, QStringLiteral("Canon"));
    QCOMPARE(a.adminID, QStringLiteral("other"));
    QCOMPARE(a.image, std::optional<QString>("p.png"));
    QCOMPARE(a.lastMessage, std::optional<QString>("hi"));
    QCOMPARE(a.timestamp, 4);
    QCOMPARE(a.groupMembers.size(), 1);
    // Flags come from the canonical listing, even where the plain one says otherwise.
    QVERIFY(!a.isGroup);
    QVERIFY(a.isBusinessGroup);
    QVERIFY(a.requireAdminApprovalForLoans);
    // No group carries the flag, so the first one is active.
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("A"));
    QTRY_COMPARE(h.detailRequests("A"), 1);
  }

  void theCachedGroupsShowAtOnceAndSurviveBothListingsFailing() {
    Harness h;
    // Seeded before the state is first read, because the notifier restores the cache when it is
    // built. X would be first with its time 9 but has no name, and "junk" is not a group; neither
    // makes the rest of the payload unusable.
    h.seedCache(Json{{"groups", Json::array({group("A", "Older", 1), group("B", "Newer", 2, {{"adminID", "me"}}),
                                             group("X", "", 9), "junk"})},
                     {"activeGroupId", "B"}},
                "me");
    h.signIn("me");
    h.fake.enqueue(listing(Json::array(), 500));
    h.fake.enqueue(listing(Json::array(), 500));

    // Before any answer: the cached list, unusable entries gone, newest first.
    QCOMPARE(ids(h.state().groups), QStringList({"B", "A"}));
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("B"));
    // B's adminID is the signed-in user, so the restored group already gives full permissions
    // before the service has said anything.
    QCOMPARE(h.state().permissions, GroupPermissions::all());
    QVERIFY(!h.state().isLoading);

    QTRY_VERIFY(h.state().error.has_value());
    // This text belongs to two listings refused by status. An unreadable body or an unreachable
    // service gives "Failed to load groups" instead, as later tests show.
    QCOMPARE(*h.state().error, QStringLiteral("Could not refresh groups. Showing saved groups."));
    QCOMPARE(ids(h.state().groups), QStringList({"B", "A"}));
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("B"));
    QVERIFY(!h.state().isLoading);
    QCOMPARE(h.groupListings(), 2);
  }

  void restoringPicksAnActiveGroupWhenTheCachedOneIsMissing_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expectedIds");
    QTest::addColumn<QString>("expectedActive");
    const QByteArray groups =
        R"([{"id":"P","name":"Plain","isGroup":false,"timestamp":9},{"id":"G","name":"Group","timestamp":5},
            {"id":"H","name":"Other","timestamp":7}])";
    // By time the order is P 9, H 7, G 5. P is newest but has isGroup false, so H, the newest that
    // counts as a group, becomes active; H and G count without naming the flag.
    QTest::newRow("active id not in the list") << R"({"groups":)" + groups + R"(,"activeGroupId":"gone"})"
                                                << QStringList{"P", "H", "G"} << "H";
    QTest::newRow("no active id") << R"({"groups":)" + groups + R"(,"activeGroupId":null})"
                                  << QStringList{"P", "H", "G"} << "H";
    // When nothing carries the flag, the newest entry is taken: Q with time 2 before P with time
    // 1.
    QTest::newRow("no group carries the flag")
        << QByteArray(R"({"groups":[{"id":"P","name":"P","isGroup":false,"timestamp":1},
                                    {"id":"Q","name":"Q","isGroup":false,"timestamp":2}]})")
        << QStringList{"Q", "P"} << "Q";
    // A time stamp of 1.5 is not skipped like an unusable entry: it makes the whole payload
    // unreadable and nothing is restored.
    QTest::newRow("a group of the wrong shape") << QByteArray(R"({"groups":[{"id":"A","name":"A","timestamp":1.5}]})")
                                                << QStringList{} << "";
    QTest::newRow("groups not a list") << QByteArray(R"({"groups":{"id":"A"},"activeGroupId":"A"})")
                                       << QStringList{} << "";
    // The groups themselves are fine here, yet an active id of the wrong type discards them as
    // well.
    QTest::newRow("active id not text") << R"({"groups":)" + groups + R"(,"activeGroupId":5})" << QStringList{} << "";
    QTest::newRow("written for another user")
        << R"({"groups":)" + groups + R"(,"activeGroupId":"G","userId":"someone else"})" << QStringList{} << "";
    // A null userId is not the same as a missing one: seedCache leaves it as it is, and it does
    // not match the signed-in user.
    QTest::newRow("written for no user") << R"({"groups":)" + groups + R"(,"userId":null})" << QStringList{} << "";
    QTest::newRow("only unusable groups") << QByteArray(R"({"groups":[{"id":"","name":"A"}],"activeGroupId":""})")
                                          << QStringList{} << "";
  }
  void restoringPicksAnActiveGroupWhenTheCachedOneIsMissing() {
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expectedIds);
    QFETCH(QString, expectedActive);
    Harness h;
    h.seedCache(Json::parse(payload.toStdString()), "boss");
    h.signIn("boss");
    h.fake.enqueue(listing(Json::array(), 500));
    h.fake.enqueue(listing(Json::array(), 500));

    // A plain comparison is right here: no event loop has run since the answers were queued, so
    // the state can only hold what the cache gave.
    QCOMPARE(ids(h.state().groups), expectedIds);
    QCOMPARE(h.state().activeGroup ? h.state().activeGroup->id : QString(), expectedActive);
    // A cache that gave nothing leaves the notifier loading, as on a first start.
    QCOMPARE(h.state().isLoading, expectedIds.isEmpty());
    QTRY_VERIFY(h.state().error.has_value());
  }

  void nothingIsRestoredOrLoadedWithoutASignedInUser() {
    Harness h;
    h.seedCache(Json{{"groups", Json::array({group("A", "A", 1)})}, {"activeGroupId", "A"}}, "boss");
    // The cache has a group for "boss", but without a signed-in user nothing says it may be shown.
    // The state starts as loading and settles to empty without a single request.
    QVERIFY(h.state().groups.isEmpty());
    QVERIFY(h.state().isLoading);
    QTRY_VERIFY(!h.state().isLoading);
    QVERIFY(h.state().groups.isEmpty());
    QVERIFY(!h.state().activeGroup);
    QCOMPARE(h.state().permissions, GroupPermissions::none());
    QCOMPARE(h.fake.requests().size(), 0);

    // Selecting a usable group by hand is ignored too while nobody is signed in.
    h.groups().selectGroup(BusinessGroup::fromJson(group("A", "A", 1)));
    QVERIFY(!h.state().activeGroup);
  }

  void theActiveGroupIsKeptAcrossReloadsUntilItDisappears() {
    Harness h;
    h.signIn("u1");
    // A is the newest with time 9 but does not carry the flag, so B with time 5 has to become
    // active.
    const Json a = group("A", "A", 9, {{"isGroup", false}});
    const Json b = group("B", "B", 5, {{"groupMembers", members({{"u1", "Stock"}})}});
    const Json c = group("C", "C", 1, {{"groupMembers", members({{"u1", "Sale"}})}});
    const Json bareB = group("B", "B renamed", 5);
    h.fake.enqueue(listing(Json::array({a, b, c})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(b));
    // The first group with the flag, not the newest.
    QVERIFY(h.waitForDetails("B"));
    QCOMPARE(h.state().permissions, GroupPermissions::fromRole("Stock"));

    // Listings without B's members keep the members already known.
    h.fake.enqueue(listing(Json::array({a, bareB, c})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(bareB));
    QCoro::waitFor(h.groups().refresh());
    QCOMPARE(h.state().activeGroup->name, QStringLiteral("B renamed"));
    QCOMPARE(roleOf(*h.state().activeGroup, "u1"), QStringLiteral("Stock"));
    // The list is sorted by time, A 9, B 5, C 1, so index 1 is B. The known members must be kept
    // in the list as well as in the active record.
    QCOMPARE(roleOf(h.state().groups.at(1), "u1"), QStringLiteral("Stock"));
    QVERIFY(h.waitForDetails("B"));
    QCOMPARE(roleOf(*h.state().activeGroup, "u1"), QStringLiteral("Stock"));

    // B is gone: the first remaining group with the flag takes over and is fetched.
    h.fake.enqueue(listing(Json::array({a, c})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(c));
    QCoro::waitFor(h.groups().refresh());
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("C"));
    QCOMPARE(h.state().permissions, GroupPermissions::fromRole("Sale"));
    QVERIFY(h.waitForDetails("C"));
    QCOMPARE(h.detailRequests("C"), 1);
    // The cache is written apart from the state change and may land later, so this waits for it. C
    // must be stored as active, or the next start would look for B.
    QTRY_VERIFY(h.cached()->value("activeGroupId", Json()) == Json("C"));
  }

  void unchangedListingsAndDetailsLeaveEverythingAlone() {
    Harness h;
    h.signIn("u1");
    const Json b = group("B", "B", 5, {{"groupMembers", members({{"u1", "Stock"}})}});
    h.fake.enqueue(listing(Json::array({b})).withHeader("ETag", "\"c1\""));
    h.fake.enqueue(listing(Json::array()).withHeader("ETag", "\"p1\""));
    h.fake.enqueue(details(b).withHeader("ETag", "\"d1\""));
    QVERIFY(h.waitForDetails("B"));
    // Waits until the first load has also been stored, so that none of its work is left to disturb
    // the change count below.
    QTRY_VERIFY(h.cached().has_value());
    const int sentBefore = h.sent();

    // Every poll after that names what it read; three 304s change nothing at all.
    QSignalSpy changed(&h.groups(), &state::NotifierBase::changed);
    // The answers carry no body, so the notifier can only go on with what it read before. One is
    // needed for each listing and one for the details.
    for (int i = 0; i < 3; ++i) h.fake.enqueue(FakeHttpService::text(304, {}));
    QCoro::waitFor(h.groups().refresh());
    QTRY_COMPARE(h.sent(), sentBefore + 3);
    QCOMPARE(h.sentAt(sentBefore).header("If-None-Match"), QByteArray("\"c1\""));
    QCOMPARE(h.sentAt(sentBefore + 1).header("If-None-Match"), QByteArray("\"p1\""));
    QCOMPARE(h.sentAt(sentBefore + 2).header("If-None-Match"), QByteArray("\"d1\""));
    // Lets work queued by the last answer run before the signals are counted; otherwise a late
    // change could slip past the check.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(h.state().activeGroup->lastMessage, detailsMarker("B"));

    // A changed listing beside an unchanged one: the 304 one is taken from what was read.
    const Json renamed = group("B", "B renamed", 5, {{"groupMembers", members({{"u1", "Stock"}})}});
    h.fake.enqueue(listing(Json::array({renamed})).withHeader("ETag", "\"c2\""));
    h.fake.enqueue(FakeHttpService::text(304, {}));
    h.fake.enqueue(details(renamed).withHeader("ETag", "\"d2\""));
    QCoro::waitFor(h.groups().refresh());
    QTRY_COMPARE(h.state().activeGroup->name, QStringLiteral("B renamed"));
    QCOMPARE(h.state().groups.size(), 1);
    QCOMPARE(roleOf(h.state().groups.at(0), "u1"), QStringLiteral("Stock"));
  }

  void emptyListingsLeaveNoGroupAndCacheThat() {
    Harness h;
    h.seedCache(Json{{"groups", Json::array({group("A", "A", 1)})}, {"activeGroupId", "A"}}, "boss");
    h.signIn("boss");
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("A"));
    // An answered listing without groups is a result and not a failure, so it replaces the
    // restored A; two refused listings would have kept it.
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(FakeHttpService::json(200, Json::object()));  // no "groups" key at all
    QTRY_VERIFY(h.state().groups.isEmpty());
    QVERIFY(!h.state().activeGroup);
    QCOMPARE(h.state().permissions, GroupPermissions::none());
    QVERIFY(!h.state().isLoading);
    QVERIFY(!h.state().error);
    // The empty result is stored with its user and a null active id, so the next start does not
    // bring A back.
    QTRY_VERIFY(h.cached() == Json({{"groups", Json::array()}, {"activeGroupId", nullptr}, {"userId", "boss"}}));
    QCOMPARE(h.sent(), 2);  // no group, no details
  }

  void aBadAnswerFailsTheWholeLoad_data() {
    QTest::addColumn<QByteArray>("canonical");
    QTest::addColumn<QByteArray>("plain");
    // How many listings are asked for before the load gives up. The plain one is requested only
    // after the canonical one has been read, so a bad canonical body stops at 1.
    QTest::addColumn<int>("requests");
    // The numeric id 5 spoils the whole answer, including the good group A beside it, while
    // entries that are no objects at all are merely skipped.
    QTest::newRow("numeric id in the canonical listing")
        << QByteArray(R"({"groups":[{"id":"A","name":"A"},{"id":5,"name":"B"}]})") << QByteArray() << 1;
    QTest::newRow("decimal time stamp in the plain listing")
        << QByteArray(R"({"groups":[]})") << QByteArray(R"({"groups":[{"id":"A","name":"A","timestamp":1.5}]})") << 2;
    QTest::newRow("a body that is not JSON") << QByteArray("<html>oops</html>") << QByteArray() << 1;
    QTest::newRow("a body that is a list") << QByteArray(R"([{"id":"A","name":"A"}])") << QByteArray() << 1;
    QTest::newRow("groups as an object") << QByteArray(R"({"groups":{"id":"A"}})") << QByteArray() << 1;
  }
  void aBadAnswerFailsTheWholeLoad() {
    QFETCH(QByteArray, canonical);
    QFETCH(QByteArray, plain);
    QFETCH(int, requests);
    devlog::Capture log;
    Harness h;
    h.seedCache(Json{{"groups", Json::array({group("S", "Saved", 1)})}, {"activeGroupId", "S"}}, "boss");
    h.signIn("boss");
    h.fake.enqueue(FakeHttpService::text(200, canonical));
    // An empty column means the plain listing is never requested, so no answer is queued that
    // would be left over.
    if (!plain.isEmpty()) h.fake.enqueue(FakeHttpService::text(200, plain));
    QTRY_VERIFY(h.state().error.has_value());
    QCOMPARE(*h.state().error, QStringLiteral("Failed to load groups"));
    // The saved group stays in the list and stays active; a failed load adds an error but takes
    // nothing away.
    QCOMPARE(ids(h.state().groups), QStringList{"S"});
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("S"));
    QVERIFY(!h.state().isLoading);
    QCOMPARE(log.count(QStringLiteral("Failed to load groups: ")), 1);
    QCOMPARE(h.sent(), requests);
  }

  void anUnreachableServiceFailsTheLoadAndKeepsTheGroups() {
    devlog::Capture log;
    Harness h;
    h.seedCache(Json{{"groups", Json::array({group("S", "Saved", 1)})}}, "boss");
    h.signIn("boss");
    // Closed only now, because the sign-in above still needs an answer.
    h.fake.closePort();
    QTRY_COMPARE(h.state().error, std::optional<QString>("Failed to load groups"));
    QCOMPARE(ids(h.state().groups), QStringList{"S"});
    QCOMPARE(log.count(QStringLiteral("Failed to load groups: ")), 1);
  }

  void aLateDetailAnswerDoesNotUndoASwitch() {
    devlog::Capture log;
    Harness h;
    h.signIn("u1");
    const Json a = group("A", "A", 9, {{"groupMembers", members({{"u1", "Sale"}})}});
    const Json b = group("B", "B", 5, {{"groupMembers", members({{"u1", "Stock"}})}});
    h.fake.enqueue(listing(Json::array({a, b})));
    h.fake.enqueue(listing(Json::array()));
    FakeHttpService::Answer lateA = details(a);
    // A held answer stays with the service until release(), which lets the test switch groups
    // while A's details are still on their way.
    lateA.hold = true;
    h.fake.enqueue(lateA);
    h.fake.enqueue(FakeHttpService::json(500, Json{{"error", "down"}}));  // B's details
    (void)h.groups();
    // One held answer proves that the request for A's details has been received, so what follows
    // really happens between request and answer.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("A"));

    const BusinessGroup chosen = h.state().groups.at(1);
    h.groups().selectGroup(chosen);
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("B"));
    QCOMPARE(h.state().permissions, GroupPermissions::fromRole("Stock"));
    QTRY_COMPARE(h.detailRequests("B"), 1);
    QTRY_VERIFY(h.cached()->value("activeGroupId", Json()) == Json("B"));

    QVERIFY(h.fake.release());
    // A's late details still go into the list entry for A; only the active group and its
    // permissions have to stay with B.
    QTRY_COMPARE(h.state().groups.at(0).lastMessage, std::optional<QString>(detailsMarker("A")));
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("B"));
    QCOMPARE(h.state().permissions, GroupPermissions::fromRole("Stock"));
    // B's failed details leave it as the listing gave it, without a log line: a status
    // is an answer, not a failure.
    QCOMPARE(log.count(QStringLiteral("Failed to load group details for ")), 0);

    // Unusable groups are never selected.
    h.groups().selectGroup(BusinessGroup::fromJson(group(" ", "Blank", 1)));
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("B"));
  }

  void hydrateGroupUpdatesTheListAndOnlyTheMatchingActiveGroup() {
    devlog::Capture log;
    Harness h;
    h.signIn("u1");
    const Json a = group("A", "A", 9, {{"groupMembers", members({{"u1", "Sale"}})}});
    const Json b = group("B", "B", 5);
    h.fake.enqueue(listing(Json::array({a, b})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(a));
    QVERIFY(h.waitForDetails("A"));

    // Details without members keep the listed ones; the active group A is untouched.
    const auto activeBefore = h.state().activeGroup;
    h.fake.enqueue(details(group("B", "B detailed", 5)));
    // The coroutine is awaited to its end, so the checks need no polling. With times 9 and 5 the
    // list holds A at index 0 and B at index 1.
    QCoro::waitFor(h.groups().hydrateGroup("B"));
    QCOMPARE(h.state().groups.at(1).name, QStringLiteral("B detailed"));
    QCOMPARE(h.state().activeGroup, activeBefore);

    // Details of the active group with no members keep its members and permissions.
    h.fake.enqueue(details(group("A", "A detailed", 9)));
    QCoro::waitFor(h.groups().hydrateGroup("A"));
    QCOMPARE(h.state().activeGroup->name, QStringLiteral("A detailed"));
    QCOMPARE(h.state().permissions, GroupPermissions::fromRole("Sale"));

    // A detail answer of the wrong shape is logged and changes nothing.
    h.fake.enqueue(FakeHttpService::json(200, Json{{"group", {{"id", "A"}, {"name", 3}}}}));
    QCoro::waitFor(h.groups().hydrateGroup("A"));
    QCOMPARE(h.state().activeGroup->name, QStringLiteral("A detailed"));
    QCOMPARE(log.count(QStringLiteral("Failed to load group details for A: ")), 1);
  }

  void assignRoleIsRefusedWithoutARequest_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("member");
    QTest::newRow("by a member who is not the admin")
        << QByteArray("u1") << QByteArray(R"([{"id":"A","name":"A","adminID":"boss"}])") << "u2";
    // "boss" is the admin and may assign roles, but not to the admin's own id.
    QTest::newRow("on the admin's own id")
        << QByteArray("boss") << QByteArray(R"([{"id":"A","name":"A","adminID":"boss"}])") << "boss";
    QTest::newRow("without an active group") << QByteArray("boss") << QByteArray("[]") << "u2";
  }
  void assignRoleIsRefusedWithoutARequest() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, groups);
    QFETCH(QString, member);
    Harness h;
    h.signIn(user.constData());
    h.fake.enqueue(listing(Json::parse(groups.toStdString())));
    h.fake.enqueue(listing(Json::array()));
    QTRY_VERIFY(!h.state().isLoading);
    // Two listings, plus the details when a group became active. The count has to settle before it
    // is noted below, or a late details request would look like one sent by assignRole.
    QTRY_COMPARE(h.sent(), h.state().activeGroup ? 3 : 2);
    const int before = h.sent();
    QVERIFY(!QCoro::waitFor(h.groups().assignRole(member, "Stock")));
    QCOMPARE(h.sent(), before);
  }

  void assignRoleChangesTheRoleOnlyWhenTheServiceAgrees_data() {
    QTest::addColumn<int>("status");  // 0: the service cannot be reached
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("error");
    QTest::newRow("accepted") << 200 << true << "";
    QTest::newRow("forbidden") << 403 << false << "";
    QTest::newRow("unreachable") << 0 << false << "Failed to assign role";
  }
  void assignRoleChangesTheRoleOnlyWhenTheServiceAgrees() {
    QFETCH(int, status);
    QFETCH(bool, changed);
    QFETCH(QString, error);
    devlog::Capture log;
    Harness h;
    h.signIn("boss");
    const Json a = group("A", "A", 9, {{"groupMembers", members({{"boss", "OWNER"}, {"u2", "Sale"}})}});
    h.fake.enqueue(listing(Json::array({a})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(a));
    QVERIFY(h.waitForDetails("A"));
    QVERIFY(h.groups().isActiveGroupAdmin());

    if (status == 0) {
      h.fake.closePort();
    } else {
      // Answers the role change itself; its body is empty, so the new role in the state comes from
      // the call's own arguments.
      h.fake.enqueue(FakeHttpService::json(status, Json::object()));
    }
    QCOMPARE(QCoro::waitFor(h.groups().assignRole("u2", "Stock")), changed);
    const QString expectedRole = changed ? QStringLiteral("Stock") : QStringLiteral("Sale");
    QCOMPARE(roleOf(*h.state().activeGroup, "u2"), expectedRole);
    // The group is held twice, as the active record and as a list entry, and both must show the
    // same role after the call.
    QCOMPARE(roleOf(h.state().groups.first(), "u2"), expectedRole);
    QCOMPARE(h.state().error.value_or(QString()), error);
    // A refusal by status returns false without an error text or a log line; only a failure to
    // reach the service is logged and shown.
    QCOMPARE(log.count(QStringLiteral("Failed to assign role: ")), status == 0 ? 1 : 0);
    // With the port closed no role request was recorded, and last() would return one from the load
    // before.
    if (status != 0) {
      const auto& put = h.fake.requests().last();
      QCOMPARE(put.method, QByteArray("PUT"));
      QCOMPARE(put.path, QByteArray("/groups/A/members/u2/role"));
      QVERIFY(put.json() == Json({{"role", "Stock"}}));
    }
  }

  // Details asked for before a role change can answer after it, with the role as it was:
  // the change stays shown, and the next load brings the group as the service has it.
  void detailsAnsweredAfterARoleChangeDoNotUndoIt() {
    Harness h;
    h.signIn("boss");
    const Json before = group("A", "A", 9, {{"groupMembers", members({{"boss", "OWNER"}, {"u2", "Sale"}})}});
    h.fake.enqueue(listing(Json::array({before})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(before));
    QVERIFY(h.waitForDetails("A"));

    FakeHttpService::Answer late = details(before);
    late.hold = true;
    h.fake.enqueue(late);
    // Selecting the group that is already active asks for its details again, which puts an answer
    // with the old role on its way.
    h.groups().selectGroup(h.state().groups.first());
    // The role change may start only once this request has been received; otherwise the details
    // would not be older than the change.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    h.fake.enqueue(FakeHttpService::json(200, Json::object()));
    QVERIFY(QCoro::waitFor(h.groups().assignRole("u2", "Stock")));
    QVERIFY(h.fake.release());
    QTRY_COMPARE(h.fake.heldCount(), 0);
    QTest::qWait(50);  // the late answer's turn on the event loop
    QCOMPARE(roleOf(*h.state().activeGroup, "u2"), QStringLiteral("Stock"));
    QCOMPARE(roleOf(h.state().groups.first(), "u2"), QStringLiteral("Stock"));

    // The service now has the new role itself, and a newer time. This load was asked for after the
    // change, so its members are taken as they come.
    const Json after = group("A", "A", 10, {{"groupMembers", members({{"boss", "OWNER"}, {"u2", "Stock"}})}});
    h.fake.enqueue(listing(Json::array({after})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(after));
    QCoro::waitFor(h.groups().refresh());
    QTRY_COMPARE(roleOf(*h.state().activeGroup, "u2"), QStringLiteral("Stock"));
  }

  void onlyARealSwitchRebuildsTheGroupScopedProviders() {
    Harness h;
    h.signIn("u1");
    const Json a = group("A", "A", 9, {{"groupMembers", members({{"u1", "Sale"}})}});
    const Json b = group("B", "B", 5, {{"groupMembers", members({{"u1", "Sale"}})}});
    // P is in the loaded list but lacks the group flag, so businessGroupsProvider must leave it
    // out and report only A and B.
    const Json p = group("P", "Personal", 1, {{"isGroup", false}});
    h.fake.enqueue(listing(Json::array({a, b, p})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(a));

    std::vector<std::optional<QString>> probeGroups;
    int activeRecords = 0;
    int permissionChanges = 0;
    QStringList switcher;
    auto probe = h.container->listen(scopedProbeProvider, [&](ScopedProbe& s) { probeGroups.push_back(s.state()); });
    auto active = h.container->listen(activeGroupProvider, [&](const auto&) { ++activeRecords; });
    auto permissions = h.container->listen(groupPermissionsProvider, [&](const auto&) { ++permissionChanges; });
    auto business = h.container->listen(businessGroupsProvider,
                                        [&](const QList<BusinessGroup>& groups) { switcher = ids(groups); });
    QVERIFY(h.waitForDetails("A"));
    QCOMPARE(switcher, QStringList({"A", "B"}));
    QCOMPARE(probeGroups.back(), std::optional<QString>("A"));

    // A reload that keeps A: new records, no rebuild, no permission news.
    g_scopedBuilds = 0;
    // Cleared after the first load, whose build and notifications would otherwise be counted. From
    // here the counters record the reload and the steps after it.
    activeRecords = permissionChanges = 0;
    h.fake.enqueue(listing(Json::array({a, b, p})));
    h.fake.enqueue(listing(Json::array()));
    h.fake.enqueue(details(a));
    QCoro::waitFor(h.groups().refresh());
    QVERIFY(h.waitForDetails("A"));
    QCOMPARE(g_scopedBuilds, 0);
    QVERIFY(activeRecords >= 2);  // the load and the details each set a new record
    QCOMPARE(permissionChanges, 0);

    // A switch to a group with the same role: one rebuild, still no permission news.
    h.fake.enqueue(details(b));
    h.groups().selectGroup(h.state().groups.at(1));
    QVERIFY(h.waitForDetails("B"));
    // B has the same role as A, so the id changes but the permissions do not: the probe is built
    // once and the permission listener stays silent.
    QCOMPARE(g_scopedBuilds, 1);
    QCOMPARE(probeGroups.back(), std::optional<QString>("B"));
    QCOMPARE(permissionChanges, 0);

    // Signing out: one more rebuild, now without a group.
    h.signOut();
    QCOMPARE(g_scopedBuilds, 2);
    QCOMPARE(probeGroups.back(), std::nullopt);
    // Going from the seller's permissions to none is the first change since the counters were
    // cleared.
    QCOMPARE(permissionChanges, 1);
    QTRY_VERIFY(!h.state().isLoading);
    QVERIFY(h.state().groups.isEmpty());
    QVERIFY(switcher.isEmpty());

    // Signing in again restores B from the cache at once: one rebuild for it.
    h.signIn("u1", {listing(Json::array({a, b, p})), listing(Json::array()), details(b)});
    QCOMPARE(g_scopedBuilds, 3);
    // B was the active group stored for u1 before the sign-out, so the cache of that user names it
    // and not the newest group A.
    QCOMPARE(probeGroups.back(), std::optional<QString>("B"));
    QVERIFY(h.waitForDetails("B"));
    // Still 3, for the switch, the sign-out and the restore. The load confirms B, so the id does
    // not change and nothing is built again.
    QCOMPARE(g_scopedBuilds, 3);
  }

  void theGroupsAreReloadedEveryInterval() {
    Harness h(20ms);
    h.signIn("boss");
    // Loads may overlap at this pace, so one answer serves listings and details alike.
    Json a = group("A", "A", 1);
    // Listings read "groups" and details read "group", so the same object answers whichever
    // request comes next.
    Json answer{{"groups", Json::array({a})}, {"group", a}};
    for (int i = 0; i < 30; ++i) h.fake.enqueue(FakeHttpService::json(200, answer));
    (void)h.groups();
    QTRY_VERIFY(h.detailRequests("A") >= 3);
    // Each details request follows the two listings of its load, so 3 of them imply at least 6
    // listings, even when loads overlap.
    QVERIFY(h.groupListings() >= 6);
    QCOMPARE(h.state().activeGroup->id, QStringLiteral("A"));
  }
};

VARNOK_TEST_MAIN(GroupProviderTest)
#include "group_provider_test.moc"

/*
 * Drives ApiService against a fake HTTP service and checks what is sent, what the caller gets back
 * and what is kept afterwards. A test queues answers in order, starts a call through run() or
 * settle(), then looks at the recorded requests, the captured log, the keyring and the
 * preferences. Rig ties one client to one fake and a keyring in memory, while settle() turns
 * exceptions into values that can be compared. Where timing matters, an answer is held back until
 * the test lets it go, so the order of events does not depend on the speed of the machine.
 */
#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/utils/log.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Compared as whole text, so a change of wording in the client has to be made here too. A
// connection that fails or ends early gives the first sentence and a passed time limit the second.
// The third stands for a redirect to another origin and for a sign-in without an environment.
const QString kNoConnection = QStringLiteral("No internet connection. Check your network and try again.");
const QString kSlow = QStringLiteral("The server is taking too long to respond. Please try again.");
const QString kUnreachable = QStringLiteral("Could not reach the server. Check your connection and try again.");
const QString kUnexpected = QStringLiteral("The server sent an unexpected response. Please try again.");
const QString kWrong = QStringLiteral("Something went wrong. Please try again.");

// A complete answer that signs in. Tests that need another user or a broken answer change a copy.
const Json kSignInAnswer = {{"user", {{"id", "u1"}, {"email", "ann@shop.test"}, {"name", "Ann"}}},
                            {"accessToken", "a1"},
                            {"refreshToken", "r1"}};

using testenv::pointEnvironmentAt;
using testenv::scratch;
using testenv::unloadEnvironment;

// What a guarded call ended with: an answer or the sentence of its ApiException.
struct Outcome {
  // Set whenever the service answered, whatever the status: a 401 or 404 is a response here, not a
  // failure.
  std::optional<ApiResponse> response;
  QString failure;
};

// The task is taken by value, so this coroutine's frame owns it while it is suspended. A QCoro
// task starts when it is created, so the call is already under way when a test gets the Outcome
// task back.
QCoro::Task<Outcome> settle(QCoro::Task<ApiResponse> task) {
  try {
    // Kept out of the braces: GCC 12 frees a value awaited inside a braced initialiser.
    ApiResponse response = co_await task;
    co_return Outcome{std::move(response), {}};
  } catch (const ApiException& e) {
    co_return Outcome{std::nullopt, e.message()};
  } catch (const std::exception& e) {
    // The prefix keeps such an error from matching one of the expected sentences, so an exception
    // of the wrong type fails the test that compares them.
    co_return Outcome{std::nullopt, QStringLiteral("not an ApiException: ") + QString::fromUtf8(e.what())};
  }
}

// Sets the limit for ordinary calls and the one for postFile(). The sign-in limit and the size
// bounds keep their defaults.
ApiService::Options limits(int requestMs, int uploadMs) {
  ApiService::Options options;
  options.requestTimeout = std::chrono::milliseconds(requestMs);
  options.uploadTimeout = std::chrono::milliseconds(uploadMs);
  return options;
}

// QCOMPARE cannot print a Json; its text form can be compared and shown.
QString text(const Json& j) { return QString::fromStdString(j.dump()); }

// Turns an event loop until the call has ended. A test that has to act in the middle of a call
// keeps the task from settle() and waits for it later.
Outcome run(QCoro::Task<ApiResponse> task) { return QCoro::waitFor(settle(std::move(task))); }

// A keyring that refuses to store one entry, to see that a half-stored session is undone.
class RefusingSecretStore : public SecretStore {
 public:
  explicit RefusingSecretStore(QString refused) : m_refused(std::move(refused)) {}
  QCoro::Task<std::optional<QString>> read(QString name) override {
    const auto it = m_entries.find(name);
    co_return it == m_entries.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  // The throw comes before anything is stored and reaches the caller at its co_await. Other names
  // are stored as usual.
  QCoro::Task<void> write(QString name, QString value) override {
    if (name == m_refused) throw std::runtime_error("The keyring refused the entry");
    m_entries[name] = value;
    co_return;
  }
  QCoro::Task<void> remove(QString name) override {
    m_entries.erase(name);
    co_return;
  }
  // Open to the test, which still looks into it after the client has taken over the store.
  std::map<QString, QString> m_entries;

 private:
  QString m_refused;
};

// An in-memory keyring that counts its reads, so a test can tell it was not asked. While
// `unanswered` is above zero, each read fails as a keyring that does not answer.
class CountingSecretStore : public MemorySecretStore {
 public:
  // A read that fails is counted as well. With unanswered at 2, two failed reads and two good ones
  // make 4.
  QCoro::Task<std::optional<QString>> read(QString name) override {
    ++reads;
    if (unanswered > 0) {
      --unanswered;
      throw std::runtime_error("The keyring did not answer");
    }
    co_return co_await MemorySecretStore::read(name);
  }
  int reads = 0;
  int unanswered = 0;
};

// One client against one fake service, with an in-memory keyring.
struct Rig {
  explicit Rig(ApiService::Options options = {}) {
    // Loads the process-wide environment with this fake's address. A test that wants no
    // environment must therefore unload it after its Rig is built, not before.
    pointEnvironmentAt(fake.baseUrl());
    auto store = std::make_unique<CountingSecretStore>();
    // Taken before the store moves into the client. From then on the pointer is good for as long
    // as api lives.
    secrets = store.get();
    api = std::make_unique<ApiService>(std::move(store), options);
  }

  // The session an earlier run left: the tokens, and a user record unless one is stored.
  void restore(const QString& access, const QString& refresh) {
    QCoro::waitFor(secrets->write("access_token", access));
    QCoro::waitFor(secrets->write("refresh_token", refresh));
    // The record has to be there before loadSession(): without one the client does not ask the
    // keyring, and both tokens would stay unset. A record that a test stored beforehand is left as
    // it is.
    if (!prefs::open()->contains("user_json"))
      prefs::open()->setValue("user_json", R"({"id":"u1","email":"ann@shop.test","name":null})");
    QCoro::waitFor(api->loadSession());
  }

  // Looks into the entries directly and not through read(), so a check does not raise the counter.
  [[nodiscard]] std::optional<QString> stored(const QString& name) const {
    const auto it = secrets->entries().find(name);
    return it == secrets->entries().end() ? std::nullopt : std::optional<QString>(it->second);
  }

  // Declared before api and so destroyed after it: the client is gone before the service it talks
  // to.
  FakeHttpService fake;
  CountingSecretStore* secrets = nullptr;  // Not owned.
  std::unique_ptr<ApiService> api;
};

}  // namespace

class ApiServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test calls this before each test function and again before each data row. The preferences
  // outlive a Rig, so a user record left by one row would otherwise be restored in the next.
  void init() { testenv::forgetPreferences(); }

  // The two bodies differ in the price, 18 and 18.0. A client that turned numbers into one form
  // would change one of them. An empty body marks a verb that sends none.
  void everyVerbSendsTheKeyTheTokenAndJson_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << QByteArray("GET") << QByteArray();
    QTest::newRow("POST") << QByteArray("POST") << QByteArray(R"({"name":"Soap","price":18})");
    QTest::newRow("PUT") << QByteArray("PUT") << QByteArray(R"({"name":"Soap","price":18.0})");
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
  }

  void everyVerbSendsTheKeyTheTokenAndJson() {
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, body);
    Rig rig;
    rig.restore("a1", "r1");
    rig.fake.enqueue(FakeHttpService::json(200, Json::array()));
    const QString path = ApiConstants::products("g1");
    const Json json = body.isEmpty() ? Json() : json::parse(body);
    QCoro::Task<ApiResponse> task = verb == "GET"    ? rig.api->get(path)
                                    : verb == "POST" ? rig.api->post(path, json)
                                    : verb == "PUT"  ? rig.api->put(path, json)
                                                     : rig.api->del(path);
    const Outcome outcome = run(std::move(task));
    // The checks below read through the optional, so a failed call has to stop the test here,
    // where its sentence can still be shown.
    QVERIFY2(outcome.response, qPrintable(outcome.failure));
    QCOMPARE(outcome.response->status, 200);
    QCOMPARE(outcome.response->body, QByteArray("[]"));

    const auto& request = rig.fake.requests().at(0);
    QCOMPARE(request.method, verb);
    QCOMPARE(request.path, QByteArray("/groups/g1/products"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("X-API-Key"), QByteArray("test-key-0000"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer a1"));
    QCOMPARE(request.body, body);  // integers and decimals keep their form
  }

  // Without restore() the client holds no tokens. The key goes out all the same, as it does not
  // depend on a session.
  void signedOutRequestsCarryNoBearerToken() {
    Rig rig;
    rig.fake.enqueue(FakeHttpService::json(200, Json::object()));
    QVERIFY(run(rig.api->get("/groups")).response);
    QVERIFY(!rig.fake.requests().at(0).hasHeader("Authorization"));
    QCOMPARE(rig.fake.requests().at(0).header("X-API-Key"), QByteArray("test-key-0000"));
  }

  // The map replaces the path's query as a whole: stale=1 is gone although the map does not name
  // it. Values are encoded, so "a b&c=d" becomes a%20b%26c%3Dd and cannot split into further
  // parameters.
  void queryMapReplacesThePathsQueryAndStaysOutOfTheLabel() {
    Rig rig;
    rig.fake.enqueue(FakeHttpService::text(404, "missing"));
    devlog::Capture log;
    const Outcome outcome =
        run(rig.api->get("/groups?canonical=false&stale=1", QueryMap{{"canonical", "true"}, {"q", "a b&c=d"}}));
    // A 404 comes back as a normal response, and is logged as well. The caller has to look at the
    // status itself.
    QCOMPARE(outcome.response->status, 404);
    QCOMPARE(rig.fake.requests().at(0).path, QByteArray("/groups"));
    QCOMPARE(rig.fake.requests().at(0).query, QByteArray("canonical=true&q=a%20b%26c%3Dd"));
    QCOMPARE(log.lines(), QStringList{"API [GET /groups] 404: missing"});
  }

  void pathWithoutQueryMapKeepsItsOwnQuery() {
    Rig rig;
    rig.fake.enqueue(FakeHttpService::json(200, Json::array()));
    QVERIFY(run(rig.api->get("/groups?canonical=true")).response);
    QCOMPARE(rig.fake.requests().at(0).query, QByteArray("canonical=true"));
  }

  void unauthorisedAnswerRefreshesOnceAndRepeatsWithTheNewToken() {
    Rig rig;
    rig.restore("a1", "r1");
    // Queued in the order they are used: the first refusal, the answer to the refresh, and the
    // refusal of the repeat. Three requests in total show that a second 401 does not start a
    // second refresh, so a call cannot go round in a loop.
    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "expired"}}));
    rig.fake.enqueue(FakeHttpService::json(200, {{"accessToken", "a2"}, {"refreshToken", "r2"}}));
    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "still no"}}));
    devlog::Capture log;

    const Outcome outcome = run(rig.api->post("/groups/g1/sales", Json{{"total", 18}}));

    QCOMPARE(outcome.response->status, 401);  // the repeat's answer, whatever it is
    const auto& requests = rig.fake.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(1).method, QByteArray("POST"));
    QCOMPARE(requests.at(1).path, QByteArray("/auth/refresh"));
    // The refresh identifies itself by the refresh token in the header, where other calls carry
    // the access token, and has no body.
    QCOMPARE(requests.at(1).header("Authorization"), QByteArray("Bearer r1"));
    QCOMPARE(requests.at(1).header("X-API-Key"), QByteArray("test-key-0000"));
    QVERIFY(requests.at(1).body.isEmpty());
    QCOMPARE(requests.at(2).header("Authorization"), QByteArray("Bearer a2"));
    QCOMPARE(requests.at(2).body, QByteArray(R"({"total":18})"));
    // The new access token is kept in memory and stored; the refresh token stays as it was.
    QCOMPARE(rig.api->accessToken(), std::optional<QString>("a2"));
    QCOMPARE(rig.api->refreshToken(), std::optional<QString>("r1"));
    QCOMPARE(rig.stored("access_token"), std::optional<QString>("a2"));
    QCOMPARE(rig.stored("refresh_token"), std::optional<QString>("r1"));
    // One line for the whole call, with the answer the caller got. The first 401 was dealt with by
    // the refresh and leaves no line.
    QCOMPARE(log.lines(), QStringList{R"(API [POST /groups/g1/sales] 401: {"error":"still no"})"});
  }

  // With no refresh token there is nothing to try, so the first 401 goes straight back to the
  // caller and is logged.
  void unauthorisedWithoutRefreshTokenSendsNoRefresh() {
    Rig rig;
    rig.fake.enqueue(FakeHttpService::text(401, "no token"));
    devlog::Capture log;
    const Outcome outcome = run(rig.api->get("/groups"));
    QCOMPARE(outcome.response->status, 401);
    QCOMPARE(rig.fake.requests().size(), 1);
    QCOMPARE(log.lines(), QStringList{"API [GET /groups] 401: no token"});
  }

  void failedRefreshReturnsTheFirstAnswerAndKeepsTheSession_data() {
    QTest::addColumn<FakeHttpService::Answer>("refreshAnswer");
    // Tells a refusal from a breakdown. A refresh answered with an error status adds no line of
    // its own; one whose answer cannot be used or does not arrive adds one.
    QTest::addColumn<int>("refreshFailureLines");
    QTest::newRow("refused") << FakeHttpService::json(401, {{"error", "revoked"}}) << 0;
    QTest::newRow("not JSON") << FakeHttpService::text(200, "<html>") << 1;
    QTest::newRow("token not text") << FakeHttpService::json(200, {{"accessToken", 7}}) << 1;
    QTest::newRow("connection dropped") << FakeHttpService::json(200, Json::object()).dropped() << 1;
  }

  // However the refresh fails, the caller gets the first 401 with its own body, and nothing is
  // sent again. The tokens stay too, even after a refusal: a failed refresh does not sign the user
  // out.
  void failedRefreshReturnsTheFirstAnswerAndKeepsTheSession() {
    QFETCH(FakeHttpService::Answer, refreshAnswer);
    QFETCH(int, refreshFailureLines);
    Rig rig;
    rig.restore("a1", "r1");
    rig.fake.enqueue(FakeHttpService::text(401, "first"));
    rig.fake.enqueue(refreshAnswer);
    devlog::Capture log;
    const Outcome outcome = run(rig.api->get("/groups"));
    QCOMPARE(outcome.response->status, 401);
    QCOMPARE(outcome.response->body, QByteArray("first"));
    QCOMPARE(rig.fake.requests().size(), 2);
    QCOMPARE(log.count("Token refresh failed: "), refreshFailureLines);
    QCOMPARE(log.count("API [GET /groups] 401: first"), 1);
    QCOMPARE(rig.api->accessToken(), std::optional<QString>("a1"));
    QCOMPARE(rig.api->refreshToken(), std::optional<QString>("r1"));
  }

  void timeLimitCoversRequestRefreshAndRepeatTogether() {
    // Each step alone is well inside the limit; together they are not.
    Rig rig(limits(200, 10000));
    rig.restore("a1", "r1");
    // The last argument delays the answer, in milliseconds. 150 for the refusal and 150 for the
    // refresh make 300, past the limit of 200. A limit that started anew with each step would let
    // this call through.
    rig.fake.enqueue(FakeHttpService::text(401, "expired", 150));
    rig.fake.enqueue(FakeHttpService::json(200, {{"accessToken", "a2"}}, 150));
    rig.fake.enqueue(FakeHttpService::json(200, Json::array()));
    devlog::Capture log;

    const Outcome outcome = run(rig.api->get("/groups"));

    QCOMPARE(outcome.failure, kSlow);
    QCOMPARE(log.count("API [GET /groups] timeout: "), 1);
    // The late refresh still completes and keeps its token, but the call was abandoned:
    // nothing is sent again for it.
    QTRY_COMPARE(rig.api->accessToken(), std::optional<QString>("a2"));
    // The first request and the refresh. The third answer in the queue stays unused.
    QCOMPARE(rig.fake.requests().size(), 2);
  }

  void aLate401IsNeverRepeatedUnderTheNextUsersSession() {
    Rig rig;
    rig.restore("a1", "r1");
    // Held back until release(), so the 401 arrives after the change of user, however fast the
    // machine is. Meanwhile the sign-in gets the next answer in the queue.
    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "expired"}}).held());
    Json other = kSignInAnswer;
    other["user"]["id"] = "u2";
    other["accessToken"] = "b1";
    other["refreshToken"] = "rb1";
    rig.fake.enqueue(FakeHttpService::json(200, other));
    QCoro::Task<Outcome> sale = settle(rig.api->post("/groups/g1/sales", Json{{"id", "s1"}}));
    // Once the fake holds an answer, the post has arrived there. Signing in before that could give
    // the held answer to the sign-in instead.
    QTRY_COMPARE(rig.fake.heldCount(), 1);

    // The first user signs out and the next one signs in while the post is under way.
    QCoro::waitFor(rig.api->signOut());
    QCOMPARE(QCoro::waitFor(rig.api->signIn("bo@shop.test", "pa55word")), std::nullopt);
    rig.fake.release();
    const Outcome outcome = QCoro::waitFor(sale);

    QCOMPARE(outcome.response->status, 401);
    // No refresh with the new user's token, and no repeat under it: the sale stays the
    // first user's, to be sent again when that user signs in.
    QCOMPARE(rig.fake.requests().size(), 2);
    // The second request is the sign-in; a refresh would have gone to /auth/refresh.
    QCOMPARE(rig.fake.requests().at(1).path, QByteArray("/auth/login"));
    QCOMPARE(rig.api->accessToken(), std::optional<QString>("b1"));
  }

  void aCallPastItsLimitFreesItsConnection() {
    // Qt keeps six connections to a host. Six listings whose answers never come must not
    // keep the seventh from going out once their time limits have passed.
    Rig rig(limits(150, 10000));
    for (int i = 0; i < 6; ++i) rig.fake.enqueue(FakeHttpService::json(200, Json::array()).held());
    rig.fake.enqueue(FakeHttpService::json(200, Json{{"products", Json::array()}}));
    std::vector<QCoro::Task<Outcome>> stuck;
    for (int i = 0; i < 6; ++i) stuck.push_back(settle(rig.api->get("/groups/g1/products")));
    // Waits until the six calls have run into their limit of 150 ms before the seventh starts. If
    // their connections were still taken, the seventh would wait for a free one and fail at its
    // own limit, without a response.
    for (auto& call : stuck) QCOMPARE(QCoro::waitFor(call).failure, kSlow);

    const Outcome next = run(rig.api->get("/groups/g1/products"));
    QVERIFY2(next.response, qPrintable(next.failure));
    QCOMPARE(next.response->status, 200);
  }

  // The six listings fill the connections Qt opens to one host, and none is let go until the sale
  // has its answer. The sale can come through only if writes do not queue for the same
  // connections.
  void aWriteNeverWaitsBehindSlowListings() {
    Rig rig;
    for (int i = 0; i < 6; ++i) rig.fake.enqueue(FakeHttpService::json(200, Json::array()).held());
    std::vector<QCoro::Task<Outcome>> slow;
    for (int i = 0; i < 6; ++i) slow.push_back(settle(rig.api->get("/groups/g1/products")));
    QTRY_COMPARE(rig.fake.heldCount(), 6);

    // Queued once the six listings have their answers assigned, so this one is left for the sale.
    rig.fake.enqueue(FakeHttpService::json(201, Json{{"sales", Json::array()}}));
    const Outcome sale = run(rig.api->post("/groups/g1/sales", Json{{"id", "s1"}}));
    QVERIFY2(sale.response, qPrintable(sale.failure));
    QCOMPARE(sale.response->status, 201);
    // Lets go until the fake reports that nothing more is held. The listings then end with 200:
    // they were slow, but the sale did not push them out.
    while (rig.fake.release()) {
    }
    for (auto& call : slow) QCOMPARE(QCoro::waitFor(call).response->status, 200);
  }

  // A connection that ends before any answer may have carried the write to the service,
  // and Qt sends a request again by itself then: only a write with its Idempotency-Key
  // may go twice (the service answers the repeat with its first answer); any other goes
  // once and fails as the connection did.
  void aWriteGoesAgainOnADroppedConnectionOnlyWithItsKey_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("POST") << QByteArray("POST") << false;
    QTest::newRow("PUT") << QByteArray("PUT") << false;
    QTest::newRow("DELETE") << QByteArray("DELETE") << false;
    QTest::newRow("POST with its key") << QByteArray("POST") << true;
    QTest::newRow("DELETE with its key") << QByteArray("DELETE") << true;
  }
  void aWriteGoesAgainOnADroppedConnectionOnlyWithItsKey() {
    QFETCH(QByteArray, verb);
    QFETCH(bool, keyed);
    Rig rig;
    rig.restore("a1", "r1");
    // The first attempt ends without an answer, and a good answer lies ready for a second one. An
    // unkeyed write that was repeated would thus succeed, and fail both checks below.
    rig.fake.enqueue(FakeHttpService::json(201, Json{{"id", "p1"}}).closedUnanswered());
    rig.fake.enqueue(FakeHttpService::json(201, Json{{"id", "p1"}}));
    const QString path = ApiConstants::products("g1");
    const Json body{{"name", "Soap"}};
    const HeaderList key{{"Idempotency-Key", "k1"}};
    // PUT has no keyed row, so its branch does not look at keyed.
    QCoro::Task<ApiResponse> task = verb == "POST" ? (keyed ? rig.api->post(path, body, key) : rig.api->post(path, body))
                                    : verb == "PUT" ? rig.api->put(path, body)
                                    : keyed         ? rig.api->del(path, key)
                                                    : rig.api->del(path);
    const Outcome outcome = run(std::move(task));
    if (!keyed) {
      QCOMPARE(outcome.failure, kNoConnection);
      QCOMPARE(rig.fake.requests().size(), 1);
      QCOMPARE(rig.fake.requests().at(0).method, verb);
      return;
    }
    QVERIFY2(outcome.response, qPrintable(outcome.failure));
    QCOMPARE(outcome.response->status, 201);
    // One repeat and no more. Both attempts must show the same key, or the service could not match
    // the second to the first.
    QCOMPARE(rig.fake.requests().size(), 2);
    for (const auto& request : rig.fake.requests()) {
      QCOMPARE(request.method, verb);
      QCOMPARE(request.header("Idempotency-Key"), QByteArray("k1"));
    }
  }

  // The bounds are inclusive: 2,000 bytes pass and 2,001 do not. The row with 1,000 bytes would
  // fit a listing but is past the 500 of a record, which shows that the answer to a write has a
  // bound of its own.
  void anAnswerLargerThanItsKindIsRefusedUnread_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refused");
    // The rig's limits: 2,000 bytes for a listing, 500 for a record.
    QTest::newRow("listing at its limit") << QByteArray("GET") << 2000 << false;
    QTest::newRow("listing over its limit") << QByteArray("GET") << 2001 << true;
    QTest::newRow("write answer within a listing's limit") << QByteArray("POST") << 1000 << true;
    QTest::newRow("write answer at its limit") << QByteArray("POST") << 500 << false;
  }
  void anAnswerLargerThanItsKindIsRefusedUnread() {
    QFETCH(QByteArray, verb);
    QFETCH(int, size);
    QFETCH(bool, refused);
    ApiService::Options options;
    options.maxListingBytes = 2000;
    options.maxRecordBytes = 500;
    Rig rig(options);
    rig.fake.enqueue(FakeHttpService::text(200, QByteArray(size, 'x')));
    devlog::Capture log;

    const Outcome outcome =
        run(verb == "GET" ? rig.api->get("/groups/g1/products") : rig.api->post("/groups/g1/sales", Json::object()));

    // The caller gets a sentence without sizes; the reason goes into the single log line.
    if (refused) {
      QCOMPARE(outcome.failure, QStringLiteral("The server sent more data than expected. Please try again later."));
      QCOMPARE(log.lines().size(), 1);
      QVERIFY2(log.lines().at(0).contains(QStringLiteral("] answer too large: ")), qPrintable(log.lines().at(0)));
    } else {
      QVERIFY2(outcome.response, qPrintable(outcome.failure));
      QCOMPARE(outcome.response->body.size(), size);
    }
  }

  // The client's own bound on a listing: a shop four times a real one's size (some 60 MB
  // of sales) is read with room to spare; an answer that declares more than the bound is
  // refused before any of its body is read.
  void theListingBoundHoldsAShopFourTimesTheSize_data() {
    // 72 MiB are 75,497,472 bytes, well above the 60 MB named above. The other row lies one byte
    // past the constant, so it moves along when the bound is changed.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("200,000 sales lines and more") << qint64(72) * 1024 * 1024 << false;
    QTest::newRow("past the bound") << ApiService::kMaxListingBytes + 1 << true;
  }
  void theListingBoundHoldsAShopFourTimesTheSize() {
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    Rig rig;
    // Qt::Uninitialized skips the filling of a very large block whose bytes are not looked at.
    if (refused) {
      // Declared but never sent: the body is never written here, nor read there.
      rig.fake.enqueue(FakeHttpService::text(200, QByteArray(qsizetype(size) - 1024, Qt::Uninitialized)).dropped());
    } else {
      rig.fake.enqueue(FakeHttpService::text(200, QByteArray(qsizetype(size), 'x')));
    }

    const Outcome outcome = run(rig.api->get("/groups/g1/sales"));

    if (refused) {
      QCOMPARE(outcome.failure, QStringLiteral("The server sent more data than expected. Please try again later."));
    } else {
      QVERIFY2(outcome.response, qPrintable(outcome.failure));
      QCOMPARE(outcome.response->body.size(), size);
    }
  }

  // Answers are read as they arrive, into one buffer of the declared length: whatever
  // size, the body is the one sent, byte for byte.
  void anAnswerOfAnySizeArrivesWhole_data() {
    // The largest size is 6,291,463 bytes, an odd number. It does not divide evenly into blocks of
    // an even size, so the last piece is a short one.
    QTest::addColumn<int>("size");
    QTest::newRow("small, read at once") << 1500;
    QTest::newRow("a few pieces") << 256 * 1024;
    QTest::newRow("a shop's listing, in many pieces") << 6 * 1024 * 1024 + 7;
  }

  void anAnswerOfAnySizeArrivesWhole() {
    QFETCH(int, size);
    Rig rig;
    QByteArray sent(size, Qt::Uninitialized);
    // Steps through the alphabet seven letters at a time and repeats after 4,093 bytes, because
    // 4,093 * 7 + 1 = 28,652 = 26 * 1,102. As 4,093 is an odd prime, a block of a power of two
    // does not line up with it: if 4,096 bytes were lost or doubled, what follows would be three
    // places off and the comparison would fail.
    for (int i = 0; i < size; ++i) sent[i] = char('a' + (i * 7 + i / 4093) % 26);
    rig.fake.enqueue(FakeHttpService::text(200, sent));

    const Outcome outcome = run(rig.api->get("/groups/g1/sales"));

    QVERIFY2(outcome.response, qPrintable(outcome.failure));
    QCOMPARE(outcome.response->status, 200);
    QCOMPARE(outcome.response->body.size(), sent.size());
    QVERIFY(outcome.response->body == sent);
  }

  // A long answer whose connection ends before the length it declared is a failure of
  // the connection, not a shorter answer, however much of it came.
  void anAnswerCutShortIsAConnectionFailure_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("small") << 1500;
    QTest::newRow("a shop's listing, in many pieces") << 6 * 1024 * 1024;
  }
  // The status line with its 200 has already come when the connection ends. The call must still
  // fail as a whole, so a caller does not take half a listing for a full one.
  void anAnswerCutShortIsAConnectionFailure() {
    QFETCH(int, size);
    Rig rig;
    rig.fake.enqueue(FakeHttpService::text(200, QByteArray(size, 'x')).cutShort());
    const Outcome outcome = run(rig.api->get("/groups/g1/sales"));
    QVERIFY(!outcome.response);
    QCOMPARE(outcome.failure, kNoConnection);
  }

  // Both answers take 300 ms, past the 200 of an ordinary call and far inside the 10,000 of an
  // upload. The listing that fails first shows that the delay is long enough to matter.
  void uploadGetsTheLongerLimit() {
    QTemporaryDir dir;
    const QString photo = dir.filePath("soap.jpg");
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 jpeg bytes");
    // Closed here so that the content is on disk before postFile() reads the path.
    file.close();

    Rig rig(limits(200, 10000));
    rig.fake.enqueue(FakeHttpService::json(200, Json::array(), 300));
    rig.fake.enqueue(FakeHttpService::json(201, {{"url", "http://files/1.jpg"}}, 300));

    QCOMPARE(run(rig.api->get("/groups")).failure, kSlow);
    const Outcome upload = run(rig.api->postFile({{"upload_type", "product"}, {"associated_id", "p1"}}, photo));
    QVERIFY2(upload.response, qPrintable(upload.failure));
    QCOMPARE(upload.response->status, 201);
  }

  void uploadSendsFieldsThenTheFileAndRepeatsAfterARefresh() {
    QTemporaryDir dir;
    const QString photo = dir.filePath("my \"soap\".png");
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG picture");
    file.close();

    Rig rig;
    rig.restore("a1", "r1");
    rig.fake.enqueue(FakeHttpService::text(401, "expired"));
    rig.fake.enqueue(FakeHttpService::json(200, {{"accessToken", "a2"}}));
    rig.fake.enqueue(FakeHttpService::json(200, {{"url", "http://files/1.png"}}));

    const Outcome outcome = run(rig.api->postFile({{"upload_type", "chat"}, {"associated_id", "g1"}}, photo));

    QCOMPARE(outcome.response->status, 200);
    QCOMPARE(rig.fake.requests().size(), 3);
    // Requests 0 and 2 are the upload and its repeat, with the refresh between them. The repeat
    // needs the whole form again: a file left at its end by the first attempt would arrive empty
    // the second time.
    for (int i : {0, 2}) {
      const auto& request = rig.fake.requests().at(i);
      QCOMPARE(request.path, QByteArray("/photos/upload"));
      // Compared by its start, since the boundary follows in the same header.
      QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
      QCOMPARE(request.header("Accept"), QByteArray("application/json"));
      QCOMPARE(request.header("X-API-Key"), QByteArray("test-key-0000"));
      const auto parts = request.parts();
      // The two fields in the order they were given, then the file as the last part.
      QCOMPARE(parts.size(), 3);
      QCOMPARE(parts.at(0).name, QByteArray("upload_type"));
      QCOMPARE(parts.at(0).data, QByteArray("chat"));
      QCOMPARE(parts.at(1).name, QByteArray("associated_id"));
      QCOMPARE(parts.at(1).data, QByteArray("g1"));
      QCOMPARE(parts.at(2).name, QByteArray("file"));
      QCOMPARE(parts.at(2).fileName, QByteArray("my %22soap%22.png"));  // a quote cannot end the header
      QCOMPARE(parts.at(2).contentType, QByteArray("application/octet-stream"));
      QCOMPARE(parts.at(2).data, QByteArray("\x89PNG picture"));
    }
    QCOMPARE(rig.fake.requests().at(0).header("Authorization"), QByteArray("Bearer a1"));
    QCOMPARE(rig.fake.requests().at(2).header("Authorization"), QByteArray("Bearer a2"));
  }

  // The scenario is a word that the test turns into a fault. Only the start of the log line is
  // compared, as the details after it may come from Qt or the system.
  void failuresBecomeOneSentenceAndOneLogLine_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("logStart");
    QTest::newRow("port closed") << "closed" << kNoConnection << "API [GET /groups] network error: ";
    QTest::newRow("connection dropped") << "dropped" << kNoConnection << "API [GET /groups] network error: ";
    QTest::newRow("no environment") << "unloaded" << kWrong << "API [GET /groups] unexpected error: ";
    QTest::newRow("body does not encode") << "badBody" << kWrong << "API [POST /groups] unexpected error: ";
    QTest::newRow("file to upload missing") << "noFile" << kWrong
                                            << "API [POST FILE /photos/upload] unexpected error: ";
    QTest::newRow("redirect to another origin") << "redirect" << kUnreachable << "API [GET /groups] client error: ";
  }

  void failuresBecomeOneSentenceAndOneLogLine() {
    QFETCH(QString, scenario);
    QFETCH(QString, sentence);
    QFETCH(QString, logStart);
    Rig rig;
    rig.restore("a1", "r1");
    // A second origin that must not see a request. Had the redirect been followed, the key and the
    // token restored above could have gone there.
    FakeHttpService elsewhere;
    // The faults are set up after the Rig, whose constructor loads the environment and needs the
    // fake's address.
    if (scenario == "closed") rig.fake.closePort();
    if (scenario == "dropped") rig.fake.enqueue(FakeHttpService::json(200, Json::object()).dropped());
    if (scenario == "unloaded") unloadEnvironment();
    if (scenario == "redirect") {
      rig.fake.enqueue(FakeHttpService::text(302, "moved").withHeader("Location", (elsewhere.baseUrl() + "/steal").toUtf8()));
    }
    devlog::Capture log;

    // The bytes FF FE are not valid UTF-8, so the body cannot be written as JSON. That failure
    // belongs to the client and gets the general sentence, not the one about the connection.
    QCoro::Task<ApiResponse> task = scenario == "badBody" ? rig.api->post("/groups", Json{{"name", "\xFF\xFE"}})
                                    : scenario == "noFile"
                                        ? rig.api->postFile({}, scratch().filePath("missing.jpg"))
                                        : rig.api->get("/groups");
    const Outcome outcome = run(std::move(task));

    QCOMPARE(outcome.failure, sentence);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith(logStart), qPrintable(log.lines().first()));
    QVERIFY(elsewhere.requests().isEmpty());
  }

  void noCookieOfOneAnswerGoesOutWithTheNext() {
    Rig rig;
    // With Path=/ the cookie applies to the second request as well, so a client that stored it
    // would send it there.
    rig.fake.enqueue(FakeHttpService::json(200, Json::object()).withHeader("Set-Cookie", "sid=abc; Path=/"));
    rig.fake.enqueue(FakeHttpService::json(200, Json::object()));
    QVERIFY(run(rig.api->get("/groups")).response);
    QVERIFY(run(rig.api->get("/groups")).response);
    QVERIFY(!rig.fake.requests().at(1).hasHeader("Cookie"));
  }

  // Only a 200 signs in; a 201 with the same complete body counts as refused. A 200 whose body
  // cannot be used gives the sentence about an unexpected response. For a refusal, the text under
  // "error" is shown as it is. An object in which it is null or absent gives the sentence without
  // a status, and a body of another shape or an error that is not text gives the one with it.
  void signInAnswerGivesSentenceOrSession_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<QString>("sentence");  // empty: signed in
    Json noRefresh = kSignInAnswer;
    noRefresh.erase("refreshToken");
    Json badUser = kSignInAnswer;
    badUser["user"] = {{"id", 5}, {"email", "ann@shop.test"}};
    QTest::newRow("200 signs in") << FakeHttpService::json(200, kSignInAnswer) << "";
    QTest::newRow("200 without refresh token") << FakeHttpService::json(200, noRefresh) << kUnexpected;
    QTest::newRow("200 with a broken user") << FakeHttpService::json(200, badUser) << kUnexpected;
    QTest::newRow("200 not JSON") << FakeHttpService::text(200, "welcome") << kUnexpected;
    QTest::newRow("401 with error text") << FakeHttpService::json(401, {{"error", "Invalid email or password"}})
                                         << "Invalid email or password";
    QTest::newRow("401 not JSON") << FakeHttpService::text(401, "Unauthorized") << "An error occurred (401).";
    QTest::newRow("201 counts as refused") << FakeHttpService::json(201, kSignInAnswer) << "An error occurred.";
    QTest::newRow("400 error null") << FakeHttpService::json(400, {{"error", nullptr}}) << "An error occurred.";
    QTest::newRow("400 error not text") << FakeHttpService::json(400, {{"error", {{"code", 3}}}})
                                        << "An error occurred (400).";
    QTest::newRow("500 JSON array") << FakeHttpService::json(500, Json::array()) << "An error occurred (500).";
  }

  void signInAnswerGivesSentenceOrSession() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(QString, sentence);
    Rig rig;
    rig.fake.enqueue(answer);
    devlog::Capture log;

    const auto result = QCoro::waitFor(rig.api->signIn("ann@shop.test", "pa55word"));

    // No value means signed in, so nullopt becomes the empty text that the table uses for it.
    QCOMPARE(result.value_or(QString()), sentence);
    const auto& request = rig.fake.requests().at(0);
    QCOMPARE(request.path, QByteArray("/auth/login"));
    QCOMPARE(text(request.json()), text({{"email", "ann@shop.test"}, {"password", "pa55word"}}));
    QCOMPARE(request.header("X-API-Key"), QByteArray("test-key-0000"));
    // Signing in is identified by the key alone. Refusals are not logged either: the sentence goes
    // back to the caller.
    QVERIFY(!request.hasHeader("Authorization"));
    QVERIFY(log.lines().isEmpty());

    // The session is kept in memory, in the keyring and in the preferences. These have to agree: a
    // refused sign-in leaves no trace in any of the places checked here.
    const bool signedIn = sentence.isEmpty();
    QCOMPARE(rig.api->user().has_value(), signedIn);
    QCOMPARE(rig.stored("access_token").has_value(), signedIn);
    QCOMPARE(rig.stored("refresh_token").has_value(), signedIn);
    QCOMPARE(prefs::open()->contains("user_json"), signedIn);
    if (signedIn) {
      QCOMPARE(rig.api->user()->name, std::optional<QString>("Ann"));
      QCOMPARE(rig.api->accessToken(), std::optional<QString>("a1"));
      QCOMPARE(rig.stored("refresh_token"), std::optional<QString>("r1"));
      QCOMPARE(prefs::open()->value("user_json").toString(), R"({"id":"u1","email":"ann@shop.test","name":"Ann"})");
    }
  }

  // signIn() reports a failed connection as its result and does not throw, so a caller has one
  // place to look.
  void signInWithoutServiceGivesTheConnectionSentence() {
    Rig rig;
    rig.fake.closePort();
    QCOMPARE(QCoro::waitFor(rig.api->signIn("ann@shop.test", "x")), std::optional<QString>(kNoConnection));
  }

  void signInWithoutEnvironmentGivesTheUnreachableSentence() {
    Rig rig;
    // The same state gives a guarded call such as get() the general sentence; a sign-in has this
    // one of its own.
    unloadEnvironment();
    QCOMPARE(QCoro::waitFor(rig.api->signIn("ann@shop.test", "x")), std::optional<QString>(kUnreachable));
    QVERIFY(rig.fake.requests().isEmpty());
  }

  void sessionThatCannotBeStoredWholeIsNotKeptAtAll() {
    FakeHttpService fake;
    pointEnvironmentAt(fake.baseUrl());
    // Rig builds a CountingSecretStore, so the fake and the client are put together by hand here.
    // Refusing the second of the two tokens makes the sign-in fail halfway through its writes.
    auto store = std::make_unique<RefusingSecretStore>("refresh_token");
    RefusingSecretStore* secrets = store.get();
    ApiService api(std::move(store));
    fake.enqueue(FakeHttpService::json(200, kSignInAnswer));

    const auto result = QCoro::waitFor(api.signIn("ann@shop.test", "pa55word"));

    // The text of the keyring's exception comes back unchanged as the sentence, although the
    // service itself accepted the sign-in.
    QCOMPARE(result, std::optional<QString>("The keyring refused the entry"));
    QVERIFY(!api.user());
    QVERIFY(!api.accessToken());
    QVERIFY(!api.refreshToken());
    QVERIFY(secrets->m_entries.empty());  // the access token written first is gone again
    QVERIFY(!prefs::open()->contains("user_json"));
  }

  void signInAndResetGiveUpAtTheirTimeLimit() {
    ApiService::Options options;
    // One limit covers both calls, signIn() and resetPassword(). Both answers are held, so neither
    // call can end in any other way than by its limit.
    options.signInTimeout = std::chrono::milliseconds(100);
    Rig rig(options);
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer).held());
    rig.fake.enqueue(FakeHttpService::json(200, Json::object()).held());
    devlog::Capture log;

    QCOMPARE(QCoro::waitFor(rig.api->signIn("ann@shop.test", "pa55word")), std::optional<QString>(kSlow));
    QCOMPARE(QCoro::waitFor(rig.api->resetPassword("ann@shop.test")), false);
    // A request given up on is aborted; on a busy machine it may not have reached the
    // service at all by then.
    QVERIFY(rig.fake.requests().size() <= 2);
    QVERIFY(log.lines().isEmpty());

    // The answers that come too late change nothing.
    rig.fake.release();
    QTest::qWait(50);  // nothing marks "ignored": an applied answer would have landed by now
    QVERIFY(!rig.api->user());
    QVERIFY(!rig.api->accessToken());
    // Neither the memory nor the stores may show the late sign-in. Otherwise a user who was told
    // that it failed would find themselves signed in.
    QVERIFY(rig.secrets->entries().empty());
    QVERIFY(!prefs::open()->contains("user_json"));
  }

  void withoutAKeyringTheSessionLastsThisRunOnly() {
    FakeHttpService fake;
    pointEnvironmentAt(fake.baseUrl());
    // The record of an earlier user, u0, is there from the start. It must go as well, not just be
    // spared the new one: the tokens in this store end with the process, and a record without them
    // is of no use to the next start.
    prefs::open()->setValue("user_json", R"({"id":"u0","email":"old@shop.test","name":null})");
    ApiService api(std::make_unique<MemorySecretStore>(/*survivesRestart=*/false));
    fake.enqueue(FakeHttpService::json(200, kSignInAnswer));

    QCOMPARE(QCoro::waitFor(api.signIn("ann@shop.test", "pa55word")), std::nullopt);

    QCOMPARE(api.user()->email, QStringLiteral("ann@shop.test"));
    QCOMPARE(api.accessToken(), std::optional<QString>("a1"));
    // Nothing is left for the next start to restore without its tokens.
    QVERIFY(!prefs::open()->contains("user_json"));
  }

  // An empty column means that the entry is left out of the keyring, not that empty text is
  // stored. A refresh token by itself does not bring the user back.
  void aStoredUserIsRestoredOnlyWithItsAccessToken_data() {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<bool>("restored");
    QTest::newRow("both tokens") << "a1" << "r1" << true;
    QTest::newRow("refresh token only") << "" << "r1" << false;
    QTest::newRow("no tokens") << "" << "" << false;
  }

  void aStoredUserIsRestoredOnlyWithItsAccessToken() {
    QFETCH(QString, access);
    QFETCH(QString, refresh);
    QFETCH(bool, restored);
    prefs::open()->setValue("user_json", R"({"id":"u1","email":"ann@shop.test","name":null})");
    Rig rig;
    if (!access.isEmpty()) QCoro::waitFor(rig.secrets->write("access_token", access));
    if (!refresh.isEmpty()) QCoro::waitFor(rig.secrets->write("refresh_token", refresh));
    QCoro::waitFor(rig.api->loadSession());
    QCOMPARE(rig.api->user().has_value(), restored);
  }

  void resetPasswordIsTrueOnlyFor200_data() {
    QTest::addColumn<QString>("scenario");
    // Zero in the rows where no answer is queued; the test does not read it there.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("200") << "answer" << 200 << true;
    QTest::newRow("201") << "answer" << 201 << false;
    QTest::newRow("404") << "answer" << 404 << false;
    QTest::newRow("no service") << "closed" << 0 << false;
    QTest::newRow("no environment") << "unloaded" << 0 << false;
  }

  void resetPasswordIsTrueOnlyFor200() {
    QFETCH(QString, scenario);
    QFETCH(int, status);
    QFETCH(bool, accepted);
    Rig rig;
    if (scenario == "answer") rig.fake.enqueue(FakeHttpService::json(status, Json::object()));
    if (scenario == "closed") rig.fake.closePort();
    if (scenario == "unloaded") unloadEnvironment();
    devlog::Capture log;
    // A refusal, a closed port and a missing environment give the same false, and none leaves a
    // log line. The caller cannot tell them apart.
    QCOMPARE(QCoro::waitFor(rig.api->resetPassword("ann@shop.test")), accepted);
    if (scenario == "answer") {
      QCOMPARE(rig.fake.requests().at(0).path, QByteArray("/auth/reset-password"));
      QCOMPARE(rig.fake.requests().at(0).body, QByteArray(R"({"email":"ann@shop.test"})"));
    }
    QVERIFY(log.lines().isEmpty());
  }

  void storedUserRecordIsRestoredOnlyWhenReadable_data() {
    // An invalid QVariant stands for a record that is not written at all, which is a different
    // case from one that cannot be read.
    QTest::addColumn<QVariant>("userJson");
    QTest::addColumn<bool>("restored");
    QTest::newRow("valid") << QVariant(R"({"id":"u1","email":"ann@shop.test","name":null})") << true;
    QTest::newRow("not JSON") << QVariant("{user") << false;
    QTest::newRow("id not text") << QVariant(R"({"id":1,"email":"ann@shop.test"})") << false;
    QTest::newRow("absent") << QVariant() << false;
  }

  void storedUserRecordIsRestoredOnlyWhenReadable() {
    QFETCH(QVariant, userJson);
    QFETCH(bool, restored);
    if (userJson.isValid()) prefs::open()->setValue("user_json", userJson);
    Rig rig;
    QCoro::waitFor(rig.secrets->write("access_token", "a1"));
    QCoro::waitFor(rig.secrets->write("refresh_token", "r1"));
    QCoro::waitFor(rig.api->loadSession());
    QCOMPARE(rig.api->user().has_value(), restored);
    if (restored) QCOMPARE(rig.api->user()->email, QStringLiteral("ann@shop.test"));
    // The tokens are loaded whenever a user record is stored, readable or not. Without
    // one (a signed-out install) the keyring is not asked at all.
    const bool stored = userJson.isValid();
    // One read for each of the two tokens.
    QCOMPARE(rig.secrets->reads, stored ? 2 : 0);
    QCOMPARE(rig.api->accessToken(), stored ? std::optional<QString>("a1") : std::nullopt);
    QCOMPARE(rig.api->refreshToken(), stored ? std::optional<QString>("r1") : std::nullopt);
  }

  // Start-up reads the stored session before the window, and the session notifier asks
  // again: the keyring is asked once. A read it did not answer is tried again.
  void theStoredSessionIsReadFromTheKeyringOnce_data() {
    // One load reads two tokens. With 2 unanswered, both reads of the first load fail and the
    // second load reads both again: 2 + 2 = 4. So the client asks for the second token even after
    // the first read failed. With 0, the second load is served from memory and the count stays at
    // 2.
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<int>("reads");
    QTest::addColumn<bool>("restoredAtFirst");
    QTest::newRow("answered") << 0 << 2 << true;
    QTest::newRow("first read unanswered") << 2 << 4 << false;
  }

  void theStoredSessionIsReadFromTheKeyringOnce() {
    QFETCH(int, unanswered);
    QFETCH(int, reads);
    QFETCH(bool, restoredAtFirst);
    prefs::open()->setValue("user_json", R"({"id":"u1","email":"ann@shop.test","name":null})");
    Rig rig;
    QCoro::waitFor(rig.secrets->write("access_token", "a1"));
    QCoro::waitFor(rig.secrets->write("refresh_token", "r1"));
    rig.secrets->unanswered = unanswered;
    devlog::Capture log;
    QCoro::waitFor(rig.api->loadSession());
    QCOMPARE(rig.api->user().has_value(), restoredAtFirst);
    // In the first row this call must not reach the keyring. In the second it completes the
    // restore, which works because the failed load left the user record in place.
    QCoro::waitFor(rig.api->loadSession());
    QCOMPARE(rig.secrets->reads, reads);
    QVERIFY(rig.api->user().has_value());
    QCOMPARE(rig.api->accessToken(), std::optional<QString>("a1"));
  }

  // Tokens found among the preferences are used, written to the keyring and removed from where
  // they were. No user record is stored here, so this move does not depend on one, unlike the
  // reading of tokens from the keyring.
  void tokensInThePreferenceStoreMoveIntoTheKeyring() {
    {
      // The block ends this settings object, and sync() writes its values out first, so the client
      // finds them when it opens the store itself.
      auto settings = prefs::open();
      settings->setValue("access_token", "old-a");
      settings->setValue("refresh_token", "old-r");
      settings->sync();
    }
    Rig rig;
    QCoro::waitFor(rig.api->loadSession());
    QCOMPARE(rig.api->accessToken(), std::optional<QString>("old-a"));
    QCOMPARE(rig.api->refreshToken(), std::optional<QString>("old-r"));
    QCOMPARE(rig.stored("access_token"), std::optional<QString>("old-a"));
    QCOMPARE(rig.stored("refresh_token"), std::optional<QString>("old-r"));
    auto settings = prefs::open();
    QVERIFY(!settings->contains("access_token"));
    QVERIFY(!settings->contains("refresh_token"));
  }

  void signOutForgetsAndRemovesTheSession() {
    Rig rig;
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));
    // Signs in through the client instead of restore(), so what signOut() has to remove is what
    // signIn() itself stored.
    QCOMPARE(QCoro::waitFor(rig.api->signIn("ann@shop.test", "pa55word")), std::nullopt);

    QCoro::waitFor(rig.api->signOut());

    QVERIFY(!rig.api->user());
    QVERIFY(!rig.api->accessToken());
    QVERIFY(!rig.api->refreshToken());
    QVERIFY(rig.secrets->entries().empty());
    QVERIFY(!prefs::open()->contains("user_json"));
    QCOMPARE(rig.fake.requests().size(), 1);  // nothing is sent to sign out
  }

  void refreshFinishingAfterSignOutDoesNotBringTheTokenBack() {
    Rig rig;
    rig.restore("a1", "r1");
    rig.fake.enqueue(FakeHttpService::text(401, "expired"));
    // The refresh is the one held back here, so the sign-out falls between its request and its
    // answer. The a2 that then arrives belongs to a session that is over and must reach neither
    // memory nor the keyring.
    rig.fake.enqueue(FakeHttpService::json(200, {{"accessToken", "a2"}}).held());
    QCoro::Task<Outcome> call = settle(rig.api->get("/groups"));
    // The held answer shows that the refresh is under way; a sign-out before that would test
    // another case.
    QTRY_COMPARE(rig.fake.heldCount(), 1);

    QCoro::waitFor(rig.api->signOut());
    rig.fake.release();
    const Outcome outcome = QCoro::waitFor(call);

    // The call still ends with an answer: the 401 it got first.
    QCOMPARE(outcome.response->status, 401);
    QCOMPARE(rig.fake.requests().size(), 2);  // no repeat
    QVERIFY(!rig.api->accessToken());
    QVERIFY(!rig.stored("access_token"));
  }
};

VARNOK_TEST_MAIN(ApiServiceTest)
#include "api_service_test.moc"

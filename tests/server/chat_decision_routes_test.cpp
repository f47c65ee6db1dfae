// The service's decisions on chat cards over HTTP: a loan approval request is the group
// admin's to approve or reject, a guarantor invitation the requested guarantor's to
// accept or decline; the outcome is recorded once, sent back in the listing to every
// member, and a second decision is refused. Nobody else, and no outsider, gets through.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

// Drives one running service, shared by the whole class, through the two decision routes and reads
// the results back from the message listings. A test picks a demo message with seeded(), posts an
// action with decide() and checks the stored outcome with statusOf(). Decisions stay in the
// service between tests, so the declaration order, in which Qt Test runs the slots, matters: the
// tests needing undecided messages come before those that decide them. The demo user belongs to
// both groups and is therefore the default reader.
class ChatDecisionRoutesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_shop;
  QString m_savings;

  QString token(const QString& email) { return m_client->token(email); }
  // Returns a copy of the list, so a loop over the call's result keeps it alive until the loop
  // ends. Reading as a user who is no member yields no messages to search.
  Json messages(const QString& group, const QString& email = ServiceFixture::demoEmail()) {
    return m_client->send("GET", "/groups/" + group + "/messages", nullptr, token(email)).json["messages"];
  }
  // The seeded message of the group whose text starts with `start` (or, for an empty
  // text, the one with that flag addressed to `guarantor`).
  Json seeded(const QString& group, const char* flag, const QString& start, const QString& guarantor = {}) {
    // The flag is checked first, so the text and the guarantor are compared just for messages of
    // the wanted kind. The first match in listing order wins, which means a prefix has to be
    // specific enough to tell two requests apart.
    for (const Json& m : messages(group)) {
      if (!m.value(flag, false)) continue;
      if (!start.isEmpty() && json::toQString(m["message"]).startsWith(start)) return m;
      if (start.isEmpty() && json::toQString(m["requestedGuarantorId"]) == guarantor) return m;
    }
    // Becomes a JSON null, which callers test with is_null() before they read an id from it.
    return nullptr;
  }
  // Posts the action to the message's route as the given user. An empty email sends no token at
  // all, which is how the 401 rows are made. The message needs nothing but an "id", so a made-up
  // object can stand for one that does not exist.
  ServiceAnswer decide(const QString& group, const Json& message, const char* route, const Json& body,
                       const QString& email, const ServiceClient::Headers& headers = {}) {
    return m_client->send("POST", "/groups/" + group + "/messages/" + json::toQString(message["id"]) + "/" + route,
                          body, email.isEmpty() ? QString() : token(email), headers);
  }
  // Reads the status from a fresh listing rather than from the decision's answer, so it proves
  // what was stored and what that reader sees. An empty result means undecided. A message absent
  // from the listing gives "<missing>" instead, so a lost message cannot pass for an undecided
  // one.
  QString statusOf(const QString& group, const Json& message, const QString& email = ServiceFixture::demoEmail()) {
    for (const Json& m : messages(group, email))
      if (m["id"] == message["id"]) return json::toQString(m.value("actionStatus", Json("")));
    return QStringLiteral("<missing>");
  }

 private Q_SLOTS:
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    // Checked before the client is built, because everything after it sends requests. A failure in
    // this slot makes Qt Test skip the tests of the class.
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_shop = m_client->shopId(token(ServiceFixture::demoEmail()));
    const auto groups = m_client->send("GET", QStringLiteral("/groups"), nullptr, token(ServiceFixture::demoEmail()));
    // If no group bears the name, m_savings stays empty and the check below fails here, rather
    // than later tests failing on malformed paths.
    for (const Json& g : groups.json["groups"])
      if (json::toQString(g["name"]) == ServiceFixture::savingsGroupName()) m_savings = json::toQString(g["id"]);
    QVERIFY(!m_shop.isEmpty() && !m_savings.isEmpty());
  }

  // Checks the starting state the later tests build on, so it has to run before any of them
  // decides something: two open loan requests and one approved in the shop, and two invitations in
  // the savings group.
  void theDemoHoldsDecisionsToTakeAndOneTaken() {
    QVERIFY(!seeded(m_shop, "isLoanApprovalRequest", "Faith Chebet").is_null());
    QVERIFY(!seeded(m_shop, "isLoanApprovalRequest", "Mary Akinyi").is_null());
    QCOMPARE(statusOf(m_shop, seeded(m_shop, "isLoanApprovalRequest", "Faith Chebet")), QString());
    QCOMPARE(statusOf(m_shop, seeded(m_shop, "isLoanApprovalRequest", "Peter Otieno")), QStringLiteral("approved"));
    const Json mine = seeded(m_savings, "isGuarantorInvitation", "Grace Wanjiru asks you");
    QCOMPARE(json::toQString(mine["requestedGuarantorId"]), m_client->userId(ServiceFixture::demoEmail()));
    const Json graces =
        seeded(m_savings, "isGuarantorInvitation", {}, m_client->userId(QStringLiteral("owner@varnok.test")));
    QVERIFY(!graces.is_null());
    // This invitation has no text, so a prefix cannot find it; that is why seeded() can also
    // search by the invited guarantor.
    QCOMPARE(json::toQString(graces["message"]), QString());
  }

  // Membership first (401, 403), then the one entitled: the group's admin for a loan
  // request (a member holding "OWNER" is not the admin), the invited guarantor for an
  // invitation (not even the admin).
  void onlyTheOneEntitledDecides_data() {
    // The column names and types have to match the QFETCH lines of the test. A plain string
    // literal in a row is stored as a QString, so it fits these columns.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");
    const QString loan = QStringLiteral("loan-action");
    const QString guarantor = QStringLiteral("guarantor-action");
    QTest::newRow("loan, no token") << "shop" << loan << "" << 401;
    QTest::newRow("loan, an outsider") << "shop" << loan << ServiceFixture::savingsAdminEmail() << 403;
    QTest::newRow("loan, the holder of OWNER") << "shop" << loan << ServiceFixture::memberEmail("OWNER") << 403;
    QTest::newRow("loan, a seller") << "shop" << loan << ServiceFixture::memberEmail("Sale") << 403;
    QTest::newRow("loan, the one asking") << "shop" << loan << ServiceFixture::memberEmail("Stock") << 403;
    QTest::newRow("invitation, no token") << "savings" << guarantor << "" << 401;
    QTest::newRow("invitation, an outsider") << "savings" << guarantor << ServiceFixture::memberEmail("Sale") << 403;
    QTest::newRow("invitation, the admin") << "savings" << guarantor << ServiceFixture::savingsAdminEmail() << 403;
    QTest::newRow("invitation, another member") << "savings" << guarantor << QStringLiteral("owner@varnok.test") << 403;
  }
  void onlyTheOneEntitledDecides() {
    QFETCH(QString, group);
    QFETCH(QString, route);
    QFETCH(QString, email);
    QFETCH(int, status);
    const bool loan = route == QLatin1String("loan-action");
    const QString id = group == QLatin1String("shop") ? m_shop : m_savings;
    // Both messages are still undecided at this point; the tests that decide them come later. An
    // earlier decision would break the empty status expected at the end.
    const Json message = loan ? seeded(m_shop, "isLoanApprovalRequest", "Mary Akinyi")
                              : seeded(m_savings, "isGuarantorInvitation", "Grace Wanjiru asks you");
    QVERIFY(!message.is_null());
    // The action is a valid one for the route, so the refusal can come from who is asking and not
    // from the body.
    const Json body{{"action", loan ? "approve" : "accept"}};
    // The temporary byte array lives until the end of the whole expression, so the pointer into it
    // stays valid during the call.
    const auto answer = decide(id, message, route.toLatin1().constData(), body, email);
    QCOMPARE(answer.status, status);
    if (status == 403) QVERIFY(!answer.error().isEmpty());
    // Read as the demo user and not as the refused caller, who may be an outsider without access
    // to the listing.
    QCOMPARE(statusOf(id, message), QString());
  }

  void theAdminDecidesALoanRequestOnce() {
    const Json request = seeded(m_shop, "isLoanApprovalRequest", "Faith Chebet");
    const QString admin = ServiceFixture::demoEmail();
    const auto approved = decide(m_shop, request, "loan-action", Json{{"action", "approve"}}, admin);
    QCOMPARE(approved.status, 200);
    QVERIFY(approved.json["actionStatus"] == Json("approved"));
    QVERIFY(approved.json["id"] == request["id"]);
    // Every member reads the outcome.
    QCOMPARE(statusOf(m_shop, request, ServiceFixture::memberEmail("Products Manager")), QStringLiteral("approved"));

    // Both the opposite action and the same one get 409: repeating an approval is a conflict too,
    // not a harmless success.
    for (const char* action : {"reject", "approve"}) {
      const auto again = decide(m_shop, request, "loan-action", Json{{"action", action}}, admin);
      QCOMPARE(again.status, 409);
      QVERIFY(!again.error().isEmpty());
    }
    QCOMPARE(statusOf(m_shop, request), QStringLiteral("approved"));

    // A decision sent again with its Idempotency-Key (its answer was lost) gets its
    // first answer; without the key it is a second decision.
    const Json other = seeded(m_shop, "isLoanApprovalRequest", "Mary Akinyi");
    // The same key goes with the next two requests, and the third is sent without it. The expected
    // statuses are 200, 200 and 409.
    const ServiceClient::Headers key{{"Idempotency-Key", "decision-1"}};
    const auto rejected = decide(m_shop, other, "loan-action", Json{{"action", "reject"}}, admin, key);
    QCOMPARE(rejected.status, 200);
    const auto repeated = decide(m_shop, other, "loan-action", Json{{"action", "reject"}}, admin, key);
    QCOMPARE(repeated.status, 200);
    // Compares the bytes of the two answers, so a repeat that merely succeeds with a different
    // body would fail.
    QCOMPARE(repeated.raw, rejected.raw);
    QCOMPARE(decide(m_shop, other, "loan-action", Json{{"action", "reject"}}, admin).status, 409);
    QCOMPARE(statusOf(m_shop, other), QStringLiteral("rejected"));
    // The one decided when the demo was made is refused too.
    const Json decided = seeded(m_shop, "isLoanApprovalRequest", "Peter Otieno");
    QCOMPARE(decide(m_shop, decided, "loan-action", Json{{"action", "reject"}}, admin).status, 409);
  }

  // Follows both invitations to their end, one accepted and one declined, each by the guarantor it
  // names. The acceptance is also read as the savings group's admin, who may see the outcome
  // though not decide it.
  void theGuarantorAnswersAnInvitationOnce() {
    const Json invitation = seeded(m_savings, "isGuarantorInvitation", "Grace Wanjiru asks you");
    const QString guarantor = ServiceFixture::demoEmail();
    const auto accepted = decide(m_savings, invitation, "guarantor-action", Json{{"action", "accept"}}, guarantor);
    QCOMPARE(accepted.status, 200);
    QVERIFY(accepted.json["actionStatus"] == Json("accepted"));
    QCOMPARE(statusOf(m_savings, invitation, ServiceFixture::savingsAdminEmail()), QStringLiteral("accepted"));
    QCOMPARE(decide(m_savings, invitation, "guarantor-action", Json{{"action", "decline"}}, guarantor).status, 409);
    QCOMPARE(statusOf(m_savings, invitation), QStringLiteral("accepted"));

    const QString grace = QStringLiteral("owner@varnok.test");
    // The empty prefix switches seeded() to the search by guarantor id.
    const Json hers = seeded(m_savings, "isGuarantorInvitation", {}, m_client->userId(grace));
    QCOMPARE(decide(m_savings, hers, "guarantor-action", Json{{"action", "decline"}}, grace).status, 200);
    QCOMPARE(statusOf(m_savings, hers), QStringLiteral("declined"));
  }

  // What is asked must be the route's: its kind of message, one of its two actions, a
  // message of this conversation. Nothing is recorded for a refused request.
  void aDecisionMustBeTheRoutes_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("target");
    // Rows wrap the body in QByteArray because a bare literal would be stored as a QString and not
    // match this column.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("accept on a loan request") << "loan-action"
                                              << "loan" << QByteArray(R"({"action":"accept"})") << 400;
    QTest::newRow("no action") << "loan-action"
                               << "loan" << QByteArray(R"({})") << 400;
    QTest::newRow("an action as a number") << "loan-action"
                                           << "loan" << QByteArray(R"({"action":1})") << 400;
    QTest::newRow("approve in capitals") << "loan-action"
                                         << "loan" << QByteArray(R"({"action":"APPROVE"})") << 400;
    QTest::newRow("a loan action on a text") << "loan-action"
                                             << "text" << QByteArray(R"({"action":"approve"})") << 400;
    QTest::newRow("a guarantor action on a loan request") << "guarantor-action"
                                                          << "loan" << QByteArray(R"({"action":"accept"})") << 400;
    QTest::newRow("no such message") << "loan-action"
                                     << "none" << QByteArray(R"({"action":"approve"})") << 404;
    // The shop request used here was already rejected by an earlier test, yet 404 is expected and
    // not 409: the message is looked for within the group of the path before its status counts.
    QTest::newRow("a message of another group") << "loan-action"
                                                << "elsewhere" << QByteArray(R"({"action":"approve"})") << 404;
  }
  void aDecisionMustBeTheRoutes() {
    QFETCH(QString, route);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    Json message;
    if (target == QLatin1String("loan")) {
      // A fresh loan request of the savings group, whose admin asks.
      message = seeded(m_savings, "isLoanApprovalRequest", "Grace Wanjiru asks the group");
    } else if (target == QLatin1String("text")) {
      // Takes the newest message of the group. The row expects 400, so that message must not be an
      // open loan approval request.
      message = messages(m_savings).back();
    } else if (target == QLatin1String("none")) {
      message = Json{{"id", "no-such-message"}};
    } else {
      message = seeded(m_shop, "isLoanApprovalRequest", "Mary Akinyi");
    }
    QVERIFY(!message.is_null());
    // Sent by the savings group's admin, who may decide its loan requests, so a refusal is due to
    // the request itself. The bodies have to be valid JSON, as parse() throws on anything else.
    const auto answer = decide(m_savings, message, route.toLatin1().constData(), Json::parse(body.toStdString()),
                               ServiceFixture::savingsAdminEmail());
    QCOMPARE(answer.status, status);
    QVERIFY(!answer.error().isEmpty());
    // The request must still be open after each refused row; the next test approves it.
    if (target == QLatin1String("loan")) QCOMPARE(statusOf(m_savings, message), QString());
  }

  // A decision is a write: the group's listings carry a new tag after it.
  void aDecisionChangesTheGroupsListingTag() {
    // This is the token itself, while the tests above keep an email under the same name; decide()
    // below still needs the email.
    const QString admin = token(ServiceFixture::savingsAdminEmail());
    const QString path = "/groups/" + m_savings + "/products";
    const QByteArray before = m_client->send("GET", path, nullptr, admin).header("ETag");
    QVERIFY(!before.isEmpty());
    // Shows first that the tag matches while nothing has changed. Without this 304, the 200 at the
    // end could come from a service that ignores If-None-Match.
    QCOMPARE(m_client->send("GET", path, nullptr, admin, {{"If-None-Match", before}}).status, 304);
    const Json request = seeded(m_savings, "isLoanApprovalRequest", "Grace Wanjiru asks the group");
    QCOMPARE(decide(m_savings, request, "loan-action", Json{{"action", "approve"}}, ServiceFixture::savingsAdminEmail())
                 .status,
             200);
    // The old tag no longer matches, so the product listing is sent in full although the decision
    // touched a message and no product.
    QCOMPARE(m_client->send("GET", path, nullptr, admin, {{"If-None-Match", before}}).status, 200);
  }
};

VARNOK_TEST_MAIN(ChatDecisionRoutesTest)
#include "chat_decision_routes_test.moc"

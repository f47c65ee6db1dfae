// The service's member and settings routes over HTTP: who may add and remove members and
// change a group's settings, what each refusal says (in "message" too, which the
// management page shows), and what the group holds afterwards.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// These constants are filled in during static initialisation, before initTestCase() starts the
// service, so the fixture helpers called here have to work without a running one.
const QString kDemo = ServiceFixture::demoEmail();
const QString kSale = ServiceFixture::memberEmail(QStringLiteral("Sale"));
const QString kStock = ServiceFixture::memberEmail(QStringLiteral("Stock"));
// Holds the OWNER role and is still refused as a non-admin in the first table: the right to add
// members follows the group's admin, not a role's name.
const QString kOwnerRole = ServiceFixture::memberEmail(QStringLiteral("OWNER"));
const QString kOutsider = ServiceFixture::savingsAdminEmail();  // not in the shop

// The type checks come before the read, so an answer that is no object, lacks "message" or holds
// something other than text there gives an empty QString. The caller's comparison or isEmpty()
// check then fails with a readable result.
QString messageOf(const ServiceAnswer& answer) {
  return answer.json.is_object() && answer.json.contains("message") && answer.json["message"].is_string()
             ? json::toQString(answer.json["message"])
             : QString();
}

// The ids stay in the order the service lists them, so comparing two results with QCOMPARE
// compares the order as well as the members.
QStringList memberIds(const Json& group) {
  QStringList ids;
  for (const Json& m : group["groupMembers"]) ids << json::toQString(m["id"]);
  return ids;
}

}  // namespace

// The tests share one running service and one shop, and they change it for real. The checks count
// on the shop having 8 members and, in the first table, the fixture's name, so a test whose write
// is accepted has to put the group back before it ends. A failed QCOMPARE returns at once and
// skips that restoring, so one failure can bring down later rows too; look at the first one.
class GroupManagementRoutesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this once before the other slots and skips them if it fails, so they can use
  // m_client and m_shop without checking them.
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_shop = m_client->shopId(m_client->token(kDemo));
    QVERIFY(!m_shop.isEmpty());
  }

  // An empty caller stands for a request without a token, and an empty message means the text is
  // not compared. "<stock>" is a placeholder in the path that the test swaps for the member's user
  // id, which the service has to supply.
  void everyRouteRefusesOutsidersAndPlainMembers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString notMember = QStringLiteral("You are not a member of this group");
    const QString members = QStringLiteral("/members");
    const QString settings = QStringLiteral("/settings");
    const QString stockMember = QStringLiteral("/members/<stock>");
    QTest::newRow("add, outsider") << QByteArray("POST") << members << kOutsider << 403 << notMember;
    QTest::newRow("add, plain member") << QByteArray("POST") << members << kSale << 403
                                       << QStringLiteral("Only the group's admin can add members");
    QTest::newRow("add, OWNER role but not admin") << QByteArray("POST") << members << kOwnerRole << 403
                                                   << QStringLiteral("Only the group's admin can add members");
    QTest::newRow("add, no token") << QByteArray("POST") << members << QString() << 401 << QString();
    QTest::newRow("remove, outsider") << QByteArray("DELETE") << stockMember << kOutsider << 403 << notMember;
    QTest::newRow("remove another, plain member") << QByteArray("DELETE") << stockMember << kSale << 403
                                                  << QStringLiteral("Only the group's admin can remove members");
    QTest::newRow("remove, no token") << QByteArray("DELETE") << stockMember << QString() << 401 << QString();
    QTest::newRow("settings, outsider") << QByteArray("PUT") << settings << kOutsider << 403 << notMember;
    QTest::newRow("settings, plain member") << QByteArray("PUT") << settings << kSale << 403
                                            << QStringLiteral("Only the group's admin can change its settings");
    // A role named after editing the group does not open the route either: this row expects the
    // same 403 and the same text as the plain Sale member gets.
    QTest::newRow("settings, Edit Group role")
        << QByteArray("PUT") << settings << ServiceFixture::memberEmail(QStringLiteral("Edit Group")) << 403
        << QStringLiteral("Only the group's admin can change its settings");
    QTest::newRow("settings, no token") << QByteArray("PUT") << settings << QString() << 401 << QString();
  }
  void everyRouteRefusesOutsidersAndPlainMembers() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, caller);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Only the DELETE rows hold the placeholder; for "/members" and "/settings" the replace finds
    // nothing and leaves the path alone.
    path.replace(QStringLiteral("<stock>"), m_client->userId(kStock));
    // The POST and PUT bodies are ones the admin could send with success, so the refusal has to
    // come from who is asking and not from the body. Were a permission check lost, the write would
    // go through and the name or the member count below would show it.
    const Json body = method == "POST"  ? Json{{"email", "chair@varnok.test"}}
                      : method == "PUT" ? Json{{"name", "Taken Over"}, {"image", ""}}
                                        : Json(nullptr);
    const QString token = caller.isEmpty() ? QString() : m_client->token(caller);
    const auto answer = m_client->send(method, "/groups/" + m_shop + path, body, token);
    QCOMPARE(answer.status, status);
    // The 401 rows carry no text to compare. For the 403 rows the error text must match, and the
    // admin-only refusals must repeat it in "message"; the refusal of a non-member is compared
    // through error() alone.
    if (!message.isEmpty()) {
      QCOMPARE(answer.error(), message);
      if (status == 403 && message != QLatin1String("You are not a member of this group"))
        QCOMPARE(messageOf(answer), message);
    }
    // Nothing changed.
    const Json group = shop();
    // Read back as the admin after each row, so a route that answered 403 but had already written
    // is caught as well.
    QCOMPARE(json::toQString(group["name"]), ServiceFixture::businessGroupName());
    QCOMPARE(memberIds(group).size(), 8);
  }

  // The first four rows are refused and leave the group alone; only the last one adds somebody,
  // and the test takes that member out again.
  void theAdminAddsAUserByEmailAndTheRefusalsSayWhy_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such user") << "nobody@varnok.test" << 404 << "No user found with this email";
    QTest::newRow("already a member") << kStock << 409 << "This user is already a member of the group";
    QTest::newRow("the admin") << kDemo << 409 << "This user is already a member of the group";
    // Three spaces count as no address at all, hence 400 and not the 404 of an address that nobody
    // has.
    QTest::newRow("blank") << "   " << 400 << "Enter the member's e-mail address";
    // The capitals and the spaces at both ends must not matter when the user is looked up. The
    // empty message goes unused, since the test compares texts only for statuses other than 201.
    QTest::newRow("new member, other case and spaces") << " CHAIR@varnok.test " << 201 << "";
  }
  void theAdminAddsAUserByEmailAndTheRefusalsSayWhy() {
    QFETCH(QString, email);
    QFETCH(int, status);
    QFETCH(QString, message);
    const auto answer = m_client->send("POST", "/groups/" + m_shop + "/members", Json{{"email", email.toStdString()}},
                                       m_client->token(kDemo));
    QCOMPARE(answer.status, status);
    // A refusal has to carry the same text in both places and leave the count at 8. The return
    // keeps refused rows away from the checks and the removal below, which presume an added
    // member.
    if (status != 201) {
      QCOMPARE(messageOf(answer), message);
      QCOMPARE(answer.error(), message);
      QCOMPARE(memberIds(shop()).size(), 8);
      return;
    }
    // The address in the 201 row is expected to find kOutsider's account, so the new member's id
    // is looked up through that constant.
    const QString added = m_client->userId(kOutsider);
    // The answer carries the group as it stands after the write, with the same ids in the same
    // order as a fresh read.
    QCOMPARE(memberIds(answer.json["group"]), memberIds(shop()));
    QVERIFY(memberIds(shop()).contains(added));
    const Json group = shop();
    // This loop would pass without comparing anything if the member were absent; the contains()
    // check above rules that out. A newcomer starts with "No Role", which is why the removal test
    // has to give the old role back separately.
    for (const Json& m : group["groupMembers"])
      if (m["id"] == added.toStdString()) QCOMPARE(json::toQString(m["role"]), QStringLiteral("No Role"));
    // The new member now reaches the group.
    QCOMPARE(m_client->send("GET", "/groups/" + m_shop, nullptr, m_client->token(kOutsider)).status, 200);
    // Back as it was.
    QCOMPARE(
        m_client->send("DELETE", "/groups/" + m_shop + "/members/" + added, nullptr, m_client->token(kDemo)).status,
        200);
  }

  // The bodies have to be well-formed JSON, because the test parses them before sending. What is
  // wrong is their content: a missing key, a number where text belongs, or an address of 301
  // letters.
  void aMalformedAddIsRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no email") << QByteArray("{}");
    QTest::newRow("email as a number") << QByteArray(R"({"email":5})");
    QTest::newRow("overlong email") << QByteArray(R"({"email":")" + QByteArray(301, 'a') + R"("})");
  }
  void aMalformedAddIsRefused() {
    QFETCH(QByteArray, body);
    const auto answer = m_client->send("POST", "/groups/" + m_shop + "/members", Json::parse(body.toStdString()),
                                       m_client->token(kDemo));
    QCOMPARE(answer.status, 400);
    // The wording is left open here; only the presence of some text for the page to show is
    // required.
    QVERIFY(!messageOf(answer).isEmpty());
  }

  // The first two rows really remove a member, who is then put back; the other three must leave
  // all 8 in place.
  void removalsNeverTakeTheOwnerAndAnswerWithTheGroup_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("admin removes a member") << kDemo << kStock << 200;
    // Leaving needs no admin rights: Sale may remove Sale, while the first table has Sale refused
    // with 403 for removing Stock.
    QTest::newRow("a member leaves") << kSale << kSale << 200;
    // Being the admin does not help here, so the owner cannot leave by this route: caller and
    // target are the same user, as in the row above, yet the answer is 403.
    QTest::newRow("admin removes the owner") << kDemo << kDemo << 403;
    QTest::newRow("a member removes the owner") << kSale << kDemo << 403;
    QTest::newRow("admin removes a non-member") << kDemo << kOutsider << 404;
  }
  void removalsNeverTakeTheOwnerAndAnswerWithTheGroup() {
    QFETCH(QString, caller);
    QFETCH(QString, target);
    QFETCH(int, status);
    const QString targetId = m_client->userId(target);
    // Read before the removal, because adding the member again gives "No Role" and the old role
    // could not be found out afterwards. For a target outside the group it is empty, and that row
    // returns before using it.
    const QString role = roleIn(shop(), targetId);
    const auto answer =
        m_client->send("DELETE", "/groups/" + m_shop + "/members/" + targetId, nullptr, m_client->token(caller));
    QCOMPARE(answer.status, status);
    const QStringList now = memberIds(shop());
    if (status != 200) {
      QVERIFY(!messageOf(answer).isEmpty());
      QCOMPARE(now.size(), 8);
      return;
    }
    QVERIFY(!now.contains(targetId));
    QCOMPARE(memberIds(answer.json["group"]), now);
    // 403 and not 401: the removed member's token is still accepted, but the group is closed to
    // them straight after the removal.
    QCOMPARE(m_client->send("GET", "/groups/" + m_shop, nullptr, m_client->token(target)).status, 403);
    // Back as it was.
    QCOMPARE(m_client
                 ->send("POST", "/groups/" + m_shop + "/members", Json{{"email", target.toStdString()}},
                        m_client->token(kDemo))
                 .status,
             201);
    // The role goes back after the member does, since the path names somebody who must be in the
    // group again. Without this step later tests would meet a member with "No Role".
    QCOMPARE(m_client
                 ->send("PUT", "/groups/" + m_shop + "/members/" + targetId + "/role",
                        Json{{"role", role.toStdString()}}, m_client->token(kDemo))
                 .status,
             200);
  }

  // The three writes build on each other: the first sets all five keys, the second sends only a
  // name and must leave the rest as the first set them, and the last puts the fixture's name back
  // and clears the picture.
  void settingsAreStoredAndAKeyLeftOutKeepsItsValue() {
    const QString token = m_client->token(kDemo);
    const QString path = "/groups/" + m_shop + "/settings";
    // The name has spaces at both ends on purpose: "  Mama Njeri Duka  " must be stored, and
    // returned in the answer, as "Mama Njeri Duka".
    const Json all{{"name", "  Mama Njeri Duka  "},
                   {"image", "https://img.example/shop.png"},
                   {"requireAdminApprovalForLoans", true},
                   {"allowMemberStatementAccess", true},
                   {"allowDirectMemberWithdrawals", true}};
    const auto saved = m_client->send("PUT", path, all, token);
    QCOMPARE(saved.status, 200);
    QVERIFY(saved.json["group"]["name"] == "Mama Njeri Duka");
    Json group = shop();
    QVERIFY(group["name"] == "Mama Njeri Duka");
    QVERIFY(group["image"] == "https://img.example/shop.png");
    QVERIFY(group["requireAdminApprovalForLoans"] == true);
    QVERIFY(group["allowMemberStatementAccess"] == true);
    QVERIFY(group["allowDirectMemberWithdrawals"] == true);
    // Both listings carry the two member permissions.
    const auto plain = m_client->send("GET", QStringLiteral("/groups"), nullptr, token);
    for (const Json& g : plain.json["groups"])
      if (g["id"] == m_shop.toStdString()) QVERIFY(g["allowDirectMemberWithdrawals"] == true);

    // A rename alone keeps the picture and the permissions.
    QCOMPARE(m_client->send("PUT", path, Json{{"name", "Renamed"}}, token).status, 200);
    group = shop();
    QVERIFY(group["name"] == "Renamed");
    QVERIFY(group["image"] == "https://img.example/shop.png");
    QVERIFY(group["allowMemberStatementAccess"] == true);
    QVERIFY(group["allowDirectMemberWithdrawals"] == true);

    // An empty picture removes it; false turns a permission off.
    QCOMPARE(m_client
                 ->send("PUT", path,
                        Json{{"name", ServiceFixture::businessGroupName().toStdString()},
                             {"image", ""},
                             {"requireAdminApprovalForLoans", false},
                             {"allowMemberStatementAccess", false},
                             {"allowDirectMemberWithdrawals", false}},
                        token)
                 .status,
             200);
    group = shop();
    // The picture was sent as "" but reads back as JSON null, so a reader of the group has to
    // expect null for no picture.
    QVERIFY(group["image"].is_null());
    QVERIFY(group["allowMemberStatementAccess"] == false);
    QVERIFY(group["requireAdminApprovalForLoans"] == false);
  }

  // A name is required, which the first four rows test. The others carry the good name "Shop", so
  // that only the picture or the permission can be the reason for the 400.
  void settingsOfTheWrongShapeAreRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no name") << QByteArray(R"({"image":""})");
    QTest::newRow("blank name") << QByteArray(R"({"name":"   "})");
    QTest::newRow("name of 301 characters") << QByteArray(R"({"name":")" + QByteArray(301, 'n') + R"("})");
    QTest::newRow("name as a number") << QByteArray(R"({"name":7})");
    // Built rather than written as raw strings, which the code generator misreads when
    // they hold "//".
    QTest::newRow("picture as a local path")
        << QByteArray::fromStdString(Json{{"name", "Shop"}, {"image", "C:\\Users\\me\\shop.png"}}.dump());
    QTest::newRow("picture as a network path")
        << QByteArray::fromStdString(Json{{"name", "Shop"}, {"image", "\\\\host\\share\\a.png"}}.dump());
    QTest::newRow("picture as a file address")
        << QByteArray::fromStdString(Json{{"name", "Shop"}, {"image", "file:///etc/passwd"}}.dump());
    // The scheme is followed by nothing, so a check of the address's beginning alone would let it
    // through.
    QTest::newRow("picture without a host")
        << QByteArray::fromStdString(Json{{"name", "Shop"}, {"image", "http://"}}.dump());
    QTest::newRow("picture as a boolean") << QByteArray(R"({"name":"Shop","image":true})");
    // Neither the text "true" nor the number 1 in the next row is taken for a boolean; a client
    // has to send a JSON true or false.
    QTest::newRow("permission as text") << QByteArray(R"({"name":"Shop","allowMemberStatementAccess":"true"})");
    QTest::newRow("permission as a number") << QByteArray(R"({"name":"Shop","requireAdminApprovalForLoans":1})");
  }
  void settingsOfTheWrongShapeAreRefused() {
    QFETCH(QByteArray, body);
    // The whole group is compared, which also catches a half-done write:
    // {"name":"Shop","image":true} must not rename the shop before its picture is refused.
    const Json before = shop();
    const auto answer = m_client->send("PUT", "/groups/" + m_shop + "/settings", Json::parse(body.toStdString()),
                                       m_client->token(kDemo));
    QCOMPARE(answer.status, 400);
    QVERIFY(!messageOf(answer).isEmpty());
    QVERIFY(shop() == before);
  }

 private:
  // Asks the service afresh on each call, so two calls around a write show its effect. It reads as
  // kDemo, who stays a member because the owner's removal is refused.
  Json shop() { return m_client->send("GET", "/groups/" + m_shop, nullptr, m_client->token(kDemo)).json["group"]; }
  // Gives an empty QString when the user is not in the group.
  static QString roleIn(const Json& group, const QString& userId) {
    for (const Json& m : group["groupMembers"])
      if (m["id"] == userId.toStdString()) return json::toQString(m["role"]);
    return {};
  }

  // Declared before the client that is built on it: members are destroyed in reverse order, so the
  // client goes first and the service after it.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_shop;
};

// The class is declared in a .cpp file, so its moc output has to be included below; without it the
// Q_OBJECT parts would not link.
VARNOK_TEST_MAIN(GroupManagementRoutesTest)
#include "group_management_routes_test.moc"

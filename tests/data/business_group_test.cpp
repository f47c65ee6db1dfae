/*
 * Checks how a business group and its members are read from JSON, written back, copied and judged
 * for permissions. Most tests build a group with BusinessGroup::fromJson from a small inline body
 * and then question the result, while a few set the fields directly to leave the reading out.
 * Slots ending in _data fill a table, and Qt Test runs the slot of the same base name once for
 * each row, with QFETCH picking up the columns by name. The tests share no state, so their order
 * does not matter.
 */
#include "core/services/api_errors.h"
#include "data/models/business_group.h"
#include "support/test_main.h"


namespace {

// Flags spelt as a string in field order (sell, stock, products, expenses, customers,
// edit group, reports), so a failing row shows which flag is off.
QString flags(const GroupPermissions& p) {
  // This order is what the expected strings in the tests rely on: "x...x.." means may sell and
  // manage customers, nothing else. Moving an entry here changes the meaning of each row's string
  // without a compile error.
  const bool all[] = {p.canSell,           p.canManageStock, p.canManageProducts, p.canManageExpenses,
                      p.canManageCustomers, p.canEditGroup,   p.canViewReports};
  QString s;
  for (bool f : all) s += f ? QLatin1Char('x') : QLatin1Char('.');
  return s;
}

// The name is fixed, so a test built on this depends on the id and the role alone.
Json member(const char* id, const char* role) { return Json{{"id", id}, {"name", "Member"}, {"role", role}}; }

}  // namespace

class BusinessGroupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Codes are matched exactly, including case: "Sale" gives the label "Sales", but "sale" is
  // unknown. "No Role" and an unknown code both grant nothing and differ only in their label, so a
  // label check is what tells them apart.
  void eachRoleCodeHasItsLabelAndPermissions_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("flags");
    QTest::newRow("owner") << "OWNER" << "Owner (Admin)" << "xxxxxxx";
    // Read by position: sell, stock and products are on, expenses is off, customers is on, edit
    // group and reports are off.
    QTest::newRow("products manager") << "Products Manager" << "Products Manager" << "xxx.x..";
    QTest::newRow("sale") << "Sale" << "Sales" << "x...x..";
    QTest::newRow("stock") << "Stock" << "Stock" << ".x.....";
    QTest::newRow("expenses") << "Expenses" << "Expenses" << "...xx..";
    QTest::newRow("edit group") << "Edit Group" << "Edit Group" << ".....x.";
    QTest::newRow("no role") << "No Role" << "No Role" << ".......";
    QTest::newRow("unknown role") << "UNKNOWN_ROLE" << "Unknown" << ".......";
    QTest::newRow("sale in lower case") << "sale" << "Unknown" << ".......";
    QTest::newRow("owner in lower case") << "owner" << "Unknown" << ".......";
    QTest::newRow("empty") << "" << "Unknown" << ".......";
  }
  // Each code is checked on the role functions first and then through a group, so a failure shows
  // which of the two layers is off.
  void eachRoleCodeHasItsLabelAndPermissions() {
    QFETCH(QString, code);
    QFETCH(QString, label);
    QFETCH(QString, flags);
    QCOMPARE(GroupRole::label(code), label);
    // The leading :: is needed because the fetched local variable flags hides the function of the
    // same name.
    QCOMPARE(::flags(GroupPermissions::fromRole(code)), flags);

    // A member holding the code gets the same, unless they are the admin.
    const auto group = BusinessGroup::fromJson(
        Json{{"id", "g1"}, {"adminID", "boss"}, {"groupMembers", Json::array({member("u1", code.toUtf8().constData())})}});
    // The admin here is "boss", so "u1" gets no admin rights and the answer can only come from the
    // member's role.
    QCOMPARE(group.getUserRoleLabel("u1"), label);
    QCOMPARE(group.getPermissions("u1"), GroupPermissions::fromRole(code));
  }

  // The adminID decides before the member list does. "boss" is listed with the role "Stock", which
  // alone would give ".x.....", yet gets every permission and the owner's label.
  void theAdminHasEveryPermissionWhateverTheirMemberRoleSays() {
    const auto group = BusinessGroup::fromJson(
        Json{{"id", "g1"}, {"adminID", "boss"}, {"groupMembers", Json::array({member("boss", "Stock")})}});
    QCOMPARE(group.getPermissions("boss"), GroupPermissions::all());
    QCOMPARE(group.getUserRoleLabel("boss"), QStringLiteral("Owner (Admin)"));
    QVERIFY(group.isAdmin("boss"));
    // The override is worked out when asked for. The stored role stays as it was read, so it would
    // still be there to write back.
    QCOMPARE(group.getMember("boss")->role, QStringLiteral("Stock"));
  }

  // Someone outside the group and a member whose role key is absent end up the same: no
  // permissions and the label "Unknown". For the member this comes from the code "UNKNOWN_ROLE"
  // that reading fills in.
  void aStrangerOrAMemberWithoutRoleHasNoPermissions() {
    const auto group = BusinessGroup::fromJson(
        Json{{"id", "g1"}, {"adminID", "boss"}, {"groupMembers", Json::array({Json{{"id", "u1"}}})}});
    QCOMPARE(group.getMember("u1")->role, QStringLiteral("UNKNOWN_ROLE"));
    for (const char* user : {"u1", "stranger"}) {
      QCOMPARE(group.getPermissions(user), GroupPermissions::none());
      QCOMPARE(group.getUserRoleLabel(user), QStringLiteral("Unknown"));
    }
    // A user who is not in the list gives an empty result, so callers must test it before using
    // ->.
    QVERIFY(!group.getMember("stranger"));
    // Guards the comparisons above: if the two sets compared equal, the checks for the admin and
    // for the stranger would prove nothing.
    QVERIFY(GroupPermissions::none() != GroupPermissions::all());
  }

  // Two defaults are not the empty value of their type: name becomes "Business" and isGroup
  // becomes true. The four money and loan settings start switched off.
  void anEmptyObjectReadsAsTheDefaults() {
    const auto g = BusinessGroup::fromJson(Json::object());
    QCOMPARE(g.id, QString());
    QCOMPARE(g.name, QStringLiteral("Business"));
    QVERIFY(!g.image);
    QCOMPARE(g.adminID, QString());
    QVERIFY(!g.isBusinessGroup);
    QVERIFY(g.isGroup);
    QVERIFY(g.groupMembers.isEmpty());
    QVERIFY(!g.lastMessage);
    QCOMPARE(g.timestamp, 0);
    QVERIFY(!g.restrictMoneyAfterLoanRequest);
    QVERIFY(!g.requireAdminApprovalForLoans);
    QVERIFY(!g.allowMemberStatementAccess);
    QVERIFY(!g.allowDirectMemberWithdrawals);

    const auto m = GroupMember::fromJson(Json::object());
    QCOMPARE(m.id, QString());
    QCOMPARE(m.name, QString());
    // A missing optional text stays unset, whereas id and name become empty strings.
    QVERIFY(!m.email && !m.phoneNum && !m.image && !m.photoUrl);
    QCOMPARE(m.role, QStringLiteral("UNKNOWN_ROLE"));
  }

  // A null counts as an absent key, and a groupMembers value that is no list counts as an empty
  // one. These cases must not throw, unlike the wrong kinds in the next table.
  void nullsAndOddMemberListsReadAsDefaults_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("members");
    QTest::newRow("nulls everywhere") << QByteArray(R"({"id":null,"name":null,"isGroup":null,"timestamp":null,
        "groupMembers":null,"image":null})") << 0;
    QTest::newRow("members as an object") << QByteArray(R"({"groupMembers":{"id":"u1"}})") << 0;
    QTest::newRow("members as text") << QByteArray(R"({"groupMembers":"u1"})") << 0;
    // Of the five entries only {"id":"u2"} is an object. The number, the text, the null and the
    // inner list are passed over, which leaves one member.
    QTest::newRow("non-object entries skipped") << QByteArray(R"({"groupMembers":[1,"u1",null,{"id":"u2"},[]]})") << 1;
  }
  void nullsAndOddMemberListsReadAsDefaults() {
    QFETCH(QByteArray, body);
    QFETCH(int, members);
    const auto g = BusinessGroup::fromJson(Json::parse(body.toStdString()));
    QCOMPARE(g.groupMembers.size(), members);
    QCOMPARE(g.name, QStringLiteral("Business"));
    QVERIFY(g.isGroup);
    QCOMPARE(g.timestamp, 0);
  }

  // A key that is present and not null must hold its own kind, as nothing is converted: "5" is no
  // time stamp, 5 is no id and 0 is not false.
  void aValueOfTheWrongKindFailsTheRead_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("decimal time stamp") << QByteArray(R"({"timestamp":1.5})");
    QTest::newRow("time stamp as text") << QByteArray(R"({"timestamp":"5"})");
    // This is 2 to the power of 64 minus 1. It fits an unsigned 64-bit number but not a signed
    // one, so it must be refused rather than wrap to -1.
    QTest::newRow("time stamp beyond 64 bits") << QByteArray(R"({"timestamp":18446744073709551615})");
    QTest::newRow("numeric id") << QByteArray(R"({"id":5})");
    QTest::newRow("name as a boolean") << QByteArray(R"({"name":true})");
    QTest::newRow("image as a list") << QByteArray(R"({"image":[]})");
    QTest::newRow("admin as an object") << QByteArray(R"({"adminID":{}})");
    QTest::newRow("isGroup as text") << QByteArray(R"({"isGroup":"yes"})");
    QTest::newRow("loan setting as a number") << QByteArray(R"({"requireAdminApprovalForLoans":1})");
    QTest::newRow("statement setting as text") << QByteArray(R"({"allowMemberStatementAccess":"true"})");
    QTest::newRow("withdrawal setting as a number") << QByteArray(R"({"allowDirectMemberWithdrawals":0})");
    // An entry that is no object is skipped, but an object with a field of the wrong kind fails
    // the whole group.
    QTest::newRow("member role as a number") << QByteArray(R"({"groupMembers":[{"id":"u1","role":7}]})");
    QTest::newRow("member e-mail as a boolean") << QByteArray(R"({"groupMembers":[{"email":false}]})");
    QTest::newRow("not an object") << QByteArray(R"(["g1"])");
  }
  void aValueOfTheWrongKindFailsTheRead() {
    QFETCH(QByteArray, body);
    // The bodies are all well-formed JSON, so the parse succeeds and the TypeError has to come
    // from fromJson.
    QVERIFY_THROWS_EXCEPTION(TypeError, BusinessGroup::fromJson(Json::parse(body.toStdString())));
  }

  void aGroupWrittenAndReadBackIsTheSame() {
    BusinessGroup g;
    g.id = "g1";
    g.name = "Mama Mboga";
    g.image = "https://img.example/g1.png";
    g.adminID = "boss";
    g.isBusinessGroup = true;
    g.isGroup = false;
    // The members are filled by position: id, name, email, phoneNum, image, photoUrl, role.
    // Several neighbours are optional texts, so a swapped pair would still compile.
    g.groupMembers = {
        GroupMember{"boss", "Amy Bell", "amy@example.com", std::nullopt, std::nullopt, "https://img/p", "OWNER"},
        GroupMember{"u2", "Cole", std::nullopt, "+254700000000", "i.png", std::nullopt, "Sale"}};
    g.lastMessage = std::nullopt;
    // Too large for 32 bits, so a narrower type anywhere on the way out or back would show up as a
    // changed value.
    g.timestamp = 1712345678901;
    g.restrictMoneyAfterLoanRequest = true;
    g.requireAdminApprovalForLoans = false;
    g.allowMemberStatementAccess = true;
    g.allowDirectMemberWithdrawals = false;

    const Json j = g.toJson();
    QStringList keys;
    for (const auto& [key, _] : j.items()) keys << QString::fromStdString(key);
    // Comparing lists checks the order of the keys as well as their names, so a field added to
    // toJson must also be added here in its place.
    QCOMPARE(keys, QStringList({"id", "name", "image", "adminID", "isBusinessGroup", "isGroup", "groupMembers",
                                "lastMessage", "timestamp", "restrictMoneyAfterLoanRequest",
                                "requireAdminApprovalForLoans", "allowMemberStatementAccess",
                                "allowDirectMemberWithdrawals"}));
    QStringList memberKeys;
    // The second member has no email and no photoUrl, yet all seven keys are expected.
    for (const auto& [key, _] : j["groupMembers"][1].items()) memberKeys << QString::fromStdString(key);
    QCOMPARE(memberKeys, QStringList({"id", "name", "email", "phoneNum", "image", "photoUrl", "role"}));
    // Unset optionals are written as null rather than left out, and reading takes null as unset,
    // so the round trip holds.
    QVERIFY(j["lastMessage"].is_null());
    QVERIFY(j["groupMembers"][1]["email"].is_null());

    // Through text, as the cache stores it.
    const auto back = BusinessGroup::fromJson(Json::parse(j.dump()));
    // Compares all written keys at once. The checks below look at fields directly, since two equal
    // JSON values say nothing about what the fields themselves hold.
    QVERIFY(back.toJson() == j);
    QCOMPARE(back.timestamp, g.timestamp);
    QCOMPARE(back.groupMembers.size(), 2);
    QCOMPARE(back.groupMembers[0].id, QStringLiteral("boss"));
    QCOMPARE(back.groupMembers[1].phoneNum, std::optional<QString>("+254700000000"));
    QVERIFY(!back.isGroup);
  }

  void copiesChangeOnlyWhatTheyAreGiven() {
    const auto g = BusinessGroup::fromJson(
        Json{{"id", "g1"}, {"name", "Shop"}, {"timestamp", 7}, {"groupMembers", Json::array({member("u1", "Sale")})}});
    // The argument is the new role, and the other fields of the member are carried over.
    const auto promoted = g.groupMembers[0].copyWith("Stock");
    QCOMPARE(promoted.role, QStringLiteral("Stock"));
    QCOMPARE(promoted.id, QStringLiteral("u1"));
    const auto h = g.copyWith({promoted});
    QCOMPARE(h.groupMembers[0].role, QStringLiteral("Stock"));
    // The group that was copied from must keep "Sale", as a copy may not share its member list
    // with the original in a way that lets changes through.
    QCOMPARE(g.groupMembers[0].role, QStringLiteral("Sale"));
    QCOMPARE(h.name, QStringLiteral("Shop"));
    QCOMPARE(h.timestamp, 7);
  }

  // Both fields need at least one character that is not white space, and tabs count as blank too.
  void usableGroupsNeedANonBlankIdAndName_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("both") << "g1" << "Shop" << true;
    QTest::newRow("blank id") << "  " << "Shop" << false;
    QTest::newRow("empty name") << "g1" << "" << false;
    QTest::newRow("blank name") << "g1" << " \t" << false;
  }
  void usableGroupsNeedANonBlankIdAndName() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, usable);
    // The fields are set directly, so the defaults that reading fills in play no part.
    BusinessGroup g;
    g.id = id;
    g.name = name;
    QCOMPARE(g.isUsable(), usable);
  }

  void initialsTakeTheFirstAndLastWord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    // The blanks around and between the words make no words of their own. What remains is amy,
    // bell and cole, and the first letters of the first and last give "AC".
    QTest::newRow("three words with extra blanks") << "  amy  bell cole " << "AC";
    // A single word is both first and last but gives its letter only once.
    QTest::newRow("one word") << "amy" << "A";
    QTest::newRow("empty") << "" << "?";
    QTest::newRow("all blanks") << "   " << "?";
    // The first letter takes two QChars in UTF-16. Taking only one would leave half a pair, so the
    // result must hold the whole character followed by the Z, three QChars in all.
    QTest::newRow("letter outside the basic plane") << QString::fromUtf8("\U0001D49C\u00E9 zoe") << QString::fromUtf8("\U0001D49CZ");
    QTest::newRow("accented") << QString::fromUtf8("\u00E9lodie \u00FCber") << QString::fromUtf8("\u00C9\u00DC");
  }
  void initialsTakeTheFirstAndLastWord() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    GroupMember m;
    m.name = name;
    QCOMPARE(m.initials(), initials);
  }
};

// The class has Q_OBJECT in a source file, so the moc output has to be included below, after the
// class is complete.
VARNOK_TEST_MAIN(BusinessGroupTest)
#include "business_group_test.moc"

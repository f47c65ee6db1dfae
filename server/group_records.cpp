/*
 * Reads and writes groups and their members, and decides what a member may do. A permission check
 * runs from requirePermission() through requireMember() to membership(), then asks allows() about
 * the role; a refusal leaves as an HttpError. groupObject() builds a group's JSON, with
 * membersOf() adding the people when the shape asks for them. create() writes two rows and opens
 * no transaction of its own, so a caller that needs both or neither must supply one, as seedDemo()
 * does.
 */
#include "group_records.h"

#include "database.h"
#include "http_api.h"

#include <QDateTime>
#include <QUuid>

namespace service::groups {

namespace {

Json memberObject(const QSqlQuery& row) {
  // row: id, email, profile, role
  Json profile = Json::parse(row.value(2).toString().toStdString(), nullptr, false);
  // Parsing was told not to throw, so unreadable text arrives here as a value that is not an
  // object. An empty profile takes its place, and one bad row does not spoil the whole member
  // list.
  if (!profile.is_object()) profile = Json::object();
  // Gives null both for a missing key and for a value that is not text, such as a phone number
  // stored as a JSON number.
  auto optionalText = [&profile](const char* key) -> Json {
    const auto it = profile.find(key);
    return it != profile.end() && it->is_string() ? *it : Json(nullptr);
  };
  // Unlike the optional fields, a missing name becomes empty text, so "name" is a string in each
  // member.
  const auto name = profile.find("name");
  return Json{
      {"id", row.value(0).toString().toStdString()},
      {"name", name != profile.end() && name->is_string() ? *name : Json("")},
      {"email", row.value(1).toString().toStdString()},
      {"phoneNum", optionalText("phoneNum")},
      {"image", optionalText("image")},
      {"photoUrl", optionalText("photoUrl")},
      {"role", row.value(3).toString().toStdString()},
  };
}

Json membersOf(Database& db, const QString& groupId, const QString& adminId) {
  // The comparison yields 1 for the admin and 0 for the others, so descending order puts the admin
  // first; the rest follow by rowid.
  QSqlQuery rows = db.exec(QStringLiteral("SELECT u.id, u.email, u.profile, m.role FROM group_members m "
                                          "JOIN users u ON u.id = m.user_id WHERE m.group_id = ? "
                                          "ORDER BY (u.id = ?) DESC, m.rowid"),
                           {groupId, adminId});
  // Starts as an array so that a group without members gives [] and not null.
  Json members = Json::array();
  while (rows.next()) members.push_back(memberObject(rows));
  return members;
}

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const QStringList& roleCodes() {
  static const QStringList codes{QStringLiteral("OWNER"),    QStringLiteral("Sale"),
                                 QStringLiteral("Stock"),    QStringLiteral("Expenses"),
                                 QStringLiteral("Products Manager"), QStringLiteral("Edit Group"),
                                 QStringLiteral("No Role")};
  return codes;
}

std::optional<Membership> membership(Database& db, const QString& groupId, const QString& userId) {
  // Both the member row and the group row are needed. An admin_id alone does not make someone a
  // member.
  QSqlQuery row = db.exec(QStringLiteral("SELECT m.role, g.admin_id FROM group_members m "
                                         "JOIN business_groups g ON g.id = m.group_id "
                                         "WHERE m.group_id = ? AND m.user_id = ?"),
                          {groupId, userId});
  if (!row.next()) return std::nullopt;
  // Being admin comes from the group's admin_id, not from the role text: an admin whose role reads
  // "Sale" still passes every check in allows().
  return Membership{groupId, userId, row.value(0).toString(), row.value(1).toString() == userId};
}

// "No Role" and unknown codes match no case and get false. Viewing reports is left to the admin
// and "OWNER".
bool allows(const Membership& member, Permission permission) {
  if (member.isAdmin || member.role == QLatin1String("OWNER")) return true;
  const QString& role = member.role;
  switch (permission) {
    case Permission::Sell:
      return role == QLatin1String("Products Manager") || role == QLatin1String("Sale");
    case Permission::ManageStock:
      return role == QLatin1String("Products Manager") || role == QLatin1String("Stock");
    case Permission::ManageProducts:
      return role == QLatin1String("Products Manager");
    case Permission::ManageExpenses:
      return role == QLatin1String("Expenses");
    case Permission::ManageCustomers:
      return role == QLatin1String("Products Manager") || role == QLatin1String("Sale") ||
             role == QLatin1String("Expenses");
    case Permission::EditGroup:
      return role == QLatin1String("Edit Group");
    case Permission::ViewReports:
      return false;
  }
  // Each named permission has returned above; a value outside the enum is refused.
  return false;
}

// Membership is checked first, so an outsider gets the "not a member" refusal and learns nothing
// about roles.
Membership requirePermission(Call& call, const QString& groupId, Permission permission) {
  const Membership member = requireMember(call, groupId);
  if (!allows(member, permission)) throw HttpError(403, QStringLiteral("Your role in this group does not allow this"));
  return member;
}

Membership requireMember(Call& call, const QString& groupId) {
  auto member = membership(*call.context().db, groupId, call.userId());
  if (!member) throw HttpError(403, QStringLiteral("You are not a member of this group"));
  return *member;
}

Json groupObject(Database& db, const QString& groupId, Shape shape) {
  // The fields below are read by position, so a column added in the middle shifts every index
  // after it.
  QSqlQuery row = db.exec(QStringLiteral("SELECT name, image, admin_id, is_business_group, is_group, last_message, "
                                         "timestamp, restrict_money_after_loan_request, "
                                         "require_admin_approval_for_loans, allow_member_statement_access, "
                                         "allow_direct_member_withdrawals FROM business_groups WHERE id = ?"),
                          {groupId});
  // This 404 tells an unknown id apart from a known one, which requireMember() takes care not to
  // do; for an outside caller, run that check first.
  if (!row.next()) throw HttpError(404, QStringLiteral("No such group"));
  const QString adminId = row.value(2).toString();
  // The shape changes values, not keys: what is left out appears as [] or null, and a summary also
  // skips the member query.
  const bool withMembers = shape != Shape::Summary;
  const bool withLastMessage = shape != Shape::Canonical;
  return Json{
      {"id", groupId.toStdString()},
      {"name", row.value(0).toString().toStdString()},
      {"image", textOrNull(row.value(1))},
      {"adminID", adminId.toStdString()},
      {"isBusinessGroup", row.value(3).toBool()},
      {"isGroup", row.value(4).toBool()},
      {"groupMembers", withMembers ? membersOf(db, groupId, adminId) : Json::array()},
      {"lastMessage", withLastMessage ? textOrNull(row.value(5)) : Json(nullptr)},
      {"timestamp", row.value(6).toLongLong()},
      {"restrictMoneyAfterLoanRequest", row.value(7).toBool()},
      {"requireAdminApprovalForLoans", row.value(8).toBool()},
      {"allowMemberStatementAccess", row.value(9).toBool()},
      {"allowDirectMemberWithdrawals", row.value(10).toBool()},
  };
}

QStringList groupIdsOf(Database& db, const QString& userId) {
  // The id settles the order of groups with equal time stamps, so the list does not shuffle
  // between calls.
  QSqlQuery rows = db.exec(QStringLiteral("SELECT g.id FROM business_groups g "
                                          "JOIN group_members m ON m.group_id = g.id AND m.user_id = ? "
                                          "ORDER BY g.timestamp DESC, g.id"),
                           {userId});
  QStringList ids;
  while (rows.next()) ids << rows.value(0).toString();
  return ids;
}

QString create(Database& db, const NewGroup& group) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // 0 means not given and becomes the current time.
  const qint64 timestamp = group.timestamp ? group.timestamp : QDateTime::currentMSecsSinceEpoch();
  db.exec(QStringLiteral("INSERT INTO business_groups (id, name, admin_id, is_business_group, is_group, "
                         "last_message, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {id, group.name, group.adminId, group.isBusinessGroup, group.isGroup,
           group.lastMessage ? QVariant(*group.lastMessage) : QVariant(), timestamp});
  // The admin needs this row as well as admin_id: without it membership() finds nothing and the
  // admin is refused like a stranger.
  addMember(db, id, group.adminId, QStringLiteral("OWNER"));
  return id;
}

void addMember(Database& db, const QString& groupId, const QString& userId, const QString& role) {
  // The joining time is the real clock, not the group's time stamp: in a group dated an hour back,
  // members still join now.
  db.exec(QStringLiteral("INSERT INTO group_members (group_id, user_id, role, joined_at) VALUES (?, ?, ?, ?)"),
          {groupId, userId, role, QDateTime::currentMSecsSinceEpoch()});
}

}  // namespace service::groups

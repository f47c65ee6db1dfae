#pragma once
// Business groups and their members as the service hands them out, and the one check
// every "/groups/<id>/..." route starts with: the caller is a member of that group.
#include "service_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace service {
class Call;
class Database;
}  // namespace service

namespace service::groups {

// The seven role codes a member can hold; they compare exactly.
[[nodiscard]] const QStringList& roleCodes();

struct Membership {
  QString groupId;
  QString userId;
  QString role;
  bool isAdmin = false;
};

// What a member may do, from the role (the admin may do everything). The same table as
// the application's, so what a screen offers the service also accepts.
enum class Permission { Sell, ManageStock, ManageProducts, ManageExpenses, ManageCustomers, EditGroup, ViewReports };
[[nodiscard]] bool allows(const Membership& member, Permission permission);

[[nodiscard]] std::optional<Membership> membership(Database& db, const QString& groupId, const QString& userId);
// The caller's membership of the group, or a 403 refusal. A group that does not exist
// is refused the same way, so outsiders cannot probe which ids exist.
[[nodiscard]] Membership requireMember(Call& call, const QString& groupId);
// The membership, or a 403 refusal when the member's role does not allow `permission`.
[[nodiscard]] Membership requirePermission(Call& call, const QString& groupId, Permission permission);

enum class Shape {
  Canonical,  // the full record with its members; no last message
  Summary,    // the chat list's view: no members, with the last message
  Details,    // the full record with members and the last message
};

[[nodiscard]] Json groupObject(Database& db, const QString& groupId, Shape shape);
// The user's groups, newest time stamp first.
[[nodiscard]] QStringList groupIdsOf(Database& db, const QString& userId);

struct NewGroup {
  QString name;
  QString adminId;
  bool isBusinessGroup = false;
  bool isGroup = true;
  std::optional<QString> lastMessage;
  qint64 timestamp = 0;
};

// Creates the group with its admin as a member holding "OWNER".
[[nodiscard]] QString create(Database& db, const NewGroup& group);
void addMember(Database& db, const QString& groupId, const QString& userId, const QString& role);

}  // namespace service::groups

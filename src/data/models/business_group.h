#pragma once
// A business group as the service sends it, its members, the role codes the service
// gives members, and the permission flags a role grants.
//
// The readers are strict: a key that is present with the wrong kind of JSON value throws
// TypeError and fails the whole read, so a bad group never enters a list half-read.
// Absent keys and null take the defaults below.
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// Role codes compare exactly (case-sensitive): "sale" is not "Sale".
struct GroupRole {
  static inline const QString owner = QStringLiteral("OWNER");
  static inline const QString sale = QStringLiteral("Sale");
  static inline const QString stock = QStringLiteral("Stock");
  static inline const QString expenses = QStringLiteral("Expenses");
  static inline const QString productsManager = QStringLiteral("Products Manager");
  static inline const QString editGroup = QStringLiteral("Edit Group");
  static inline const QString noRole = QStringLiteral("No Role");
  static inline const QString unknown = QStringLiteral("UNKNOWN_ROLE");

  // The display label; "Unknown" for any code not listed above.
  [[nodiscard]] static QString label(const QString& code);
};

// What the signed-in user may do in the active group. Equal when all seven flags are,
// which lets the permissions provider tell watchers only of real changes.
struct GroupPermissions {
  bool canSell = false;
  bool canManageStock = false;
  bool canManageProducts = false;
  bool canManageExpenses = false;
  bool canManageCustomers = false;
  bool canEditGroup = false;
  bool canViewReports = false;

  [[nodiscard]] static GroupPermissions none() { return {}; }
  [[nodiscard]] static GroupPermissions all() { return {true, true, true, true, true, true, true}; }
  // Unknown codes grant nothing.
  [[nodiscard]] static GroupPermissions fromRole(const QString& code);

  bool operator==(const GroupPermissions&) const = default;
};

struct GroupMember {
  QString id;  // the member's user id
  QString name;
  std::optional<QString> email;
  std::optional<QString> phoneNum;
  std::optional<QString> image;
  std::optional<QString> photoUrl;
  QString role = GroupRole::unknown;

  [[nodiscard]] static GroupMember fromJson(const Json& object);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] GroupMember copyWith(const QString& newRole) const;
  bool operator==(const GroupMember&) const = default;

  // First letters of the first and last word of the name, upper-cased; "?" for a blank
  // name. Letters are whole code points, so a name starting with an emoji keeps it.
  [[nodiscard]] QString initials() const;
};

struct BusinessGroup {
  QString id;
  QString name = QStringLiteral("Business");
  std::optional<QString> image;
  QString adminID;
  bool isBusinessGroup = false;
  bool isGroup = true;
  QList<GroupMember> groupMembers;
  std::optional<QString> lastMessage;
  qint64 timestamp = 0;
  bool restrictMoneyAfterLoanRequest = false;
  bool requireAdminApprovalForLoans = false;
  // The two member permissions the group settings form edits; the service stores them
  // with the group, so a save that leaves them alone keeps them.
  bool allowMemberStatementAccess = false;
  bool allowDirectMemberWithdrawals = false;

  [[nodiscard]] static BusinessGroup fromJson(const Json& object);
  [[nodiscard]] Json toJson() const;
  [[nodiscard]] BusinessGroup copyWith(QList<GroupMember> members) const;
  bool operator==(const BusinessGroup&) const = default;

  // Only groups with a non-blank id and name are ever shown or kept.
  [[nodiscard]] bool isUsable() const;
  [[nodiscard]] bool isAdmin(const QString& userId) const { return adminID == userId; }
  [[nodiscard]] std::optional<GroupMember> getMember(const QString& userId) const;
  [[nodiscard]] QString getUserRoleLabel(const QString& userId) const;
  // The admin has every permission, whatever the admin's own member entry says.
  [[nodiscard]] GroupPermissions getPermissions(const QString& userId) const;
};

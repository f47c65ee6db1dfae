#include "data/models/business_group.h"

#include "core/services/api_errors.h"

#include <limits>

namespace {

[[noreturn]] void wrongKind(const char* record, const char* key, const char* expected) {
  throw TypeError(std::string(record) + "." + key + " is not " + expected);
}

// The value of `key`, or nothing when the key is absent or null.
const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<QString> optionalText(const Json& object, const char* record, const char* key) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(record, key, "text");
  return json::toQString(*v);
}

QString text(const Json& object, const char* record, const char* key, const QString& fallback) {
  return optionalText(object, record, key).value_or(fallback);
}

bool flag(const Json& object, const char* record, const char* key, bool fallback) {
  const Json* v = present(object, key);
  if (!v) return fallback;
  if (!v->is_boolean()) wrongKind(record, key, "a boolean");
  return v->get<bool>();
}

qint64 integer(const Json& object, const char* record, const char* key, qint64 fallback) {
  const Json* v = present(object, key);
  if (!v) return fallback;
  // nlohmann keeps 1.5 a float and 1 an integer; only the latter is a time stamp.
  if (!v->is_number_integer()) wrongKind(record, key, "an integer");
  if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
    wrongKind(record, key, "an integer in range");
  }
  return v->get<qint64>();
}

Json orNull(const std::optional<QString>& value) { return value ? json::fromQString(*value) : Json(nullptr); }

void requireObject(const Json& object, const char* record) {
  if (!object.is_object()) throw TypeError(std::string(record) + " is not an object");
}

QString firstCodePoint(const QString& word) {
  if (word.size() >= 2 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate()) return word.left(2);
  return word.left(1);
}

}  // namespace

QString GroupRole::label(const QString& code) {
  if (code == owner) return QStringLiteral("Owner (Admin)");
  if (code == sale) return QStringLiteral("Sales");
  if (code == stock || code == expenses || code == productsManager || code == editGroup || code == noRole) return code;
  return QStringLiteral("Unknown");
}

GroupPermissions GroupPermissions::fromRole(const QString& code) {
  GroupPermissions p;
  if (code == GroupRole::owner) return all();
  if (code == GroupRole::productsManager) {
    p.canSell = p.canManageStock = p.canManageProducts = p.canManageCustomers = true;
  } else if (code == GroupRole::sale) {
    p.canSell = p.canManageCustomers = true;
  } else if (code == GroupRole::stock) {
    p.canManageStock = true;
  } else if (code == GroupRole::expenses) {
    p.canManageExpenses = p.canManageCustomers = true;
  } else if (code == GroupRole::editGroup) {
    p.canEditGroup = true;
  }
  return p;
}

GroupMember GroupMember::fromJson(const Json& object) {
  static constexpr const char* kRecord = "GroupMember";
  requireObject(object, kRecord);
  GroupMember m;
  m.id = text(object, kRecord, "id", {});
  m.name = text(object, kRecord, "name", {});
  m.email = optionalText(object, kRecord, "email");
  m.phoneNum = optionalText(object, kRecord, "phoneNum");
  m.image = optionalText(object, kRecord, "image");
  m.photoUrl = optionalText(object, kRecord, "photoUrl");
  m.role = text(object, kRecord, "role", GroupRole::unknown);
  return m;
}

Json GroupMember::toJson() const {
  Json j = Json::object();
  j["id"] = json::fromQString(id);
  j["name"] = json::fromQString(name);
  j["email"] = orNull(email);
  j["phoneNum"] = orNull(phoneNum);
  j["image"] = orNull(image);
  j["photoUrl"] = orNull(photoUrl);
  j["role"] = json::fromQString(role);
  return j;
}

GroupMember GroupMember::copyWith(const QString& newRole) const {
  GroupMember m = *this;
  m.role = newRole;
  return m;
}

QString GroupMember::initials() const {
  const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("?");
  QString letters = firstCodePoint(words.first());
  if (words.size() > 1) letters += firstCodePoint(words.last());
  return letters.toUpper();
}

BusinessGroup BusinessGroup::fromJson(const Json& object) {
  static constexpr const char* kRecord = "BusinessGroup";
  requireObject(object, kRecord);
  BusinessGroup g;
  g.id = text(object, kRecord, "id", {});
  g.name = text(object, kRecord, "name", QStringLiteral("Business"));
  g.image = optionalText(object, kRecord, "image");
  g.adminID = text(object, kRecord, "adminID", {});
  g.isBusinessGroup = flag(object, kRecord, "isBusinessGroup", false);
  g.isGroup = flag(object, kRecord, "isGroup", true);
  // Anything but a list reads as no members; inside a list, only objects are members.
  if (const auto members = object.find("groupMembers"); members != object.end() && members->is_array()) {
    for (const Json& entry : *members) {
      if (entry.is_object()) g.groupMembers.append(GroupMember::fromJson(entry));
    }
  }
  g.lastMessage = optionalText(object, kRecord, "lastMessage");
  g.timestamp = integer(object, kRecord, "timestamp", 0);
  g.restrictMoneyAfterLoanRequest = flag(object, kRecord, "restrictMoneyAfterLoanRequest", false);
  g.requireAdminApprovalForLoans = flag(object, kRecord, "requireAdminApprovalForLoans", false);
  g.allowMemberStatementAccess = flag(object, kRecord, "allowMemberStatementAccess", false);
  g.allowDirectMemberWithdrawals = flag(object, kRecord, "allowDirectMemberWithdrawals", false);
  return g;
}

Json BusinessGroup::toJson() const {
  Json members = Json::array();
  for (const GroupMember& m : groupMembers) members.push_back(m.toJson());
  Json j = Json::object();
  j["id"] = json::fromQString(id);
  j["name"] = json::fromQString(name);
  j["image"] = orNull(image);
  j["adminID"] = json::fromQString(adminID);
  j["isBusinessGroup"] = isBusinessGroup;
  j["isGroup"] = isGroup;
  j["groupMembers"] = std::move(members);
  j["lastMessage"] = orNull(lastMessage);
  j["timestamp"] = timestamp;
  j["restrictMoneyAfterLoanRequest"] = restrictMoneyAfterLoanRequest;
  j["requireAdminApprovalForLoans"] = requireAdminApprovalForLoans;
  j["allowMemberStatementAccess"] = allowMemberStatementAccess;
  j["allowDirectMemberWithdrawals"] = allowDirectMemberWithdrawals;
  return j;
}

BusinessGroup BusinessGroup::copyWith(QList<GroupMember> members) const {
  BusinessGroup g = *this;
  g.groupMembers = std::move(members);
  return g;
}

bool BusinessGroup::isUsable() const { return !id.trimmed().isEmpty() && !name.trimmed().isEmpty(); }

std::optional<GroupMember> BusinessGroup::getMember(const QString& userId) const {
  for (const GroupMember& m : groupMembers) {
    if (m.id == userId) return m;
  }
  return std::nullopt;
}

QString BusinessGroup::getUserRoleLabel(const QString& userId) const {
  if (isAdmin(userId)) return GroupRole::label(GroupRole::owner);
  if (const auto member = getMember(userId)) return GroupRole::label(member->role);
  return GroupRole::label(GroupRole::unknown);
}

GroupPermissions BusinessGroup::getPermissions(const QString& userId) const {
  if (isAdmin(userId)) return GroupPermissions::all();
  if (const auto member = getMember(userId)) return GroupPermissions::fromRole(member->role);
  return GroupPermissions::none();
}

/*
 * Turns business groups and their members from JSON into values and back, and works out what one
 * user may do in a group. The group reader calls the member reader for each object in its list, so
 * a throw from one member ends the read of the whole group. Questions about a user compare the
 * admin id first and only then look up the member entry, whose role code is mapped to a label or
 * to permission flags. Nothing is remembered between calls: each answer comes from the group's own
 * fields.
 */
#include "data/models/business_group.h"

#include "core/utils/json_fields.h"

namespace {

// None is written as an explicit null instead of leaving the key out; the readers take null like
// an absent key, so it reads back as none.
Json orNull(const std::optional<QString>& value) { return value ? json::fromQString(*value) : Json(nullptr); }

// QString counts UTF-16 units, and an emoji such as U+1F600 takes two. Taking one unit would leave
// half a character, so a surrogate pair is kept together; an empty word gives empty text.
QString firstCodePoint(const QString& word) {
  if (word.size() >= 2 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate()) return word.left(2);
  return word.left(1);
}

}  // namespace

// Most codes are their own label; only "OWNER" and "Sale" are reworded. "UNKNOWN_ROLE" has no
// branch and ends at "Unknown", like a code never heard of.
QString GroupRole::label(const QString& code) {
  if (code == owner) return QStringLiteral("Owner (Admin)");
  if (code == sale) return QStringLiteral("Sales");
  if (code == stock || code == expenses || code == productsManager || code == editGroup || code == noRole) return code;
  return QStringLiteral("Unknown");
}

// "No Role" and "UNKNOWN_ROLE" match no branch and keep every flag false. canViewReports is set by
// no branch, so only the owner gets it, through all().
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
  jsonfield::requireObject(object, kRecord);
  GroupMember m;
  m.id = jsonfield::text(object, "id", kRecord).value_or(QString());
  m.name = jsonfield::text(object, "name", kRecord).value_or(QString());
  m.email = jsonfield::text(object, "email", kRecord);
  m.phoneNum = jsonfield::text(object, "phoneNum", kRecord);
  m.image = jsonfield::text(object, "image", kRecord);
  m.photoUrl = jsonfield::text(object, "photoUrl", kRecord);
  // A member without a role gets the code that grants nothing, so a missing role never widens
  // access.
  m.role = jsonfield::text(object, "role", kRecord).value_or(GroupRole::unknown);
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

// "Ada Grace Hopper" gives "AH", and "ada" gives "A". Skipping empty parts keeps a double space
// between words from counting as a word.
QString GroupMember::initials() const {
  const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("?");
  QString letters = firstCodePoint(words.first());
  if (words.size() > 1) letters += firstCodePoint(words.last());
  return letters.toUpper();
}

BusinessGroup BusinessGroup::fromJson(const Json& object) {
  static constexpr const char* kRecord = "BusinessGroup";
  jsonfield::requireObject(object, kRecord);
  BusinessGroup g;
  g.id = jsonfield::text(object, "id", kRecord).value_or(QString());
  // An absent name becomes "Business" and passes isUsable, while a name sent as blank text stays
  // blank and fails it.
  g.name = jsonfield::text(object, "name", kRecord).value_or(QStringLiteral("Business"));
  g.image = jsonfield::text(object, "image", kRecord);
  g.adminID = jsonfield::text(object, "adminID", kRecord).value_or(QString());
  g.isBusinessGroup = jsonfield::flag(object, "isBusinessGroup", kRecord).value_or(false);
  g.isGroup = jsonfield::flag(object, "isGroup", kRecord).value_or(true);
  // Anything but a list reads as no members; inside a list, only objects are members.
  if (const auto members = object.find("groupMembers"); members != object.end() && members->is_array()) {
    for (const Json& entry : *members) {
      if (entry.is_object()) g.groupMembers.append(GroupMember::fromJson(entry));
    }
  }
  g.lastMessage = jsonfield::text(object, "lastMessage", kRecord);
  g.timestamp = jsonfield::integer(object, "timestamp", kRecord).value_or(0);
  g.restrictMoneyAfterLoanRequest = jsonfield::flag(object, "restrictMoneyAfterLoanRequest", kRecord).value_or(false);
  g.requireAdminApprovalForLoans = jsonfield::flag(object, "requireAdminApprovalForLoans", kRecord).value_or(false);
  g.allowMemberStatementAccess = jsonfield::flag(object, "allowMemberStatementAccess", kRecord).value_or(false);
  g.allowDirectMemberWithdrawals = jsonfield::flag(object, "allowDirectMemberWithdrawals", kRecord).value_or(false);
  return g;
}

// Writes each key that fromJson reads. A field added to the reader must be added here too, or it
// is lost when the group is written.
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

// With duplicate ids the first entry wins. The result is a copy, so changing it leaves the group
// as it was.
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

// Checks in the same order as getUserRoleLabel, so label and permissions agree; change both
// together. A user who is neither admin nor member gets no permissions.
GroupPermissions BusinessGroup::getPermissions(const QString& userId) const {
  if (isAdmin(userId)) return GroupPermissions::all();
  if (const auto member = getMember(userId)) return GroupPermissions::fromRole(member->role);
  return GroupPermissions::none();
}

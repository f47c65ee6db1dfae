/*
 * Answers the group requests: listing the caller's groups, reading one, setting a member's role,
 * adding and removing members, and saving the settings. Handlers that work on one group first look
 * up the caller's membership from the id in the path, and from then on use the group id that
 * membership carries. A refusal is thrown as HttpError before the handler's write, so a refused
 * request changes nothing. After a write the group is read again from the database, and that fresh
 * record is the answer.
 */
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "routes.h"

#include <QUrl>

namespace service {

namespace {

// The management page shows a refusal's "message" to the user, so the member and
// settings routes say why in that key as well as in "error".
Handler sayingWhy(Handler handler) {
  // The handler is moved into the lambda, so the wrapper owns it after this call returns. Only
  // HttpError becomes an answer here; any other exception passes through.
  return [handler = std::move(handler)](Call& call) -> Response {
    try {
      return handler(call);
    } catch (const HttpError& refusal) {
      return jsonResponse(refusal.status(),
                          Json{{"error", text(refusal.message())}, {"message", text(refusal.message())}});
    }
  };
}

groups::Membership requireAdmin(Call& call, const QString& groupId, const QString& refusal) {
  const auto caller = groups::requireMember(call, groupId);
  if (!caller.isAdmin) throw HttpError(403, refusal);
  return caller;
}

Response groupAnswer(int status, Database& db, const QString& groupId) {
  return jsonResponse(status, Json{{"group", groups::groupObject(db, groupId, groups::Shape::Details)}});
}

// Two listings of the caller's groups: canonical=true gives the full records with their
// members; the plain one is the chat list's view with each group's last message.
QHttpServerResponse listGroups(Call& call) {
  if (auto unchanged = unchangedListing(call, QString())) return *unchanged;
  // Only the exact text true selects the full records: canonical=1, canonical=True and a missing
  // key all give the chat list's view.
  const bool canonical = call.request().query().queryItemValue(QStringLiteral("canonical")) == QLatin1String("true");
  Database& db = *call.context().db;
  Json list = Json::array();
  for (const QString& id : groups::groupIdsOf(db, call.userId()))
    list.push_back(groups::groupObject(db, id, canonical ? groups::Shape::Canonical : groups::Shape::Summary));
  return listResponse(call, Json{{"groups", list}});
}

QHttpServerResponse getGroup(Call& call) {
  // Membership comes before the unchanged check, so someone outside the group is refused rather
  // than told that its record has not changed.
  const auto member = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, member.groupId)) return *unchanged;
  return listResponse(call, Json{{"group", groups::groupObject(*call.context().db, member.groupId, groups::Shape::Details)}});
}

QHttpServerResponse setMemberRole(Call& call) {
  const auto caller = groups::requireMember(call, call.arg(0));
  if (!caller.isAdmin) throw HttpError(403, QStringLiteral("Only the group's admin can change roles"));
  const QString role = requiredText(call.jsonObject(), "role", limits::kId);
  if (!groups::roleCodes().contains(role)) throw HttpError(400, QStringLiteral("Unknown role"));

  const QString memberId = call.arg(1);
  if (memberId == caller.userId) throw HttpError(403, QStringLiteral("The admin's role cannot be changed"));
  Database& db = *call.context().db;
  // An UPDATE that matches no row still succeeds, so without this lookup a wrong member id would
  // be answered 200.
  if (!groups::membership(db, caller.groupId, memberId))
    throw HttpError(404, QStringLiteral("No such member in this group"));

  db.exec(QStringLiteral("UPDATE group_members SET role = ? WHERE group_id = ? AND user_id = ?"),
          {role, caller.groupId, memberId});
  return jsonResponse(200, Json{{"group", groups::groupObject(db, caller.groupId, groups::Shape::Details)}});
}

// The admin adds an existing user by e-mail address; the new member starts without a role.
QHttpServerResponse addMember(Call& call) {
  const auto caller = requireAdmin(call, call.arg(0), QStringLiteral("Only the group's admin can add members"));
  const QString email = requiredText(call.jsonObject(), "email").trimmed();
  if (email.isEmpty()) throw HttpError(400, QStringLiteral("Enter the member's e-mail address"));
  Database& db = *call.context().db;
  const QVariant userId = db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email});
  if (!userId.isValid()) throw HttpError(404, QStringLiteral("No user found with this email"));
  if (groups::membership(db, caller.groupId, userId.toString()))
    throw HttpError(409, QStringLiteral("This user is already a member of the group"));
  groups::addMember(db, caller.groupId, userId.toString(), QStringLiteral("No Role"));
  return groupAnswer(201, db, caller.groupId);
}

// The admin removes any member but the owner; any member may leave.
QHttpServerResponse removeMember(Call& call) {
  const auto caller = groups::requireMember(call, call.arg(0));
  const QString memberId = call.arg(1);
  Database& db = *call.context().db;
  const auto target = groups::membership(db, caller.groupId, memberId);
  // Tested before the caller's rights, so it also stops the admin from leaving. The order of the
  // checks decides the answer: a plain member who names a stranger gets 403 from the next check,
  // while an admin who does so gets 404.
  if (target && target->isAdmin) throw HttpError(403, QStringLiteral("The group's owner cannot be removed"));
  if (!caller.isAdmin && memberId != caller.userId)
    throw HttpError(403, QStringLiteral("Only the group's admin can remove members"));
  if (!target) throw HttpError(404, QStringLiteral("No such member in this group"));
  db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND user_id = ?"), {caller.groupId, memberId});
  return groupAnswer(200, db, caller.groupId);
}

bool isWebAddress(const QString& address) {
  // Strict mode makes QUrl reject malformed text rather than repair it. The scheme and host tests
  // are still needed, since a relative path or an ftp address can be a valid QUrl.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// Gives nothing for a key that is missing or null, otherwise the flag itself. Any other type, such
// as 1 or the text "true", is refused with 400.
std::optional<bool> optionalFlag(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw HttpError(400, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
  return it->get<bool>();
}

// The name, the picture and the three member permissions; a key left out keeps what the
// group holds. A picture is a web address, or empty for none.
QHttpServerResponse saveSettings(Call& call) {
  const auto caller = requireAdmin(call, call.arg(0), QStringLiteral("Only the group's admin can change its settings"));
  const Json body = call.jsonObject();
  const QString name = requiredText(body, "name").trimmed();
  if (name.isEmpty()) throw HttpError(400, QStringLiteral("Group name is required"));
  Database& db = *call.context().db;
  // The stored picture is the starting value because the UPDATE below always writes the image
  // column. Without this read, saving only a new name would erase the picture.
  QVariant image = db.scalar(QStringLiteral("SELECT image FROM business_groups WHERE id = ?"), {caller.groupId});
  if (const auto given = optionalText(body, "image", limits::kUrl)) {
    const QString address = given->trimmed();
    if (!address.isEmpty() && !isWebAddress(address))
      throw HttpError(400, QStringLiteral("The group image must be an http or https address"));
    image = address.isEmpty() ? QVariant() : QVariant(address);
  }
  const auto approval = optionalFlag(body, "requireAdminApprovalForLoans");
  const auto statements = optionalFlag(body, "allowMemberStatementAccess");
  const auto withdrawals = optionalFlag(body, "allowDirectMemberWithdrawals");
  const auto orNull = [](const std::optional<bool>& flag) { return flag ? QVariant(*flag) : QVariant(); };
  // COALESCE takes its first non-null argument, so a flag left out is bound as NULL and its column
  // keeps its value. False is not NULL: a body with just a name and allowMemberStatementAccess
  // false stores false there and leaves the other two permissions alone.
  db.exec(QStringLiteral("UPDATE business_groups SET name = ?, image = ?, "
                         "require_admin_approval_for_loans = COALESCE(?, require_admin_approval_for_loans), "
                         "allow_member_statement_access = COALESCE(?, allow_member_statement_access), "
                         "allow_direct_member_withdrawals = COALESCE(?, allow_direct_member_withdrawals) "
                         "WHERE id = ?"),
          {name, image, orNull(approval), orNull(statements), orNull(withdrawals), caller.groupId});
  return groupAnswer(200, db, caller.groupId);
}

}  // namespace

// Path arguments are numbered from the left: in the member routes arg(0) is the group and arg(1)
// the member, and the handlers rely on that order.
void addGroupRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups"), Access::Bearer, listGroups);
  router.add(Method::Get, QStringLiteral("/groups/<arg>"), Access::Bearer, getGroup);
  router.add(Method::Put, QStringLiteral("/groups/<arg>/members/<arg>/role"), Access::Bearer, setMemberRole);
  router.add(Method::Post, QStringLiteral("/groups/<arg>/members"), Access::Bearer, sayingWhy(addMember));
  router.add(Method::Delete, QStringLiteral("/groups/<arg>/members/<arg>"), Access::Bearer, sayingWhy(removeMember));
  router.add(Method::Put, QStringLiteral("/groups/<arg>/settings"), Access::Bearer, sayingWhy(saveSettings));
}

}  // namespace service

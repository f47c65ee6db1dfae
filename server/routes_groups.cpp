#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "routes.h"

namespace service {

namespace {

// Two listings of the caller's groups: canonical=true gives the full records with their
// members; the plain one is the chat list's view with each group's last message.
QHttpServerResponse listGroups(Call& call) {
  if (auto unchanged = unchangedListing(call, QString())) return *unchanged;
  const bool canonical = call.request().query().queryItemValue(QStringLiteral("canonical")) == QLatin1String("true");
  Database& db = *call.context().db;
  Json list = Json::array();
  for (const QString& id : groups::groupIdsOf(db, call.userId()))
    list.push_back(groups::groupObject(db, id, canonical ? groups::Shape::Canonical : groups::Shape::Summary));
  return listResponse(call, Json{{"groups", list}});
}

QHttpServerResponse getGroup(Call& call) {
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
  if (!groups::membership(db, caller.groupId, memberId))
    throw HttpError(404, QStringLiteral("No such member in this group"));

  db.exec(QStringLiteral("UPDATE group_members SET role = ? WHERE group_id = ? AND user_id = ?"),
          {role, caller.groupId, memberId});
  return jsonResponse(200, Json{{"group", groups::groupObject(db, caller.groupId, groups::Shape::Details)}});
}

}  // namespace

void addGroupRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups"), Access::Bearer, listGroups);
  router.add(Method::Get, QStringLiteral("/groups/<arg>"), Access::Bearer, getGroup);
  router.add(Method::Put, QStringLiteral("/groups/<arg>/members/<arg>/role"), Access::Bearer, setMemberRole);
}

}  // namespace service

#include "core/services/groups_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"

namespace {

const QString kGroupsPath = QStringLiteral("/groups");

// The calls are free coroutines over the client pointer, so nothing of the GroupsApi
// object is read after a wait: it may be a member of a notifier that is gone by then.
QCoro::Task<QList<BusinessGroup>> fetchListing(ApiService* api, GroupsApi::Listing which) {
  std::optional<QueryMap> query;
  if (which == GroupsApi::Listing::Canonical) query = QueryMap{{QStringLiteral("canonical"), QStringLiteral("true")}};
  const ApiResponse answer = co_await api->get(kGroupsPath, std::move(query));
  if (answer.status != 200) throw refusalOf(answer);
  co_return parseGroupListing(json::parse(answer.body));
}

QCoro::Task<std::optional<BusinessGroup>> fetchDetails(ApiService* api, QString groupId) {
  const ApiResponse answer = co_await api->get(ApiConstants::group(groupId));
  if (answer.status != 200) throw refusalOf(answer);
  co_return parseGroupDetails(json::parse(answer.body));
}

QCoro::Task<void> putRole(ApiService* api, QString groupId, QString memberId, QString role) {
  Json body = Json::object();
  body["role"] = json::fromQString(role);
  const ApiResponse answer = co_await api->put(ApiConstants::memberRole(groupId, memberId), std::move(body));
  if (answer.status != 200) throw refusalOf(answer);
}

QCoro::Task<void> postMember(ApiService* api, QString groupId, QString email) {
  Json body = Json::object();
  body["email"] = json::fromQString(email);
  const ApiResponse answer = co_await api->post(ApiConstants::groupMembers(groupId), std::move(body));
  if (answer.status != 200 && answer.status != 201) throw refusalOf(answer);
}

QCoro::Task<void> deleteMember(ApiService* api, QString groupId, QString memberId) {
  const ApiResponse answer = co_await api->del(ApiConstants::removeMember(groupId, memberId));
  if (answer.status != 200) throw refusalOf(answer);
}

QCoro::Task<void> putSettings(ApiService* api, QString groupId, GroupSettings settings) {
  const ApiResponse answer = co_await api->put(ApiConstants::groupSettings(groupId), settings.toJson());
  if (answer.status != 200) throw refusalOf(answer);
}

}  // namespace

Json GroupSettings::toJson() const {
  Json body = Json::object();
  body["name"] = json::fromQString(name);
  body["image"] = json::fromQString(image);
  body["requireAdminApprovalForLoans"] = requireAdminApprovalForLoans;
  body["allowMemberStatementAccess"] = allowMemberStatementAccess;
  body["allowDirectMemberWithdrawals"] = allowDirectMemberWithdrawals;
  return body;
}

QCoro::Task<QList<BusinessGroup>> GroupsApi::listing(Listing which) const { return fetchListing(m_api, which); }

QCoro::Task<std::optional<BusinessGroup>> GroupsApi::details(QString groupId) const {
  return fetchDetails(m_api, std::move(groupId));
}

QCoro::Task<void> GroupsApi::assignRole(QString groupId, QString memberId, QString role) const {
  return putRole(m_api, std::move(groupId), std::move(memberId), std::move(role));
}

QCoro::Task<void> GroupsApi::addMember(QString groupId, QString email) const {
  return postMember(m_api, std::move(groupId), std::move(email));
}

QCoro::Task<void> GroupsApi::removeMember(QString groupId, QString memberId) const {
  return deleteMember(m_api, std::move(groupId), std::move(memberId));
}

QCoro::Task<void> GroupsApi::saveSettings(QString groupId, GroupSettings settings) const {
  return putSettings(m_api, std::move(groupId), std::move(settings));
}

QList<BusinessGroup> parseGroupListing(const Json& body) {
  if (!body.is_object()) throw TypeError("the groups answer is not an object");
  QList<BusinessGroup> groups;
  const auto list = body.find("groups");
  if (list == body.end() || list->is_null()) return groups;
  if (!list->is_array()) throw TypeError("groups is not a list");
  for (const Json& entry : *list) {
    if (entry.is_object()) groups.append(BusinessGroup::fromJson(entry));
  }
  return groups;
}

std::optional<BusinessGroup> parseGroupDetails(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto group = body.find("group");
  if (group == body.end() || !group->is_object()) return std::nullopt;
  BusinessGroup g = BusinessGroup::fromJson(*group);
  if (!g.isUsable()) return std::nullopt;
  return g;
}

/*
 * Reads and changes business groups through the shared ApiService client. Each GroupsApi method
 * passes its client pointer and arguments to a free coroutine, which sends one request, checks the
 * status and throws refusalOf(answer) for one it doesn't accept. Reads then go through the two
 * parsers at the end, which treat a malformed body differently: the listing parser throws, the
 * details parser gives no value. The plain reads are the conditional ones called with an empty
 * etag.
 */
#include "core/services/groups_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"

namespace {

// The calls are free coroutines over the client pointer, so nothing of the GroupsApi
// object is read after a wait: it may be a member of a notifier that is gone by then.
HeaderList ifNoneMatch(const QByteArray& etag) {
  // An empty etag sends no header at all, which makes the request unconditional.
  if (etag.isEmpty()) return {};
  return {{"If-None-Match", etag}};
}

std::optional<QueryMap> listingQuery(GroupsApi::Listing which) {
  if (which == GroupsApi::Listing::Canonical) return QueryMap{{QStringLiteral("canonical"), QStringLiteral("true")}};
  return std::nullopt;
}

QCoro::Task<GroupsApi::ListingAnswer> fetchListingSince(ApiService* api, GroupsApi::Listing which, QByteArray etag) {
  const ApiResponse answer = co_await api->get(ApiConstants::groups(), listingQuery(which), ifNoneMatch(etag));
  // A 304 counts as "unchanged" only if an etag was sent; otherwise there is no earlier copy to
  // keep, and the next line throws it as a refusal. The caller's etag is handed back so that it
  // can be used for the next request.
  if (answer.status == 304 && !etag.isEmpty()) co_return GroupsApi::ListingAnswer{true, {}, etag};
  if (answer.status != 200) throw refusalOf(answer);
  co_return GroupsApi::ListingAnswer{false, parseGroupListing(json::parse(answer.body)), answer.etag};
}

QCoro::Task<QList<BusinessGroup>> fetchListing(ApiService* api, GroupsApi::Listing which) {
  // With no etag a 304 throws, so the groups here always come from the body of a 200.
  GroupsApi::ListingAnswer answer = co_await fetchListingSince(api, which, {});
  co_return std::move(answer.groups);
}

QCoro::Task<GroupsApi::DetailsAnswer> fetchDetailsSince(ApiService* api, QString groupId, QByteArray etag) {
  const ApiResponse answer = co_await api->get(ApiConstants::group(groupId), std::nullopt, ifNoneMatch(etag));
  if (answer.status == 304 && !etag.isEmpty()) co_return GroupsApi::DetailsAnswer{true, std::nullopt, etag};
  if (answer.status != 200) throw refusalOf(answer);
  // A 200 without a usable group still has false as its first field, with no group beside it.
  // Callers must check that field before they read a missing group as "nothing changed".
  co_return GroupsApi::DetailsAnswer{false, parseGroupDetails(json::parse(answer.body)), answer.etag};
}

QCoro::Task<std::optional<BusinessGroup>> fetchDetails(ApiService* api, QString groupId) {
  GroupsApi::DetailsAnswer answer = co_await fetchDetailsSince(api, std::move(groupId), {});
  co_return std::move(answer.group);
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
  // Adding a member accepts 201 as well as 200; the other writes here take 200 alone.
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

// Not a coroutine itself: m_api is read before the task exists and is passed by value. The client
// it points to must still outlive the task.
QCoro::Task<QList<BusinessGroup>> GroupsApi::listing(Listing which) const { return fetchListing(m_api, which); }

QCoro::Task<std::optional<BusinessGroup>> GroupsApi::details(QString groupId) const {
  return fetchDetails(m_api, std::move(groupId));
}

QCoro::Task<GroupsApi::ListingAnswer> GroupsApi::listingSince(Listing which, QByteArray etag) const {
  return fetchListingSince(m_api, which, std::move(etag));
}

QCoro::Task<GroupsApi::DetailsAnswer> GroupsApi::detailsSince(QString groupId, QByteArray etag) const {
  return fetchDetailsSince(m_api, std::move(groupId), std::move(etag));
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

// A missing or null "groups" is an empty list, while any other non-list throws. Entries that are
// not objects are skipped: [{...}, 5, null] gives one group.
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
  // A group that parses but is not usable is reported just like a missing one.
  if (!g.isUsable()) return std::nullopt;
  return g;
}

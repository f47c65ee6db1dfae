/*
 * Requests a group's accounts through ApiService and turns the body of the answer into the list of
 * active ones, two separate steps that the caller joins.
 */
#include "features/groups/services/group_accounts_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"

QCoro::Task<ApiResponse> GroupAccountsApi::fetchAccounts(QString groupId) const {
  return m_api->get(ApiConstants::groupAccounts(groupId));
}

QList<GroupAccount> GroupAccountsApi::readActiveAccounts(const Json& body) {
  if (!body.is_object()) throw TypeError("the accounts answer is not an object");
  QList<GroupAccount> accounts;
  const auto list = body.find("accounts");
  if (list == body.end() || list->is_null()) return accounts;
  if (!list->is_array()) throw TypeError("accounts is not a list");
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    GroupAccount a = GroupAccount::fromJson(entry);
    // An inactive account is decoded before it is dropped, so one that does not decode still fails
    // the whole read.
    if (a.isActive) accounts.append(std::move(a));
  }
  return accounts;
}

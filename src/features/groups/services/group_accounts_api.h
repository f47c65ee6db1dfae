#pragma once
// The group's money accounts as the service keeps them. The request returns the answer
// as sent (the notifier examines the status); the reader is a pure function.
#include "core/utils/json.h"
#include "data/models/group_account.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class ApiService;
struct ApiResponse;

class GroupAccountsApi {
 public:
  explicit GroupAccountsApi(ApiService* api) : m_api(api) {}

  [[nodiscard]] QCoro::Task<ApiResponse> fetchAccounts(QString groupId) const;

  // The active accounts under "accounts" (absent or null: none), in the service's
  // order; elements that are not objects are skipped. Throws TypeError when the body is
  // no object, "accounts" is no list, or an account does not decode.
  [[nodiscard]] static QList<GroupAccount> readActiveAccounts(const Json& body);

 private:
  ApiService* m_api;  // Not owned.
};

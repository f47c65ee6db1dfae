/*
 * Fetches a group's summary and passes the parsed body on to DashboardData. The status is tested
 * before parsing, so a refusal's body goes into the ApiRefusal as text and need not be JSON.
 */
#include "features/dashboard/services/dashboard_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/json_fields.h"

QCoro::Task<DashboardData> DashboardApi::fetchDashboard(QString groupId) {
  const ApiResponse response = co_await m_api->get(ApiConstants::dashboard(groupId));
  if (response.status != 200) throw ApiRefusal(response.status, QString(), response.text());
  co_return decode(json::parse(response.body));
}

DashboardData DashboardApi::decode(const Json& body) {
  if (!body.is_object()) throw TypeError("the dashboard answer is not an object");
  const Json* inner = jsonfield::present(body, "dashboard");
  if (inner && !inner->is_object()) jsonfield::wrongKind("dashboard answer", "dashboard", "an object");
  // For {"dashboard": null} the body itself is read, and with no summary keys in it each figure is
  // 0.
  return DashboardData::fromJson(inner ? *inner : body);
}

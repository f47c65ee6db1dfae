#pragma once
// The group's trading summary on the service.
#include "features/dashboard/providers/dashboard_data.h"

#include <QCoroTask>
#include <QString>

class ApiService;

class DashboardApi {
 public:
  explicit DashboardApi(ApiService* api) : m_api(api) {}

  // GET /groups/<id>/dashboard and read it. Throws ApiRefusal for a status other than
  // 200, TypeError for a body that is not a summary, and what the client throws for a
  // failed transport.
  [[nodiscard]] QCoro::Task<DashboardData> fetchDashboard(QString groupId);

  // The summary in a 200 body: the object under "dashboard" when that key holds a value
  // (it must then be an object), else the body itself.
  [[nodiscard]] static DashboardData decode(const Json& body);

 private:
  ApiService* m_api;  // Not owned.
};

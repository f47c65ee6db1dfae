// The group's reports, read by every member (the dashboard and the reports screen show
// them to all). The sales report is the group's sale records split into cash and
// credit lines, each newest first, in the same record shape as the sales list.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "routes.h"
#include "sale_records.h"

namespace service {

namespace {

QHttpServerResponse salesReport(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  Json cash = Json::array();
  Json credit = Json::array();
  for (Json& record : sales::recordsOf(*call.context().db, member.groupId))
    (record.value("isCredit", false) ? credit : cash).push_back(std::move(record));
  return jsonResponse(200, Json{{"cashSales", cash}, {"creditSales", credit}});
}

}  // namespace

void addReportRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/reports/sales"), Access::Bearer, salesReport);
}

}  // namespace service

// The group's reports, read by every member (the dashboard and the reports screen show
// them to all). The sales report is the group's sale records split into cash and
// credit lines, each newest first, in the same record shape as the sales list; the stock
// report is the group's stock-in and stock-out lines in the shape of the stock lists.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "routes.h"
#include "sale_records.h"
#include "stock_records.h"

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

QHttpServerResponse stockReport(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  Database& db = *call.context().db;
  return jsonResponse(200, Json{{"stockIn", stock::listOf(db, member.groupId, stock::Direction::In)},
                                {"stockOut", stock::listOf(db, member.groupId, stock::Direction::Out)}});
}

}  // namespace

void addReportRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/reports/sales"), Access::Bearer, salesReport);
  router.add(Method::Get, QStringLiteral("/groups/<arg>/reports/stock"), Access::Bearer, stockReport);
}

}  // namespace service

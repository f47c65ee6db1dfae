// The group's reports, read by every member (the dashboard and the reports screen show
// them to all, whatever their role). The sales report is the group's sale records split
// into cash and credit lines, each newest first, in the same record shape as the sales
// list; the stock report is the group's stock-in and stock-out lines in the shape of the
// stock lists.
//
// A report holds the group's whole history, megabytes at a shop's size: it is tagged and
// answered 304 as the listings are, written as it is read (never held as records first),
// from one snapshot of the data, on the service's workers for heavy reads, and each
// caller has only a small share of such answers out at once (largeBody).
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
  if (auto unchanged = unchangedListing(call, member.groupId)) return *unchanged;
  const auto body = largeBody(call);
  Database& db = *call.context().db;
  db.transaction([&] {
    body->append(R"({"cashSales":)");
    sales::writeRecords(db, member.groupId, /*credit=*/false, *body);
    body->append(R"(,"creditSales":)");
    sales::writeRecords(db, member.groupId, /*credit=*/true, *body);
    body->append("}");
  });
  return listResponse(call, body);
}

QHttpServerResponse stockReport(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, member.groupId)) return *unchanged;
  const auto body = largeBody(call);
  Database& db = *call.context().db;
  db.transaction([&] {
    body->append(R"({"stockIn":)");
    stock::writeList(db, member.groupId, stock::Direction::In, *body);
    body->append(R"(,"stockOut":)");
    stock::writeList(db, member.groupId, stock::Direction::Out, *body);
    body->append("}");
  });
  return listResponse(call, body);
}

}  // namespace

void addReportRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/reports/sales"), Access::Bearer, salesReport,
             limits::kJsonBodyBytes, Load::Heavy);
  router.add(Method::Get, QStringLiteral("/groups/<arg>/reports/stock"), Access::Bearer, stockReport,
             limits::kJsonBodyBytes, Load::Heavy);
}

}  // namespace service

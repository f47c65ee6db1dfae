// The group's trading summary for the dashboard, read by every member: the sales totals
// (tax included) and line counts of today, this week (from Monday) and this month in the service's local
// time, the credit the group's customers still owe, up to 50 products at or below their
// reorder level (lowest stock first), and the month's five best-selling products. Each
// period runs from its first moment to the first moment of the next, so a sale at
// midnight counts in one day only. Every key is always there, with a value of its kind.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "routes.h"
#include "sale_records.h"

#include <QDateTime>

namespace service {

namespace {

constexpr int kMaxAlerts = 50;
constexpr int kTopProducts = 5;

struct Window {
  qint64 fromMs;
  qint64 toMs;
};

Window windowOf(const QDate& first, const QDate& afterLast) {
  return {first.startOfDay().toMSecsSinceEpoch(), afterLast.startOfDay().toMSecsSinceEpoch()};
}

// A period's total is what its sales came to with their tax, as the till charged them and
// the sales list and reports count them: each line's share of its sale's total. A line
// recorded before the till sent totals has no share kept and counts its price times its
// quantity, as the sales list reads it too.
Json periodTotals(Database& db, const QString& groupId, Window w) {
  QSqlQuery row = db.exec(QStringLiteral("SELECT COALESCE(SUM(") + QLatin1String(sales::kLineDueSql) +
                              QStringLiteral("), 0), COUNT(*) FROM sales s "
                                             "WHERE s.group_id = ? AND s.date >= ? AND s.date < ?"),
                          {groupId, w.fromMs, w.toMs});
  double total = 0;
  qint64 count = 0;
  if (row.next()) {
    total = row.value(0).toDouble();
    count = row.value(1).toLongLong();
  }
  return Json{{"total", sales::roundCents(total)}, {"count", count}};
}

Json lowStockAlerts(Database& db, const QString& groupId) {
  QSqlQuery rows =
      db.exec(QStringLiteral("SELECT id, name, available_stock, reorder_level, measuring_unit FROM products "
                             "WHERE group_id = ? AND available_stock <= reorder_level "
                             "ORDER BY available_stock, name, id LIMIT ?"),
              {groupId, kMaxAlerts});
  Json list = Json::array();
  while (rows.next()) {
    list.push_back(Json{{"id", rows.value(0).toString().toStdString()},
                        {"name", rows.value(1).toString().toStdString()},
                        {"available_stock", rows.value(2).toLongLong()},
                        {"reorder_level", rows.value(3).toLongLong()},
                        {"measuring_unit", rows.value(4).toString().toStdString()}});
  }
  return list;
}

Json topProducts(Database& db, const QString& groupId, Window month) {
  QSqlQuery rows = db.exec(QStringLiteral("SELECT product_id, MAX(name), SUM(quantity), SUM(unit_price * quantity) "
                                          "FROM sales WHERE group_id = ? AND date >= ? AND date < ? "
                                          "GROUP BY product_id ORDER BY SUM(quantity) DESC, "
                                          "SUM(unit_price * quantity) DESC, product_id LIMIT ?"),
                           {groupId, month.fromMs, month.toMs, kTopProducts});
  Json list = Json::array();
  while (rows.next()) {
    list.push_back(Json{{"id", rows.value(0).toString().toStdString()},
                        {"name", rows.value(1).toString().toStdString()},
                        {"quantity", rows.value(2).toLongLong()},
                        {"revenue", sales::roundCents(rows.value(3).toDouble())}});
  }
  return list;
}

QHttpServerResponse dashboard(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  Database& db = *call.context().db;
  const QDate today = QDate::currentDate();
  const QDate monday = today.addDays(1 - today.dayOfWeek());
  const QDate firstOfMonth(today.year(), today.month(), 1);
  const Window month = windowOf(firstOfMonth, firstOfMonth.addMonths(1));
  const double owed = db.scalar(QStringLiteral("SELECT COALESCE(SUM(balance), 0) FROM customers "
                                               "WHERE group_id = ? AND balance > 0"),
                                {member.groupId})
                          .toDouble();
  Json summary{{"today", periodTotals(db, member.groupId, windowOf(today, today.addDays(1)))},
               {"week", periodTotals(db, member.groupId, windowOf(monday, monday.addDays(7)))},
               {"month", periodTotals(db, member.groupId, month)},
               {"outstandingCredit", sales::roundCents(owed)},
               {"lowStockAlerts", lowStockAlerts(db, member.groupId)},
               {"topProducts", topProducts(db, member.groupId, month)}};
  return jsonResponse(200, Json{{"dashboard", summary}});
}

}  // namespace

void addDashboardRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/dashboard"), Access::Bearer, dashboard);
}

}  // namespace service

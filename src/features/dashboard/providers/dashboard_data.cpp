/*
 * Turns the service's JSON summary into a DashboardData, checking more than it keeps.
 * DashboardData::fromJson resolves the three period objects, reads the figures through small
 * helpers that put a default in place of a missing value, and last walks the two lists for their
 * checks. The struct is returned only at the end, so a throw on the way leaves the caller no
 * half-filled summary.
 */
#include "features/dashboard/providers/dashboard_data.h"

#include "core/services/api_errors.h"
#include "core/utils/json_fields.h"

namespace {

constexpr const char* kSummary = "dashboard";

QString text(const Json& o, const char* key, const char* record, QString fallback = {}) {
  return jsonfield::text(o, key, record).value_or(std::move(fallback));
}
double amount(const Json& o, const char* key, const char* record) {
  return jsonfield::amount(o, key, record).value_or(0);
}
qint64 count(const Json& o, const char* key, const char* record, qint64 fallback,
             jsonfield::Sign sign = jsonfield::Sign::NotNegative) {
  return jsonfield::quantity(o, key, record, sign).value_or(fallback);
}

// The period object under `key`; absent or null is an empty one.
const Json& period(const Json& payload, const char* key) {
  // Static because a reference to it is returned: a local object would be gone before the caller
  // read it. With no "week" in the payload, weekTotal comes out as 0 through amount()'s default.
  static const Json empty = Json::object();
  const Json* v = jsonfield::present(payload, key);
  if (!v) return empty;
  if (!v->is_object()) jsonfield::wrongKind(kSummary, key, "an object");
  return *v;
}

// Record needs a static fromJson taking one element; it is called for its throw alone.
template <class Record>
void readList(const Json& payload, const char* key) {
  const Json* list = jsonfield::present(payload, key);
  if (!list) return;
  if (!list->is_array()) jsonfield::wrongKind(kSummary, key, "a list");
  for (const Json& element : *list)
    if (element.is_object()) (void)Record::fromJson(element);
}

}  // namespace

LowStockAlert LowStockAlert::fromJson(const Json& o) {
  constexpr const char* kRecord = "low-stock alert";
  (void)jsonfield::text(o, "id", kRecord);
  LowStockAlert a;
  a.name = text(o, "name", kRecord);
  // Stock on hand may have run below 0, as a product's may.
  a.quantity = count(o, "available_stock", kRecord, 0, jsonfield::Sign::Either);
  a.reorderLevel = count(o, "reorder_level", kRecord, 10);
  a.unit = text(o, "measuring_unit", kRecord, QStringLiteral("pcs"));
  return a;
}

DashboardData DashboardData::fromJson(const Json& payload) {
  if (!payload.is_object()) throw TypeError("the dashboard summary is not an object");
  // These references point into payload or at period()'s static object, so payload must outlive
  // them.
  const Json& today = period(payload, "today");
  const Json& week = period(payload, "week");
  const Json& month = period(payload, "month");
  DashboardData d;
  // The count beside each total is read only so that a wrong kind throws.
  d.todayTotal = amount(today, "total", "dashboard.today");
  (void)count(today, "count", "dashboard.today", 0);
  d.weekTotal = amount(week, "total", "dashboard.week");
  (void)count(week, "count", "dashboard.week", 0);
  d.monthTotal = amount(month, "total", "dashboard.month");
  (void)count(month, "count", "dashboard.month", 0);
  d.outstandingCredit = amount(payload, "outstandingCredit", kSummary);
  readList<LowStockAlert>(payload, "lowStockAlerts");
  readList<TopProduct>(payload, "topProducts");
  return d;
}

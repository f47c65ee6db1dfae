#pragma once
// The service's trading summary of a group: today's, this week's and this month's sales
// totals and the credit still owed. The periods are the service's; the client neither
// computes nor checks them. Reading is strict: a value of the wrong JSON kind under any
// key read here (text for a number, a number for text, a list that is not one) throws
// TypeError and fails the whole summary; an absent or null key reads as its default.
#include "core/utils/json.h"
#include "data/models/top_product.h"

#include <QString>

struct LowStockAlert {
  QString name;
  qint64 quantity = 0;  // stock on hand
  qint64 reorderLevel = 10;
  QString unit = QStringLiteral("pcs");

  // "id" is checked and not kept.
  [[nodiscard]] static LowStockAlert fromJson(const Json& object);
};

struct DashboardData {
  double todayTotal = 0;
  double weekTotal = 0;
  double monthTotal = 0;
  double outstandingCredit = 0;

  // The payload object. Its "lowStockAlerts" and "topProducts" are read element by element
  // (non-objects skipped) so that a wrong kind fails the read, and then dropped: the
  // dashboard draws its alerts and top products from the local lists.
  [[nodiscard]] static DashboardData fromJson(const Json& payload);

  bool operator==(const DashboardData&) const = default;
};

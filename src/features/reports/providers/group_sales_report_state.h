#pragma once
// The group sales report of the active group as the reports read it: its cash and
// credit lines, newest first, with the figures worked out from them.
#include "features/reports/providers/sale_entry.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct GroupSalesReportState {
  QList<SaleEntry> cashSales{};
  QList<SaleEntry> creditSales{};
  bool isLoading = false;
  std::optional<QString> error = std::nullopt;  // "Failed to load sales" after a failed load

  // Lists not given are kept; the error is replaced by every call, so a load that
  // succeeds clears an earlier one.
  struct Changes {
    std::optional<QList<SaleEntry>> cashSales{};
    std::optional<QList<SaleEntry>> creditSales{};
    std::optional<QString> error{};
  };
  [[nodiscard]] GroupSalesReportState copyWith(bool loading, Changes changes) const;
  [[nodiscard]] GroupSalesReportState copyWith(bool loading) const;

  // The cash lines followed by the credit lines, each in its own order.
  [[nodiscard]] QList<SaleEntry> allSales() const;
  // Lines by product name, names compared exactly, in the order each name first occurs
  // in allSales() and each list in that order.
  [[nodiscard]] std::vector<std::pair<QString, QList<SaleEntry>>> salesByProduct() const;
  [[nodiscard]] double totalCashSales() const;
  [[nodiscard]] double totalCreditSales() const;
  [[nodiscard]] double totalSales() const { return totalCashSales() + totalCreditSales(); }
};

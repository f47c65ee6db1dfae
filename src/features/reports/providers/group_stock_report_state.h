#pragma once
// The group stock report of the active group as the reports read it: stock received and
// issued, newest first.
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"

#include <QList>
#include <QString>

#include <optional>

struct GroupStockReportState {
  QList<StockInEntry> stockIn{};
  QList<StockOutEntry> stockOut{};
  bool isLoading = false;
  std::optional<QString> error = std::nullopt;  // "Failed to load stock" after a failed load

  // Lists not given are kept; the error is replaced by every call.
  struct Changes {
    std::optional<QList<StockInEntry>> stockIn{};
    std::optional<QList<StockOutEntry>> stockOut{};
    std::optional<QString> error{};
  };
  [[nodiscard]] GroupStockReportState copyWith(bool loading, Changes changes) const;
  [[nodiscard]] GroupStockReportState copyWith(bool loading) const;

  // Buying price times quantity over the stock received.
  [[nodiscard]] double totalStockInValue() const;
};

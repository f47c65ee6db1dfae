/*
 * Makes the next stock report state as a changed copy of the current one and values the stock
 * received; both copyWith overloads share one body, so a call without changes keeps both lists yet
 * clears the error.
 */
#include "features/reports/providers/group_stock_report_state.h"

GroupStockReportState GroupStockReportState::copyWith(bool loading) const { return copyWith(loading, Changes{}); }

GroupStockReportState GroupStockReportState::copyWith(bool loading, Changes changes) const {
  GroupStockReportState next = *this;
  next.isLoading = loading;
  if (changes.stockIn) next.stockIn = std::move(*changes.stockIn);
  if (changes.stockOut) next.stockOut = std::move(*changes.stockOut);
  next.error = std::move(changes.error);
  return next;
}

double GroupStockReportState::totalStockInValue() const {
  double total = 0.0;
  for (const StockInEntry& line : stockIn) total += line.buyingPrice * static_cast<double>(line.quantity);
  return total;
}

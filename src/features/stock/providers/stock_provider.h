#pragma once
// The active group's stock movements as the service reports them, newest first.
//
//   * `stockInProvider`: StockInNotifier (goods received), which also records a stock-in.
//   * `stockOutProvider`: StockOutNotifier (goods issued; the service writes them on
//     sales).
// Both are auto-disposed when nothing watches them and rebuilt when the active group
// changes. The state is loading, data or error: an error only before this notifier's
// first successful fetch (a cached start does not count), so a failing first fetch
// replaces a cached list by the error until a fetch succeeds. Without a group both show
// an empty list and never poll.
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"
#include "data/repositories/record_notifier.h"
#include "features/stock/services/stock_api.h"

#include <QCoroTask>

#include <optional>

using StockInState = records::LoadState<StockInEntry>;
using StockOutState = records::LoadState<StockOutEntry>;

class StockInNotifier : public records::LoadedRecordNotifier<StockInEntry> {
 public:
  StockInNotifier(std::optional<QString> groupId, records::Services services,
                  std::chrono::milliseconds pollInterval = std::chrono::seconds(5));

  // Posts the stock-in, then fetches the list again; completes after both, with why the
  // post was refused or failed (its friendlyError sentence; a failure other than a refusal
  // is logged as "StockIn API write failed: ") for the screen to tell, or none when the
  // service took it. Without a group nothing happens.
  [[nodiscard]] QCoro::Task<std::optional<QString>> addStockIn(QString productId, QString productName, qint64 quantity,
                                                               double buyingPrice, double unitPrice,
                                                               QString measuringUnit);

 private:
  StockApi m_api;
};

class StockOutNotifier : public records::LoadedRecordNotifier<StockOutEntry> {
 public:
  StockOutNotifier(std::optional<QString> groupId, records::Services services,
                   std::chrono::milliseconds pollInterval = std::chrono::seconds(5));
};

extern const state::Provider<StockInNotifier> stockInProvider;
extern const state::Provider<StockOutNotifier> stockOutProvider;

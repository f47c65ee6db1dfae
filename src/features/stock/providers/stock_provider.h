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

// What the developer log says of a stock-in the service did not take: the prefix, then
// the cause. The client logs a refused post's answer itself; `refusals` writes it under
// the prefix as well.
struct StockInFailureLog {
  QString prefix = QStringLiteral("StockIn API write failed: ");
  bool refusals = false;
};

class StockInNotifier : public records::LoadedRecordNotifier<StockInEntry> {
 public:
  StockInNotifier(std::optional<QString> groupId, records::Services services,
                  std::chrono::milliseconds pollInterval = std::chrono::seconds(5));

  // Posts the stock-in (the service counts it into the product's stock), then fetches
  // the list again; completes after both, with why the post was refused or failed (its
  // friendlyError sentence) for the screen to tell, or none when the service took it.
  // Without a group nothing happens. Every stock-in of the application comes here: the
  // stock screen's names the product, the products screen's does not.
  [[nodiscard]] QCoro::Task<std::optional<QString>> addStockIn(NewStockIn line, StockInFailureLog log = {});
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

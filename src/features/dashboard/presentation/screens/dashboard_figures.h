#pragma once
// Everything the dashboard shows, worked out from the group's local lists and the
// service's summary in one pure function, so that the rules are tested without widgets
// and large lists can be summed off the event loop.
//
// Sums are added in full precision and rounded to cents once (money::sum), and every
// "above 0" is read from a rounded amount: 10.10 + 20.20 - 30.30 is not a sale.
#include "core/utils/seven_days.h"
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/product.h"
#include "data/models/sale.h"
#include "features/dashboard/providers/dashboard_data.h"
#include "features/reports/providers/sale_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace dashboard {

using SalesByProduct = std::vector<std::pair<QString, QList<SaleEntry>>>;

struct Inputs {
  QList<Sale> sales;  // newest first, as the sales list keeps them
  QList<Product> products;
  QList<Customer> customers;
  QList<Expense> expenses;
  std::optional<DashboardData> summary;  // the service's, when its last fetch was good
  QDateTime now;
};

struct TopProductRow {
  QString name;
  double revenue = 0;
  qint64 units = 0;
  double share = 0;  // of the revenue of every product sold, 0 to 1
};

// One tinted box of the stock alerts: "3 Out of Stock" and its first five lines.
struct AlertGroup {
  qsizetype count = 0;
  QString title;
  QStringList lines;
};

struct Figures {
  double salesTotal = 0;
  double cashSales = 0;
  double creditSales = 0;
  double inventoryValue = 0;
  double expensesTotal = 0;
  double outstandingCredit = 0;
  int alertCount = 0;
  double todayLocalTotal = 0;
  double todayProfit = 0;
  double todayRevenue = 0;
  double weekTotal = 0;
  double monthTotal = 0;

  // Whether any product line was sold. The lines by product stay with the work that
  // sums them: at a shop's size they are every sale line again, which the screen would
  // free on the event loop as it is left.
  bool productsSold = false;
  QList<TopProductRow> topProducts;  // the five best by revenue, best first
  SevenDays chart;
  AlertGroup outOfStock;
  AlertGroup lowStock;
  QList<Sale> recentSales;  // the first five of the list
};

[[nodiscard]] Figures compute(const Inputs& inputs);

// The product lines of the sales, keyed by product name (exactly as written) in the order
// each name first occurs; each line becomes a SaleEntry with the id "_".
[[nodiscard]] SalesByProduct salesByProduct(const QList<Sale>& sales);
// The five products of the most revenue, best first; shares are of the revenue of all.
[[nodiscard]] QList<TopProductRow> topProducts(const SalesByProduct& byProduct);

}  // namespace dashboard

#pragma once
// The figures and cards of the report views, worked out from the local lists by pure
// functions: tests reach them without widgets, and the screen runs them on a worker when
// the lists are long. Sums go through money::sum, and every sign and colour is read
// from an amount rounded to cents, so (10.10 + 20.20) - 30.30 is a profit of 0, not a
// loss of a few femto-shillings.
//
//   const SalesFigures f = reportfigures::sales(sales, period);
//   const ReportCardList cards = reportfigures::salesCards(f);
#include "core/utils/date_period.h"
#include "core/utils/seven_days.h"
#include "data/models/category.h"
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/product.h"
#include "data/models/sale.h"
#include "data/models/top_product.h"
#include "features/reports/providers/group_sales_report_state.h"
#include "features/reports/providers/group_stock_report_state.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One card of a report list, as the card delegate paints it.
struct ReportCard {
  enum class Kind {
    Sale,      // badge, name, "3 items - date - cash", total over "Profit: ..."
    Credit,    // name and date, "Total: ... Paid: ...", "Balance" over the balance
    Product,   // badge, name, "Category - 5 pcs", price over the status word
    Debtor,    // letter badge, name, "Limit: ...", the debt
    Category,  // name and sum, a share bar, the share
    Empty,     // one centred line: the list has nothing for the period
  };
  Kind kind = Kind::Empty;
  QString title;
  QString titleTrailing;  // the credit card's date
  QString subtitle;
  QString subtitleAccent;   // the credit card's "Paid: ...", in green
  QString trailing;         // the amount at the right
  QString trailingCaption;  // below the amount ("Profit: ...", "OK"), or above it ("Balance")
  QColor tone;              // the badge's, the status's or the bar's colour
  QColor trailingTone;      // the amount's colour; invalid: the theme's text colour
  char32_t badgeIcon = 0;   // a line-icon code point, or 0
  QString badgeLetter;      // the debtor's initial
  double share = 0;         // the category's share of all expenses, 0 to 1
};
using ReportCardList = QList<ReportCard>;

struct SalesFigures {
  QList<Sale> sales;  // inside the period, in the list's order
  qsizetype count = 0;
  double revenue = 0;
  double profit = 0;
  double cash = 0;
  double credit = 0;
};

struct CreditFigures {
  QList<Sale> sales;       // the credit sales of the period, newest first
  QList<double> balances;  // each sale's balance, rounded to cents
  double creditTotal = 0;
  double outstanding = 0;  // what all customers owe, whatever the period
  double collected = 0;    // credit total less outstanding, held within 0 and the total
};

enum class StockStatus { ok, low, out };

struct StockFigures {
  qsizetype inStock = 0;
  qsizetype lowStock = 0;
  qsizetype outOfStock = 0;
  double value = 0;  // at selling prices
};

struct DebtsFigures {
  double owed = 0;
  QList<Customer> debtors;  // owing more than 0, largest debt first
};

struct CategoryTotal {
  QString category;
  double amount = 0;
  double share = 0;  // of all expenses, 0 when they are not above 0
};

struct ExpensesFigures {
  double total = 0;
  double otherIncome = 0;           // every income entry, sales income included
  QList<CategoryTotal> categories;  // largest first
};

struct ProfitFigures {
  double revenue = 0;
  double costOfGoods = 0;
  double grossProfit = 0;
  double operatingExpenses = 0;
  double otherIncome = 0;  // income entries that are not sales income
  double net = 0;
  // Percentages; none when revenue is not above 0.
  std::optional<double> grossMargin;
  std::optional<double> netMargin;
  std::optional<double> expenseRatio;

  [[nodiscard]] bool isLoss() const { return net < 0; }
};

// The overview's figures: the service's group reports where they have sales ("live"),
// the local lists otherwise, and some always from the local lists.
struct OverviewFigures {
  bool live = false;  // the group sales report has cash or credit sales
  double totalRevenue = 0;
  double cashSales = 0;
  double creditSales = 0;
  double unpaidCredit = 0;  // always what the local customers owe
  double grossProfit = 0;   // always from the local sales
  double totalExpenses = 0;
  bool stockLive = false;  // the group has received stock of some value
  double stockValue = 0;
  double stockInValue = 0;
  bool failed = false;            // a group report's last load failed
  QList<TopProduct> topProducts;  // live only: the five best by revenue
  // The last seven calendar days' sales, today last: from the group's lines when it has
  // any (even of no amount), else from the local sales.
  SevenDays trend{};
  bool trendLive = false;
};

namespace reportfigures {

[[nodiscard]] OverviewFigures overview(const GroupSalesReportState& groupSales, const GroupStockReportState& groupStock,
                                       const QList<Sale>& sales, const QList<Product>& products,
                                       const QList<Customer>& customers, const QList<Expense>& expenses,
                                       const QDateTime& now);
// The five products of the largest revenue, largest first.
[[nodiscard]] QList<TopProduct> topProducts(const std::vector<std::pair<QString, QList<SaleEntry>>>& byProduct);

[[nodiscard]] SalesFigures sales(const QList<Sale>& sales, const DatePeriod& period);
[[nodiscard]] CreditFigures credit(const QList<Sale>& sales, const QList<Customer>& customers,
                                   const DatePeriod& period);
[[nodiscard]] StockStatus stockStatus(const Product& product);
[[nodiscard]] StockFigures stock(const QList<Product>& products);
[[nodiscard]] DebtsFigures debts(const QList<Customer>& customers);
[[nodiscard]] ExpensesFigures expenses(const QList<Expense>& expenses, const QList<Income>& incomes);
[[nodiscard]] ProfitFigures profit(const QList<Sale>& sales, const QList<Expense>& expenses,
                                   const QList<Income>& incomes);

// "40.0%", or "N/A" for none.
[[nodiscard]] QString ratioText(const std::optional<double>& percent);
// "OK", "LOW", "OUT" and their colours.
[[nodiscard]] QString stockStatusWord(StockStatus status);
[[nodiscard]] QColor stockStatusColor(StockStatus status);

// The cards of each list; an empty period gives the one "No ... in selected period" card.
[[nodiscard]] ReportCardList salesCards(const SalesFigures& figures);
[[nodiscard]] ReportCardList creditCards(const CreditFigures& figures);
[[nodiscard]] ReportCardList stockCards(const QList<Product>& products, const QList<Category>& categories);
[[nodiscard]] ReportCardList debtorCards(const DebtsFigures& figures);
[[nodiscard]] ReportCardList categoryCards(const ExpensesFigures& figures);

}  // namespace reportfigures

/*
 * Works out the report figures from local records and the group report states, then turns figures
 * into cards for display. The results of sales(), credit(), debts() and expenses() feed
 * salesCards(), creditCards(), debtorCards() and categoryCards(), while stockCards() reads the
 * products directly. Nothing is kept between calls: each result depends on the arguments alone,
 * with the current time passed in where it matters. Amounts are mostly rounded to cents before
 * they are tested against zero or a limit, so a fraction of a cent does not decide a case.
 */
#include "features/reports/services/report_figures.h"

#include "core/theme/app_colors.h"
#include "core/theme/line_icons.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "data/models/outstanding.h"
#include "features/expenses/providers/is_sales_income.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr char32_t kCashBadge = LineIcon::MoneyRecive;
constexpr char32_t kCreditBadge = LineIcon::Clock;
constexpr char32_t kProductBadge = LineIcon::Box1;

QString personOf(const Sale& sale) { return sale.personName.isEmpty() ? QStringLiteral("Walk-in") : sale.personName; }

// Stands alone in a list that would otherwise have no cards. Sales, credit and debtor lists use
// it; stockCards() and categoryCards() return an empty list instead.
ReportCard emptyCard(const QString& text) {
  ReportCard card;
  card.kind = ReportCard::Kind::Empty;
  card.title = text;
  return card;
}

// Written as a negated test so that zero, a negative base and NaN all give no percentage. The part
// may be negative: -30 of 120 gives -25.
std::optional<double> percentOf(double part, double base) {
  if (!(base > 0)) return std::nullopt;
  return part / base * 100;
}

}  // namespace

namespace reportfigures {

// Chooses between group and local data three times, separately for sales totals, stock value and
// trend, so one overview can mix both sources.
OverviewFigures overview(const GroupSalesReportState& gs, const GroupStockReportState& st, const QList<Sale>& sales,
                         const QList<Product>& products, const QList<Customer>& customers,
                         const QList<Expense>& expenses, const QDateTime& now) {
  OverviewFigures f;
  const double groupCash = money::roundCents(gs.totalCashSales());
  const double groupCredit = money::roundCents(gs.totalCreditSales());
  // Group totals count only when they come to at least a cent after rounding. A group report still
  // empty, or one whose lines total 0.004, falls back to the local sales.
  f.live = money::roundCents(groupCash + groupCredit) > 0;
  if (f.live) {
    f.totalRevenue = money::roundCents(gs.totalSales());
    f.cashSales = groupCash;
    f.creditSales = groupCredit;
    // Filled from group lines only; the local branch leaves the list as constructed.
    f.topProducts = topProducts(gs.salesByProduct());
  } else {
    f.totalRevenue = money::sum(sales, [](const Sale& s) { return s.total; });
    f.cashSales = money::sum(sales, [](const Sale& s) { return s.type == SaleType::cash ? s.total : 0.0; });
    f.creditSales = money::sum(sales, [](const Sale& s) { return s.type == SaleType::credit ? s.total : 0.0; });
  }
  // Debt, gross profit and expenses come from local records whichever branch ran, so with live
  // group figures the gross profit is not derived from totalRevenue.
  f.unpaidCredit = money::sum(customers, [](const Customer& c) { return c.totalDebt; });
  f.grossProfit = money::sum(sales, [](const Sale& s) { return s.total - s.totalCost(); });
  f.totalExpenses = money::sum(expenses, [](const Expense& e) { return e.amount; });
  f.stockInValue = money::roundCents(st.totalStockInValue());
  // The basis changes with the source: group stock is valued at buying price over what was
  // received, local stock at selling price over what is on hand.
  f.stockLive = f.stockInValue > 0;
  f.stockValue = f.stockLive ? f.stockInValue : money::sum(products, [](const Product& p) {
    return p.sellingPrice * static_cast<double>(p.quantity);
  });
  f.failed = gs.error.has_value() || st.error.has_value();
  const QList<SaleEntry> lines = gs.allSales();
  // Tests for lines, not for money as f.live does. Group lines that total zero still drive the
  // trend while the totals above come from local sales.
  f.trendLive = !lines.isEmpty();
  f.trend = f.trendLive ? sevenDayBars(
                              now, lines, [](const SaleEntry& e) { return e.date; },
                              [](const SaleEntry& e) { return e.amount(); })
                        : sevenDayBars(
                              now, sales, [](const Sale& s) { return s.createdAt.toMSecsSinceEpoch(); },
                              [](const Sale& s) { return s.total; });
  return f;
}

// Every product is totalled before the sort and the cut to five, so a product late in the input
// can still make the list. The sort is stable: products with equal revenue keep their incoming
// order, which also settles who stays at the cut.
QList<TopProduct> topProducts(const std::vector<std::pair<QString, QList<SaleEntry>>>& byProduct) {
  QList<TopProduct> all;
  all.reserve(static_cast<qsizetype>(byProduct.size()));
  for (const auto& [name, entries] : byProduct) {
    TopProduct p{.name = name, .revenue = money::sum(entries, [](const SaleEntry& e) { return e.amount(); })};
    for (const SaleEntry& e : entries) p.quantity += e.quantity;
    all.append(std::move(p));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const TopProduct& a, const TopProduct& b) { return a.revenue > b.revenue; });
  if (all.size() > 5) all.resize(5);
  return all;
}

// Filters once and sums over the kept sales, so count, revenue, profit and the cash and credit
// parts all cover the same set. The order of the input is kept.
SalesFigures sales(const QList<Sale>& all, const DatePeriod& period) {
  SalesFigures f;
  for (const Sale& s : all) {
    if (dateperiod::contains(period, s.createdAt)) f.sales.append(s);
  }
  f.count = f.sales.size();
  f.revenue = money::sum(f.sales, [](const Sale& s) { return s.total; });
  f.profit = money::sum(f.sales, [](const Sale& s) { return s.total - s.totalCost(); });
  f.cash = money::sum(f.sales, [](const Sale& s) { return s.type == SaleType::cash ? s.total : 0.0; });
  f.credit = money::sum(f.sales, [](const Sale& s) { return s.type == SaleType::credit ? s.total : 0.0; });
  return f;
}

CreditFigures credit(const QList<Sale>& all, const QList<Customer>& customers, const DatePeriod& period) {
  CreditFigures f;
  for (const Sale& s : all) {
    if (s.type == SaleType::credit && dateperiod::contains(period, s.createdAt)) f.sales.append(s);
  }
  // Must come before the balances are filled: creditCards() pairs sale and balance by index, so
  // sorting afterwards would put balances on the wrong sales.
  std::stable_sort(f.sales.begin(), f.sales.end(),
                   [](const Sale& a, const Sale& b) { return a.createdAt > b.createdAt; });
  const saleshistory::Outstanding outstanding(customers);
  f.balances.reserve(f.sales.size());
  for (const Sale& s : f.sales) f.balances.append(money::roundCents(outstanding.of(s)));
  f.creditTotal = money::sum(f.sales, [](const Sale& s) { return s.total; });
  f.outstanding = money::sum(customers, [](const Customer& c) { return c.totalDebt; });
  // The debt subtracted is that of all customers, not just of this period's sales, hence the
  // clamp. Credit of 500 with 200 owed gives 300 collected; with 800 owed it gives 0 instead of
  // -300. The inner max keeps the upper bound from falling below the lower, which std::clamp
  // requires.
  f.collected = std::clamp(money::roundCents(f.creditTotal - f.outstanding), 0.0, std::max(0.0, f.creditTotal));
  return f;
}

// Out is tested first, so a quantity of 0 with a reorder level of 5 is out, not low. A quantity
// equal to the reorder level is already low.
StockStatus stockStatus(const Product& p) {
  if (p.quantity < 1) return StockStatus::out;
  if (p.quantity <= p.reorderLevel) return StockStatus::low;
  return StockStatus::ok;
}

StockFigures stock(const QList<Product>& products) {
  StockFigures f;
  for (const Product& p : products) {
    // Each product lands in exactly one count, so the three add up to the number of products.
    switch (stockStatus(p)) {
      case StockStatus::ok: ++f.inStock; break;
      case StockStatus::low: ++f.lowStock; break;
      case StockStatus::out: ++f.outOfStock; break;
    }
  }
  f.value = money::sum(products, [](const Product& p) { return p.sellingPrice * static_cast<double>(p.quantity); });
  return f;
}

DebtsFigures debts(const QList<Customer>& customers) {
  DebtsFigures f;
  f.owed = money::sum(customers, [](const Customer& c) { return c.totalDebt; });
  for (const Customer& c : customers) {
    // A debt of 0.004 rounds to nothing and is not listed, though owed is summed over every
    // customer.
    if (money::roundCents(c.totalDebt) > 0) f.debtors.append(c);
  }
  std::stable_sort(f.debtors.begin(), f.debtors.end(),
                   [](const Customer& a, const Customer& b) { return a.totalDebt > b.totalDebt; });
  return f;
}

ExpensesFigures expenses(const QList<Expense>& expenses, const QList<Income>& incomes) {
  ExpensesFigures f;
  f.total = money::sum(expenses, [](const Expense& e) { return e.amount; });
  f.otherIncome = money::sum(incomes, [](const Income& i) { return i.amount; });
  QHash<QString, qsizetype> at;  // category -> its place in f.categories
  QList<double> raw;             // unrounded sums, rounded once below
  for (const Expense& e : expenses) {
    auto it = at.constFind(e.category);
    if (it == at.cend()) {
      // The size is read before the append, so it is the index of the entry about to be added.
      // Categories and raw grow together and share that index.
      it = at.insert(e.category, f.categories.size());
      f.categories.append(CategoryTotal{.category = e.category});
      raw.append(0);
    }
    raw[*it] += e.amount;
  }
  for (qsizetype i = 0; i < f.categories.size(); ++i) {
    CategoryTotal& c = f.categories[i];
    c.amount = money::roundCents(raw[i]);
    // A fraction, not a percentage: 30 of a total of 120 gives 0.25. A total of zero or less gives
    // 0 and avoids the division.
    c.share = f.total > 0 ? c.amount / f.total : 0;
  }
  // Sorting has to wait until here, because it breaks the index shared with raw and at.
  std::stable_sort(f.categories.begin(), f.categories.end(),
                   [](const CategoryTotal& a, const CategoryTotal& b) { return a.amount > b.amount; });
  return f;
}

ProfitFigures profit(const QList<Sale>& sales, const QList<Expense>& expenses, const QList<Income>& incomes) {
  ProfitFigures f;
  f.revenue = money::sum(sales, [](const Sale& s) { return s.total; });
  f.costOfGoods = money::sum(sales, [](const Sale& s) { return s.totalCost(); });
  f.operatingExpenses = money::sum(expenses, [](const Expense& e) { return e.amount; });
  // Income that isSalesIncome() recognises counts as zero here, whereas expenses() includes it in
  // its otherIncome.
  f.otherIncome = money::sum(incomes, [](const Income& i) { return isSalesIncome(i) ? 0.0 : i.amount; });
  // Each step from the rounded amounts, so the sign of the result is the sign of cents.
  f.grossProfit = money::roundCents(f.revenue - f.costOfGoods);
  // Revenue 1000, cost 600, expenses 250 and other income 50 give a gross profit of 400 and a net
  // of 200, so margins of 40 and 20 and an expense ratio of 25.
  f.net = money::roundCents(f.grossProfit - f.operatingExpenses + f.otherIncome);
  f.grossMargin = percentOf(f.grossProfit, f.revenue);
  f.netMargin = percentOf(f.net, f.revenue);
  f.expenseRatio = percentOf(f.operatingExpenses, f.revenue);
  return f;
}

// N/A stands for a ratio without a positive revenue to measure against, which differs from a true
// 0 percent.
QString ratioText(const std::optional<double>& percent) {
  return percent ? Formatters::percent(*percent) : QStringLiteral("N/A");
}

QString stockStatusWord(StockStatus status) {
  switch (status) {
    case StockStatus::ok: return QStringLiteral("OK");
    case StockStatus::low: return QStringLiteral("LOW");
    case StockStatus::out: return QStringLiteral("OUT");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QColor stockStatusColor(StockStatus status) {
  switch (status) {
    case StockStatus::ok: return AppColors::green;
    case StockStatus::low: return AppColors::orange;
    case StockStatus::out: return AppColors::red;
  }
  return AppColors::green;
}

ReportCardList salesCards(const SalesFigures& figures) {
  if (figures.sales.isEmpty()) return {emptyCard(QStringLiteral("No sales in selected period"))};
  ReportCardList cards;
  cards.reserve(figures.sales.size());
  for (const Sale& s : figures.sales) {
    const bool cash = s.type == SaleType::cash;
    ReportCard card;
    card.kind = ReportCard::Kind::Sale;
    card.badgeIcon = cash ? kCashBadge : kCreditBadge;
    card.tone = cash ? AppColors::green : AppColors::orange;
    card.title = personOf(s);
    card.subtitle = QString::number(s.itemCount()) + QStringLiteral(" items - ") + Formatters::dateTime(s.createdAt) +
                    QStringLiteral(" - ") + saleTypeName(s.type);
    card.trailing = Formatters::currency(s.total);
    card.trailingCaption = QStringLiteral("Profit: ") + Formatters::currency(s.total - s.totalCost());
    cards.append(std::move(card));
  }
  return cards;
}

ReportCardList creditCards(const CreditFigures& figures) {
  if (figures.sales.isEmpty()) return {emptyCard(QStringLiteral("No credit sales in selected period"))};
  ReportCardList cards;
  cards.reserve(figures.sales.size());
  for (qsizetype i = 0; i < figures.sales.size(); ++i) {
    const Sale& s = figures.sales[i];
    // QList::value() gives 0 past the end, so a missing balance shows as settled and does not read
    // out of range.
    const double balance = figures.balances.value(i);
    ReportCard card;
    card.kind = ReportCard::Kind::Credit;
    card.title = personOf(s);
    card.titleTrailing = Formatters::date(s.createdAt);
    card.subtitle = QStringLiteral("Total: ") + Formatters::currency(s.total);
    // Paid is the sale's own field while the balance was worked out from the customers' debts, so
    // total less paid need not equal the balance shown.
    card.subtitleAccent = QStringLiteral("Paid: ") + Formatters::currency(s.amountPaid);
    card.trailingCaption = QStringLiteral("Balance");
    card.trailing = Formatters::currency(balance);
    card.trailingTone = balance > 0 ? AppColors::red : AppColors::green;
    cards.append(std::move(card));
  }
  return cards;
}

ReportCardList stockCards(const QList<Product>& products, const QList<Category>& categories) {
  QHash<QString, QString> names;  // the first category with each id
  for (const Category& c : categories) {
    // QHash::insert() replaces an existing value, so without this check the last category with a
    // repeated id would win.
    if (!names.contains(c.id)) names.insert(c.id, c.name);
  }
  ReportCardList cards;
  cards.reserve(products.size());
  for (const Product& p : products) {
    const StockStatus status = stockStatus(p);
    ReportCard card;
    card.kind = ReportCard::Kind::Product;
    card.badgeIcon = kProductBadge;
    card.tone = stockStatusColor(status);
    card.title = p.name;
    card.subtitle = names.value(p.category, QStringLiteral("Unknown")) + QStringLiteral(" - ") +
                    QString::number(p.quantity) + u' ' + p.unit;
    card.trailing = Formatters::currency(p.sellingPrice);
    card.trailingCaption = stockStatusWord(status);
    cards.append(std::move(card));
  }
  return cards;
}

ReportCardList debtorCards(const DebtsFigures& figures) {
  if (figures.debtors.isEmpty()) return {emptyCard(QStringLiteral("No outstanding debts"))};
  ReportCardList cards;
  cards.reserve(figures.debtors.size());
  for (const Customer& c : figures.debtors) {
    ReportCard card;
    card.kind = ReportCard::Kind::Debtor;
    card.tone = AppColors::orange;
    // A nameless customer gets no badge letter.
    card.badgeLetter = c.name.isEmpty() ? QString() : c.name.left(1).toUpper();
    card.title = c.name;
    card.subtitle = QStringLiteral("Limit: ") + Formatters::currency(c.creditLimit);
    card.trailing = Formatters::currency(c.totalDebt);
    // Compared in cents: with a limit of 500, debts of 500 and 500.004 stay orange and 500.01
    // turns red.
    card.trailingTone =
        money::roundCents(c.totalDebt) > money::roundCents(c.creditLimit) ? AppColors::red : AppColors::orange;
    cards.append(std::move(card));
  }
  return cards;
}

ReportCardList categoryCards(const ExpensesFigures& figures) {
  ReportCardList cards;
  cards.reserve(figures.categories.size());
  for (const CategoryTotal& c : figures.categories) {
    ReportCard card;
    card.kind = ReportCard::Kind::Category;
    card.tone = AppColors::red;
    card.title = c.category;
    card.trailing = Formatters::currency(c.amount);
    card.share = c.share;
    // The share stays a fraction on the card, but the percent text takes 0.25 as 25, the same
    // scale as percentOf().
    card.trailingCaption = Formatters::percent(c.share * 100);
    cards.append(std::move(card));
  }
  return cards;
}

}  // namespace reportfigures

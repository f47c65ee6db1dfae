/*
 * Works out the dashboard's figures from one set of inputs and touches no shared state, so
 * compute() can run on a worker as well as on the event loop. It sums the lists, sorts products
 * into stock alerts, and groups the sale lines by product name to rank the best sellers. With a
 * service summary, the outstanding credit and the week and month totals come from it; without one,
 * the credit is summed from the customers and the other two are 0.
 */
#include "features/dashboard/presentation/screens/dashboard_figures.h"

#include "core/utils/money.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace dashboard {

namespace {

constexpr int kShown = 5;

bool isCash(const Sale& s) { return s.type == SaleType::cash; }

// The count and title cover all the products, the lines just the first kShown: 8 products give a
// title starting with 8 above five lines.
AlertGroup alertGroup(const QList<const Product*>& products, const QString& what, QString (*line)(const Product&)) {
  AlertGroup g;
  g.count = products.size();
  g.title = QString::number(g.count) + what;
  for (qsizetype i = 0; i < std::min<qsizetype>(kShown, products.size()); ++i) g.lines.append(line(*products[i]));
  return g;
}

QString outOfStockLine(const Product& p) { return p.name + QStringLiteral(" - stock: ") + QString::number(p.quantity); }

QString lowStockLine(const Product& p) {
  const QString level = QString::number(p.reorderLevel);
  return p.name + QStringLiteral(" - ") + QString::number(p.quantity) + QStringLiteral("/") + level +
         QStringLiteral(" (reorder: ") + level + QStringLiteral(")");
}

}  // namespace

SalesByProduct salesByProduct(const QList<Sale>& sales) {
  SalesByProduct byProduct;
  // Holds places in byProduct rather than pointers, which would dangle when the vector grows.
  QHash<QString, size_t> slot;
  for (const Sale& sale : sales) {
    for (const SaleItem& item : sale.items) {
      auto found = slot.constFind(item.productName);
      if (found == slot.cend()) {
        found = slot.insert(item.productName, byProduct.size());
        byProduct.emplace_back(item.productName, QList<SaleEntry>{});
      }
      SaleEntry e;
      e.id = QStringLiteral("_");
      e.name = item.productName;
      e.personName = sale.personName;
      e.customerId = sale.customerId.value_or(QString());
      e.unitPrice = item.unitPrice;
      e.quantity = item.quantity;
      e.date = static_cast<qint64>(std::floor(static_cast<double>(sale.createdAt.toMSecsSinceEpoch())));
      // Paid once what is left rounds to 0 or less: 100 less 99.998 leaves 0.002, which is 0.00 in
      // cents.
      e.paymentStatus = !(money::roundCents(sale.total - sale.amountPaid) > 0);
      e.isCashSale = isCash(sale);
      byProduct[*found].second.append(std::move(e));
    }
  }
  return byProduct;
}

QList<TopProductRow> topProducts(const SalesByProduct& byProduct) {
  QList<TopProductRow> rows;
  rows.reserve(qsizetype(byProduct.size()));
  for (const auto& [name, entries] : byProduct) {
    TopProductRow row;
    row.name = name;
    row.revenue = money::sum(entries, [](const SaleEntry& e) { return e.amount(); });
    for (const SaleEntry& e : entries) row.units += e.quantity;
    rows.append(std::move(row));
  }
  // Summed before the list is cut, so the shares shown can add up to less than 1: revenues of 50,
  // 20, 10, 10, 5 and 5 show five shares adding up to 0.95.
  const double total = money::sum(rows, [](const TopProductRow& r) { return r.revenue; });
  // Stable, so products of equal revenue stay in the order their names first occur.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TopProductRow& a, const TopProductRow& b) { return a.revenue > b.revenue; });
  if (rows.size() > kShown) rows.resize(kShown);
  // Without revenue there is nothing to divide by, and each share is 0.
  for (TopProductRow& r : rows) r.share = total > 0 ? std::clamp(r.revenue / total, 0.0, 1.0) : 0.0;
  return rows;
}

Figures compute(const Inputs& in) {
  Figures f;
  const auto total = [](const Sale& s) { return s.total; };
  f.salesTotal = money::sum(in.sales, total);
  double cash = 0;
  double credit = 0;
  for (const Sale& s : in.sales) {
    if (isCash(s))
      cash += s.total;
    else if (s.type == SaleType::credit)
      credit += s.total;
  }
  f.cashSales = money::roundCents(cash);
  f.creditSales = money::roundCents(credit);
  f.inventoryValue =
      money::sum(in.products, [](const Product& p) { return p.buyingPrice * static_cast<double>(p.quantity); });
  f.expensesTotal = money::sum(in.expenses, [](const Expense& e) { return e.amount; });
  f.outstandingCredit = in.summary ? in.summary->outstandingCredit
                                   : money::sum(in.customers, [](const Customer& c) { return c.totalDebt; });

  // Pointers into in.products, which outlives them; no product is copied.
  QList<const Product*> out;
  QList<const Product*> low;
  for (const Product& p : in.products) {
    // Out of stock is asked first, so a product that is also low is in one list and counts once in
    // alertCount.
    if (p.isOutOfStock())
      out.append(&p);
    else if (p.isLowStock())
      low.append(&p);
  }
  f.alertCount = int(out.size() + low.size());
  f.outOfStock = alertGroup(out, QStringLiteral(" Out of Stock"), outOfStockLine);
  f.lowStock = alertGroup(low, QStringLiteral(" Low Stock"), lowStockLine);

  const QDate today = in.now.toLocalTime().date();
  double todayTotal = 0;
  double todayProfit = 0;
  for (const Sale& s : in.sales) {
    if (s.createdAt.toLocalTime().date() != today) continue;
    todayTotal += s.total;
    todayProfit += s.totalProfit();
  }
  f.todayLocalTotal = money::roundCents(todayTotal);
  f.todayProfit = money::roundCents(todayProfit);
  // A summary that has nothing for today gives way to the local sum: 0 from the service and 350 in
  // the local list shows 350.
  const bool serviceToday = in.summary && money::roundCents(in.summary->todayTotal) > 0;
  f.todayRevenue = serviceToday ? in.summary->todayTotal : f.todayLocalTotal;
  f.weekTotal = in.summary ? in.summary->weekTotal : 0;
  f.monthTotal = in.summary ? in.summary->monthTotal : 0;

  const SalesByProduct byProduct = salesByProduct(in.sales);
  f.productsSold = !byProduct.empty();
  f.topProducts = topProducts(byProduct);
  f.chart = sevenDayBars(
      in.now, in.sales, [](const Sale& s) { return s.createdAt.toMSecsSinceEpoch(); }, total);
  f.recentSales = in.sales.mid(0, kShown);
  return f;
}

}  // namespace dashboard

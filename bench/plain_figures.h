#pragma once
// The floors of the dashboard and report figures: the same work done plainly, each
// figure summed in one straight pass over its lists and each card's texts made with
// plain number and date formatting, so a ratio tells what the real code costs beyond
// the work itself (its rounding, its grouping, its cards' finish).
#include "data/models/category.h"
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/product.h"
#include "data/models/sale.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace plainfigures {

// One card's texts, as a list of cards shows them.
struct Card {
  QString title;
  QString subtitle;
  QString trailing;
  QString caption;
};

inline QString amount(double value) { return QString::number(value, 'f', 2); }

struct Totals {
  double revenue = 0;
  double cash = 0;
  double credit = 0;
  double profit = 0;
  double today = 0;
  double todayProfit = 0;
  std::array<double, 7> days{};  // the last seven days, today last
  std::vector<std::pair<QString, double>> top;  // the five products of the largest revenue
};

// Every sales figure of the dashboard and the overview in one pass, and the five best
// products by revenue.
inline Totals salesTotals(const QList<Sale>& sales, const QDateTime& now) {
  Totals t;
  const QDate today = now.toLocalTime().date();
  QHash<QString, double> byProduct;
  for (const Sale& s : sales) {
    t.revenue += s.total;
    if (s.type == SaleType::cash) t.cash += s.total;
    if (s.type == SaleType::credit) t.credit += s.total;
    double cost = 0;
    for (const SaleItem& item : s.items) {
      cost += item.costPrice * double(item.quantity);
      byProduct[item.productName] += item.unitPrice * double(item.quantity);
    }
    t.profit += s.total - cost;
    const qint64 daysAgo = s.createdAt.toLocalTime().date().daysTo(today);
    if (daysAgo == 0) {
      t.today += s.total;
      t.todayProfit += s.total - cost;
    }
    if (daysAgo >= 0 && daysAgo < 7) t.days[size_t(6 - daysAgo)] += s.total;
  }
  for (auto it = byProduct.cbegin(); it != byProduct.cend(); ++it) t.top.emplace_back(it.key(), it.value());
  const auto best = t.top.begin() + std::min<ptrdiff_t>(5, ptrdiff_t(t.top.size()));
  std::partial_sort(t.top.begin(), best, t.top.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  t.top.erase(best, t.top.end());
  return t;
}

struct StockTotals {
  double buyingValue = 0;
  double sellingValue = 0;
  int out = 0;
  int low = 0;
  QStringList alerts;  // the first five of each kind
};

inline StockTotals stockTotals(const QList<Product>& products) {
  StockTotals t;
  int outShown = 0;
  int lowShown = 0;
  for (const Product& p : products) {
    t.buyingValue += p.buyingPrice * double(p.quantity);
    t.sellingValue += p.sellingPrice * double(p.quantity);
    if (p.isOutOfStock()) {
      ++t.out;
      if (outShown++ < 5) t.alerts << p.name + QStringLiteral(" - stock: ") + QString::number(p.quantity);
    } else if (p.isLowStock()) {
      ++t.low;
      if (lowShown++ < 5) t.alerts << p.name + QStringLiteral(" - ") + QString::number(p.quantity);
    }
  }
  return t;
}

// What the profit and loss sums: the sales' revenue less their cost, the expenses, and
// the income that is not sales income.
inline double netProfit(const QList<Sale>& sales, const QList<Expense>& expenses, const QList<Income>& incomes) {
  double net = 0;
  for (const Sale& s : sales) {
    net += s.total;
    for (const SaleItem& item : s.items) net -= item.costPrice * double(item.quantity);
  }
  for (const Expense& e : expenses) net -= e.amount;
  for (const Income& i : incomes)
    if (i.source != QLatin1String("Sales")) net += i.amount;
  return net;
}

inline double owed(const QList<Customer>& customers) {
  double total = 0;
  for (const Customer& c : customers) total += c.totalDebt;
  return total;
}

inline double spent(const QList<Expense>& expenses) {
  double total = 0;
  for (const Expense& e : expenses) total += e.amount;
  return total;
}

inline QString day(const QDateTime& at) { return at.toString(QStringLiteral("dd MMM yyyy")); }

// A card for every sale: who, how many items, when, how paid; the total and the profit.
inline QList<Card> saleCards(const QList<Sale>& sales) {
  QList<Card> cards;
  cards.reserve(sales.size());
  for (const Sale& s : sales) {
    qint64 items = 0;
    double cost = 0;
    for (const SaleItem& item : s.items) {
      items += item.quantity;
      cost += item.costPrice * double(item.quantity);
    }
    cards.append({s.personName, QString::number(items) + QStringLiteral(" items - ") + day(s.createdAt) +
                                    (s.type == SaleType::cash ? QStringLiteral(" - cash") : QStringLiteral(" - credit")),
                  amount(s.total), QStringLiteral("Profit: ") + amount(s.total - cost)});
  }
  return cards;
}

// A card for every credit sale, with what is left to pay.
inline QList<Card> creditCards(const QList<Sale>& sales, double& outstanding) {
  QList<Card> cards;
  for (const Sale& s : sales) {
    if (s.type != SaleType::credit) continue;
    const double balance = s.total - s.amountPaid;
    outstanding += balance;
    cards.append({s.personName + u' ' + day(s.createdAt),
                  QStringLiteral("Total: ") + amount(s.total) + QStringLiteral(" Paid: ") + amount(s.amountPaid),
                  amount(balance), QStringLiteral("Balance")});
  }
  return cards;
}

inline QList<Card> stockCards(const QList<Product>& products, const QList<Category>& categories) {
  QHash<QString, QString> names;
  for (const Category& c : categories) names.insert(c.id, c.name);
  QList<Card> cards;
  cards.reserve(products.size());
  for (const Product& p : products) {
    const QString status = p.isOutOfStock() ? QStringLiteral("OUT") : p.isLowStock() ? QStringLiteral("LOW") : QStringLiteral("OK");
    cards.append({p.name, names.value(p.category) + QStringLiteral(" - ") + QString::number(p.quantity) + u' ' + p.unit,
                  amount(p.sellingPrice), status});
  }
  return cards;
}

inline QList<Card> debtorCards(const QList<Customer>& customers) {
  std::vector<const Customer*> debtors;
  for (const Customer& c : customers)
    if (c.totalDebt > 0) debtors.push_back(&c);
  std::sort(debtors.begin(), debtors.end(), [](const Customer* a, const Customer* b) { return a->totalDebt > b->totalDebt; });
  QList<Card> cards;
  for (const Customer* c : debtors)
    cards.append({c->name, QStringLiteral("Limit: ") + amount(c->creditLimit), amount(c->totalDebt), c->name.left(1)});
  return cards;
}

inline QList<Card> categoryCards(const QList<Expense>& expenses, const QList<Income>& incomes) {
  QHash<QString, double> byCategory;
  double total = 0;
  for (const Expense& e : expenses) {
    byCategory[e.category] += e.amount;
    total += e.amount;
  }
  double income = 0;
  for (const Income& i : incomes) income += i.amount;
  std::vector<std::pair<QString, double>> sorted;
  for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) sorted.emplace_back(it.key(), it.value());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QList<Card> cards;
  for (const auto& [name, sum] : sorted)
    cards.append({name, amount(sum), QString::number(total > 0 ? 100 * sum / total : 0, 'f', 1) + u'%', amount(income)});
  return cards;
}

}  // namespace plainfigures

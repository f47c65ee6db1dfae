/*
 * Derives copies, totals and per-product groups from the cash and credit lines, working each out
 * anew on every call.
 */
#include "features/reports/providers/group_sales_report_state.h"

#include <QHash>

namespace {

double sumOf(const QList<SaleEntry>& lines) {
  double total = 0.0;
  for (const SaleEntry& line : lines) total += line.amount();
  return total;
}

}  // namespace

GroupSalesReportState GroupSalesReportState::copyWith(bool loading) const { return copyWith(loading, Changes{}); }

// A list missing from changes is kept, but the error is always replaced by the one in changes. An
// old error therefore survives only if the caller passes it again.
GroupSalesReportState GroupSalesReportState::copyWith(bool loading, Changes changes) const {
  GroupSalesReportState next = *this;
  next.isLoading = loading;
  if (changes.cashSales) next.cashSales = std::move(*changes.cashSales);
  if (changes.creditSales) next.creditSales = std::move(*changes.creditSales);
  next.error = std::move(changes.error);
  return next;
}

QList<SaleEntry> GroupSalesReportState::allSales() const { return cashSales + creditSales; }

// Groups keep the order in which names first appear, cash lines before credit. Cash Rice, Oil and
// credit Rice give Rice with two lines, then Oil with one.
std::vector<std::pair<QString, QList<SaleEntry>>> GroupSalesReportState::salesByProduct() const {
  std::vector<std::pair<QString, QList<SaleEntry>>> groups;
  QHash<QString, size_t> index;
  for (const SaleEntry& line : allSales()) {
    const auto found = index.constFind(line.name);
    if (found == index.constEnd()) {
      // Stores a position, not a pointer, because push_back may move the groups.
      index.insert(line.name, groups.size());
      groups.push_back({line.name, {line}});
    } else {
      groups[*found].second.append(line);
    }
  }
  return groups;
}

double GroupSalesReportState::totalCashSales() const { return sumOf(cashSales); }

double GroupSalesReportState::totalCreditSales() const { return sumOf(creditSales); }

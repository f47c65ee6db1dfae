#include "features/sales/providers/sales_history_filter.h"

#include <algorithm>

namespace saleshistory {

bool passes(const Sale& sale, const QString& lowerName, double outstanding, const Filter& filter) {
  // Compared without case rather than lowered, so that a search over a long history
  // makes no copy of the query per sale.
  if (!filter.query.isEmpty() && !lowerName.contains(filter.query, Qt::CaseInsensitive)) return false;
  if (filter.type && sale.type != *filter.type) return false;
  if (!dateperiod::contains(filter.period, sale.createdAt)) return false;
  if (filter.overdueOnly && !(sale.type == SaleType::credit && outstanding > 0)) return false;
  return true;
}

QList<int> acceptedRows(const QList<Sale>& sales, const Outstanding& owed, const Filter& filter) {
  return acceptedRowsOfEach(sales, owed, {filter}).first();
}

QList<QList<int>> acceptedRowsOfEach(const QList<Sale>& sales, const Outstanding& owed, const QList<Filter>& filters) {
  QList<QList<int>> rows(filters.size());
  // What a row owes matters only to an overdue list, and its name only to a search.
  const bool searching = std::any_of(filters.cbegin(), filters.cend(), [](const Filter& f) { return !f.query.isEmpty(); });
  const bool owing = std::any_of(filters.cbegin(), filters.cend(), [](const Filter& f) { return f.overdueOnly; });
  for (qsizetype i = 0; i < sales.size(); ++i) {
    const Sale& s = sales.at(i);
    const QString lowerName = searching ? s.personName.toLower() : QString();
    const double owes = owing ? owed.of(s) : 0.0;
    for (qsizetype f = 0; f < filters.size(); ++f)
      if (passes(s, lowerName, owes, filters.at(f))) rows[f].append(int(i));
  }
  return rows;
}

}  // namespace saleshistory

#include "features/sales/presentation/widgets/sales_history_filter.h"

#include <algorithm>

namespace saleshistory {

Outstanding::Outstanding(const QList<Customer>& customers) {
  // Made on the event loop each time a history screen is built: room for every customer
  // at once rather than growing through a dozen rehashes of thousands.
  m_byId.reserve(customers.size());
  m_byLowerName.reserve(customers.size());
  for (const Customer& c : customers) {
    if (!m_byId.contains(c.id)) m_byId.insert(c.id, c.totalDebt);
    const QString name = c.name.trimmed().toLower();
    if (!m_byLowerName.contains(name)) m_byLowerName.insert(name, c.totalDebt);
  }
}

double Outstanding::of(const Sale& sale) const {
  if (sale.type != SaleType::credit) return 0;
  const QString id = sale.customerId.value_or(QString()).trimmed();
  if (!id.isEmpty()) {
    if (const auto it = m_byId.constFind(id); it != m_byId.cend()) return *it;
  }
  const QString name = sale.personName.trimmed().toLower();
  if (!name.isEmpty()) {
    if (const auto it = m_byLowerName.constFind(name); it != m_byLowerName.cend()) return *it;
  }
  return sale.total - sale.amountPaid;
}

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

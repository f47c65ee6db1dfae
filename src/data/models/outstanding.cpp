#include "data/models/outstanding.h"

namespace saleshistory {

Outstanding::Outstanding(const QList<Customer>& customers) {
  // Made once per customers list (on a worker for a long one): room for every customer at
  // once rather than growing through a dozen rehashes of thousands.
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

}  // namespace saleshistory

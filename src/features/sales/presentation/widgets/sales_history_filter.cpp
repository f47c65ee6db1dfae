#include "features/sales/presentation/widgets/sales_history_filter.h"

#include "core/utils/formatters.h"

namespace saleshistory {

std::optional<Period> presetPeriod(const QString& key, const QDateTime& now) {
  if (key == QLatin1String("all")) return Period{};
  if (key == QLatin1String("today")) return Period{.start = QDateTime(now.date(), QTime(0, 0)), .end = std::nullopt};
  if (key == QLatin1String("7days")) return Period{.start = now.addSecs(-604'800), .end = std::nullopt};
  if (key == QLatin1String("30days")) return Period{.start = now.addSecs(-2'592'000), .end = std::nullopt};
  if (key == QLatin1String("month")) {
    const QDate d = now.date();
    return Period{.start = QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0)), .end = std::nullopt};
  }
  return std::nullopt;
}

QString periodLabel(const Period& period) {
  if (!period.start) return QStringLiteral("All Time");
  if (!period.end) return QStringLiteral("From ") + Formatters::date(*period.start);
  return Formatters::date(*period.start) + QStringLiteral(" \u2013 ") + Formatters::date(*period.end);
}

Outstanding::Outstanding(const QList<Customer>& customers) {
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
  if (!filter.query.isEmpty() && !lowerName.contains(filter.query.toLower())) return false;
  if (filter.type && sale.type != *filter.type) return false;
  if (filter.period.start && sale.createdAt < *filter.period.start) return false;
  // The end day ends where the next one begins: a sale at the stroke of midnight
  // belongs to the next day, not to the range.
  if (filter.period.end && sale.createdAt >= filter.period.end->addDays(1)) return false;
  if (filter.overdueOnly && !(sale.type == SaleType::credit && outstanding > 0)) return false;
  return true;
}

}  // namespace saleshistory

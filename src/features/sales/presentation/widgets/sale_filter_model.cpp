#include "features/sales/presentation/widgets/sale_filter_model.h"

#include "features/sales/presentation/widgets/sale_list_model.h"

SaleFilterModel::SaleFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  // The order is the state's (newest first); only the filter applies.
  setDynamicSortFilter(true);
}

void SaleFilterModel::setSalesModel(SaleListModel* model) {
  m_model = model;
  setSourceModel(model);
}

void SaleFilterModel::setQuery(const QString& query) {
  if (query == m_filter.query) return;
  m_filter.query = query;
  invalidateFilter();
}

void SaleFilterModel::setPeriod(const saleshistory::Period& period) {
  if (period == m_filter.period) return;
  m_filter.period = period;
  invalidateFilter();
}

void SaleFilterModel::setType(std::optional<SaleType> type) {
  if (type == m_filter.type) return;
  m_filter.type = type;
  invalidateFilter();
}

void SaleFilterModel::setOverdueOnly(bool overdueOnly) {
  if (overdueOnly == m_filter.overdueOnly) return;
  m_filter.overdueOnly = overdueOnly;
  invalidateFilter();
}

int SaleFilterModel::sourceRow(const QModelIndex& index) const {
  return index.isValid() ? mapToSource(index).row() : -1;
}

bool SaleFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!m_model || sourceParent.isValid()) return false;
  // The lower-case names are made only once something is searched for.
  static const QString kNoName;
  const QString& lowerName = m_filter.query.isEmpty() ? kNoName : m_model->lowerNameAt(sourceRow);
  // What a row owes matters only to the overdue list; it is a lookup per row.
  const double owed = m_filter.overdueOnly ? m_model->outstandingAt(sourceRow) : 0.0;
  return saleshistory::passes(m_model->saleAt(sourceRow), lowerName, owed, m_filter);
}

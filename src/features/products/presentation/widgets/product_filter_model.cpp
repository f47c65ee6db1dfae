#include "features/products/presentation/widgets/product_filter_model.h"

bool productPasses(const QString& lowerName, StockState state, const QString& lowerSearch, StockFilter filter) {
  if (!lowerSearch.isEmpty() && !lowerName.contains(lowerSearch)) return false;
  switch (filter) {
    case StockFilter::All: return true;
    case StockFilter::Low: return state == StockState::Low;
    case StockFilter::Out: return state == StockState::Out;
  }
  return true;
}

ProductFilterModel::ProductFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  // The order is the state's; only the filter applies.
  setDynamicSortFilter(true);
}

void ProductFilterModel::setSearchText(const QString& text) {
  if (text == m_search) return;
  m_search = text;
  m_lowerSearch = text.toLower();
  invalidateFilter();
}

void ProductFilterModel::setStockFilter(StockFilter filter) {
  if (filter == m_filter) return;
  m_filter = filter;
  invalidateFilter();
}

bool ProductFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
  const QString lowerName = i.data(ProductListModel::LowerNameRole).toString();
  const auto state = static_cast<StockState>(i.data(ProductListModel::StockStateRole).toInt());
  return productPasses(lowerName, state, m_lowerSearch, m_filter);
}

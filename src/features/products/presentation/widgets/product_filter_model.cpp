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
  // Straight from the products model: a keystroke asks every row, and two QVariants a
  // row over tens of thousands of products cost more than the test itself.
  const auto* products = qobject_cast<const ProductListModel*>(sourceModel());
  if (!products || sourceParent.isValid()) return false;
  // No search reads no name, so a list just set is shown before its lower-case names exist.
  static const QString kNone;
  const QString& lowerName = m_lowerSearch.isEmpty() ? kNone : products->lowerNameAt(sourceRow);
  return productPasses(lowerName, stockStateOf(products->productAt(sourceRow)), m_lowerSearch, m_filter);
}

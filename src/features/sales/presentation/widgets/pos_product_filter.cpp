#include "features/sales/presentation/widgets/pos_product_filter.h"

bool shownAtPointOfSale(const Product& product, const QString& lowerName, const QString& lowerSearch,
                        const std::optional<QString>& category) {
  if (!product.isActive) return false;
  if (!lowerSearch.isEmpty() && !lowerName.contains(lowerSearch)) return false;
  return !category || product.category == *category;
}

PosProductFilter::PosProductFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  // The order is the products list's; only the filter applies.
  setDynamicSortFilter(true);
}

void PosProductFilter::setSearchText(const QString& text) {
  const QString lower = text.toLower();
  if (lower == m_lowerSearch) return;
  m_lowerSearch = lower;
  refilter();
}

void PosProductFilter::setCategory(std::optional<QString> categoryId) {
  if (categoryId == m_category) return;
  m_category = std::move(categoryId);
  refilter();
}

void PosProductFilter::refilter() {
  // One layout change for the grid to lay out again, rather than a removal or insertion
  // for every run of rows that came or went: over ten thousand products one keystroke
  // would tell the grid of hundreds of runs.
  invalidate();
}

const Product* PosProductFilter::productAt(const QModelIndex& index) const {
  const auto* model = qobject_cast<const ProductListModel*>(sourceModel());
  if (!model || !index.isValid()) return nullptr;
  const int row = mapToSource(index).row();
  if (row < 0 || row >= model->rowCount()) return nullptr;
  return &model->productAt(row);
}

bool PosProductFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const auto* model = qobject_cast<const ProductListModel*>(sourceModel());
  if (!model) return false;
  if (sourceParent.isValid()) return false;
  return shownAtPointOfSale(model->productAt(sourceRow), model->lowerNameAt(sourceRow), m_lowerSearch, m_category);
}

#include "features/sales/presentation/widgets/pos_product_filter.h"

#include <utility>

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

void PosProductFilter::setSourceModel(QAbstractItemModel* model) {
  for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections)) disconnect(c);
  m_sourceConnections.clear();
  m_matchedValid = false;
  QSortFilterProxyModel::setSourceModel(model);
  if (!model) return;
  // Any change to the products (new values, rows come, go or move) leaves what matched
  // before unknown.
  const auto forget = [this] { m_matchedValid = false; };
  m_sourceConnections << connect(model, &QAbstractItemModel::dataChanged, this, forget)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, forget)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, forget)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, forget)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, forget)
                      << connect(model, &QAbstractItemModel::modelReset, this, forget);
}

void PosProductFilter::setSearchText(const QString& text) {
  const QString lower = text.toLower();
  if (lower == m_lowerSearch) return;
  const bool narrows = lower.contains(m_lowerSearch);
  m_lowerSearch = lower;
  refilter(narrows);
}

void PosProductFilter::setCategory(std::optional<QString> categoryId) {
  if (categoryId == m_category) return;
  m_category = std::move(categoryId);
  refilter(false);
}

void PosProductFilter::refilter(bool narrows) {
  const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
  const bool narrowing = narrows && m_matchedValid && m_matched.size() == std::size_t(rows);
  if (narrowing) m_before.swap(m_matched);
  m_matched.assign(std::size_t(rows), 0);
  m_pass = narrowing ? Pass::Narrowing : Pass::All;
  // One layout change for the grid to lay out again, rather than a removal or insertion
  // for every run of rows that came or went: over ten thousand products one keystroke
  // would tell the grid of hundreds of runs. The rows are filtered here, not later on
  // the grid's asking, so that what matched is recorded in this pass.
  invalidate();
  (void)rowCount();
  m_pass = Pass::None;
  m_before.clear();
  m_matchedValid = true;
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
  const auto row = std::size_t(sourceRow);
  if (m_pass == Pass::Narrowing && row < m_before.size() && !m_before[row]) return false;
  const bool shown =
      shownAtPointOfSale(model->productAt(sourceRow), model->lowerNameAt(sourceRow), m_lowerSearch, m_category);
  if (m_pass != Pass::None && row < m_matched.size()) m_matched[row] = shown;
  return shown;
}

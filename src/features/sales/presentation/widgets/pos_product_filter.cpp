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
  m_answers.clear();
  // Known before the model is taken: its reset may already ask for rows.
  m_source = model;
  m_products = qobject_cast<const ProductListModel*>(model);
  QSortFilterProxyModel::setSourceModel(model);
  if (!model) return;
  // Any change to the products (new values, rows come, go or move) leaves every answer
  // kept about them unknown.
  const auto forget = [this] { m_answers.clear(); };
  m_sourceConnections << connect(model, &QAbstractItemModel::dataChanged, this, forget)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, forget)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, forget)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, forget)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, forget)
                      << connect(model, &QAbstractItemModel::modelReset, this, forget);
}

const ProductListModel* PosProductFilter::products() const {
  // Read once per model rather than cast at every row; a model gone since leaves the
  // filter over Qt's empty model, which is not it.
  return sourceModel() == m_source ? m_products : nullptr;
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
  const std::size_t rows = sourceModel() ? std::size_t(sourceModel()->rowCount()) : 0;
  qsizetype known = -1;
  for (qsizetype i = 0; i < m_answers.size(); ++i) {
    const Answer& a = m_answers.at(i);
    if (a.lowerSearch == m_lowerSearch && a.category == m_category && a.matched.size() == rows) known = i;
  }
  const bool narrowing = known < 0 && narrows && !m_answers.isEmpty() && m_answers.last().matched.size() == rows;
  m_pass = known >= 0 ? Pass::Known : narrowing ? Pass::Narrowing : Pass::All;
  m_given = known >= 0 ? &m_answers.at(known).matched : narrowing ? &m_answers.last().matched : nullptr;
  if (m_pass != Pass::Known) m_matched.assign(rows, 0);
  // One layout change for the grid to lay out again, rather than a removal or insertion
  // for every run of rows that came or went: over ten thousand products one keystroke
  // would tell the grid of hundreds of runs. The rows are filtered here, not later on
  // the grid's asking, so that what matched is recorded in this pass.
  invalidate();
  (void)rowCount();
  const Pass pass = std::exchange(m_pass, Pass::None);
  m_given = nullptr;
  if (pass == Pass::Known) {
    m_answers.move(known, m_answers.size() - 1);
    return;
  }
  m_answers.append(Answer{m_lowerSearch, m_category, std::exchange(m_matched, {})});
  if (m_answers.size() > kAnswersKept) m_answers.removeFirst();
}

const Product* PosProductFilter::productAt(const QModelIndex& index) const {
  const ProductListModel* model = products();
  if (!model || !index.isValid()) return nullptr;
  const int row = mapToSource(index).row();
  if (row < 0 || row >= model->rowCount()) return nullptr;
  return &model->productAt(row);
}

bool PosProductFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const ProductListModel* model = products();
  if (!model || sourceParent.isValid()) return false;
  const auto row = std::size_t(sourceRow);
  if (m_given && row < m_given->size()) {
    if (m_pass == Pass::Known) return (*m_given)[row] != 0;
    if (!(*m_given)[row]) return false;  // narrowing: it did not match before
  }
  // No search reads no name, so a list just set is shown before its lower-case names exist.
  static const QString kNone;
  const QString& lowerName = m_lowerSearch.isEmpty() ? kNone : model->lowerNameAt(sourceRow);
  const bool shown = shownAtPointOfSale(model->productAt(sourceRow), lowerName, m_lowerSearch, m_category);
  if (m_pass != Pass::None && row < m_matched.size()) m_matched[row] = shown;
  return shown;
}

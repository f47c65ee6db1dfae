#include "features/sales/presentation/widgets/sale_filter_model.h"

#include "core/utils/async.h"
#include "features/sales/presentation/widgets/sale_list_model.h"

#include <QPointer>

#include <algorithm>

SaleFilterModel::SaleFilterModel(QObject* parent) : QAbstractListModel(parent) {}

void SaleFilterModel::setSalesModel(SaleListModel* model) {
  if (m_model) disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  if (m_model) {
    // Whatever changed in the sales model, the tab works its rows out again, and shows
    // what it showed until they come.
    const auto changed = [this] { refilter(); };
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this, changed);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, changed);
  }
  refilter();
}

void SaleFilterModel::setQuery(const QString& query) {
  if (query == m_filter.query) return;
  m_filter.query = query;
  refilter();
}

void SaleFilterModel::setPeriod(const saleshistory::Period& period) {
  if (period == m_filter.period) return;
  m_filter.period = period;
  refilter();
}

void SaleFilterModel::setType(std::optional<SaleType> type) {
  if (type == m_filter.type) return;
  m_filter.type = type;
  refilter();
}

void SaleFilterModel::setOverdueOnly(bool overdueOnly) {
  if (overdueOnly == m_filter.overdueOnly) return;
  m_filter.overdueOnly = overdueOnly;
  refilter();
}

void SaleFilterModel::refilter() {
  const quint64 generation = ++m_generation;
  if (!m_model || m_model->rowCount() < kWorkerRows) {
    SaleListModel::Shown shown = m_model ? m_model->shown() : SaleListModel::Shown{};
    QList<int> rows = saleshistory::acceptedRows(shown.sales, shown.owed, m_filter);
    setRows(std::move(shown), std::move(rows));
    setKnown(true);
    return;
  }
  setKnown(false);
  async::start(refilterOnWorker(generation), QStringLiteral("Sales history filter"));
}

QCoro::Task<void> SaleFilterModel::refilterOnWorker(quint64 generation) {
  QPointer<SaleFilterModel> self(this);
  // Copies: the list and the debts are shared, not duplicated, and stay as they are for
  // the worker whatever the screen is given meanwhile; the tab shows the rows with them.
  SaleListModel::Shown shown = m_model->shown();
  auto work = async::compute([sales = shown.sales, owed = shown.owed, filter = m_filter] {
    return saleshistory::acceptedRows(sales, owed, filter);
  });
  QList<int> rows = co_await std::move(work);
  if (!self || generation != m_generation) co_return;
  setRows(std::move(shown), std::move(rows));
  setKnown(true);
}

void SaleFilterModel::setRows(SaleListModel::Shown shown, QList<int> rows) {
  // The same sales in the same rows (a payment, the debts, a filter that lets the same
  // ones through): their data changes in place, so the list keeps its place.
  const QList<Sale>& before = m_shown.sales();
  const bool sameSales =
      rows == m_rows && std::all_of(m_rows.cbegin(), m_rows.cend(), [&](int row) {
        return row < shown.sales.size() && row < before.size() && shown.sales.at(row).id == before.at(row).id;
      });
  if (sameSales) {
    m_shown.show(std::move(shown));
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  beginResetModel();
  m_shown.show(std::move(shown));
  m_rows = std::move(rows);
  endResetModel();
}

void SaleFilterModel::setKnown(bool known) {
  if (known == m_known) return;
  m_known = known;
  Q_EMIT knownChanged();
}

int SaleFilterModel::shownRow(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.row() < m_rows.size() ? m_rows.at(index.row()) : -1;
}

int SaleFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SaleFilterModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  return m_shown.data(m_shown.index(m_rows.at(index.row())), role);
}

QHash<int, QByteArray> SaleFilterModel::roleNames() const {
  return m_shown.roleNames();
}

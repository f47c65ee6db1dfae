#include "features/sales/presentation/widgets/sale_filter_model.h"

#include "core/utils/async.h"
#include "features/sales/presentation/widgets/sale_list_model.h"

#include <QPointer>

SaleFilterModel::SaleFilterModel(QObject* parent) : QAbstractListModel(parent) {}

void SaleFilterModel::setSalesModel(SaleListModel* model) {
  if (m_model) disconnect(m_model, nullptr, this, nullptr);
  beginResetModel();
  m_model = model;
  m_rows.clear();
  endResetModel();
  if (m_model) {
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      m_resetting = true;
      beginResetModel();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
      m_resetting = false;
      m_rows.clear();
      endResetModel();
      refilter();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
      // The rows shown show the new data at once; which rows pass may change too.
      if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
      refilter();
    });
    // The sales model is reset as a whole; anything else moving its rows is taken as one.
    const auto moved = [this] {
      beginResetModel();
      m_rows.clear();
      endResetModel();
      refilter();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, moved);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, moved);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, moved);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, moved);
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
    setRows(m_model ? saleshistory::acceptedRows(m_model->sales(), m_model->owed(), m_filter) : QList<int>());
    setKnown(true);
    return;
  }
  setKnown(false);
  async::start(refilterOnWorker(generation), QStringLiteral("Sales history filter"));
}

QCoro::Task<void> SaleFilterModel::refilterOnWorker(quint64 generation) {
  QPointer<SaleFilterModel> self(this);
  // Copies: the list and the debts are shared, not duplicated, and stay as they are for
  // the worker whatever the screen is given meanwhile.
  auto work = async::compute([sales = m_model->sales(), owed = m_model->owed(), filter = m_filter] {
    return saleshistory::acceptedRows(sales, owed, filter);
  });
  QList<int> rows = co_await std::move(work);
  if (!self || generation != m_generation) co_return;
  setRows(std::move(rows));
  setKnown(true);
}

void SaleFilterModel::setRows(QList<int> rows) {
  if (rows == m_rows) return;
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

void SaleFilterModel::setKnown(bool known) {
  if (known == m_known) return;
  m_known = known;
  Q_EMIT knownChanged();
}

int SaleFilterModel::sourceRow(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.row() < m_rows.size() ? m_rows.at(index.row()) : -1;
}

int SaleFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || m_resetting ? 0 : static_cast<int>(m_rows.size());
}

QVariant SaleFilterModel::data(const QModelIndex& index, int role) const {
  if (!m_model || m_resetting ||
      !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  return m_model->data(m_model->index(m_rows.at(index.row())), role);
}

QHash<int, QByteArray> SaleFilterModel::roleNames() const {
  return m_model ? m_model->roleNames() : QAbstractListModel::roleNames();
}

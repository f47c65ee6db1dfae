#include "features/sales/presentation/widgets/sale_filter_model.h"

#include "core/utils/async.h"
#include "features/sales/presentation/widgets/sale_list_model.h"

#include <QPointer>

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
    const RowChange change = rowChange(m_shown.sales(), m_rows, shown.sales, rows);
    setRows(std::move(shown), std::move(rows), change);
    setKnown(true);
    return;
  }
  setKnown(false);
  async::start(refilterOnWorker(generation), QStringLiteral("Sales history filter"));
}

QCoro::Task<void> SaleFilterModel::refilterOnWorker(quint64 generation) {
  QPointer<SaleFilterModel> self(this);
  // Copies: the lists and the debts are shared, not duplicated, and stay as they are for
  // the worker whatever the screen is given meanwhile; the tab shows the rows with them.
  // What changed from the rows shown is worked out there too: comparing the ids of tens of
  // thousands of rows held the window up.
  SaleListModel::Shown shown = m_model->shown();
  struct Worked {
    QList<int> rows;
    RowChange change;
  };
  auto work = async::compute([sales = shown.sales, owed = shown.owed, filter = m_filter,
                              beforeSales = m_shown.sales(), before = m_rows] {
    Worked w;
    w.rows = saleshistory::acceptedRows(sales, owed, filter);
    w.change = rowChange(beforeSales, before, sales, w.rows);
    return w;
  });
  const QList<Sale> beforeSales = m_shown.sales();
  const QList<int> before = m_rows;
  Worked worked = co_await std::move(work);
  if (!self || generation != m_generation) co_return;
  // Only a newer request changes the rows shown, and it would have dropped this answer;
  // should they differ all the same, the change is not theirs and the rows are reset.
  if (!beforeSales.isSharedWith(m_shown.sales()) || !before.isSharedWith(m_rows))
    worked.change = RowChange{0, m_rows.size(), worked.rows.size()};
  setRows(std::move(shown), std::move(worked.rows), worked.change);
  setKnown(true);
}

SaleFilterModel::RowChange SaleFilterModel::rowChange(const QList<Sale>& beforeSales, const QList<int>& before,
                                                      const QList<Sale>& afterSales, const QList<int>& after) {
  const auto same = [&](qsizetype a, qsizetype b) {
    return beforeSales.at(before.at(a)).id == afterSales.at(after.at(b)).id;
  };
  const qsizetype n = before.size();
  const qsizetype m = after.size();
  qsizetype first = 0;
  while (first < n && first < m && same(first, first)) ++first;
  qsizetype last = 0;  // rows in common at the bottom, below `first`
  while (last < n - first && last < m - first && same(n - 1 - last, m - 1 - last)) ++last;
  return RowChange{first, n - first - last, m - first - last};
}

void SaleFilterModel::setRows(SaleListModel::Shown shown, QList<int> rows, RowChange change) {
  // The same sales in the same rows (a payment, the debts, a list fetched again): their
  // data changes in place.
  if (change.removed == 0 && change.inserted == 0) {
    m_shown.show(std::move(shown));
    m_rows = std::move(rows);
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  // Nothing in common (another search, another period): the rows start again.
  if (change.removed == m_rows.size() && change.inserted == rows.size()) {
    beginResetModel();
    m_shown.show(std::move(shown));
    m_rows = std::move(rows);
    endResetModel();
    Q_EMIT rowsReplaced();
    return;
  }
  const int first = int(change.first);
  if (change.removed > 0) {
    beginRemoveRows({}, first, first + int(change.removed) - 1);
    m_rows.remove(first, change.removed);
    endRemoveRows();
  }
  // The rows left are the same sales in the new list: from here they name them there.
  m_shown.show(std::move(shown));
  if (change.inserted > 0) {
    QList<int> kept = rows;
    kept.remove(first, change.inserted);
    m_rows = std::move(kept);
    beginInsertRows({}, first, first + int(change.inserted) - 1);
    m_rows = std::move(rows);
    endInsertRows();
  } else {
    m_rows = std::move(rows);
  }
  // The rows kept may show other data in the new list (what is owed, the delivery).
  if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
  Q_EMIT rowsReplaced();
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

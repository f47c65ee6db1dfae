#include "features/sales/presentation/widgets/sale_filter_model.h"

#include "core/utils/async.h"
#include "data/repositories/record_notifier.h"
#include "features/sales/presentation/widgets/sale_list_model.h"

#include <QPointer>
#include <QScopeGuard>

#include <array>

SaleFilterModel::SaleFilterModel(QObject* parent) : QAbstractListModel(parent) {}

void SaleFilterModel::setSalesModel(SaleListModel* model) {
  if (!m_group) {
    m_group = new SaleFilterGroup(this);
    m_group->join(this);
  }
  m_group->setSalesModel(model);
}

SaleListModel* SaleFilterModel::sourceModel() const { return m_group ? m_group->salesModel() : nullptr; }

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
  // With no sales model there are no rows to work out.
  if (m_group) m_group->refilter();
}

// ---- the group ----------------------------------------------------------------------

SaleFilterGroup::SaleFilterGroup(QObject* parent) : QObject(parent) {}

SaleFilterModel* SaleFilterGroup::addTab(std::optional<SaleType> type, bool overdueOnly) {
  auto* tab = new SaleFilterModel(this);
  tab->m_filter.type = type;
  tab->m_filter.overdueOnly = overdueOnly;
  if (!m_tabs.isEmpty()) {
    tab->m_filter.query = m_tabs.first()->m_filter.query;
    tab->m_filter.period = m_tabs.first()->m_filter.period;
  }
  join(tab);
  refilter();
  return tab;
}

void SaleFilterGroup::setShownTab(SaleFilterModel* tab) { m_shownTab = tab; }

void SaleFilterGroup::join(SaleFilterModel* tab) {
  tab->m_group = this;
  m_tabs.append(tab);
}

void SaleFilterGroup::setSalesModel(SaleListModel* model) {
  if (m_model) disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  if (m_model) {
    // Whatever changed in the sales model, the tabs work their rows out again, and show
    // what they showed until they come.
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

void SaleFilterGroup::setSearch(const QString& query, const saleshistory::Period& period) {
  bool changed = false;
  for (SaleFilterModel* tab : std::as_const(m_tabs)) {
    if (tab->m_filter.query == query && tab->m_filter.period == period) continue;
    tab->m_filter.query = query;
    tab->m_filter.period = period;
    changed = true;
  }
  if (changed) refilter();
}

void SaleFilterGroup::refilter() {
  const quint64 generation = ++m_generation;
  if (!m_model || m_model->rowCount() < SaleFilterModel::kWorkerRows) {
    const SaleListModel::Shown shown = m_model ? m_model->shown() : SaleListModel::Shown{};
    QList<saleshistory::Filter> filters;
    for (const SaleFilterModel* tab : std::as_const(m_tabs)) filters.append(tab->m_filter);
    QList<QList<int>> rows = saleshistory::acceptedRowsOfEach(shown.sales, shown.owed, filters);
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
      SaleFilterModel* tab = m_tabs.at(i);
      const SaleFilterModel::RowChange change =
          SaleFilterModel::rowChange(tab->m_shown.sales(), tab->m_rows, shown.sales, rows.at(i));
      tab->setRows(shown, std::move(rows[i]), change);
      tab->setKnown(true);
      // A tab's signals may have asked for newer rows, which every tab has had by now.
      if (generation != m_generation) return;
    }
    return;
  }
  for (SaleFilterModel* tab : std::as_const(m_tabs)) tab->setKnown(false);
  async::start(refilterOnWorker(generation), QStringLiteral("Sales history filter"));
}

QCoro::Task<void> SaleFilterGroup::refilterOnWorker(quint64 generation) {
  QPointer<SaleFilterGroup> self(this);
  // Copies: the lists and the debts are shared, not duplicated, and stay as they are for
  // the worker whatever the screen is given meanwhile; the tabs show the rows with them.
  // What changed from the rows each tab shows is worked out there too: comparing the ids
  // of tens of thousands of rows held the window up.
  SaleListModel::Shown shown = m_model->shown();
  // The lists this pass holds may outlive the screen's hold on them: the last hold on a
  // long list of sales, let go of here, freed 200,000 of them on the event loop (20 to
  // 60 ms after a sales 200 at a shop four times a real one's size). They go on a worker.
  const auto letShownGo = qScopeGuard([&shown] { records::releaseOnWorker(std::move(shown)); });
  // The shown tab's rows first, on their own, then the other tabs' in one pass: the rows
  // on screen come as soon as one tab's pass allows, and no other pass competes with it.
  QList<SaleFilterModel*> front;
  QList<SaleFilterModel*> rest;
  for (SaleFilterModel* tab : std::as_const(m_tabs)) (tab == m_shownTab ? front : rest).append(tab);
  const std::array<QList<SaleFilterModel*>, 2> passes{front, rest};
  for (const QList<SaleFilterModel*>& tabs : passes) {
    if (tabs.isEmpty()) continue;
    struct Before {
      QList<Sale> sales;
      QList<int> rows;
    };
    QList<saleshistory::Filter> filters;
    QList<Before> before;
    for (const SaleFilterModel* tab : tabs) {
      filters.append(tab->m_filter);
      before.append({tab->m_shown.sales(), tab->m_rows});
    }
    const auto letBeforeGo = qScopeGuard([&before] { records::releaseOnWorker(std::exchange(before, {})); });
    struct Worked {
      QList<QList<int>> rows;
      QList<SaleFilterModel::RowChange> changes;
    };
    auto work = async::compute([sales = shown.sales, owed = shown.owed, filters, before] {
      Worked w;
      w.rows = saleshistory::acceptedRowsOfEach(sales, owed, filters);
      for (qsizetype i = 0; i < before.size(); ++i)
        w.changes.append(SaleFilterModel::rowChange(before.at(i).sales, before.at(i).rows, sales, w.rows.at(i)));
      return w;
    });
    Worked worked = co_await std::move(work);
    if (!self || generation != m_generation) co_return;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
      SaleFilterModel* tab = tabs.at(i);
      // Only a newer request changes the rows shown, and it would have dropped this
      // answer; should they differ all the same, the change is not theirs and the rows
      // are reset.
      SaleFilterModel::RowChange change = worked.changes.at(i);
      if (!before.at(i).sales.isSharedWith(tab->m_shown.sales()) || !before.at(i).rows.isSharedWith(tab->m_rows))
        change = SaleFilterModel::RowChange{0, tab->m_rows.size(), worked.rows.at(i).size()};
      tab->setRows(shown, std::move(worked.rows[i]), change);
      tab->setKnown(true);
      // A tab's signals may have asked for newer rows, which every tab will have.
      if (!self || generation != m_generation) co_return;
    }
  }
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

/*
 * Keeps the rows behind the cards and serves them to views by role. The list is only ever replaced
 * whole: setRows() compares ids to choose between a change signal and a full reset, and either way
 * the old rows go to release(), as they do on destruction.
 */
#include "features/expenses/presentation/widgets/money_entry_list_model.h"

#include "core/utils/async.h"

#include <utility>

namespace {

// Thousands of cards hold some ten thousand strings: a long list is freed on a worker,
// not on the event loop (the shell drops the screen, and its cards, at every other visit).
void release(QList<MoneyEntryRow> rows) {
  // A shorter list is freed right here as the parameter goes out of scope. Callers move their rows
  // in, because QList shares its data and the worker frees the strings only if it holds the last
  // reference.
  if (rows.size() < MoneyEntryListModel::kReleaseOnWorkerFrom) return;
  async::start(async::compute([rows = std::move(rows)]() mutable { rows = {}; }),
               QStringLiteral("Money entry cards release"));
}

}  // namespace

MoneyEntryListModel::MoneyEntryListModel(QObject* parent) : QAbstractListModel(parent) {}

MoneyEntryListModel::~MoneyEntryListModel() { release(std::exchange(m_rows, {})); }

void MoneyEntryListModel::setRows(QList<MoneyEntryRow> rows) {
  bool sameIds = rows.size() == m_rows.size();
  // The same ids in the same order mean that only contents changed, so the view can keep its
  // selection and scroll position. Ids a, b against b, a count as different and cause a reset.
  for (qsizetype i = 0; sameIds && i < rows.size(); ++i) sameIds = rows.at(i).id == m_rows.at(i).id;
  if (sameIds) {
    release(std::exchange(m_rows, std::move(rows)));
    // Two empty lists also match, and then there is no first or last row to report.
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    return;
  }
  beginResetModel();
  QList<MoneyEntryRow> old = std::exchange(m_rows, std::move(rows));
  endResetModel();
  release(std::move(old));
}

int MoneyEntryListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children of their own.
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MoneyEntryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const MoneyEntryRow& r = m_rows.at(index.row());
  switch (role) {
    case IdRole: return r.id;
    case Qt::DisplayRole:
    case TitleRole: return r.title;
    case SubtitleRole: return r.subtitle;
    case AmountRole: return r.amount;
    case StatusRole: return r.status;
    case RefusedRole: return r.refused;
    case Qt::AccessibleTextRole: return r.title + QStringLiteral(", ") + r.amount;
    default: return {};
  }
}

QHash<int, QByteArray> MoneyEntryListModel::roleNames() const {
  return {{IdRole, "id"},         {TitleRole, "title"},   {SubtitleRole, "subtitle"},
          {AmountRole, "amount"}, {StatusRole, "status"}, {RefusedRole, "refused"}};
}

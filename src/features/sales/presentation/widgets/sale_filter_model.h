#pragma once
// One tab of the sales history over the shared sales model: the search, the period, the
// tab's sale type or its overdue-only rule (see saleshistory::passes), in the model's
// order.
//
// The tab holds the rows that pass, of the list they were worked out over, which it keeps
// (`shown()`, shared with the sales model's list, not copied). Over a short list they are
// worked out at once; from kWorkerRows sales on, on a worker (a pass over 50,000 lines
// would hold the window up), the newest request winning: until its rows arrive the tab
// is not `known()`, and it goes on showing its rows of the list before, as they were. So
// a new sale, a payment or another search never empties the tab for a moment, and a row
// always names the sale it shows.
//
// Tabs over the same sales model work their rows out together in a SaleFilterGroup, in
// one pass over the sales (two over a long list: the shown tab's, then the others')
// rather than one pass of its own for each. A tab given a model with setSalesModel is a
// group of its own.
//
// New rows are applied as what changed: the same sales in the same rows change their data
// in place; otherwise the rows in common at the top and at the bottom stay, and the block
// between them is removed and the new one inserted (a new sale at the top is one row
// inserted), so the view keeps its selection and place. Only rows with nothing in common
// reset the model. Over a long list the comparison runs on the worker with the filter.
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/sales/providers/sales_history_filter.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QPointer>

class SaleFilterGroup;

class SaleFilterModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kWorkerRows = 2'000;

  explicit SaleFilterModel(QObject* parent = nullptr);

  // The sales to filter: a tab of no group becomes a group of its own; for a tab of a
  // group, they are the whole group's.
  void setSalesModel(SaleListModel* model);
  [[nodiscard]] SaleListModel* sourceModel() const;
  void setQuery(const QString& query);
  void setPeriod(const saleshistory::Period& period);
  void setType(std::optional<SaleType> type);
  void setOverdueOnly(bool overdueOnly);
  [[nodiscard]] const saleshistory::Filter& filter() const { return m_filter; }
  // Whether the rows are those of the current filter over the current sales.
  [[nodiscard]] bool known() const { return m_known; }
  // What the tab's rows show: the list they were worked out over, its debts and deliveries.
  [[nodiscard]] const SaleListModel& shown() const { return m_shown; }
  // The row of shown() behind a row of this tab; -1 for none.
  [[nodiscard]] int shownRow(const QModelIndex& index) const;

  // How rows `before` (of `beforeSales`) become rows `after` (of `afterSales`), by sale id:
  // the rows from `first` on, `removed` of the old and `inserted` of the new, are what
  // differs; the rest are the same sales in the same order. Pure, so it runs on a worker.
  struct RowChange {
    qsizetype first = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
    friend bool operator==(const RowChange&, const RowChange&) = default;
  };
  [[nodiscard]] static RowChange rowChange(const QList<Sale>& beforeSales, const QList<int>& before,
                                           const QList<Sale>& afterSales, const QList<int>& after);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  // The rows became known (or stopped being so).
  void knownChanged();
  // Rows were inserted, removed or reset: sent once the new rows are all in place.
  void rowsReplaced();

 private:
  friend class SaleFilterGroup;

  void refilter();
  void setRows(SaleListModel::Shown shown, QList<int> rows, RowChange change);
  void setKnown(bool known);

  SaleFilterGroup* m_group = nullptr;  // Not owned, unless a group of its own (a child).
  SaleListModel m_shown;                // what m_rows name, until newer rows come
  saleshistory::Filter m_filter;
  QList<int> m_rows;  // rows of m_shown, in order
  bool m_known = true;
};

// Tabs over one sales model whose rows are worked out together: whatever changes in the
// model, or in the search or period they share, every tab works its rows out again, each
// from the rows it shows. A short list is one pass at once; over a long one, the shown
// tab's rows are worked out on a worker first and then the other tabs' in one more pass.
// The tabs are made here and are the group's children.
class SaleFilterGroup : public QObject {
  Q_OBJECT
 public:
  explicit SaleFilterGroup(QObject* parent = nullptr);

  // A tab of `type` sales (any when none), or of the overdue ones only.
  SaleFilterModel* addTab(std::optional<SaleType> type, bool overdueOnly);
  void setSalesModel(SaleListModel* model);
  [[nodiscard]] SaleListModel* salesModel() const { return m_model; }
  // The search and the period of every tab, worked out in one pass.
  void setSearch(const QString& query, const saleshistory::Period& period);
  // The tab on screen, whose rows over a long list are worked out first.
  void setShownTab(SaleFilterModel* tab);

 private:
  friend class SaleFilterModel;

  void join(SaleFilterModel* tab);
  void refilter();
  QCoro::Task<void> refilterOnWorker(quint64 generation);

  QPointer<SaleListModel> m_model;  // Not owned.
  QList<SaleFilterModel*> m_tabs;   // children, or the one tab whose child this is
  QPointer<SaleFilterModel> m_shownTab;
  quint64 m_generation = 0;         // of the newest request; an older answer is dropped
};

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
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/sales/presentation/widgets/sales_history_filter.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>

class SaleFilterModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kWorkerRows = 2'000;

  explicit SaleFilterModel(QObject* parent = nullptr);

  void setSalesModel(SaleListModel* model);
  [[nodiscard]] SaleListModel* sourceModel() const { return m_model; }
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

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  // The rows became known (or stopped being so).
  void knownChanged();

 private:
  void refilter();
  void setRows(SaleListModel::Shown shown, QList<int> rows);
  void setKnown(bool known);
  QCoro::Task<void> refilterOnWorker(quint64 generation);

  SaleListModel* m_model = nullptr;  // Not owned.
  SaleListModel m_shown;              // what m_rows name, until newer rows come
  saleshistory::Filter m_filter;
  QList<int> m_rows;  // rows of m_shown, in order
  bool m_known = true;
  quint64 m_generation = 0;  // of the newest request; an older answer is dropped
};

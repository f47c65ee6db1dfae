#pragma once
// One tab of the sales history over the shared sales model: the search, the period, the
// tab's sale type or its overdue-only rule (see saleshistory::passes), in the model's
// order.
//
// The tab holds the source rows that pass. Over a short list they are worked out at once;
// from kWorkerRows sales on, on a worker (a pass over 50,000 lines would hold the window
// up), the newest request winning: until its rows arrive the tab is not `known()`. A
// change of the filter or of the rows' data keeps the rows shown until the new ones come;
// a change of the rows themselves (a reset of the sales model) empties the tab first, as
// its rows no longer name the same sales.
#include "features/sales/presentation/widgets/sales_history_filter.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>

class SaleListModel;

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
  // The source row behind a row of this tab.
  [[nodiscard]] int sourceRow(const QModelIndex& index) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  // The rows became known (or stopped being so).
  void knownChanged();

 private:
  void refilter();
  void setRows(QList<int> rows);
  void setKnown(bool known);
  QCoro::Task<void> refilterOnWorker(quint64 generation);

  SaleListModel* m_model = nullptr;  // Not owned.
  saleshistory::Filter m_filter;
  QList<int> m_rows;  // source rows, in order
  bool m_known = true;
  bool m_resetting = false;  // between the source's reset signals
  quint64 m_generation = 0;  // of the newest request; an older answer is dropped
};

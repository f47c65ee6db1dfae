#pragma once
// One tab of the sales history over the shared sales model: the search, the period, the
// tab's sale type or its overdue-only rule (see saleshistory::passes), in the model's
// order.
#include "features/sales/presentation/widgets/sales_history_filter.h"

#include <QSortFilterProxyModel>

class SaleListModel;

class SaleFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit SaleFilterModel(QObject* parent = nullptr);

  void setSalesModel(SaleListModel* model);
  void setQuery(const QString& query);
  void setPeriod(const saleshistory::Period& period);
  void setType(std::optional<SaleType> type);
  void setOverdueOnly(bool overdueOnly);
  [[nodiscard]] const saleshistory::Filter& filter() const { return m_filter; }
  // The source row behind a row of this tab.
  [[nodiscard]] int sourceRow(const QModelIndex& index) const;

 protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  SaleListModel* m_model = nullptr;  // Not owned.
  saleshistory::Filter m_filter;
};

#pragma once
// The active group's sales and stock reports as the service keeps them. Each notifier
// loads its report once when it is made and again on refresh(); there is no timer and
// nothing is cached or written. A failed load keeps the lists of the last good one and
// sets the state's error text; an answer that arrives after the notifier was disposed
// (the screen was left, the group switched), or after a newer load began, is dropped.
//
//   auto& report = container.read(groupSalesReportProvider);
//   async::start(report.refresh(), QStringLiteral("Sales report refresh"));
#include "core/state/loaded_notifier.h"
#include "core/state/provider.h"
#include "features/reports/providers/group_sales_report_state.h"
#include "features/reports/providers/group_stock_report_state.h"
#include "features/reports/services/group_reports_api.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class GroupSalesReportNotifier : public state::LoadedNotifier<GroupSalesReportState> {
  Q_OBJECT
 public:
  // Starts the first load at once.
  GroupSalesReportNotifier(ApiService* api, std::optional<QString> groupId);
  ~GroupSalesReportNotifier() override;

  // Completes when one more load has finished, well or not; never throws. Without an
  // active group it does nothing.
  [[nodiscard]] QCoro::Task<void> refresh();

 private:
  [[nodiscard]] QCoro::Task<void> loadSalesReport();

  GroupReportsApi m_api;
  std::optional<QString> m_groupId;
};

class GroupStockReportNotifier : public state::LoadedNotifier<GroupStockReportState> {
  Q_OBJECT
 public:
  GroupStockReportNotifier(ApiService* api, std::optional<QString> groupId);
  ~GroupStockReportNotifier() override;

  [[nodiscard]] QCoro::Task<void> refresh();

 private:
  [[nodiscard]] QCoro::Task<void> loadStockReport();

  GroupReportsApi m_api;
  std::optional<QString> m_groupId;
};

// Auto-disposing; rebuilt for every change of the active group.
extern const state::Provider<GroupSalesReportNotifier> groupSalesReportProvider;
extern const state::Provider<GroupStockReportNotifier> groupStockReportProvider;

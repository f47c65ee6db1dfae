#pragma once
// The active group's sales and stock reports as the service keeps them. Each notifier
// loads its report once when it is made and again on refresh(); there is no timer. A
// notifier made again (the reports left and shown again) starts from the report the
// payload cache keeps for the run, the last whole answer, and asks with its tag, so an
// unchanged report costs a 304 and its figures show at once. A failed load keeps the
// lists of the last good one and sets the state's error text; an answer that arrives
// after the notifier was disposed (the screen was left, the group switched), or after
// a newer load began, is dropped.
//
//   auto& report = container.read(groupSalesReportProvider);
//   async::start(report.refresh(), QStringLiteral("Sales report refresh"));
#include "core/services/local_cache_service.h"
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
  // Starts the first load at once. Without a cache nothing is kept between notifiers.
  GroupSalesReportNotifier(ApiService* api, std::optional<QString> groupId, LocalCacheService* cache = nullptr);
  ~GroupSalesReportNotifier() override;

  // Completes when one more load has finished, well or not; never throws. Without an
  // active group it does nothing.
  [[nodiscard]] QCoro::Task<void> refresh();

 private:
  [[nodiscard]] QCoro::Task<void> loadSalesReport();

  GroupReportsApi m_api;
  std::optional<QString> m_groupId;
  LocalCacheService* m_cache;  // Not owned; may be null.
  QByteArray m_etag;           // of the report shown; empty when none is known
};

class GroupStockReportNotifier : public state::LoadedNotifier<GroupStockReportState> {
  Q_OBJECT
 public:
  GroupStockReportNotifier(ApiService* api, std::optional<QString> groupId, LocalCacheService* cache = nullptr);
  ~GroupStockReportNotifier() override;

  [[nodiscard]] QCoro::Task<void> refresh();

 private:
  [[nodiscard]] QCoro::Task<void> loadStockReport();

  GroupReportsApi m_api;
  std::optional<QString> m_groupId;
  LocalCacheService* m_cache;  // Not owned; may be null.
  QByteArray m_etag;
};

// Auto-disposing; rebuilt for every change of the active group.
extern const state::Provider<GroupSalesReportNotifier> groupSalesReportProvider;
extern const state::Provider<GroupStockReportNotifier> groupStockReportProvider;

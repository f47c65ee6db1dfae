#pragma once
// The active group's trading summary from the service. The notifier fetches once when it
// is made and again on refresh(); it has no timer and no cache and writes nothing. Only
// the newest fetch counts: when fetches overlap (two quick refreshes), an older answer
// that arrives last changes nothing, so the figures shown are never older than the last
// request. An answer after disposal (the dashboard was left, the group switched) is
// dropped; a failure is still written to the log.
//
//   auto& dashboard = container.read(dashboardProvider);
//   async::start(dashboard.refresh(), QStringLiteral("Dashboard refresh"));
#include "core/state/loaded_notifier.h"
#include "core/state/provider.h"
#include "features/dashboard/providers/dashboard_data.h"
#include "features/dashboard/services/dashboard_api.h"

#include <QCoroTask>
#include <QString>

#include <optional>

struct DashboardState {
  std::optional<DashboardData> data;  // the last good fetch's summary, while it stands
  bool isLoading = true;
  // "Dashboard data unavailable (<status>)" after a refused fetch; the screen does not show it.
  std::optional<QString> error;

  // The same data and error, marked as loading.
  [[nodiscard]] DashboardState copyWith() const {
    DashboardState s = *this;
    s.isLoading = true;
    return s;
  }
};

class DashboardNotifier : public state::LoadedNotifier<DashboardState> {
  Q_OBJECT
 public:
  // Starts the first fetch at once (none without a group id).
  DashboardNotifier(ApiService* api, std::optional<QString> groupId);

  // Completes when one more fetch has finished, well or not; never throws.
  [[nodiscard]] QCoro::Task<void> refresh();

 private:
  [[nodiscard]] QCoro::Task<void> fetch();

  DashboardApi m_api;
  std::optional<QString> m_groupId;
};

// Auto-disposing; rebuilt for every change of the active group.
extern const state::Provider<DashboardNotifier> dashboardProvider;

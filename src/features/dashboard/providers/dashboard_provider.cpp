#include "features/dashboard/providers/dashboard_provider.h"

#include "core/providers/group_provider.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

DashboardNotifier::DashboardNotifier(ApiService* api, std::optional<QString> groupId)
    : StateNotifier(DashboardState{}), m_api(api), m_groupId(std::move(groupId)) {
  async::start(fetch(), QStringLiteral("Dashboard fetch"));
}

QCoro::Task<void> DashboardNotifier::refresh() { co_await fetch(); }

QCoro::Task<void> DashboardNotifier::fetch() {
  if (!m_groupId || m_groupId->isEmpty()) {
    setState(DashboardState{std::nullopt, false, std::nullopt});
    co_return;
  }
  setState(state().copyWith());
  const quint64 ticket = ++m_latestFetch;
  auto alive = guard();
  DashboardState next{std::nullopt, false, std::nullopt};
  try {
    next.data = co_await m_api.fetchDashboard(*m_groupId);
  } catch (const ApiRefusal& refusal) {
    next.error = QStringLiteral("Dashboard data unavailable (%1)").arg(refusal.status());
  } catch (...) {
    devlog::write(QStringLiteral("Dashboard fetch error: ") + async::describeCurrent());
  }
  if (!alive || ticket != m_latestFetch) co_return;
  setState(std::move(next));
}

const state::Provider<DashboardNotifier> dashboardProvider{"dashboard",
                                                           [](state::Ref& ref) {
                                                             const auto groupId = ref.watch(activeGroupIdProvider);
                                                             return std::make_unique<DashboardNotifier>(
                                                                 ref.read(apiServiceProvider), groupId);
                                                           },
                                                           state::Lifetime::AutoDispose};

#include "features/dashboard/providers/dashboard_provider.h"

#include "core/providers/group_provider.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/refusal_status.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"

DashboardNotifier::DashboardNotifier(ApiService* api, std::optional<QString> groupId)
    : LoadedNotifier(DashboardState{}), m_api(api), m_groupId(std::move(groupId)) {
  async::start(fetch(), QStringLiteral("Dashboard fetch"));
}

QCoro::Task<void> DashboardNotifier::refresh() { co_await fetch(); }

QCoro::Task<void> DashboardNotifier::fetch() {
  if (!m_groupId || m_groupId->isEmpty()) {
    setState(DashboardState{std::nullopt, false, std::nullopt});
    co_return;
  }
  setState(state().copyWith());
  // Named before it is awaited: GCC 12 destroys the temporaries of a co_await expression
  // twice, and the failure callback is a std::function made here.
  auto loading = load(
      m_api.fetchDashboard(*m_groupId),
      [this](async::Outcome<DashboardData> answer) {
        DashboardState next{std::nullopt, false, std::nullopt};
        if (answer.ok()) {
          next.data = std::move(answer).value();
        } else if (const auto status = refusalStatus(answer.failure())) {
          next.error = QStringLiteral("Dashboard data unavailable (%1)").arg(*status);
        }
        setState(std::move(next));
      },
      [](const std::exception_ptr& failure) {
        // A refusal was logged by the client; the late answer of a fetch that no longer
        // counts is still written down.
        if (!refusalStatus(failure)) async::logFailure(QStringLiteral("Dashboard fetch error: "), failure);
      });
  co_await std::move(loading);
}

const state::Provider<DashboardNotifier> dashboardProvider{"dashboard",
                                                           [](state::Ref& ref) {
                                                             const auto groupId = ref.watch(activeGroupIdProvider);
                                                             return std::make_unique<DashboardNotifier>(
                                                                 ref.read(apiServiceProvider), groupId);
                                                           },
                                                           state::Lifetime::AutoDispose};

/*
 * Keeps a group's account list current by polling. The constructor starts the polling, each poll
 * runs fetch, and dispose stops it before the base class is disposed. fetch lets one request run
 * at a time and publishes the active accounts, or an error as long as no accounts have been
 * loaded.
 */
#include "features/groups/providers/group_accounts_provider.h"

#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

GroupAccountsNotifier::GroupAccountsNotifier(QString groupId, ApiService* api, LifecycleSource* lifecycle,
                                             std::chrono::milliseconds pollInterval)
    : StateNotifier(GroupAccountsState{}), m_groupId(std::move(groupId)), m_api(api),
      m_polling(this, lifecycle, pollInterval, [this] { return fetch(); }) {
  // With an empty id no polling starts and the state stays as it was created.
  if (!m_groupId.isEmpty()) m_polling.initializePolling();
}

void GroupAccountsNotifier::dispose() {
  m_polling.disposePolling();
  StateNotifier::dispose();
}

QCoro::Task<void> GroupAccountsNotifier::fetch() {
  // A poll that comes due while a request is still out is dropped, not queued.
  if (m_groupId.isEmpty() || m_isFetching || !mounted()) co_return;
  m_isFetching = true;
  auto alive = guard();
  try {
    QCoro::Task<ApiResponse> request = m_api.fetchAccounts(m_groupId);
    const ApiResponse answer = co_await std::move(request);
    // The notifier may be gone after the wait, so none of its members, m_isFetching included, is
    // touched until alive has been checked.
    if (!alive) co_return;
    if (answer.status != 200) {
      failBeforeData(
          std::make_exception_ptr(PlainError(QStringLiteral("Failed to load group accounts (%1)").arg(answer.status))));
    } else {
      QList<GroupAccount> accounts = GroupAccountsApi::readActiveAccounts(json::parse(answer.body));
      update([&](GroupAccountsState& s) {
        s.phase = GroupAccountsState::Phase::Data;
        s.accounts = std::move(accounts);
        s.error = nullptr;
      });
    }
  } catch (...) {
    if (!alive) co_return;
    devlog::write(QStringLiteral("Group accounts fetch failed: ") + async::describeCurrent());
    failBeforeData(std::current_exception());
  }
  m_isFetching = false;
}

void GroupAccountsNotifier::failBeforeData(std::exception_ptr failure) {
  // Once accounts have loaded, a failed poll leaves them in place, and the next successful one
  // replaces them.
  if (state().hasData()) return;
  update([&](GroupAccountsState& s) {
    s.phase = GroupAccountsState::Phase::Error;
    s.error = std::move(failure);
  });
}

const state::Provider<std::chrono::milliseconds> groupAccountsPollIntervalProvider{
    "groupAccountsPollInterval", [](state::Ref&) { return std::chrono::milliseconds(std::chrono::seconds(5)); }};

const state::ProviderFamily<GroupAccountsNotifier, QString> groupAccountsProvider{
    "groupAccounts",
    [](state::Ref& ref, const QString& groupId) {
      return std::make_unique<GroupAccountsNotifier>(groupId, ref.read(apiServiceProvider),
                                                     ref.read(lifecycleSourceProvider),
                                                     ref.read(groupAccountsPollIntervalProvider));
    },
    state::Lifetime::AutoDispose};

#pragma once
// A group's active money accounts, polled every 5 seconds in the foreground while the
// chat panel of that group (or direct conversation) is open.
//
//   * `groupAccountsProvider(groupId)`: one GroupAccountsNotifier per id, made with its
//     first watcher and disposed with its last, which stops its polling.
//   * The state is loading, data or error. Once accounts have been shown, a failed fetch
//     leaves them on screen; before that it is an error (the strip is simply absent).
//     An empty group id never fetches and stays loading.
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/models/group_account.h"
#include "features/groups/services/group_accounts_api.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <exception>

struct GroupAccountsState {
  enum class Phase { Loading, Data, Error };
  Phase phase = Phase::Loading;
  QList<GroupAccount> accounts;  // with Data
  std::exception_ptr error;      // with Error

  [[nodiscard]] bool hasData() const { return phase == Phase::Data; }
};

class GroupAccountsNotifier : public state::StateNotifier<GroupAccountsState> {
  Q_OBJECT
 public:
  GroupAccountsNotifier(QString groupId, ApiService* api, LifecycleSource* lifecycle,
                        std::chrono::milliseconds pollInterval = std::chrono::seconds(5));
  void dispose() override;

  [[nodiscard]] const QString& groupId() const { return m_groupId; }
  // One fetch; skipped while one runs. Completes when done; never throws.
  [[nodiscard]] QCoro::Task<void> fetch();

 private:
  void failBeforeData(std::exception_ptr failure);

  QString m_groupId;
  GroupAccountsApi m_api;
  bool m_isFetching = false;
  LifecycleAwarePolling m_polling;
};

// The poll period of the accounts (5 s); tests override it.
extern const state::Provider<std::chrono::milliseconds> groupAccountsPollIntervalProvider;
extern const state::ProviderFamily<GroupAccountsNotifier, QString> groupAccountsProvider;

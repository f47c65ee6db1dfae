#pragma once
// The signed-in user's business groups, the active group and the user's permissions in it.
//
//   * `groupProvider`: GroupNotifier. Rebuilt on every sign-in and sign-out (it watches
//     `authStateProvider`). It shows the cached groups at once, then loads them from the
//     service every 5 s while the window is in the foreground.
//   * `activeGroupIdProvider`: the active group's id. Group-scoped providers watch it, so
//     they are rebuilt once per switch and never by a reload that keeps the same group:
//
//       const state::Provider<ProductsNotifier> productsProvider{"products", [](state::Ref& ref) {
//         const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
//         return std::make_unique<ProductsNotifier>(groupId, ...);
//       }};
//
//   * `activeGroupProvider`: the active group record, told after every load or detail
//     fetch that sets a new record (records compare by identity).
//   * `groupPermissionsProvider`: told only when a flag changes.
//   * `businessGroupsProvider`: the groups whose isGroup flag is set, for the switcher.
//
// Loads are not serialised: a refresh() may overlap a poll, and the one that finishes
// last wins. Every step after an answer re-reads the current state, so a late answer never
// takes the active group away from one the user chose meanwhile.
//
// Both listings and the details are asked with the tag of what was read last
// (If-None-Match): when the service answers 304 to all of them, the state, the cache and
// every watcher are left alone.
#include "core/services/groups_api.h"
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/models/business_group.h"
#include "data/models/group_settings.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ApiService;
class LocalCacheService;

struct GroupState {
  QList<BusinessGroup> groups;  // in display order: newest time stamp first
  // Shared so that the record keeps its identity across state copies: the active-group
  // provider tells watchers exactly when a new record is set.
  std::shared_ptr<const BusinessGroup> activeGroup;
  GroupPermissions permissions;
  bool isLoading = true;
  std::optional<QString> error;
};

class GroupNotifier : public state::StateNotifier<GroupState> {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{std::chrono::seconds(5)};

  // The signed-in user is always the client's current user. `cache` may be null (the
  // application then runs without cache).
  GroupNotifier(ApiService* api, LocalCacheService* cache, LifecycleSource* lifecycle,
                std::chrono::milliseconds pollInterval = kPollInterval);
  void dispose() override;

  // One group load; completes when it ends. Never throws.
  [[nodiscard]] QCoro::Task<void> refresh();
  // Makes the group active (it need not be in the list) and fetches its details.
  // Ignored without a signed-in user or for a group without id or name.
  void selectGroup(const BusinessGroup& group);
  // Fetches one group's details into the list (and the active group, when it is that
  // one). Never throws; failures go to the log.
  [[nodiscard]] QCoro::Task<void> hydrateGroup(QString groupId);
  [[nodiscard]] bool isActiveGroupAdmin() const;
  // True when the service changed the role. Only the active group's admin may change a
  // role, and never the admin's own. Never throws.
  [[nodiscard]] QCoro::Task<bool> assignRole(QString memberId, QString role);
  // The other group writes. Each completes once the service has taken it and the groups
  // have been loaded again, so a page redraws from the group as the service now has it.
  // A failure is thrown as GroupsApi throws it (an ApiRefusal holds the service's answer)
  // and reloads nothing.
  [[nodiscard]] QCoro::Task<void> addMember(QString groupId, QString email);
  [[nodiscard]] QCoro::Task<void> removeMember(QString groupId, QString memberId);
  [[nodiscard]] QCoro::Task<void> saveSettings(QString groupId, GroupSettings settings);

 private:
  [[nodiscard]] std::optional<QString> userId() const;
  [[nodiscard]] GroupPermissions permissionsFor(const std::shared_ptr<const BusinessGroup>& group) const;
  void restoreFromCache();
  [[nodiscard]] QCoro::Task<void> load();
  [[nodiscard]] QCoro::Task<void> reloadAfter(QCoro::Task<void> write);
  void startHydration(const QString& groupId);
  void startCacheWrite(const QList<BusinessGroup>& groups, const std::optional<QString>& activeGroupId);

  // What one listing said last, and its tag.
  struct KnownListing {
    QByteArray etag;
    QList<BusinessGroup> groups;
    void take(const std::optional<GroupsApi::ListingAnswer>& answer);
  };

  ApiService* m_api;           // Not owned.
  GroupsApi m_groupsApi;
  LocalCacheService* m_cache;  // Not owned; may be null.
  KnownListing m_canonical;
  KnownListing m_plain;
  struct KnownDetails {
    QByteArray etag;
    std::optional<BusinessGroup> group;
  };
  QHash<QString, KnownDetails> m_details;  // by group id
  // Roles this device changed on the service. A listing or a group's details asked for
  // before a change may answer after it, with the role as it was: such an answer is let
  // go, and the next load brings the group as it is.
  quint64 m_roleWrites = 0;
  LifecycleAwarePolling m_polling;
};

extern const state::Provider<GroupNotifier> groupProvider;
extern const state::Provider<std::optional<QString>> activeGroupIdProvider;
extern const state::Provider<std::shared_ptr<const BusinessGroup>> activeGroupProvider;
extern const state::Provider<GroupPermissions> groupPermissionsProvider;
extern const state::Provider<QList<BusinessGroup>> businessGroupsProvider;
// How often the groups are reloaded in the foreground; tests override it.
extern const state::Provider<std::chrono::milliseconds> groupPollIntervalProvider;

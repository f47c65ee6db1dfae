/*
 * Keeps the signed-in user's groups, the active one and the permissions in it, fed from a cache,
 * two listings and per-group details. The constructor restores the cache and starts polling; each
 * load merges the listings, picks the active group, sets the state, then starts a cache write and
 * a details fetch without waiting for them. Two kinds of memory steer this: the tags of earlier
 * answers, which let unchanged data be skipped, and m_roleWrites, which exposes answers overtaken
 * by a role change. After an await, code checks its guard before it touches the notifier again.
 * The smaller providers each expose one part of the state.
 */
#include "core/providers/group_provider.h"

#include "core/providers/auth_provider.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString kCacheName = QStringLiteral("groups");
const QString kBothListingsFailed = QStringLiteral("Could not refresh groups. Showing saved groups.");
const QString kLoadFailed = QStringLiteral("Failed to load groups");
const QString kAssignFailed = QStringLiteral("Failed to assign role");

bool hasText(const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); }

// Stable, so groups with equal time stamps keep their incoming order and do not swap places from
// one load to the next.
void sortNewestFirst(QList<BusinessGroup>& groups) {
  std::stable_sort(groups.begin(), groups.end(),
                   [](const BusinessGroup& a, const BusinessGroup& b) { return a.timestamp > b.timestamp; });
}

// The first entry with isGroup set wins, even behind others; without one the first entry is taken,
// and an empty list gives null. The pointer leads into the list, so callers copy the record before
// they change or move the list.
const BusinessGroup* firstPreferred(const QList<BusinessGroup>& groups) {
  for (const BusinessGroup& g : groups) {
    if (g.isGroup) return &g;
  }
  return groups.isEmpty() ? nullptr : &groups.first();
}

const BusinessGroup* findById(const QList<BusinessGroup>& groups, const QString& id) {
  for (const BusinessGroup& g : groups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// Goes on after the first match, so if an id occurs twice both entries get the new record. An id
// that is not in the list changes nothing.
void replaceAll(QList<BusinessGroup>& groups, const BusinessGroup& replacement) {
  for (BusinessGroup& g : groups) {
    if (g.id == replacement.id) g = replacement;
  }
}

// A listing the service refused counts as none; any other failure fails the load.
QCoro::Task<std::optional<GroupsApi::ListingAnswer>> unlessRefused(QCoro::Task<GroupsApi::ListingAnswer> listing) {
  try {
    co_return co_await std::move(listing);
  } catch (const ApiRefusal&) {
    co_return std::nullopt;
  }
}

// The canonical listing has the authoritative flags; the plain one fills the gaps it
// leaves in the descriptive fields.
BusinessGroup mergeMetadata(const BusinessGroup& c, const BusinessGroup& p) {
  BusinessGroup g = c;
  if (c.name.trimmed().isEmpty()) g.name = p.name;
  if (!hasText(c.image)) g.image = p.image;
  if (c.adminID.trimmed().isEmpty()) g.adminID = p.adminID;
  if (c.groupMembers.isEmpty()) g.groupMembers = p.groupMembers;
  if (!hasText(c.lastMessage)) g.lastMessage = p.lastMessage;
  // Zero counts as no time stamp: 0 against 1700 gives 1700, while 1500 against 1700 stays 1500.
  if (c.timestamp == 0) g.timestamp = p.timestamp;
  return g;
}

// Canonical entries come first, each completed from the plain entry with the same id, then the
// plain entries not yet seen. With canonical A (time 10) and B (30), and plain B and C (20), the
// merge gives A, B, C, and sorting turns that into B, C, A.
QList<BusinessGroup> mergeListings(const QList<BusinessGroup>& canonical, const QList<BusinessGroup>& plain) {
  QHash<QString, BusinessGroup> plainById;
  for (const BusinessGroup& p : plain) plainById.insert(p.id, p);
  QList<BusinessGroup> merged;
  QSet<QString> seen;
  for (const BusinessGroup& c : canonical) {
    const auto p = plainById.constFind(c.id);
    merged.append(p == plainById.constEnd() ? c : mergeMetadata(c, *p));
    seen.insert(c.id);
  }
  for (const BusinessGroup& p : plain) {
    if (seen.contains(p.id)) continue;
    merged.append(p);
    seen.insert(p.id);
  }
  // Must follow the merge: a canonical record with a blank name may have received one from the
  // plain listing and is then worth keeping.
  merged.removeIf([](const BusinessGroup& g) { return !g.isUsable(); });
  sortNewestFirst(merged);
  return merged;
}

// The entry is one for the whole installation, so it names the user it was written for:
// on a shared till the next user must not be shown (or open) the last user's groups.
Json cachePayload(const QList<BusinessGroup>& groups, const std::optional<QString>& activeGroupId,
                  const QString& userId) {
  Json list = Json::array();
  for (const BusinessGroup& g : groups) list.push_back(g.toJson());
  Json payload = Json::object();
  payload["groups"] = std::move(list);
  payload["activeGroupId"] = activeGroupId ? json::fromQString(*activeGroupId) : Json(nullptr);
  payload["userId"] = json::fromQString(userId);
  return payload;
}

}  // namespace

// ---- Providers ------------------------------------------------------------------------

const state::Provider<std::chrono::milliseconds> groupPollIntervalProvider{
    "groupPollInterval", [](state::Ref&) { return GroupNotifier::kPollInterval; }};

const state::Provider<GroupNotifier> groupProvider{"group", [](state::Ref& ref) {
                                                     // Every session value, even an equal one, starts afresh.
                                                     ref.watch(authStateProvider);
                                                     // Everything here is read and not watched, so only a
                                                     // session change rebuilds the notifier and discards
                                                     // its groups, tags and running poll.
                                                     return std::make_unique<GroupNotifier>(
                                                         ref.read(apiServiceProvider), ref.read(localCacheProvider),
                                                         ref.read(lifecycleSourceProvider),
                                                         ref.read(groupPollIntervalProvider));
                                                   }};

const state::Provider<std::optional<QString>> activeGroupIdProvider{
    "activeGroupId", [](state::Ref& ref) -> std::optional<QString> {
      const auto& active = ref.watch(groupProvider).state().activeGroup;
      if (!active) return std::nullopt;
      return active->id;
    }};

const state::Provider<std::shared_ptr<const BusinessGroup>> activeGroupProvider{
    "activeGroup", [](state::Ref& ref) { return ref.watch(groupProvider).state().activeGroup; }};

const state::Provider<GroupPermissions> groupPermissionsProvider{
    "groupPermissions", [](state::Ref& ref) { return ref.watch(groupProvider).state().permissions; }};

const state::Provider<QList<BusinessGroup>> businessGroupsProvider{
    "businessGroups", [](state::Ref& ref) {
      // A copy, so the filter leaves the notifier's own list whole.
      QList<BusinessGroup> groups = ref.watch(groupProvider).state().groups;
      groups.removeIf([](const BusinessGroup& g) { return !g.isGroup; });
      return groups;
    }};

// ---- GroupNotifier --------------------------------------------------------------------

GroupNotifier::GroupNotifier(ApiService* api, LocalCacheService* cache, LifecycleSource* lifecycle,
                             std::chrono::milliseconds pollInterval)
    : StateNotifier(GroupState{}),
      m_api(api),
      m_groupsApi(api),
      m_cache(cache),
      m_polling(this, lifecycle, pollInterval, [this] { return load(); }) {
  // Comes before polling starts, so that a load finds the cached groups in the state and can
  // refresh them without showing the loading state.
  restoreFromCache();
  m_polling.initializePolling(true);
}

void GroupNotifier::dispose() {
  // Polling goes first because its callback captures this notifier and must not start a load on a
  // disposed one.
  m_polling.disposePolling();
  StateNotifier::dispose();
}

std::optional<QString> GroupNotifier::userId() const {
  if (!m_api || !m_api->user()) return std::nullopt;
  return m_api->user()->id;
}

GroupPermissions GroupNotifier::permissionsFor(const std::shared_ptr<const BusinessGroup>& group) const {
  const auto user = userId();
  if (!group || !user) return GroupPermissions::none();
  return group->getPermissions(*user);
}

void GroupNotifier::restoreFromCache() {
  if (!m_cache || !userId()) return;
  try {
    const std::optional<Json> payload = m_cache->readPayload(kCacheName);
    if (!payload) return;
    const auto owner = payload->find("userId");
    // A missing or non-text owner is treated like another user's entry: nothing is shown from it.
    if (owner == payload->end() || !owner->is_string() || json::toQString(*owner) != *userId()) return;
    QList<BusinessGroup> groups;
    if (const auto list = payload->find("groups"); list != payload->end() && !list->is_null()) {
      if (!list->is_array()) throw TypeError("cached groups are not a list");
      for (const Json& entry : *list) {
        // A single bad entry is skipped, whereas a list or active id of the wrong type throws and
        // gives up the whole entry.
        if (!entry.is_object()) continue;
        BusinessGroup g = BusinessGroup::fromJson(entry);
        if (g.isUsable()) groups.append(std::move(g));
      }
    }
    std::optional<QString> activeId;
    if (const auto id = payload->find("activeGroupId"); id != payload->end() && !id->is_null()) {
      if (!id->is_string()) throw TypeError("the cached active group id is not text");
      activeId = json::toQString(*id);
    }
    sortNewestFirst(groups);
    // Leaves the initial state alone, so the page goes on showing loading until the first load
    // answers, rather than an empty list.
    if (groups.isEmpty()) return;
    const BusinessGroup* chosen = activeId ? findById(groups, *activeId) : nullptr;
    if (!chosen) chosen = firstPreferred(groups);
    // Copied while the list is still in place: chosen points into groups, which is moved into the
    // state below.
    auto active = std::make_shared<const BusinessGroup>(*chosen);
    const GroupPermissions permissions = permissionsFor(active);
    setState(GroupState{std::move(groups), std::move(active), permissions, false, std::nullopt});
  } catch (...) {
    // An unreadable entry is as good as none: the first load replaces it.
    devlog::write(QStringLiteral("Ignoring the cached groups: ") + async::describeCurrent());
  }
}

QCoro::Task<void> GroupNotifier::refresh() { co_await load(); }

QCoro::Task<void> GroupNotifier::load() {
  auto alive = guard();
  if (!userId()) {
    update([](GroupState& s) {
      s.groups.clear();
      s.activeGroup.reset();
      s.permissions = GroupPermissions::none();
      s.isLoading = false;
    });
    co_return;
  }
  try {
    // Loading should show only while there is nothing to display. With three groups, isLoading
    // false and no error the two sides differ as expected, so a routine poll makes no update and
    // disturbs no watcher; an old error or a flag that does not fit the list is put right first.
    if (state().isLoading != state().groups.isEmpty() || state().error) {
      update([](GroupState& s) {
        s.isLoading = s.groups.isEmpty();
        s.error.reset();
      });
    }

    // Remembered before the first request, to be compared once both answers are in.
    const quint64 roleWrites = m_roleWrites;
    const auto canonical =
        co_await unlessRefused(m_groupsApi.listingSince(GroupsApi::Listing::Canonical, m_canonical.etag));
    if (!alive) co_return;
    const auto plain = co_await unlessRefused(m_groupsApi.listingSince(GroupsApi::Listing::Plain, m_plain.etag));
    if (!alive) co_return;
    // If the count went from 4 to 5 meanwhile, a role was changed and these answers may still show
    // the old one. Returning before take() also leaves the old tags in place, so the next load
    // does not mistake the dropped answers for ones it has already used.
    if (m_roleWrites != roleWrites) {
      if (state().isLoading) update([](GroupState& s) { s.isLoading = false; });
      co_return;
    }
    m_canonical.take(canonical);
    m_plain.take(plain);

    // Only a double refusal ends here, with the shown groups kept. When one listing is refused,
    // take() has emptied it and the merge goes on with the other alone.
    if (!canonical && !plain) {
      update([](GroupState& s) {
        s.isLoading = false;
        s.error = kBothListingsFailed;
      });
      co_return;
    }
    // Nothing changed on the service: the groups shown are the ones it has.
    if (canonical && canonical->unchanged && plain && plain->unchanged) {
      // The details have a tag of their own and can change while both listings stay the same, so
      // they are still asked for.
      if (const auto& current = state().activeGroup) startHydration(current->id);
      co_return;
    }

    // Merges the remembered listings, not the answers: one may be unchanged and carry no new
    // groups while the other brings a full list.
    QList<BusinessGroup> merged = mergeListings(m_canonical.groups, m_plain.groups);
    std::shared_ptr<const BusinessGroup> active;
    // Read after the awaits, so a group selected during the requests is the one looked up. If the
    // merged list does not have it, active stays null and the first preferred group takes its
    // place.
    if (const auto& current = state().activeGroup) {
      if (const BusinessGroup* found = findById(merged, current->id)) {
        // A listing without members must not empty a member list we already have.
        BusinessGroup kept = found->groupMembers.isEmpty() && !current->groupMembers.isEmpty()
                                 ? found->copyWith(current->groupMembers)
                                 : *found;
        // The list gets the same record as the active group; otherwise the two would disagree
        // about the members.
        replaceAll(merged, kept);
        active = std::make_shared<const BusinessGroup>(std::move(kept));
      }
    }
    if (!active) {
      if (const BusinessGroup* preferred = firstPreferred(merged)) active = std::make_shared<const BusinessGroup>(*preferred);
    }

    // The client may have lost its user while the requests were out. Throwing skips the update and
    // the cache write and ends in the catch below.
    if (!userId()) throw std::runtime_error("the user signed out while the groups were loading");
    const GroupPermissions permissions = permissionsFor(active);
    update([&](GroupState& s) {
      s.groups = merged;
      s.activeGroup = active;
      s.permissions = permissions;
      s.isLoading = false;
      s.error.reset();
    });

    const std::optional<QString> activeId = active ? std::optional<QString>(active->id) : std::nullopt;
    startCacheWrite(merged, activeId);
    if (activeId) startHydration(*activeId);
  } catch (...) {
    // Logged even when the notifier is gone; only the state update needs it alive.
    devlog::write(QStringLiteral("Failed to load groups: ") + async::describeCurrent());
    if (alive) {
      update([](GroupState& s) {
        s.isLoading = false;
        s.error = kLoadFailed;
      });
    }
  }
}

// Takes over the new tag, and the new groups only when the answer brings them: an unchanged answer
// keeps the list that its tag stands for. Tag and list must move together, or a later unchanged
// answer would confirm the wrong groups.
void GroupNotifier::KnownListing::take(const std::optional<GroupsApi::ListingAnswer>& answer) {
  if (!answer) {  // refused: the next load asks afresh
    etag.clear();
    groups.clear();
    return;
  }
  etag = answer->etag;
  if (!answer->unchanged) groups = answer->groups;
}

void GroupNotifier::startCacheWrite(const QList<BusinessGroup>& groups, const std::optional<QString>& activeGroupId) {
  // The user is read again because the entry must carry its owner's id; without one nothing is
  // written.
  const auto user = userId();
  if (!m_cache || !user) return;
  // Left to run; a cache that cannot be written only costs the next start its head start.
  async::start(m_cache->writePayload(kCacheName, cachePayload(groups, activeGroupId, *user)),
               QStringLiteral("Caching the groups"));
}

// Not awaited, so a load or a selection is finished before the details arrive, and hydrateGroup()
// has to cope with whatever the state has become by then.
void GroupNotifier::startHydration(const QString& groupId) {
  async::start(hydrateGroup(groupId), QStringLiteral("Group details"));
}

QCoro::Task<void> GroupNotifier::hydrateGroup(QString groupId) {
  auto alive = guard();
  std::optional<BusinessGroup> fetched;
  const quint64 roleWrites = m_roleWrites;
  try {
    // A group not asked for before has no entry, so value() gives an empty tag.
    const GroupsApi::DetailsAnswer answer = co_await m_groupsApi.detailsSince(groupId, m_details.value(groupId).etag);
    // Leaves before the answer is stored in m_details, so details overtaken by a role change do
    // not leave their tag behind either.
    if (!alive || m_roleWrites != roleWrites) co_return;
    if (answer.unchanged) {
      // The same details as last time: they matter only where a listing replaced them.
      fetched = m_details.value(groupId).group;
      const BusinessGroup* listed = fetched ? findById(state().groups, fetched->id) : nullptr;
      const auto& active = state().activeGroup;
      const bool activeIsFetched = active && fetched && active->id == fetched->id;
      // Nothing to do when each place that holds this group, the list and the active record,
      // already equals the remembered details. If a listing has put a shorter record in either,
      // the code goes on and sets the details again.
      if (fetched && (!listed || *listed == *fetched) && (!activeIsFetched || *active == *fetched)) co_return;
    } else {
      fetched = answer.group;
      m_details.insert(groupId, KnownDetails{answer.etag, answer.group});
    }
  } catch (const ApiRefusal&) {
    // A refused request gives nothing, without a log line.
  } catch (...) {
    devlog::write(QStringLiteral("Failed to load group details for ") + groupId + QStringLiteral(": ") +
                  async::describeCurrent());
  }
  // A refusal or a failure arrives here with fetched still empty and changes nothing.
  if (!alive || !fetched || !userId()) co_return;

  // Everything below works on the state as it is now, not as it was when we asked.
  QList<BusinessGroup> groups = state().groups;
  const BusinessGroup* listed = findById(groups, fetched->id);
  std::shared_ptr<const BusinessGroup> active = state().activeGroup;
  const bool activeMatches = active && active->id == fetched->id;
  // The group has left both the list and the active place since the request, so its details have
  // nowhere to go.
  if (!listed && !activeMatches) co_return;
  // Details without members do not wipe out a member list the groups already have; the known
  // members are put into the fetched record instead.
  if (listed && fetched->groupMembers.isEmpty() && !listed->groupMembers.isEmpty()) {
    fetched = fetched->copyWith(listed->groupMembers);
  }
  replaceAll(groups, *fetched);
  // A new shared record, which is how watchers of the active group learn of the change.
  if (activeMatches) active = std::make_shared<const BusinessGroup>(*fetched);
  // Without an active group this stays empty, and the update below leaves the permissions as they
  // are.
  const std::optional<GroupPermissions> permissions =
      active ? std::optional<GroupPermissions>(permissionsFor(active)) : std::nullopt;
  update([&](GroupState& s) {
    s.groups = std::move(groups);
    if (active) s.activeGroup = active;
    if (permissions) s.permissions = *permissions;
  });
}

void GroupNotifier::selectGroup(const BusinessGroup& group) {
  if (!userId() || !group.isUsable()) return;
  auto active = std::make_shared<const BusinessGroup>(group);
  // Worked out from the record as handed in, so the page has permissions at once; hydrateGroup()
  // works them out again when the details come.
  const GroupPermissions permissions = permissionsFor(active);
  update([&](GroupState& s) {
    s.activeGroup = active;
    s.permissions = permissions;
  });
  // Saved with the present list, so that the next start opens this group again.
  startCacheWrite(state().groups, group.id);
  startHydration(group.id);
}

bool GroupNotifier::isActiveGroupAdmin() const {
  const auto user = userId();
  const auto& active = state().activeGroup;
  return user && active && active->isAdmin(*user);
}

QCoro::Task<bool> GroupNotifier::assignRole(QString memberId, QString role) {
  auto alive = guard();
  const std::shared_ptr<const BusinessGroup> target = state().activeGroup;
  // The order matters: isActiveGroupAdmin() is false without an active group, so target is not
  // null once its adminID is read.
  if (!isActiveGroupAdmin() || memberId == target->adminID) co_return false;
  const QString groupId = target->id;
  try {
    co_await m_groupsApi.assignRole(groupId, memberId, role);
  } catch (const ApiRefusal&) {
    co_return false;  // refused: nothing changes
  } catch (...) {
    devlog::write(QStringLiteral("Failed to assign role: ") + async::describeCurrent());
    if (alive) update([](GroupState& s) { s.error = kAssignFailed; });
    co_return false;
  }
  if (!alive) co_return false;

  // The group as it is now: a load may have replaced it while the request was out.
  std::shared_ptr<const BusinessGroup> active = state().activeGroup;
  const bool activeMatches = active && active->id == groupId;
  QList<BusinessGroup> groups = state().groups;
  const BusinessGroup* listed = findById(groups, groupId);
  // Takes the freshest record there is: the active one if it is still this group, else the listed
  // one, else the record from before the request when the user has switched and the list no longer
  // has it.
  const BusinessGroup& base = activeMatches ? *active : listed ? *listed : *target;
  QList<GroupMember> members = base.groupMembers;
  for (GroupMember& m : members) {
    // Only the matching member changes; a memberId that is not in the list leaves the members as
    // they were.
    if (m.id == memberId) m = m.copyWith(role);
  }
  const BusinessGroup updated = base.copyWith(std::move(members));
  // Raised before the new state is set and without an await in between. A load that noted 4 before
  // this and answers later finds 5 and drops its listings, so the old role does not return to the
  // screen.
  ++m_roleWrites;
  replaceAll(groups, updated);
  // If the user has switched groups meanwhile, active stays the newly chosen record and only the
  // list entry is updated.
  if (activeMatches) active = std::make_shared<const BusinessGroup>(updated);
  const GroupPermissions permissions = permissionsFor(active);
  update([&](GroupState& s) {
    s.groups = std::move(groups);
    s.activeGroup = active;
    s.permissions = permissions;
  });
  co_return true;
}

QCoro::Task<void> GroupNotifier::addMember(QString groupId, QString email) {
  return reloadAfter(m_groupsApi.addMember(std::move(groupId), std::move(email)));
}

QCoro::Task<void> GroupNotifier::removeMember(QString groupId, QString memberId) {
  return reloadAfter(m_groupsApi.removeMember(std::move(groupId), std::move(memberId)));
}

QCoro::Task<void> GroupNotifier::saveSettings(QString groupId, GroupSettings settings) {
  return reloadAfter(m_groupsApi.saveSettings(std::move(groupId), std::move(settings)));
}

// A failed write throws out of the first await, so the load is not reached and the caller gets the
// error. If the notifier goes away during the write, the write stands but nothing is reloaded.
QCoro::Task<void> GroupNotifier::reloadAfter(QCoro::Task<void> write) {
  auto alive = guard();
  co_await std::move(write);
  if (alive) co_await load();
}

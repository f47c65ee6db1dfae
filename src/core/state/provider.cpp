/*
 * Keeps the live provider values as a graph, where each element knows what it watches and what
 * watches it. The first lookup builds an element; a change then runs depth first, rebuilding
 * dependents before it calls listeners, and stops where a rebuilt value compares equal. An element
 * that loses its last watcher is only marked for a check, and flush() disposes it if it is still
 * unused by then. The container owns the elements, and the links between them are plain pointers,
 * so teardown must unlink an element before it is freed.
 */
#include "core/state/provider.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <set>

namespace state {

void ElementBase::build() {
  m_building = true;
  Ref ref(m_container, *this);
  buildValue(ref);
  m_building = false;
}

void ElementBase::tearDown(bool immediate) {
  // The callbacks run while the value and its sources still exist, so they may use both.
  auto callbacks = std::move(m_onDispose);
  m_onDispose.clear();
  for (auto& f : callbacks) f();
  for (ElementBase* dep : m_dependencies) {
    dep->m_dependents.erase(this);
    // Only schedules: during a rebuild the factory usually watches the same source again, and the
    // later check then finds it in use and keeps it.
    m_container.scheduleDisposeCheck(*dep);
  }
  m_dependencies.clear();
  disposeValue(immediate);
}

void ElementBase::rebuild() {
  if (m_building) {
    qWarning() << "provider" << m_provider.name() << "changed while it was being built";
    return;
  }
  tearDown(false);
  m_building = true;
  Ref ref(m_container, *this);
  // False when a plain value came out equal: a parity computed from a count that goes from 1 to 3
  // stays false, so nothing downstream rebuilds.
  const bool changed = buildValue(ref);
  m_building = false;
  if (changed) notifyChanged();
}

void ElementBase::notifyChanged() {
  // Copies: rebuilding a dependent or running a listener may subscribe or unsubscribe.
  const std::vector<ElementBase*> dependents(m_dependents.begin(), m_dependents.end());
  for (ElementBase* d : dependents) {
    // An earlier rebuild in this loop may have unlinked d or disposed it, so the pointer is looked
    // up before it is used.
    if (m_dependents.count(d)) d->rebuild();
  }
  std::vector<int> ids;
  ids.reserve(m_listeners.size());
  for (const auto& [id, _] : m_listeners) ids.push_back(id);
  for (int id : ids) {
    auto it = m_listeners.find(id);
    if (it == m_listeners.end()) continue;
    auto callback = it->second;  // a listener may end its own subscription while running
    callback();
  }
}

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& o) noexcept {
  if (this != &o) {
    cancel();
    m_container = o.m_container;
    m_element = o.m_element;
    m_id = o.m_id;
    // The source is emptied so that its destructor does not end the subscription that moved here.
    o.m_container = nullptr;
    o.m_element = nullptr;
    o.m_id = 0;
  }
  return *this;
}

void ProviderSubscription::cancel() {
  if (m_container && m_element) m_container->removeListener(m_element, m_id);
  m_container = nullptr;
  m_element = nullptr;
  m_id = 0;
}

namespace {
// Containers whose destructor runs (one event loop thread, so a plain set).
std::set<const ProviderContainer*>& destroyingContainers() {
  static std::set<const ProviderContainer*> containers;
  return containers;
}
}  // namespace

ProviderContainer::ProviderContainer(std::vector<Override> overrides, QObject* parent) : QObject(parent) {
  for (auto& o : overrides) m_overrides[o.provider] = std::move(o.factory);
}

ProviderContainer::~ProviderContainer() {
  destroyingContainers().insert(this);
  // Dependents first, so nothing rebuilds while its sources go away.
  while (!m_elements.empty()) {
    auto it = std::find_if(m_elements.begin(), m_elements.end(),
                           [](const auto& entry) { return entry.second->m_dependents.empty(); });
    // Reached only when the remaining elements watch each other in a circle; any one is then taken
    // so that the loop ends.
    if (it == m_elements.end()) it = m_elements.begin();
    auto element = std::move(it->second);
    m_elements.erase(it);
    element->m_listeners.clear();
    element->tearDown(true);
    for (auto& [_, other] : m_elements) other->m_dependents.erase(element.get());
  }
  destroyingContainers().erase(this);
}

ElementBase& ProviderContainer::elementFor(const ProviderBase& p) {
  auto it = m_elements.find(&p);
  if (it != m_elements.end()) return *it->second;
  auto o = m_overrides.find(&p);
  auto element = p.createElement(*this, o == m_overrides.end() ? nullptr : &o->second);
  ElementBase& ref = *element;
  m_elements.emplace(&p, std::move(element));
  ref.build();
  return ref;
}

void ProviderContainer::invalidate(const ProviderBase& p) {
  auto it = m_elements.find(&p);
  if (it != m_elements.end()) it->second->rebuild();
}

void ProviderContainer::scheduleDisposeCheck(ElementBase& e) {
  if (!e.m_provider.autoDispose() || !e.unused()) return;
  // Keyed by provider, not element, because the element may be gone or replaced before the check
  // runs.
  m_pendingChecks.insert(&e.m_provider);
  if (m_checkPosted) return;
  m_checkPosted = true;
  QTimer::singleShot(0, this, [this] { flush(); });
}

void ProviderContainer::flush() {
  m_checkPosted = false;
  while (!m_pendingChecks.empty()) {
    const ProviderBase* p = *m_pendingChecks.begin();
    m_pendingChecks.erase(m_pendingChecks.begin());
    auto it = m_elements.find(p);
    // Disposing an element can queue its sources, and this same loop takes them too: if C watches
    // B and B watches A, one flush can clear all three.
    if (it != m_elements.end() && it->second->unused()) disposeElement(it->second.get());
  }
}

void ProviderContainer::removeListener(ElementBase* e, int id) {
  if (destroyingContainers().contains(this)) {
    // A value torn down with the container may end its subscription to an element that
    // went before it; that element is gone, and nothing needs checking any more.
    const bool held = std::any_of(m_elements.begin(), m_elements.end(),
                                  [e](const auto& entry) { return entry.second.get() == e; });
    if (held) e->m_listeners.erase(id);
    return;
  }
  e->m_listeners.erase(id);
  scheduleDisposeCheck(*e);
}

void ProviderContainer::disposeElement(ElementBase* e) {
  auto it = m_elements.find(&e->m_provider);
  if (it == m_elements.end()) return;
  auto element = std::move(it->second);
  // Out of the map before teardown, so a dispose callback that reads this provider gets a new
  // element, not the dying one.
  m_elements.erase(it);
  element->tearDown(true);  // may schedule checks of what it watched
}

}  // namespace state

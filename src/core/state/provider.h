#pragma once
// The provider container: global provider declarations, one container that holds
// their live values, and subscriptions through which widgets follow them.
//
//   * `StateNotifier<S>` owns one immutable state value and emits `changed()` on every
//     `setState`, equal or not ("copyWith" is: copy, change, setState).
//   * `Provider<T>` is declared once as a global. When `T` derives from `NotifierBase`
//     its factory returns `std::unique_ptr<T>` and watchers are told on every
//     `changed()`; otherwise `T` is a plain value computed by the factory, and watchers
//     are told only when a recomputed value differs (`operator==`; types without it
//     always count as changed, so a `std::shared_ptr` compares by identity).
//   * `ref.watch(p)` inside a factory makes the provider rebuild (dispose the old value,
//     run the factory again) whenever `p` changes; `ref.read(p)` reads without that.
//   * `Lifetime::AutoDispose` providers are disposed once nothing listens to or watches
//     them any more; the check runs on the next turn of the event loop (or `flush()`),
//     so a value read and dropped in one handler is created once, not per read.
//   * `ProviderFamily<T, Arg>` gives one provider per argument (a group id, say).
//   * One `ProviderContainer` per application, a fresh one per test; overrides replace
//     a provider's factory for that container only.
//
// Example:
//
//   struct CounterState { int count = 0; };
//   class CounterNotifier : public state::StateNotifier<CounterState> {
//    public:
//     CounterNotifier() : StateNotifier(CounterState{}) {}
//     void increment() { auto s = state(); ++s.count; setState(s); }
//   };
//   const state::Provider<CounterNotifier> counterProvider{
//       "counter", [](state::Ref&) { return std::make_unique<CounterNotifier>(); }};
//   const state::Provider<bool> isEvenProvider{"isEven", [](state::Ref& ref) {
//       return ref.watch(counterProvider).state().count % 2 == 0; }};
//
//   state::ProviderContainer container;
//   auto sub = container.listen(isEvenProvider, [](bool even) { qDebug() << even; });
//   container.read(counterProvider).increment();   // prints false
//
// Coroutines in notifiers take `auto alive = guard();` before a `co_await` and check
// `if (!alive) co_return;` after it: a disposed notifier is not deleted at once (it may
// be deep in its own signal), but it stops publishing and the guard turns false.

#include <QObject>
#include <QPointer>

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace state {

class ProviderContainer;
class Ref;
class ElementBase;

class NotifierBase : public QObject {
  Q_OBJECT
 public:
  explicit NotifierBase(QObject* parent = nullptr) : QObject(parent) {}

  [[nodiscard]] bool mounted() const { return !m_disposed; }

  // The container calls this before the notifier goes away. Overrides stop their
  // timers and observers, then call the base.
  virtual void dispose() { m_disposed = true; }

 Q_SIGNALS:
  void changed();

 private:
  bool m_disposed = false;
};

// True while the notifier it was taken from is alive and not disposed.
class AliveGuard {
 public:
  explicit AliveGuard(NotifierBase* n) : m_notifier(n) {}
  explicit operator bool() const { return m_notifier && m_notifier->mounted(); }

 private:
  QPointer<NotifierBase> m_notifier;
};

template <class S>
class StateNotifier : public NotifierBase {
 public:
  using State = S;
  explicit StateNotifier(S initial, QObject* parent = nullptr)
      : NotifierBase(parent), m_state(std::move(initial)) {}

  [[nodiscard]] const S& state() const { return m_state; }

 protected:
  // Replaces the state and tells every watcher. Ignored once disposed.
  void setState(S next) {
    if (!mounted()) return;
    m_state = std::move(next);
    Q_EMIT changed();
  }
  // Copy, change, publish: `update([](auto& s) { s.loading = false; });`. The one way to
  // change part of a state; no hand-written builders per state.
  template <class F>
    requires std::invocable<F&, S&>
  void update(F&& change) {
    S next = m_state;
    change(next);
    setState(std::move(next));
  }
  [[nodiscard]] AliveGuard guard() { return AliveGuard(this); }

 private:
  S m_state;
};

enum class Lifetime { KeepAlive, AutoDispose };

template <class T>
inline constexpr bool kIsNotifier = std::is_base_of_v<NotifierBase, T>;

struct Override {
  const class ProviderBase* provider;
  std::any factory;
};

class ProviderBase {
 public:
  ProviderBase(const char* name, Lifetime lifetime) : m_name(name), m_lifetime(lifetime) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  [[nodiscard]] const char* name() const { return m_name; }
  [[nodiscard]] bool autoDispose() const { return m_lifetime == Lifetime::AutoDispose; }
  [[nodiscard]] virtual std::unique_ptr<ElementBase> createElement(ProviderContainer& c,
                                                                   const std::any* overrideFactory) const = 0;

 private:
  const char* m_name;
  Lifetime m_lifetime;
};

class ElementBase {
 public:
  ElementBase(ProviderContainer& container, const ProviderBase& provider)
      : m_container(container), m_provider(provider) {}
  virtual ~ElementBase() = default;
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;

  [[nodiscard]] const ProviderBase& provider() const { return m_provider; }

 protected:
  // Runs the factory; returns true when watchers must be told (always on the first build).
  virtual bool buildValue(Ref& ref) = 0;
  virtual void disposeValue(bool immediate) = 0;

  // Tells dependents (they rebuild) and then listeners.
  void notifyChanged();

  ProviderContainer& m_container;

 private:
  friend class ProviderContainer;
  friend class Ref;
  friend class ProviderSubscription;

  void build();
  void rebuild();
  void tearDown(bool immediate);
  [[nodiscard]] bool unused() const { return m_listeners.empty() && m_dependents.empty(); }

  const ProviderBase& m_provider;
  std::set<ElementBase*> m_dependencies;
  std::set<ElementBase*> m_dependents;
  std::map<int, std::function<void()>> m_listeners;
  std::vector<std::function<void()>> m_onDispose;
  bool m_building = false;
};

template <class T>
class Provider;

class Ref {
 public:
  template <class T>
  decltype(auto) watch(const Provider<T>& p);
  template <class T>
  decltype(auto) read(const Provider<T>& p);
  // Runs when this provider's value is disposed (rebuild or disposal).
  void onDispose(std::function<void()> f) { m_self.m_onDispose.push_back(std::move(f)); }
  [[nodiscard]] ProviderContainer& container() { return m_container; }

 private:
  friend class ElementBase;
  Ref(ProviderContainer& c, ElementBase& self) : m_container(c), m_self(self) {}
  ProviderContainer& m_container;
  ElementBase& m_self;
};

template <class T>
class ProviderElement;

template <class T>
class Provider : public ProviderBase {
 public:
  using Factory = std::conditional_t<kIsNotifier<T>, std::function<std::unique_ptr<T>(Ref&)>,
                                     std::function<T(Ref&)>>;
  using Result = std::conditional_t<kIsNotifier<T>, T&, const T&>;

  Provider(const char* name, Factory factory, Lifetime lifetime = Lifetime::KeepAlive)
      : ProviderBase(name, lifetime), m_factory(std::move(factory)) {}

  // For tests and for the application's root: another factory in one container.
  [[nodiscard]] Override overrideWith(Factory factory) const { return Override{this, std::any(std::move(factory))}; }

  std::unique_ptr<ElementBase> createElement(ProviderContainer& c, const std::any* overrideFactory) const override {
    Factory f = overrideFactory ? std::any_cast<Factory>(*overrideFactory) : m_factory;
    return std::make_unique<ProviderElement<T>>(c, *this, std::move(f));
  }

 private:
  Factory m_factory;
};

template <class T>
class ProviderElement : public ElementBase {
 public:
  using Factory = typename Provider<T>::Factory;
  ProviderElement(ProviderContainer& c, const ProviderBase& p, Factory f) : ElementBase(c, p), m_factory(std::move(f)) {}
  ~ProviderElement() override { disposeValue(true); }

  typename Provider<T>::Result value() {
    if constexpr (kIsNotifier<T>) {
      return *m_notifier;
    } else {
      return *m_value;
    }
  }

 protected:
  bool buildValue(Ref& ref) override {
    if constexpr (kIsNotifier<T>) {
      m_notifier = m_factory(ref);
      m_connection = QObject::connect(m_notifier.get(), &NotifierBase::changed,
                                      [this] { notifyChanged(); });
      return true;
    } else {
      std::optional<T> previous = std::move(m_previous);
      m_previous.reset();
      m_value.emplace(m_factory(ref));
      if constexpr (std::equality_comparable<T>) {
        return !previous || !(*previous == *m_value);
      } else {
        return true;
      }
    }
  }

  void disposeValue(bool immediate) override {
    if constexpr (kIsNotifier<T>) {
      if (!m_notifier) return;
      QObject::disconnect(m_connection);
      m_notifier->dispose();
      if (immediate) {
        m_notifier.reset();
      } else {
        m_notifier.release()->deleteLater();
      }
    } else {
      // Kept until the next build so a rebuild can tell whether anything changed.
      if (!immediate) m_previous = std::move(m_value);
      m_value.reset();
    }
  }

 private:
  Factory m_factory;
  std::unique_ptr<T> m_notifier;
  QMetaObject::Connection m_connection;
  std::optional<T> m_value;
  std::optional<T> m_previous;
};

// Ends its subscription when destroyed; move-only.
class ProviderSubscription {
 public:
  ProviderSubscription() = default;
  ProviderSubscription(ProviderSubscription&& o) noexcept { *this = std::move(o); }
  ProviderSubscription& operator=(ProviderSubscription&& o) noexcept;
  ProviderSubscription(const ProviderSubscription&) = delete;
  ProviderSubscription& operator=(const ProviderSubscription&) = delete;
  ~ProviderSubscription() { cancel(); }
  void cancel();

 private:
  friend class ProviderContainer;
  ProviderSubscription(ProviderContainer* c, ElementBase* e, int id) : m_container(c), m_element(e), m_id(id) {}
  QPointer<ProviderContainer> m_container;
  ElementBase* m_element = nullptr;  // Not owned; lives while the container does and we listen.
  int m_id = 0;
};

class ProviderContainer : public QObject {
  Q_OBJECT
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {}, QObject* parent = nullptr);
  ~ProviderContainer() override;

  template <class T>
  typename Provider<T>::Result read(const Provider<T>& p) {
    auto& e = element(p);
    scheduleDisposeCheck(e);
    return e.value();
  }

  // Calls `callback` with the current value at once (unless told otherwise) and after
  // every change, until the subscription ends.
  template <class T, class F>
  [[nodiscard]] ProviderSubscription listen(const Provider<T>& p, F callback, bool fireImmediately = true) {
    auto& e = element(p);
    const int id = ++m_nextListenerId;
    e.m_listeners.emplace(id, [&e, cb = std::move(callback)]() mutable { cb(e.value()); });
    if (fireImmediately) e.m_listeners.at(id)();
    return ProviderSubscription(this, &e, id);
  }

  // Rebuilds the provider's value now, when it exists.
  void invalidate(const ProviderBase& p);
  [[nodiscard]] bool exists(const ProviderBase& p) const { return m_elements.count(&p) != 0; }
  // Runs pending auto-dispose checks now instead of on the next event-loop turn.
  void flush();

 private:
  friend class Ref;
  friend class ElementBase;
  friend class ProviderSubscription;

  template <class T>
  ProviderElement<T>& element(const Provider<T>& p) {
    return static_cast<ProviderElement<T>&>(elementFor(p));
  }
  ElementBase& elementFor(const ProviderBase& p);
  void scheduleDisposeCheck(ElementBase& e);
  void removeListener(ElementBase* e, int id);
  void disposeElement(ElementBase* e);

  std::map<const ProviderBase*, std::any> m_overrides;
  std::map<const ProviderBase*, std::unique_ptr<ElementBase>> m_elements;
  std::set<const ProviderBase*> m_pendingChecks;
  bool m_checkPosted = false;
  int m_nextListenerId = 0;
};

template <class T>
decltype(auto) Ref::watch(const Provider<T>& p) {
  auto& e = m_container.element(p);
  m_self.m_dependencies.insert(&e);
  e.m_dependents.insert(&m_self);
  return e.value();
}

template <class T>
decltype(auto) Ref::read(const Provider<T>& p) {
  return m_container.read(p);
}

// One provider per argument, made on first use and kept for the run.
template <class T, class Arg>
class ProviderFamily {
 public:
  using Factory = std::conditional_t<kIsNotifier<T>, std::function<std::unique_ptr<T>(Ref&, const Arg&)>,
                                     std::function<T(Ref&, const Arg&)>>;

  ProviderFamily(const char* name, Factory factory, Lifetime lifetime = Lifetime::KeepAlive)
      : m_name(name), m_factory(std::move(factory)), m_lifetime(lifetime) {}

  const Provider<T>& operator()(const Arg& arg) const {
    auto it = m_members.find(arg);
    if (it == m_members.end()) {
      auto factory = m_factory;
      typename Provider<T>::Factory bound = [factory, arg](Ref& ref) { return factory(ref, arg); };
      it = m_members.emplace(arg, std::make_unique<Provider<T>>(m_name, std::move(bound), m_lifetime)).first;
    }
    return *it->second;
  }

 private:
  const char* m_name;
  Factory m_factory;
  Lifetime m_lifetime;
  mutable std::map<Arg, std::unique_ptr<Provider<T>>> m_members;
};

}  // namespace state

#pragma once
// Foreground polling. The service pushes nothing, so notifiers that show its data poll
// while the window is in the foreground and stop while it is hidden.
//
//   * `LifecycleSource` tells where the application stands (`current()`, empty while not
//     known) and signals every move. `QtLifecycleSource` is the real one; tests use
//     `FakeLifecycleSource`. Notifiers take theirs from `lifecycleSourceProvider`.
//   * `LifecycleAwarePolling` is a member of a notifier:
//
//       class ProductsNotifier : public state::StateNotifier<ProductsState> {
//        public:
//         ProductsNotifier(LifecycleSource* lifecycle)
//             : StateNotifier(ProductsState{}),
//               m_polling(this, lifecycle, std::chrono::seconds(5), [this] { return fetch(); }) {
//           m_polling.initializePolling();
//         }
//         void dispose() override { m_polling.disposePolling(); StateNotifier::dispose(); }
//        private:
//         QCoro::Task<void> fetch();
//         LifecycleAwarePolling m_polling;
//       };
//
//     It polls once right after the constructor returns (unless told not to), then every
//     interval while resumed, inactive or not known; a move to resumed or inactive polls
//     at once and restarts the period; hidden, paused and detached stop the timer.
//     Polls never overlap: a tick, or a move to the foreground, that comes while the
//     last poll still runs is skipped.
//   * `lifecycleAwarePollingStream(source, fetch)` does the same for a stream of fetched
//     values (the user profile), delivering each value or failure to callbacks.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

enum class AppLifecycle { Resumed, Inactive, Hidden, Paused, Detached };

// Resumed and inactive windows are in the foreground; so is an unknown state.
[[nodiscard]] inline bool isForeground(std::optional<AppLifecycle> s) {
  return !s || *s == AppLifecycle::Resumed || *s == AppLifecycle::Inactive;
}

class LifecycleSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  [[nodiscard]] virtual std::optional<AppLifecycle> current() const = 0;

 Q_SIGNALS:
  void lifecycleChanged(AppLifecycle state);
};

// Follows Qt: the application's state, and whether any of its windows is still shown and
// not minimised (a desktop window that is minimised counts as hidden, not inactive).
// Not known until the first window has been shown.
class QtLifecycleSource : public LifecycleSource {
  Q_OBJECT
 public:
  explicit QtLifecycleSource(QObject* parent = nullptr);
  static QtLifecycleSource& instance();

  [[nodiscard]] std::optional<AppLifecycle> current() const override { return m_current; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleUpdate();
  void update();
  [[nodiscard]] static std::optional<AppLifecycle> compute();

  std::optional<AppLifecycle> m_current;
  bool m_updatePending = false;
};

// Tests: set the state by hand; `set` signals only a real move unless told otherwise.
class FakeLifecycleSource : public LifecycleSource {
  Q_OBJECT
 public:
  explicit FakeLifecycleSource(std::optional<AppLifecycle> initial = AppLifecycle::Resumed, QObject* parent = nullptr)
      : LifecycleSource(parent), m_current(initial) {}

  [[nodiscard]] std::optional<AppLifecycle> current() const override { return m_current; }
  void set(AppLifecycle s) {
    m_current = s;
    Q_EMIT lifecycleChanged(s);
  }
  // Back to "not known", without a signal (the platform never reports that as a move).
  void setUnknown() { m_current.reset(); }

 private:
  std::optional<AppLifecycle> m_current;
};

// The application's source; tests override it with a FakeLifecycleSource.
extern const state::Provider<LifecycleSource*> lifecycleSourceProvider;

class LifecycleAwarePolling {
 public:
  using Poll = std::function<QCoro::Task<void>()>;

  // `owner` may be null (then only disposePolling stops the polling); `source` must
  // outlive this object or be destroyed after disposePolling.
  LifecycleAwarePolling(state::NotifierBase* owner, LifecycleSource* source, std::chrono::milliseconds interval,
                        Poll poll);
  ~LifecycleAwarePolling();
  LifecycleAwarePolling(const LifecycleAwarePolling&) = delete;
  LifecycleAwarePolling& operator=(const LifecycleAwarePolling&) = delete;

  // Call once, at the end of the owner's constructor.
  void initializePolling(bool pollNow = true);
  // Call first in the owner's dispose(). Nothing polls after it, not even a poll that
  // was already queued.
  void disposePolling();

  [[nodiscard]] bool isTimerActive() const;
  [[nodiscard]] std::optional<AppLifecycle> lifecycle() const { return m_lifecycle; }
  [[nodiscard]] std::chrono::milliseconds interval() const { return m_interval; }

 private:
  [[nodiscard]] bool mounted() const;
  void syncPollingTimer();
  void retireTimer();
  void onLifecycleChanged(AppLifecycle s);
  void schedulePoll();
  void runPoll();

  QPointer<state::NotifierBase> m_owner;
  bool m_hasOwner;
  QPointer<LifecycleSource> m_source;
  std::chrono::milliseconds m_interval;
  Poll m_poll;
  std::optional<AppLifecycle> m_lifecycle;
  // Receiver of the observer connection, the queued polls and the timer: deleting it
  // cancels all three at once.
  std::unique_ptr<QObject> m_context;
  QTimer* m_timer = nullptr;  // Owned by m_context.
  bool m_disposed = false;
  // True while a poll runs; shared with it, since it may end after this object.
  std::shared_ptr<bool> m_running = std::make_shared<bool>(false);
};

inline constexpr std::chrono::milliseconds kPollingStreamInterval{std::chrono::seconds(300)};

// A stream of fetched values: emits once when listened to (whatever the lifecycle
// state), then each interval while in the foreground, and at once on every move back
// into it. A failed fetch arrives as an error; nothing arrives after cancel().
template <class T>
class LifecycleAwarePollingStream {
 public:
  using Fetch = std::function<QCoro::Task<T>()>;
  using OnValue = std::function<void(T)>;
  using OnError = std::function<void(std::exception_ptr)>;

  LifecycleAwarePollingStream(LifecycleSource* source, Fetch fetch,
                              std::chrono::milliseconds interval = kPollingStreamInterval)
      : m_shared(std::make_shared<Shared>()),
        m_polling(nullptr, source, interval, [s = m_shared] { return emitOnce(s); }) {
    m_shared->fetch = std::move(fetch);
  }
  ~LifecycleAwarePollingStream() { cancel(); }
  LifecycleAwarePollingStream(const LifecycleAwarePollingStream&) = delete;
  LifecycleAwarePollingStream& operator=(const LifecycleAwarePollingStream&) = delete;

  // Single subscription: a second listen is ignored.
  void listen(OnValue onValue, OnError onError = {}) {
    if (m_listened) return;
    m_listened = true;
    m_shared->onValue = std::move(onValue);
    m_shared->onError = std::move(onError);
    m_polling.initializePolling(true);
  }
  void cancel() {
    m_shared->closed = true;
    m_polling.disposePolling();
  }
  [[nodiscard]] bool isTimerActive() const { return m_polling.isTimerActive(); }

 private:
  struct Shared {
    Fetch fetch;
    OnValue onValue;
    OnError onError;
    bool closed = false;
  };

  // Holds the shared part itself, so a stream cancelled while a fetch waits only
  // makes the late answer vanish.
  static QCoro::Task<void> emitOnce(std::shared_ptr<Shared> s) {
    if (s->closed) co_return;
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await s->fetch());
    } catch (...) {
      error = std::current_exception();
    }
    if (s->closed) co_return;
    if (error) {
      if (s->onError) s->onError(error);
    } else if (s->onValue) {
      s->onValue(std::move(*value));
    }
  }

  std::shared_ptr<Shared> m_shared;
  LifecycleAwarePolling m_polling;
  bool m_listened = false;
};

template <class T>
[[nodiscard]] std::unique_ptr<LifecycleAwarePollingStream<T>> lifecycleAwarePollingStream(
    LifecycleSource* source, std::function<QCoro::Task<T>()> fetch,
    std::chrono::milliseconds interval = kPollingStreamInterval) {
  return std::make_unique<LifecycleAwarePollingStream<T>>(source, std::move(fetch), interval);
}

#include "core/utils/lifecycle_aware_polling.h"

#include "core/utils/async.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

const state::Provider<LifecycleSource*> lifecycleSourceProvider{
    "lifecycleSource", [](state::Ref&) -> LifecycleSource* { return &QtLifecycleSource::instance(); }};

// ---- QtLifecycleSource ------------------------------------------------------------

QtLifecycleSource::QtLifecycleSource(QObject* parent) : LifecycleSource(parent) {
  if (qGuiApp) {
    qGuiApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { scheduleUpdate(); });
  }
  m_current = compute();
}

QtLifecycleSource& QtLifecycleSource::instance() {
  // Parented to the application so that it goes with it.
  static QPointer<QtLifecycleSource> s_instance;
  if (!s_instance) s_instance = new QtLifecycleSource(qGuiApp);
  return *s_instance;
}

bool QtLifecycleSource::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      // A widget's show, hide or state change can be its window's, which only the
      // widget is told of; compute() reads the windows themselves, once per burst.
      if (watched->isWindowType() || watched->isWidgetType()) scheduleUpdate();
      break;
    default: break;
  }
  return false;
}

// The window's own flags settle after its show, hide or state event has been handled,
// so the state is read on the next turn, once for a burst of events.
void QtLifecycleSource::scheduleUpdate() {
  if (m_updatePending) return;
  m_updatePending = true;
  QTimer::singleShot(0, this, [this] {
    m_updatePending = false;
    update();
  });
}

void QtLifecycleSource::update() {
  const auto next = compute();
  if (!next || next == m_current) return;
  m_current = next;
  Q_EMIT lifecycleChanged(*next);
}

std::optional<AppLifecycle> QtLifecycleSource::compute() {
  if (!qGuiApp) return std::nullopt;
  if (QGuiApplication::applicationState() == Qt::ApplicationSuspended) return AppLifecycle::Paused;
  bool anyWindow = false;
  bool anyShown = false;
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    // Pop-ups, tool tips and the like come and go with the main window.
    if (w->type() != Qt::Window && w->type() != Qt::Dialog) continue;
    anyWindow = true;
    if (w->isVisible() && !(w->windowStates() & Qt::WindowMinimized)) anyShown = true;
  }
  if (!anyWindow) return std::nullopt;
  if (!anyShown) return AppLifecycle::Hidden;
  return QGuiApplication::applicationState() == Qt::ApplicationActive ? AppLifecycle::Resumed : AppLifecycle::Inactive;
}

// ---- LifecycleAwarePolling --------------------------------------------------------

LifecycleAwarePolling::LifecycleAwarePolling(state::NotifierBase* owner, LifecycleSource* source,
                                             std::chrono::milliseconds interval, Poll poll)
    : m_owner(owner), m_hasOwner(owner != nullptr), m_source(source), m_interval(interval), m_poll(std::move(poll)) {}

LifecycleAwarePolling::~LifecycleAwarePolling() { disposePolling(); }

bool LifecycleAwarePolling::mounted() const {
  if (m_disposed) return false;
  return !m_hasOwner || (m_owner && m_owner->mounted());
}

void LifecycleAwarePolling::initializePolling(bool pollNow) {
  if (m_disposed) return;
  m_lifecycle = m_source ? m_source->current() : std::nullopt;
  if (!m_context) {
    m_context = std::make_unique<QObject>();
    if (m_source) {
      QObject::connect(m_source, &LifecycleSource::lifecycleChanged, m_context.get(),
                       [this](AppLifecycle s) { onLifecycleChanged(s); });
    }
  }
  if (pollNow) schedulePoll();
  syncPollingTimer();
}

void LifecycleAwarePolling::disposePolling() {
  m_disposed = true;
  retireTimer();
  m_context.reset();
}

// Disposal or a lifecycle move may come from inside a poll run by this very timer, so
// the timer is stopped and cut off now and deleted once its signal has returned.
void LifecycleAwarePolling::retireTimer() {
  if (!m_timer) return;
  m_timer->stop();
  QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
  m_timer->setParent(nullptr);
  m_timer->deleteLater();
  m_timer = nullptr;
}

bool LifecycleAwarePolling::isTimerActive() const { return m_timer && m_timer->isActive(); }

void LifecycleAwarePolling::syncPollingTimer() {
  retireTimer();
  if (!m_context || !mounted() || !isForeground(m_lifecycle)) return;
  m_timer = new QTimer(m_context.get());
  m_timer->setInterval(m_interval);
  QObject::connect(m_timer, &QTimer::timeout, m_context.get(), [this] { runPoll(); });
  m_timer->start();
}

void LifecycleAwarePolling::onLifecycleChanged(AppLifecycle s) {
  m_lifecycle = s;
  if (!mounted()) return;
  if (isForeground(s)) schedulePoll();
  syncPollingTimer();
}

// Runs right after the current handler (the owner's constructor, say), before any tick.
void LifecycleAwarePolling::schedulePoll() {
  if (!m_context) return;
  QMetaObject::invokeMethod(
      m_context.get(), [this] { runPoll(); }, Qt::QueuedConnection);
}

namespace {

// Holds `running` up while the poll waits for its answer, whatever way it ends.
QCoro::Task<void> runMarked(QCoro::Task<void> poll, std::shared_ptr<bool> running) {
  struct Lower {
    std::shared_ptr<bool> flag;
    ~Lower() { *flag = false; }
  } lower{running};
  co_await std::move(poll);
}

}  // namespace

void LifecycleAwarePolling::runPoll() {
  if (!mounted() || !m_poll) return;
  // One poll at a time: a tick that comes while the last poll still waits for its answer
  // is skipped, so a slow service cannot pile up requests that hold every connection to
  // the host (and the sale posted meanwhile behind them).
  if (*m_running) return;
  *m_running = true;
  // Left to run; whatever it throws ends in the log.
  async::start(runMarked(m_poll(), m_running), QStringLiteral("Polling"));
}

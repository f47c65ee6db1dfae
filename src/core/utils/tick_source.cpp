/*
 * Hands out repeating or one-shot timers, driven either by Qt's event loop or by hand. Callers ask
 * TickSource::current() and keep the returned TickTimer, since destroying it stops the timer.
 * While a ManualTicks lives it replaces the Qt source, and its timers fire only inside advance(),
 * in order of due time, with its clock moved along.
 */
#include "core/utils/tick_source.h"

#include <QTimer>

#include <algorithm>

namespace {

ManualTicks* g_manual = nullptr;

class QtTimer : public TickTimer {
 public:
  QtTimer(std::chrono::milliseconds interval, TickSource::Mode mode, std::function<void()> fire)
      : m_timer(new QTimer) {
    m_timer->setSingleShot(mode == TickSource::Once);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(interval);
    // The timer is its own context object, so the callback runs in the timer's thread and the
    // connection ends with it.
    QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
    m_timer->start();
  }
  // Stopped at once, freed later: the timer may be stopped from its own timeout.
  ~QtTimer() override {
    m_timer->stop();
    m_timer->disconnect();
    m_timer->deleteLater();
  }

 private:
  QTimer* m_timer;
};

class QtTickSource : public TickSource {
 public:
  std::unique_ptr<TickTimer> start(std::chrono::milliseconds interval, Mode mode,
                                   std::function<void()> fire) override {
    return std::make_unique<QtTimer>(interval, mode, std::move(fire));
  }
};

}  // namespace

// Looked up on each call, so a timer already started stays with the source that made it.
TickSource& TickSource::current() {
  static QtTickSource system;
  if (g_manual) return *g_manual;
  return system;
}

struct ManualTicks::Entry {
  qint64 interval = 0;
  qint64 due = 0;
  quint64 order = 0;  // keeps timers due at the same moment in the order they were set
  bool repeat = false;
  bool alive = true;
  std::function<void()> fire;
};

// Shares the entry with the list: destruction only marks it dead, and advance() erases it later,
// so stopping a timer from a callback cannot disturb the loop.
class ManualTicks::Handle : public TickTimer {
 public:
  explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
  ~Handle() override { m_entry->alive = false; }

 private:
  std::shared_ptr<Entry> m_entry;
};

ManualTicks::ManualTicks(QDateTime start) : m_clock(start), m_start(start), m_previous(g_manual) { g_manual = this; }

ManualTicks::~ManualTicks() { g_manual = m_previous; }

std::unique_ptr<TickTimer> ManualTicks::start(std::chrono::milliseconds interval, Mode mode,
                                              std::function<void()> fire) {
  auto entry = std::make_shared<Entry>();
  // At least 1 ms, because a repeating timer with no interval would stay due and advance() would
  // never finish.
  entry->interval = std::max<qint64>(interval.count(), 1);
  entry->due = m_now + entry->interval;
  entry->order = ++m_sequence;
  entry->repeat = mode == Repeat;
  entry->fire = std::move(fire);
  m_entries.push_back(entry);
  return std::make_unique<Handle>(entry);
}

void ManualTicks::advance(std::chrono::milliseconds by) {
  const qint64 target = m_now + by.count();
  for (;;) {
    // Repeated on every pass, since the last callback may have stopped timers or started new ones
    // that fall due before the target.
    std::erase_if(m_entries, [](const auto& e) { return !e->alive; });
    const auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
      return a->due != b->due ? a->due < b->due : a->order < b->order;
    });
    if (next == m_entries.end() || (*next)->due > target) break;
    const std::shared_ptr<Entry> entry = *next;
    // Time moves to the due moment before the callback, so code reading the clock there sees that
    // moment and not the target.
    m_now = entry->due;
    m_clock.set(m_start.addMSecs(m_now));
    if (entry->repeat) {
      // Rescheduled from the due time, so no tick is lost: with a 100 ms interval, advancing 250
      // from 0 fires at 100 and 200 and leaves 300 due.
      entry->due += entry->interval;
      entry->order = ++m_sequence;
    } else {
      entry->alive = false;
    }
    auto fire = entry->fire;  // the timer may be stopped, and its function freed, while it runs
    fire();
  }
  m_now = target;
  m_clock.set(m_start.addMSecs(m_now));
}

// Counts only live entries, as stopped ones stay listed until the next advance().
int ManualTicks::pending() const {
  return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->alive; }));
}

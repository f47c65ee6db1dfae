#pragma once
// How late a 4 ms probe timer fires while it runs: the longest the event loop was busy
// with something else, so the longest a frame or a keystroke waited.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

class StallWatch {
 public:
  static constexpr double kIntervalMs = 4;
  StallWatch() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(int(kIntervalMs));
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const double now = double(m_clock.nsecsElapsed()) / 1e6;
      m_worst = std::max(m_worst, now - m_last - kIntervalMs);
      m_last = now;
    });
    m_clock.start();
    m_timer.start();
  }
  [[nodiscard]] double worstMs() const {
    if (!m_timer.isActive()) return m_worst;
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    return std::max(m_worst, now - m_last - kIntervalMs);
  }
  // Ends the probe, keeping its figure: a probe left running would wake the loop 250
  // times a second through whatever is measured next.
  void stop() {
    m_worst = worstMs();
    m_timer.stop();
  }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  double m_worst = 0;
};

// Runs the event loop until `done` holds or `timeoutMs` pass, checking every millisecond:
// the wait to use while a probe runs. QTest::qWaitFor (and qWait) sleep 10 ms between
// their passes of the loop, and the probe counted that sleep as the loop held up: up to
// 10 ms of each stall it gave was the bench's own, which the application never has.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return done();
}

// Runs the event loop for `ms`, as spinUntil does.
inline void spinFor(int ms) {
  (void)spinUntil([] { return false; }, ms);
}

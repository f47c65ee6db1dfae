#pragma once
// How late a 4 ms probe timer fires while it runs: the longest the event loop was busy
// with something else, so the longest a frame or a keystroke waited.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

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

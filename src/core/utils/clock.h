#pragma once
// The one clock of the application. Everything that asks for "now" asks here, so tests
// can set the time.
#include <QDateTime>

namespace clock_ {

[[nodiscard]] QDateTime now();
[[nodiscard]] qint64 nowMs();

// Replaces the clock while alive (tests). Nests.
class ScopedFixedClock {
 public:
  explicit ScopedFixedClock(QDateTime at);
  ~ScopedFixedClock();
  ScopedFixedClock(const ScopedFixedClock&) = delete;
  ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
  void set(QDateTime at) { m_at = std::move(at); }
  void advanceMs(qint64 ms) { m_at = m_at.addMSecs(ms); }
  [[nodiscard]] const QDateTime& at() const { return m_at; }

 private:
  QDateTime m_at;
  ScopedFixedClock* m_previous;
};

}  // namespace clock_

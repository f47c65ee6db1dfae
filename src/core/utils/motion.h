#pragma once
// The motion policy. Every animation in the application asks here first: users who ask
// for reduced motion (VARNOK_REDUCE_MOTION=1) and tests get every animation at its final
// value at once, so nothing depends on frames being drawn.
#include <QAbstractAnimation>
#include <QEasingCurve>

#include <chrono>

namespace Motion {

// False while motion is reduced.
[[nodiscard]] bool enabled();
// Overrides what the environment said, for the rest of the run (tests, a future setting).
void setReduced(bool reduced);

// `d` while animations run, zero while they are off.
[[nodiscard]] std::chrono::milliseconds duration(std::chrono::milliseconds d);
[[nodiscard]] int durationMs(std::chrono::milliseconds d);

// Starts `animation`; with motion reduced it jumps to its end at once, so its final values
// are set and `finished()` is emitted before this returns. Connect to `finished()` first.
// Animations that loop forever only start while motion is enabled.
void run(QAbstractAnimation* animation,
         QAbstractAnimation::DeletionPolicy policy = QAbstractAnimation::KeepWhenStopped);

// Curves by the names the screens use.
[[nodiscard]] QEasingCurve easeOut();       // a cubic Bezier (0, 0, 0.58, 1)
[[nodiscard]] QEasingCurve easeIn();        // (0.42, 0, 1, 1)
[[nodiscard]] QEasingCurve easeInOut();     // (0.42, 0, 0.58, 1)
[[nodiscard]] QEasingCurve easeOutCubic();  // 1 - (1 - t)^3
[[nodiscard]] QEasingCurve easeInCubic();   // t^3, the same curve run backwards

// The time of animations that count their frames themselves (the staggered list
// entrance): a steady clock, or while a ScopedFrameClock lives, the time it stands at.
[[nodiscard]] std::chrono::milliseconds frameTime();

// Stands the frame time still while alive (tests), so what an animation shows at a moment
// does not depend on how fast the machine got there; `advance` moves it on. Nests.
class ScopedFrameClock {
 public:
  ScopedFrameClock();
  ~ScopedFrameClock();
  ScopedFrameClock(const ScopedFrameClock&) = delete;
  ScopedFrameClock& operator=(const ScopedFrameClock&) = delete;
  void advance(std::chrono::milliseconds by) { m_now += by; }
  [[nodiscard]] std::chrono::milliseconds now() const { return m_now; }

 private:
  std::chrono::milliseconds m_now;
  ScopedFrameClock* m_previous;
};

// Scoped override for tests: sets the policy and restores the previous one on exit.
class ScopedMotion {
 public:
  explicit ScopedMotion(bool enabled);
  ~ScopedMotion();
  ScopedMotion(const ScopedMotion&) = delete;
  ScopedMotion& operator=(const ScopedMotion&) = delete;

 private:
  bool m_previousReduced;
};

}  // namespace Motion

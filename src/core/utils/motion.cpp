/*
 * Answers whether motion is on, plays animations accordingly and supplies the frame time. A value
 * set by setReduced wins over the environment variable, and enabled, duration and run all go
 * through that one decision. Frame time comes from the innermost live ScopedFrameClock, or from a
 * steady timer when there is none. The policy and the clock pointer are process-wide and have no
 * locking.
 */
#include "core/utils/motion.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QPointF>
#include <QtGlobal>

#include <optional>

namespace Motion {
namespace {

// Empty until setReduced is called, and while empty the environment decides.
std::optional<bool>& reducedOverride() {
  static std::optional<bool> value;
  return value;
}

bool reducedByEnvironment() {
  static const bool reduced = qEnvironmentVariableIntValue("VARNOK_REDUCE_MOTION") != 0;
  return reduced;
}

bool reduced() { return reducedOverride().value_or(reducedByEnvironment()); }

ScopedFrameClock* g_frameClock = nullptr;

// Counts from the first call, so only differences between two readings mean anything.
std::chrono::milliseconds steadyTime() {
  static const QElapsedTimer since = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return std::chrono::milliseconds(since.elapsed());
}

QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

}  // namespace

bool enabled() { return !reduced(); }

void setReduced(bool value) { reducedOverride() = value; }

std::chrono::milliseconds duration(std::chrono::milliseconds d) { return enabled() ? d : std::chrono::milliseconds{0}; }

std::chrono::milliseconds frameTime() { return g_frameClock ? g_frameClock->now() : steadyTime(); }

// Starts where the time stood, so an animation begun before it keeps its place.
ScopedFrameClock::ScopedFrameClock() : m_now(frameTime()), m_previous(g_frameClock) { g_frameClock = this; }
// Scopes must end in reverse order of creation, because each puts back the pointer it found.
ScopedFrameClock::~ScopedFrameClock() { g_frameClock = m_previous; }

int durationMs(std::chrono::milliseconds d) { return static_cast<int>(duration(d).count()); }

void run(QAbstractAnimation* animation, QAbstractAnimation::DeletionPolicy policy) {
  if (!animation) return;
  const int total = animation->totalDuration();
  if (enabled()) {
    animation->start(policy);
    return;
  }
  // Qt reports a total duration of -1 for endless loops.
  if (total < 0) return;  // loops forever: nothing to jump to
  // A zero-length animation finishes inside start(); deletion is deferred either way.
  animation->start(policy);
  // Reaching the total time, loops included, stops the animation and emits finished().
  if (animation->state() == QAbstractAnimation::Running) animation->setCurrentTime(total);
}

QEasingCurve easeOut() { return bezier(0.0, 0.0, 0.58, 1.0); }
QEasingCurve easeIn() { return bezier(0.42, 0.0, 1.0, 1.0); }
QEasingCurve easeInOut() { return bezier(0.42, 0.0, 0.58, 1.0); }
QEasingCurve easeOutCubic() { return QEasingCurve(QEasingCurve::OutCubic); }
QEasingCurve easeInCubic() { return QEasingCurve(QEasingCurve::InCubic); }

// Saves the effective policy, so the override stays set after the scope ends.
ScopedMotion::ScopedMotion(bool on) : m_previousReduced(reduced()) { setReduced(!on); }
ScopedMotion::~ScopedMotion() { setReduced(m_previousReduced); }

}  // namespace Motion

#pragma once
// One value animated from `from` to `to`, handed to `apply` on every step. While motion is
// reduced the end value is applied at once (a zero-length QVariantAnimation may never
// report its end value, so it is not used for that). The animation belongs to `owner` and
// deletes itself when it stops; stopping it early skips `done`.
//
//   m_scaleAnimation = tween(this, m_scale, 0.88, 80ms, QEasingCurve::InQuad,
//                            [this](qreal v) { m_scale = v; update(); });
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

#include <chrono>
#include <functional>

QPointer<QVariantAnimation> tween(QObject* owner, qreal from, qreal to, std::chrono::milliseconds duration,
                                  const QEasingCurve& curve, std::function<void(qreal)> apply,
                                  std::function<void()> done = {});

// Stops a running tween (its `done` does not run).
void stopTween(QPointer<QVariantAnimation>& animation);

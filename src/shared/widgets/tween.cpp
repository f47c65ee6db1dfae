/*
 * Drives one value through a QVariantAnimation, or skips the animation altogether when Motion
 * leaves no time for it.
 */
#include "shared/widgets/tween.h"

#include "core/utils/motion.h"

QPointer<QVariantAnimation> tween(QObject* owner, qreal from, qreal to, std::chrono::milliseconds duration,
                                  const QEasingCurve& curve, std::function<void(qreal)> apply,
                                  std::function<void()> done) {
  const auto length = Motion::duration(duration);
  if (length.count() <= 0) {
    apply(to);
    // On this path `done` runs before the caller has the return value, which is null.
    if (done) done();
    return nullptr;
  }
  auto* animation = new QVariantAnimation(owner);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(static_cast<int>(length.count()));
  animation->setEasingCurve(curve);
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                   [apply](const QVariant& v) { apply(v.toReal()); });
  if (done) QObject::connect(animation, &QAbstractAnimation::finished, owner, done);
  // Shows the start value within this call instead of waiting for the first valueChanged.
  apply(from);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

void stopTween(QPointer<QVariantAnimation>& animation) {
  if (animation) animation->stop();
  // Deletion after a stop is deferred, so the QPointer would not clear itself at once.
  animation = nullptr;
}

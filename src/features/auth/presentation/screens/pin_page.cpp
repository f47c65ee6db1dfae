#include "features/auth/presentation/screens/pin_page.h"

#include "core/utils/motion.h"
#include "features/auth/presentation/widgets/slide_fade_box.h"

#include <QLabel>
#include <QVariantAnimation>

namespace pinpage {

void setUpEntrance(QVariantAnimation* entrance, SlideFadeBox* content) {
  entrance->setStartValue(0.0);
  entrance->setEndValue(1.0);
  entrance->setDuration(700);
  entrance->setEasingCurve(Motion::easeOutCubic());
  QObject::connect(entrance, &QVariantAnimation::valueChanged, content, [content](const QVariant& v) {
    const qreal t = v.toReal();
    content->setPresence(QPointF(0, 0.1 * (1.0 - t)), t);
  });
  content->setPresence(QPointF(0, 0.1), 0.0);
}

QColor blend(const QColor& from, const QColor& to, qreal t) {
  const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
  return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                          lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

void setTextColor(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue())
                           .arg(color.alpha()));
}

}  // namespace pinpage

#include "features/auth/presentation/screens/pin_page.h"

#include "core/utils/motion.h"
#include "features/auth/presentation/widgets/slide_fade_box.h"
#include "features/auth/presentation/widgets/tween.h"

#include <QLabel>

namespace pinpage {

void hideForEntrance(SlideFadeBox* content) { content->setPresence(QPointF(0, 0.1), 0.0); }

void runEntrance(SlideFadeBox* content) {
  tween(content, 0.0, 1.0, std::chrono::milliseconds(700), Motion::easeOutCubic(),
        [content](qreal t) { content->setPresence(QPointF(0, 0.1 * (1.0 - t)), t); });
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

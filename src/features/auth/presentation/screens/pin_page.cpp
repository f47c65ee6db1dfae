#include "features/auth/presentation/screens/pin_page.h"

#include "core/utils/motion.h"
#include "features/auth/presentation/widgets/pin_badge.h"
#include "features/auth/presentation/widgets/pin_keypad.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/tween.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace pinpage {

SlideFadeBox* frame(QWidget* page, QWidget* content) {
  page->setAttribute(Qt::WA_StyledBackground, true);
  page->setFocusPolicy(Qt::StrongFocus);
  content->setObjectName(QStringLiteral("pinContent"));
  auto* box = new SlideFadeBox(content, page);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(box, 0, 0, Qt::AlignCenter);
  return box;
}

QVBoxLayout* headerColumn(QWidget* header) {
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  return column;
}

void applyMetrics(const PinMetrics& metrics, QWidget* content, PinBadge* badge, PinDots* dots, PinKeypad* keypad) {
  content->setFixedWidth(std::max(1, metrics.contentWidth));
  badge->setIconSize(metrics.headerIconSize);
  dots->setDotSize(metrics.dotSize);
  keypad->setMetrics(metrics);
}

void routeKey(QKeyEvent* event, const std::function<void(int)>& onDigit, const std::function<void()>& onBackspace) {
  if (event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  if (const auto digit = pinDigitForKey(event)) {
    onDigit(*digit);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    onBackspace();
    event->accept();
    return;
  }
  event->ignore();
}

void hideForEntrance(SlideFadeBox* content) { content->setPresence(QPointF(0, 0.1), 0.0); }

void runEntrance(SlideFadeBox* content) {
  tween(content, 0.0, 1.0, std::chrono::milliseconds(700), Motion::easeOutCubic(),
        [content](qreal t) { content->setPresence(QPointF(0, 0.1 * (1.0 - t)), t); });
}

void setTextColor(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue())
                           .arg(color.alpha()));
}

}  // namespace pinpage

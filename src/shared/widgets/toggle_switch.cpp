/*
 * Animates a thumb position between 0 and 1 and paints the switch from it. Both check-state hooks
 * lead to slide(), whose animation updates the position and repaints, so the picture trails the
 * checked state, which changes at once.
 */
#include "shared/widgets/toggle_switch.h"

#include "core/theme/app_theme.h"
#include "core/utils/motion.h"

#include <QPainter>
#include <QVariantAnimation>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), m_animation(new QVariantAnimation(this)) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_animation->setEasingCurve(Motion::easeOut());
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_position = v.toReal();
    update();
  });
}

// A virtual call rather than a signal, so the thumb also slides when setChecked() runs under a
// QSignalBlocker.
void ToggleSwitch::checkStateSet() {
  QAbstractButton::checkStateSet();
  slide();
}

// Qt holds back checkStateSet() while it handles a click, so the slide has to start here too.
void ToggleSwitch::nextCheckState() {
  QAbstractButton::nextCheckState();
  slide();
}

void ToggleSwitch::slide() {
  m_animation->stop();
  // Starting from the present position lets a switch flipped in mid-slide turn back without a
  // jump.
  m_animation->setStartValue(m_position);
  m_animation->setEndValue(isChecked() ? 1.0 : 0.0);
  m_animation->setDuration(Motion::durationMs(std::chrono::milliseconds(150)));
  Motion::run(m_animation);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const ThemeColors& c = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
  QColor on = isEnabled() ? c.primary : c.disabledText;
  QColor off = isEnabled() ? c.strongOutline : c.disabledFill;
  QColor fill = m_position >= 0.5 ? on : off;
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const qreal d = track.height() - 4;
  // At 44 x 26 the track is 42 x 20 and the thumb 16 wide, so x runs from 3 to 25, leaving a gap
  // of 2 at either end.
  const qreal x = track.left() + 2 + (track.width() - d - 4) * m_position;
  p.setBrush(c.onPrimary);
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
  if (hasFocus()) {
    p.setPen(QPen(c.primary, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
  }
}

/*
 * Draws a three-quarter arc whose starting angle follows a looping animation. Showing the widget
 * starts the loop and hiding it stops it. Each tick stores the angle and requests a repaint, and
 * painting reads the stored angle.
 */
#include "shared/widgets/busy_indicator.h"

#include "core/theme/app_theme.h"
#include "core/utils/motion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

// A stroke of zero or less becomes a tenth of the diameter, but at least 2: 18 gives 2, 40 gives
// 4.
BusyIndicator::BusyIndicator(int diameter, QColor color, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(color),
      m_stroke(strokeWidth > 0 ? strokeWidth : std::max(2.0, diameter / 10.0)), m_spin(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("busyIndicator"));
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_spin->setStartValue(0.0);
  m_spin->setEndValue(360.0);
  m_spin->setDuration(1000);
  m_spin->setLoopCount(-1);
  connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_angle = v.toReal();
    update();
  });
}

void BusyIndicator::showEvent(QShowEvent*) { Motion::run(m_spin); }
void BusyIndicator::hideEvent(QHideEvent*) { m_spin->stop(); }

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = m_color.isValid() ? m_color : AppTheme::current().colors().primary;
  QPen pen(color, m_stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Half the pen's width falls outside its path, so the box shrinks by that and half a pixel: a
  // stroke of 2.5 gives 1.75 a side.
  const qreal inset = m_stroke / 2.0 + 0.5;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Qt counts angles anticlockwise in sixteenths of a degree.
  p.drawArc(box, static_cast<int>(-m_angle * 16), 270 * 16);
}

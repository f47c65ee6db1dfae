/*
 * Paints a disc, a ring and a tick from a single progress value. The widget only stores that value
 * and asks for a repaint; the free function does the drawing and restores the painter's state, so
 * it can paint into other surfaces too. Timing belongs to the caller.
 */
#include "shared/widgets/success_check.h"

#include <QEasingCurve>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

void paintSuccessCheck(QPainter& painter, const QRectF& box, qreal p, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal r = box.width() / 2;
  const QPointF c = box.center();
  // Reaches 1 at p = 0.6 and stays there. At p = 0.3 it is 0.5: the disc has half its radius, the
  // ring its full size at half opacity.
  const qreal a = std::clamp(p / 0.6, 0.0, 1.0);

  QColor disc = color;
  disc.setAlphaF(float(0.15 * a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc);
  painter.drawEllipse(c, r * a, r * a);

  QColor ring = color;
  ring.setAlphaF(float(a));
  QPen ringPen(ring, 2.5, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(ringPen);
  painter.setBrush(Qt::NoBrush);
  // The 2.5 wide pen reaches 1.25 outside the ellipse, so the inset of 2 keeps the ring within the
  // box.
  painter.drawEllipse(c, r - 2, r - 2);

  if (p > 0.4) {
    const qreal b = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp((p - 0.4) / 0.6, 0.0, 1.0));
    const QPointF p1(c.x() - 0.28 * r, c.y() + 0.02 * r);
    const QPointF p2(c.x() - 0.05 * r, c.y() + 0.28 * r);
    const QPointF p3(c.x() + 0.35 * r, c.y() - 0.25 * r);
    const qreal first = QLineF(p1, p2).length();
    const qreal second = QLineF(p2, p3).length();
    // Length of tick drawn so far over both strokes. At p = 0.7 the eased b is 0.875, so about
    // 0.885 r of 1.011 r is drawn: the whole short stroke (0.347 r) and some 81 % of the long one.
    const qreal drawn = b * (first + second);
    QPainterPath tick(p1);
    if (drawn <= first) {
      tick.lineTo(p1 + (p2 - p1) * (drawn / first));
    } else {
      tick.lineTo(p2);
      tick.lineTo(p2 + (p3 - p2) * ((drawn - first) / second));
    }
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
  }
  painter.restore();
}

SuccessCheck::SuccessCheck(QColor color, int size, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_size(size) {
  setObjectName(QStringLiteral("successCheck"));
  setFixedSize(size, size);
}

void SuccessCheck::setProgress(qreal progress) {
  if (progress == m_progress) return;
  m_progress = progress;
  update();
}

void SuccessCheck::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSuccessCheck(painter, QRectF(rect()), m_progress, m_color);
}

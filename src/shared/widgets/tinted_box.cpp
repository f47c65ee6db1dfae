/*
 * Paints a rounded, translucent fill of one colour with an optional stronger edge, picking the
 * fill's opacity from the current theme at each paint.
 */
#include "shared/widgets/tinted_box.h"

#include "core/theme/app_theme.h"

#include <QPainter>

TintedBox::TintedBox(QColor color, QWidget* parent) : QFrame(parent), m_color(color) {}

void TintedBox::setColor(QColor color) {
  m_color = color;
  update();
}

void TintedBox::setBordered(bool bordered) {
  m_bordered = bordered;
  update();
}

void TintedBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = m_color;
  fill.setAlphaF(AppTheme::current().isDark() ? 0.16 : 0.09);
  if (m_bordered) {
    QColor edge = m_color;
    edge.setAlphaF(0.55);
    p.setPen(QPen(edge, 1.2));
  } else {
    p.setPen(Qt::NoPen);
  }
  p.setBrush(fill);
  // The inset is half the 1.2 pen width, which keeps the edge inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 14, 14);
}

/*
 * Paints a label's text over a fully rounded background, doing all the painting itself so that
 * both colours come from setColors and not from the palette.
 */
#include "features/groups/presentation/widgets/pill_label.h"

#include <QPainter>

PillLabel::PillLabel(const QString& text, QColor foreground, QColor background, QWidget* parent)
    : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setContentsMargins(10, 3, 10, 3);
  QFont small = font();
  small.setPixelSize(11);
  small.setWeight(QFont::Bold);
  setFont(small);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setColors(foreground, background);
}

void PillLabel::setColors(QColor foreground, QColor background) {
  m_foreground = foreground;
  m_background = background;
  update();
}

void PillLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_background);
  // The half-pixel inset keeps the smoothed edge inside the widget; a 20 px high label gives a 19
  // px box and a corner radius of 9.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setPen(m_foreground);
  painter.setFont(font());
  painter.drawText(contentsRect(), Qt::AlignCenter, text());
}

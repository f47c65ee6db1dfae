/*
 * Keeps the whole text in m_full and gives QLabel only a copy cut to the current width. A new
 * text, a resize and a font or style change all lead to refit(), which cuts afresh from m_full.
 */
#include "features/groups/presentation/widgets/elided_label.h"

#include <QEvent>
#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text) {
  if (text == m_full && !this->text().isEmpty()) return;
  m_full = text;
  updateGeometry();
  refit();
}

QSize ElidedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  // Measured from m_full, not from the cut copy, so a label that was squeezed still asks for its
  // full width.
  return {fontMetrics().horizontalAdvance(m_full) + m.left() + m.right() + 1, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The style sheet sets the font after construction.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    updateGeometry();
    refit();
  }
}

void ElidedLabel::refit() { QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width())); }

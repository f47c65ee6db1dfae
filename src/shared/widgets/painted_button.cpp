/*
 * Gives the shared button base its attributes and turns Return and Enter into clicks.
 */
#include "shared/widgets/painted_button.h"

#include <QKeyEvent>

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PaintedButton::keyPressEvent(QKeyEvent* event) {
  // Repeats of a held key go to the base class, not into further clicks.
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

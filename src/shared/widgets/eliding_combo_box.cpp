/*
 * Draws the combo box in two steps, the control first and then its label, so the label can be
 * given a shortened text. Painting and shownText both go through elided, so the text reported is
 * the text drawn.
 */
#include "shared/widgets/eliding_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void ElidingComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  option.currentText = elided(option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QString ElidingComboBox::shownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return elided(option);
}

QString ElidingComboBox::elided(const QStyleOptionComboBox& option) const {
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // An icon takes its width and 4 px more from the text: a 100 px field with a 16 px icon leaves
  // 80.
  const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
  return fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, field.width() - iconRoom));
}

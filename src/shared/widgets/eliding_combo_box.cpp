#include "shared/widgets/eliding_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void ElidingComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, field.width() - iconRoom));
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

#include "features/shell/presentation/widgets/divider_line.h"

#include "features/shell/presentation/widgets/shell_style.h"

#include <QPainter>

namespace shell {

DividerLine::DividerLine(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Vertical) {
    setFixedWidth(1);
  } else {
    setFixedHeight(1);
  }
}

void DividerLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().outline);
}

}  // namespace shell

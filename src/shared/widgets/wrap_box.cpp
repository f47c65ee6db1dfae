/*
 * Lays children out in wrapping rows. arrange() serves both for measuring, behind the size hints,
 * and for placing, on resize, so the two agree.
 */
#include "shared/widgets/wrap_box.h"

#include <algorithm>

WrapBox::WrapBox(int gap, QWidget* parent) : QWidget(parent), m_gap(gap) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapBox::addWidget(QWidget* child) {
  child->setParent(this);
  m_children << child;
  // setParent() hides a widget, so it has to be shown again.
  child->show();
  updateGeometry();
}

int WrapBox::arrange(int width, bool apply) const {
  int x = 0;
  int y = 0;
  int rowHeight = 0;
  for (QWidget* child : m_children) {
    const QSize hint = child->sizeHint();
    // With width 100 and gap 8, children 40, 40 and 30 wide start at 0, 48 and then 96, where the
    // third wraps. A child wider than the row stays first in it and is cut to the width.
    if (x > 0 && x + hint.width() > width) {
      x = 0;
      y += rowHeight + m_gap;
      rowHeight = 0;
    }
    if (apply) child->setGeometry(x, y, std::min(hint.width(), width), hint.height());
    x += hint.width() + m_gap;
    rowHeight = std::max(rowHeight, hint.height());
  }
  return y + rowHeight;
}

int WrapBox::heightForWidth(int width) const { return arrange(width, false); }

QSize WrapBox::sizeHint() const {
  int width = 0;
  for (QWidget* child : m_children) width += child->sizeHint().width() + (width > 0 ? m_gap : 0);
  return {width, arrange(width, false)};
}

QSize WrapBox::minimumSizeHint() const {
  int width = 0;
  for (QWidget* child : m_children) width = std::max(width, child->sizeHint().width());
  return {width, arrange(width, false)};
}

void WrapBox::resizeEvent(QResizeEvent*) { arrange(width(), true); }

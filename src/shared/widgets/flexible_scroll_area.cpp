/*
 * Reports the content's own height as the wished one, measured at the viewport's width where the
 * content's height depends on its width.
 */
#include "shared/widgets/flexible_scroll_area.h"

#include <QLayout>

FlexibleScrollArea::FlexibleScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, which is why sizeHint measures its height at that
  // width.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);  // what it holds takes the focus
  viewport()->setAutoFillBackground(false);
  if (content) {
    content->setAutoFillBackground(false);
    setWidget(content);
  }
}

QSize FlexibleScrollArea::sizeHint() const {
  const QWidget* content = widget();
  if (!content) return {0, 0};
  const int w = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
  int h = content->sizeHint().height();
  // The layout is asked first; a content without such a layout may still answer for itself.
  if (const QLayout* layout = content->layout(); layout && layout->hasHeightForWidth()) {
    h = layout->totalHeightForWidth(w);
  } else if (content->hasHeightForWidth()) {
    h = content->heightForWidth(w);
  }
  return {content->sizeHint().width(), h};
}

#include "shared/widgets/padded_list_view.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

void PaddedListView::setPadding(const QMargins& margins) {
  m_bottomRoom = std::max(0, margins.bottom());
  setViewportMargins(margins.left(), margins.top(), margins.right(), 0);
  updateGeometries();
}

void PaddedListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  if (event->oldSize().width() != event->size().width()) scheduleDelayedItemsLayout();
}

void PaddedListView::updateGeometries() {
  QListView::updateGeometries();
  if (m_bottomRoom == 0 || !model() || model()->rowCount(rootIndex()) == 0) return;
  // The rows and the room below them; short lists that fit with their room do not scroll.
  const int content = contentsSize().height() + m_bottomRoom;
  verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

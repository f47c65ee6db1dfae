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
  // Rows laid out at a width keep it until laid out again. Rows that asked for none (the
  // contents no wider than nothing) are as wide as the list is at any time, and a list of
  // tens of thousands is not laid out again because its scroll bar came.
  if (event->oldSize().width() != event->size().width() && contentsSize().width() > 0) scheduleDelayedItemsLayout();
}

void PaddedListView::updateGeometries() {
  QListView::updateGeometries();
  if (m_bottomRoom == 0 || !model() || model()->rowCount(rootIndex()) == 0) return;
  // The rows and the room below them; short lists that fit with their room do not scroll.
  const int content = contentsSize().height() + m_bottomRoom;
  verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

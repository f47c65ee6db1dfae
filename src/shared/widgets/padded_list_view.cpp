#include "shared/widgets/padded_list_view.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

void PaddedListView::setPadding(const QMargins& margins) {
  m_bottomRoom = std::max(0, margins.bottom());
  setViewportMargins(margins.left(), margins.top(), margins.right(), 0);
  updateGeometries();
}

void PaddedListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QListView::scrollTo(index, hint);
  if (hint != EnsureVisible || m_bottomRoom == 0 || !index.isValid()) return;
  // The view brings a row just inside its bottom edge, where the floating button covers
  // it; the room below the rows is there to lift it above.
  const int clear = viewport()->height() - m_bottomRoom;
  const QRect row = visualRect(index);
  if (row.bottom() >= clear && row.top() > 0) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + std::min(row.bottom() + 1 - clear, row.top()));
  }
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
  if (m_bottomRoom == 0) return;
  const bool rows = model() && model()->rowCount(rootIndex()) > 0;
  // The rows and the room below them; short lists that fit with their room do not scroll.
  const int range = rows ? std::max(0, contentsSize().height() + m_bottomRoom - viewport()->height()) : 0;
  // The bar follows the same count as the range. Left to the view it followed the rows
  // alone: a list that fitted without its room but not with it got the bar from this
  // range, lost it again when the narrower rows were laid out, and so on at every turn of
  // the event loop. Rows only grow as the list narrows, so once the bar is decided by the
  // rows and the room, the width it leaves keeps the same answer.
  const Qt::ScrollBarPolicy bar = range > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (verticalScrollBarPolicy() != bar) setVerticalScrollBarPolicy(bar);
  verticalScrollBar()->setRange(0, range);
}

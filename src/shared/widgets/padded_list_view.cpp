#include "shared/widgets/padded_list_view.h"

#include <QResizeEvent>

void PaddedListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  if (event->oldSize().width() != event->size().width()) scheduleDelayedItemsLayout();
}

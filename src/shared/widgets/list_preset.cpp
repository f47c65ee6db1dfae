#include "shared/widgets/list_preset.h"

#include <QListView>

void presetList(QListView* list, ListPreset preset) {
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(preset.selection);
  list->setUniformItemSizes(preset.uniformRows);
  list->setMouseTracking(preset.followsHover);
  list->setAutoFillBackground(false);
  list->viewport()->setAutoFillBackground(false);
  list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

#include "shared/widgets/list_preset.h"

#include "shared/widgets/ui.h"

#include <QListView>

void presetList(QListView* list, ListPreset preset) {
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(preset.selection);
  list->setUniformItemSizes(preset.uniformRows);
  list->setLayoutMode(QListView::Batched);
  list->setBatchSize(preset.uniformRows ? kUniformRowsBatch : kMeasuredRowsBatch);
  list->setMouseTracking(preset.followsHover);
  list->setAutoFillBackground(false);
  list->viewport()->setAutoFillBackground(false);
  showPageBehind(list);
}

void showPageBehind(QListView* list) {
  // A rule of the theme's sheet, not a sheet of the list's own: that one made Qt polish
  // the list and each of its pieces again, a sixth of building a screen of lists.
  list->setProperty("pageBehind", true);
  if (list->testAttribute(Qt::WA_WState_Polished)) ui::repolish(list);
}

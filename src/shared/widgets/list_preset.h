#pragma once
// The one set-up of a model/view list of painted rows or tiles: no frame, scrolling by
// pixels, no sideways scroll bar, the page's own colour behind the rows (the delegate
// paints the cards), and, unless told otherwise, rows of one height and hover followed
// for the delegate.
//
//   m_list = new PaddedListView(this);
//   presetList(m_list, {.selection = QAbstractItemView::SingleSelection});
//
// Rows of one height let the view lay out thousands of rows from the first one's size;
// a delegate whose rows differ in height says `.uniformRows = false`.
#include <QAbstractItemView>

class QListView;

struct ListPreset {
  QAbstractItemView::SelectionMode selection = QAbstractItemView::NoSelection;
  bool uniformRows = true;
  bool followsHover = true;  // mouse tracking, for delegates that shade the row under it
};

void presetList(QListView* list, ListPreset preset = {});

// The page's own colour behind the list instead of the theme's surface, for a list whose
// delegate paints cards of its own; presetList does it too.
void showPageBehind(QListView* list);

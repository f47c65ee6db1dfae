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
// a delegate whose rows differ in height says `.uniformRows = false`. Rows are laid out a
// batch at a time between turns of the event loop (QListView::Batched): a list of
// 200,000 rows laid out in one event (at its set-up, its style's change or its first
// paint) held the window for tens of milliseconds.
#include <QAbstractItemView>

class QListView;

// How many rows are laid out in one turn: rows of one height cost a step each, rows the
// delegate measures one by one a measure each.
inline constexpr int kUniformRowsBatch = 4'000;
inline constexpr int kMeasuredRowsBatch = 500;

struct ListPreset {
  QAbstractItemView::SelectionMode selection = QAbstractItemView::NoSelection;
  bool uniformRows = true;
  bool followsHover = true;  // mouse tracking, for delegates that shade the row under it
};

void presetList(QListView* list, ListPreset preset = {});

// The page's own colour behind the list instead of the theme's surface, for a list whose
// delegate paints cards of its own; presetList does it too.
void showPageBehind(QListView* list);

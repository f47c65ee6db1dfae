#pragma once
// A list view whose items keep a margin from its edges (the page's padding, and room at
// the bottom for a floating button), while the scroll bar stays at the edge.
#include <QListView>
#include <QMargins>

class PaddedListView : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;
  void setPadding(const QMargins& margins) { setViewportMargins(margins); }
};

#pragma once
// A list view of cards that span its width: its items keep a margin from its edges (the
// page's padding, and room at the bottom for a floating button) while the scroll bar stays
// at the edge, and they follow the width when the window narrows or widens.
//
// Delegates size their rows from the width they are given; with uniform item sizes the
// view keeps the first row's size until it lays its items out again, so every change of
// width lays them out again here, and there is never a sideways scroll bar.
#include <QListView>
#include <QMargins>

class PaddedListView : public QListView {
  Q_OBJECT
 public:
  explicit PaddedListView(QWidget* parent = nullptr) : QListView(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  void setPadding(const QMargins& margins) { setViewportMargins(margins); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

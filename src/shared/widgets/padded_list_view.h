#pragma once
// A list view of cards that span its width: its items keep a margin from its edges (the
// page's padding) while the scroll bar stays at the edge, and they follow the width when
// the window narrows or widens. The bottom padding is room to scroll into, not a band: the
// list reaches the bottom edge, and its last row can scroll up above a floating button.
//
// Delegates size their rows from the width they are given; with uniform item sizes the
// view keeps the first row's size until it lays its items out again, so every change of
// width lays them out again here, and there is never a sideways scroll bar. A delegate
// whose rows ask for no width (a hint of width 0) has each row as wide as the list by the
// view itself, and a change of width lays nothing out again.
#include <QListView>
#include <QMargins>

class PaddedListView : public QListView {
  Q_OBJECT
 public:
  explicit PaddedListView(QWidget* parent = nullptr) : QListView(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  }
  void setPadding(const QMargins& margins);
  [[nodiscard]] int bottomRoom() const { return m_bottomRoom; }
  // A row brought into view stands above the bottom room, clear of the floating button.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void updateGeometries() override;

 private:
  int m_bottomRoom = 0;
};

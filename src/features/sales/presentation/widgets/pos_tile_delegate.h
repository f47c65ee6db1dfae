#pragma once
// One product of the point of sale's grid as a painted card: the picture area (the
// product's picture, or a placeholder in the primary colour while in stock and grey
// otherwise), the name in bold on at most two lines, the selling price, and the stock
// line with its dot. A click on a tile leaves as tileClicked, once for every tap however
// quick; the screen decides whether it adds anything (a product out of stock does not
// react). The tile the keyboard is on carries the focus ring.
//
// Tiles enter with the grid's staggered entrance: the delegate paints each row at the
// frame StaggeredEntrance gives it.
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStyledItemDelegate>

class NetworkImageLoader;
class QListView;
class StaggeredEntrance;

// The grid's view: tiles in rows from left to right, wrapped at the view's width, laid
// out again as it changes. A list's layout rather than an icon view's: the icon view
// sizes and places every item one by one and files each in a spatial index, which over
// tens of thousands of products was most of a search keystroke; the list's steps through
// the rows in cells of the grid's size. The screen and the bench set it up alike.
void presetPosGrid(QListView* view);

class PosTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // `view` is repainted when a picture arrives and while tiles enter.
  PosTileDelegate(QWidget* view, StaggeredEntrance* entrance, NetworkImageLoader* loader, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The grid's columns and cells for the width its rows may take. A cashier sees the
  // shop, not three products: a card is at most kMaxCardWidth wide (kMaxCardWidth / 0.75
  // high), so the grid takes the fewest columns that keep its cards that narrow, up to
  // four, and fewer only where a card would come out narrower than kMinCardWidth. Past
  // four widest cards the cells keep their width and the row leaves the rest free.
  static constexpr int kMaxCardWidth = 195;
  static constexpr int kMinCardWidth = 120;
  static constexpr int kMaxColumns = 4;
  struct Cells {
    int columns = 1;
    QSize size;
  };
  [[nodiscard]] static Cells cellsFor(int usableWidth, int gap);

  // Every cell's size and the gap between cards. A card is its cell less half the gap on
  // each side.
  void setCellSize(QSize size, int gap) {
    m_cellSize = size;
    m_gap = gap;
  }
  [[nodiscard]] QSize cellSize() const { return m_cellSize; }
  [[nodiscard]] QRect cardRect(const QRect& cell) const;

 Q_SIGNALS:
  void tileClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  void requestImage(const QString& address) const;

  QPointer<QWidget> m_view;
  QPointer<StaggeredEntrance> m_entrance;
  NetworkImageLoader* m_loader;  // Not owned; may be null (no pictures).
  QSize m_cellSize{192, 252};
  int m_gap = 12;
  mutable QSet<QString> m_requested;
  bool m_releaseAfterDoubleClick = false;
};

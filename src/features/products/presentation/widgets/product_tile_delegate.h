#pragma once
// One product as a painted card: the stock-state square (or the product's picture), the
// name, the category, the stock badge, the prices and the "Add Stock" button. Clicks on
// the button and on the rest of the card leave as two signals.
//
// Rows enter with the list's staggered entrance when one is given.
//
// Pictures are drawn only for http and https addresses, through the shared image loader;
// a local path from the service is never opened here.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

class NetworkImageLoader;
class StaggeredEntrance;

class ProductTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 88;

  // `view` is repainted when a picture arrives.
  explicit ProductTileDelegate(QWidget* view, NetworkImageLoader* loader = nullptr, QObject* parent = nullptr);

  void setEntrance(StaggeredEntrance* entrance);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The gap between tiles (the responsive spacing).
  void setSpacing(int spacing) { m_spacing = spacing; }
  // Where the "Add Stock" button of the tile in `itemRect` is (for tests and tooltips).
  [[nodiscard]] QRect addStockRect(const QRect& itemRect) const;

 Q_SIGNALS:
  void tileClicked(const QModelIndex& index);
  void addStockClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  [[nodiscard]] QRect cardRect(const QRect& itemRect) const;
  void requestImage(const QString& address) const;

  QPointer<QWidget> m_view;
  NetworkImageLoader* m_loader;  // Not owned.
  QPointer<StaggeredEntrance> m_entrance;
  int m_spacing = 8;
  mutable QSet<QString> m_requested;
};

#pragma once
// One product as a painted card: the stock-state square (or the product's picture), the
// name, the category, the stock badge, the prices and the "Add Stock" button. Clicks on
// the button and on the rest of the card leave as two signals.
//
// Rows enter with the list's staggered entrance when one is given.
//
// Pictures are drawn only for http and https addresses, through the shared image loader;
// a local path from the service is never opened here.
#include "shared/widgets/card_row_delegate.h"
#include "shared/widgets/row_actions.h"

#include <QPointer>
#include <QSet>

class NetworkImageLoader;

class ProductTileDelegate : public CardRowDelegate, public RowActionSource {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 88;

  // `view` is repainted when a picture arrives.
  explicit ProductTileDelegate(QWidget* view, NetworkImageLoader* loader = nullptr, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the "Add Stock" button of the tile in `itemRect` is (for tests and tooltips).
  [[nodiscard]] QRect addStockRect(const QRect& itemRect) const;

  [[nodiscard]] QList<RowAction> rowActions(const QModelIndex& index, const QRect& itemRect) const override;
  void pressRowAction(const QModelIndex& index, int action) override;

 Q_SIGNALS:
  void tileClicked(const QModelIndex& index);
  void addStockClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  void requestImage(const QString& address) const;

  QPointer<QWidget> m_view;
  NetworkImageLoader* m_loader;  // Not owned.
  mutable QSet<QString> m_requested;
};

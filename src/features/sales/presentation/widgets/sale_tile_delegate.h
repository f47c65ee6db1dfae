#pragma once
// One sale of the history as a painted card: the round cash or credit icon, the person
// name with a small mark for a sale the service has not taken yet, the item count and
// date, the total above its badge, and the "Mark as Paid" button where the tab offers it
// and the row may be marked. Clicks on the button and on the rest of the card leave as
// two signals. Rows enter with the list's staggered entrance.
#include "shared/widgets/card_row_delegate.h"
#include "shared/widgets/row_actions.h"

class StaggeredEntrance;

class SaleTileDelegate : public CardRowDelegate, public RowActionSource {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 76;

  SaleTileDelegate(bool offersMarkPaid, StaggeredEntrance* entrance, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The tile's height and no width of its own: the view makes each row as wide as the
  // list is at the time, so the list need not lay out all its rows again at a change of
  // width (its scroll bar coming, as tens of thousands of rows first fill it).
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Whether the tile at `index` shows the mark-as-paid button, and where (tests, tooltips).
  [[nodiscard]] bool showsMarkPaid(const QModelIndex& index) const;
  [[nodiscard]] QRect markPaidRect(const QRect& itemRect) const;

  [[nodiscard]] QList<RowAction> rowActions(const QModelIndex& index, const QRect& itemRect) const override;
  void pressRowAction(const QModelIndex& index, int action) override;
  [[nodiscard]] QRect deliveryMarkRect(const QRect& itemRect, const QModelIndex& index, const QFont& base) const;

 Q_SIGNALS:
  void tileClicked(const QModelIndex& index);
  void markPaidClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  [[nodiscard]] int trailingWidth(const QRect& card, const QModelIndex& index, const QFont& base) const;

  bool m_offersMarkPaid;
};

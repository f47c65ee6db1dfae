#pragma once
// One customer as a painted card: the round avatar with the initial, the name over the
// phone, and on the right "No debt" or the debt over "Owes" / "Over limit!", with the
// payment button for those who owe. Clicks on the button and on the rest of the card
// leave as two signals. Rows enter with the list's staggered entrance when one is given.
#include "shared/widgets/card_row_delegate.h"
#include "shared/widgets/row_actions.h"

class CustomerRowDelegate : public CardRowDelegate, public RowActionSource {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 72;

  explicit CustomerRowDelegate(QObject* parent = nullptr) : CardRowDelegate(kRowHeight, parent) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the payment button of the row in `itemRect` is; rows without debt have none.
  [[nodiscard]] QRect paymentRect(const QRect& itemRect) const;

  [[nodiscard]] QList<RowAction> rowActions(const QModelIndex& index, const QRect& itemRect) const override;
  void pressRowAction(const QModelIndex& index, int action) override;

 Q_SIGNALS:
  void rowClicked(const QModelIndex& index);
  void paymentClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:

};

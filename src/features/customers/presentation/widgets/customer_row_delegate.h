#pragma once
// One customer as a painted card: the round avatar with the initial, the name over the
// phone, and on the right "No debt" or the debt over "Owes" / "Over limit!", with the
// payment button for those who owe. Clicks on the button and on the rest of the card
// leave as two signals. Rows enter with the list's staggered entrance when one is given.
#include <QPointer>
#include <QStyledItemDelegate>

class StaggeredEntrance;

class CustomerRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 72;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  void setSpacing(int spacing) { m_spacing = spacing; }
  void setEntrance(StaggeredEntrance* entrance);
  // Where the payment button of the row in `itemRect` is; rows without debt have none.
  [[nodiscard]] QRect paymentRect(const QRect& itemRect) const;

 Q_SIGNALS:
  void rowClicked(const QModelIndex& index);
  void paymentClicked(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  [[nodiscard]] QRect cardRect(const QRect& itemRect) const;

  int m_spacing = 8;
  QPointer<StaggeredEntrance> m_entrance;
};

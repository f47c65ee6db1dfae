#pragma once
// The shape the card lists' delegates share (products, customers, sales): rows as wide as
// the list and of one height, the list's spacing split above and below each card, a round
// button's place at the card's right, and the list's staggered entrance when it has one.
// A delegate paints its card inside cardRect() after applyEntrance().
#include <QPointer>
#include <QStyledItemDelegate>

class StaggeredEntrance;

class CardRowDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kPadding = 12;  // inside the card
  static constexpr int kButton = 36;   // the round button at the right

  // The gap between cards (the responsive spacing).
  void setSpacing(int spacing) { m_spacing = spacing; }
  [[nodiscard]] int spacing() const { return m_spacing; }
  void setEntrance(StaggeredEntrance* entrance);

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  CardRowDelegate(int rowHeight, QObject* parent);

  [[nodiscard]] QRect cardRect(const QRect& itemRect) const;
  [[nodiscard]] QRect trailingButtonRect(const QRect& itemRect) const;
  // Fades and shifts what is painted next to where the row's entrance stands now.
  void applyEntrance(QPainter* painter, const QModelIndex& index, const QRect& card) const;
  // Whether the row's entrance has not begun, so nothing of it would be seen.
  [[nodiscard]] bool entranceNotBegun(const QModelIndex& index) const;

 private:
  int m_rowHeight;
  int m_spacing = 8;
  QPointer<StaggeredEntrance> m_entrance;
};

/*
 * Computes the geometry and entrance state that derived delegates paint with, all from the item's
 * rectangle and row.
 */
#include "shared/widgets/card_row_delegate.h"

#include "shared/widgets/animated_list_item.h"

#include <QPainter>

CardRowDelegate::CardRowDelegate(int rowHeight, QObject* parent) : QStyledItemDelegate(parent), m_rowHeight(rowHeight) {}

void CardRowDelegate::setEntrance(StaggeredEntrance* entrance) { m_entrance = entrance; }

QSize CardRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // 320 stands in while the option carries no width.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 320, m_rowHeight + m_spacing);
}

QRect CardRowDelegate::cardRect(const QRect& itemRect) const {
  // The lower half takes the odd pixel: a spacing of 7 leaves 3 above and 4 below.
  return itemRect.adjusted(0, m_spacing / 2, 0, -(m_spacing - m_spacing / 2));
}

QRect CardRowDelegate::trailingButtonRect(const QRect& itemRect) const {
  const QRect card = cardRect(itemRect);
  // QRect::right() is the last pixel inside, hence the +1: a card over 0 to 299 puts the button at
  // 252 to 287.
  return QRect(card.right() - kPadding - kButton + 1, card.center().y() - kButton / 2, kButton, kButton);
}

bool CardRowDelegate::entranceNotBegun(const QModelIndex& index) const {
  return m_entrance && m_entrance->frame(index.row()).opacity <= 0.0;
}

void CardRowDelegate::applyEntrance(QPainter* painter, const QModelIndex& index, const QRect& card) const {
  if (!m_entrance) return;
  const Entrance::Frame f = m_entrance->frame(index.row());
  // The painter stays changed, so the caller must save and restore it around each row.
  painter->setOpacity(f.opacity);
  painter->translate(f.offset.x() * card.width(), f.offset.y() * card.height());
}

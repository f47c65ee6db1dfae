#pragma once
// One expense or income entry as a painted card: the icon on its tint, the description
// in bold, the line under it, the amount on the right and, when the entry is not on the
// service yet (or was refused), a status line. Cards are 8 px apart.
#include <QStyledItemDelegate>

class MoneyEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kGap = 8;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

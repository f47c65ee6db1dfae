#pragma once
// One member of the group as a painted card: the round picture or initials, the name over
// the e-mail (else the phone), and at the right either a badge ("Owner", or the role's
// label) or, when the viewer may change the member, the role drop-down and the "Remove
// member" button. A card too narrow for the name and the whole role beside it puts the
// drop-down on a line of its own under the name, so neither is cut short.
//
// Clicks on the drop-down and the button leave as signals, and both are the row's
// buttons for the keyboard (RowActions): the drop-down first, then the button.
#include "shared/widgets/card_row_delegate.h"
#include "shared/widgets/row_actions.h"

#include <QFont>
#include <QRect>

class GroupMemberDelegate : public CardRowDelegate, public RowActionSource {
  Q_OBJECT
 public:
  static constexpr int kAvatar = 44;

  // Where each part of a card lies, for the row painted at `itemRect`.
  struct Layout {
    QRect card;
    QRect avatar;
    QRect name;
    QRect subtitle;  // empty when the member has none
    QRect badge;     // empty when the drop-down shows instead
    QRect role;      // the drop-down; empty when the badge shows
    QRect roleText;  // where the drop-down's value is written
    QRect remove;    // empty when the badge shows
  };

  explicit GroupMemberDelegate(QObject* parent = nullptr);

  [[nodiscard]] Layout layoutOf(const QModelIndex& index, const QRect& itemRect) const;
  // Whether a row of this width puts the drop-down under the name.
  [[nodiscard]] bool roleBelow(int width) const;
  // Starts reading the drop-down's arrows on a worker, at `ratio` (the screen's device
  // pixel ratio), for the first paint of a card that has them; once a process.
  static void prepareArrows(qreal ratio);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The row's height at `width` (the card and the gap under it).
  [[nodiscard]] int rowHeight(const QModelIndex& index, int width) const;

  [[nodiscard]] QList<RowAction> rowActions(const QModelIndex& index, const QRect& itemRect) const override;
  void pressRowAction(const QModelIndex& index, int action) override;

 Q_SIGNALS:
  // The drop-down was pressed: its list opens under `roleRect` (in the view's viewport).
  void roleListRequested(const QModelIndex& index, const QRect& roleRect);
  void removeRequested(const QModelIndex& index);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  // The drop-down's width for the cards' font, measured once a font: every row's height
  // and every card's paint ask for it, and each measure shaped the six roles' labels.
  [[nodiscard]] int roleWidthFor(const QFont& base) const;

  mutable QFont m_roleWidthFont;
  mutable int m_roleWidth = -1;
};

#pragma once
// The buttons a delegate paints inside a row ("Add Stock", "Mark as Paid", a card's
// "Approve"), made reachable from the keyboard and named to assistive technology.
//
// The delegate says which buttons the row shows and where, and presses one; the view gets
// a RowActions attached once:
//
//   class MyDelegate : public CardRowDelegate, public RowActionSource { ... };
//   RowActions::attach(m_list, m_delegate);
//
// On the view's current row, Right or Tab moves onto the row's next button and Left or
// Backtab back towards the row (Tab past the last button leaves the list as usual);
// Enter or Space presses the button in focus, or opens the row (the view's `activated`)
// when none is. Moving to another row leaves the buttons. The delegate paints the ring
// of the button in focus with paintFocus() where focusedAction() names it.
//
// For accessibility the view is a list of rows (each named by the row's
// Qt::AccessibleTextRole, else its display text, and pressable to open it), each row's
// buttons its children, with the role Button, the button's name and a press action.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QAccessibleInterface;
class QPainter;
class QStyleOptionViewItem;

struct RowAction {
  QString name;  // what the button says, as its tooltip does
  QRect rect;    // where it is painted, in the view's viewport
};

class RowActionSource {
 public:
  virtual ~RowActionSource() = default;
  // The buttons the row at `index` shows, in reading order, for the row painted at
  // `itemRect`; none is an empty list.
  [[nodiscard]] virtual QList<RowAction> rowActions(const QModelIndex& index, const QRect& itemRect) const = 0;
  // Presses the row's `action`th button, as a click on it does.
  virtual void pressRowAction(const QModelIndex& index, int action) = 0;
};

class RowActions : public QObject {
  Q_OBJECT
 public:
  // Attaches the keyboard and accessibility of `source`'s buttons to `view` (once, before
  // the view is first shown); the RowActions belongs to the view.
  static RowActions* attach(QAbstractItemView* view, RowActionSource* source);
  ~RowActions() override;
  // The view's RowActions, if one is attached.
  [[nodiscard]] static RowActions* of(const QObject* view);

  // Which of the row's buttons holds the keyboard's focus: -1 for the row itself (or a
  // row that is not the current one).
  [[nodiscard]] int focusedAction(const QModelIndex& index) const;
  // The button in focus for a delegate painting `index` with `option`: -1 unless the
  // view's keyboard focus is on that button and the keyboard is moving it.
  [[nodiscard]] static int focusedAction(const QStyleOptionViewItem& option, const QModelIndex& index);
  // The focus ring around a round or rounded button.
  static void paintFocus(QPainter* painter, const QRect& button, qreal radius);

  [[nodiscard]] QList<RowAction> actions(const QModelIndex& index) const;
  void press(const QModelIndex& index, int action);
  void open(const QModelIndex& index);

  [[nodiscard]] QAbstractItemView* view() const;
  // The accessible row and button (cached until the model's rows change).
  [[nodiscard]] QAccessibleInterface* rowInterface(int row);
  [[nodiscard]] QAccessibleInterface* actionInterface(int row, int action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RowActions(QAbstractItemView* view, RowActionSource* source);
  void setFocused(const QModelIndex& index, int action);
  void forgetInterfaces();
  void watchModel();

  QPointer<QAbstractItemView> m_view;
  RowActionSource* m_source;  // Not owned: the view's delegate.
  QPersistentModelIndex m_focusedRow;
  int m_focusedAction = -1;
  QPointer<QObject> m_watchedModel;
  QHash<quint64, unsigned> m_interfaces;  // by row and action (-1 for the row), their ids
};

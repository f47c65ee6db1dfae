#pragma once
// Driving a list's painted row buttons with the keyboard alone and reading them as a
// screen reader does: Tab into the list, arrows to the row, Right onto its buttons.
#include "core/theme/app_theme.h"
#include "core/theme/focus_ring.h"
#include "shared/widgets/row_actions.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <utility>

namespace rowkeys {

// The rows of a keyboard test: the row itself (action -1) and its first button (action
// 0), each pressed with Enter and with Space.
inline void addKeyRows(const char* row, const char* button) {
  QTest::addColumn<int>("action");
  QTest::addColumn<int>("key");
  for (const auto& [name, action] : {std::pair{row, -1}, std::pair{button, 0}}) {
    QTest::newRow(qPrintable(QStringLiteral("%1, Enter").arg(QLatin1String(name)))) << action << int(Qt::Key_Return);
    QTest::newRow(qPrintable(QStringLiteral("%1, Space").arg(QLatin1String(name)))) << action << int(Qt::Key_Space);
  }
}

// Gives `view` the focus as Tab does, makes `row` current with the arrow keys and moves
// onto the row's `action`th button (none for -1); false where the row has no such button.
inline bool reach(QAbstractItemView* view, int row, int action) {
  view->window()->activateWindow();
  view->setFocus(Qt::TabFocusReason);
  if (!QTest::qWaitFor([&] { return view->hasFocus(); })) return false;
  QTest::keyClick(view, Qt::Key_Home);
  for (int i = 0; i < row; ++i) QTest::keyClick(view, Qt::Key_Down);
  if (view->currentIndex().row() != row) return false;
  for (int i = 0; i <= action; ++i) QTest::keyClick(view, Qt::Key_Right);
  const RowActions* actions = RowActions::of(view);
  return actions && actions->focusedAction(view->currentIndex()) == action;
}

// The accessible button `action` of `row` of the view.
inline QAccessibleInterface* button(QAbstractItemView* view, int row, int action) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QAccessibleInterface* item = list ? list->child(row) : nullptr;
  return item ? item->child(action) : nullptr;
}

// Whether the view's viewport shows the focus ring's colour on the edge of `button`
// (its outer 3 px, clear of the glyph inside).
inline bool showsRing(QAbstractItemView* view, const QRect& button) {
  const QRect inner = button.adjusted(3, 3, -3, -3);
  view->viewport()->repaint();
  const QImage shot = view->viewport()->grab().toImage();
  const QColor ring = AppTheme::current().colors().primary;
  for (int y = button.top(); y <= button.bottom(); ++y)
    for (int x = button.left(); x <= button.right(); ++x)
      if (!inner.contains(x, y) && shot.rect().contains(x, y) && shot.pixelColor(x, y) == ring) return true;
  return false;
}

}  // namespace rowkeys

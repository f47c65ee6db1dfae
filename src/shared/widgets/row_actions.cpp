/*
 * Gives keyboard focus and accessibility to buttons that are painted in the rows of an item view
 * and are no widgets. A RowActions filters the view's events: keys move a button number along the
 * current row, and a press goes to the source, or to the view's activated signal for the row
 * itself. Assistive tools see a tree of list, rows and buttons. Its row and button interfaces are
 * made on demand, cached by row and action, and dropped when the rows change; they ask RowActions
 * for the current state at each call.
 */
#include "shared/widgets/row_actions.h"

#include "core/theme/app_theme.h"
#include "core/theme/focus_ring.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

// The view carries its RowActions under this dynamic property; the constructor writes it and of()
// reads it.
const char* const kProperty = "varnokRowActions";

// The row fills the high 32 bits and the action, raised by one, the low ones. Action -1 stands for
// the row itself and becomes 0, so it cannot collide with button 0: row 2, button 0 gives 2 * 2^32
// + 1 = 8589934593.
quint64 keyOf(int row, int action) { return (quint64(quint32(row)) << 32) | quint32(action + 1); }

// Accessibility rectangles are in screen coordinates, while the view reports them relative to its
// viewport.
QRect onScreen(const QAbstractItemView* view, const QRect& inViewport) {
  return QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

// A row or one of its buttons: no object of its own, and one action, the press.
class PressableAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // Without an object Qt cannot find the interface by itself, which is why actionInterface()
  // registers each one by hand.
  [[nodiscard]] QObject* object() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
  [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    // Validity is tested before press(), so the overrides can use their owner without a test of
    // their own.
    if (name == pressAction() && isValid()) press();
  }

 protected:
  virtual void press() = 0;
};

// One button of a row.
class ActionAccessible : public PressableAccessible {
 public:
  ActionAccessible(RowActions* owner, const QPersistentModelIndex& index, int action)
      : m_owner(owner), m_index(index), m_action(action) {}

  // Turns false when the view's helper is gone, the row is removed, or the row now offers fewer
  // buttons than this number needs.
  [[nodiscard]] bool isValid() const override { return m_owner && m_index.isValid() && action().has_value(); }
  [[nodiscard]] QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override {
    return m_owner && m_index.isValid() ? m_owner->rowInterface(m_index.row()) : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  [[nodiscard]] QString text(QAccessible::Text t) const override {
    const auto a = action();
    return a && (t == QAccessible::Name || t == QAccessible::Description) ? a->name : QString();
  }
  [[nodiscard]] QRect rect() const override {
    const auto a = action();
    return a && m_owner ? onScreen(m_owner->view(), a->rect) : QRect();
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.focused = m_owner && m_owner->focusedAction(m_index) == m_action;
    return s;
  }
  void press() override { m_owner->press(m_index, m_action); }

 private:
  // Looks the button up at each call, so its name and rectangle follow the data and the scrolling.
  // The upper bound is enough, since actionInterface() makes this class for numbers from 0 up.
  [[nodiscard]] std::optional<RowAction> action() const {
    if (!m_owner || !m_index.isValid()) return std::nullopt;
    const QList<RowAction> all = m_owner->actions(m_index);
    if (m_action >= all.size()) return std::nullopt;
    return all.at(m_action);
  }

  QPointer<RowActions> m_owner;
  QPersistentModelIndex m_index;
  int m_action;
};

// One row: its text, and its buttons as children.
class RowAccessible : public PressableAccessible {
 public:
  RowAccessible(RowActions* owner, const QPersistentModelIndex& index) : m_owner(owner), m_index(index) {}

  [[nodiscard]] bool isValid() const override { return m_owner && m_owner->view() && m_index.isValid(); }
  [[nodiscard]] QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override {
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner->view()) : nullptr;
  }
  [[nodiscard]] QAccessibleInterface* child(int i) const override {
    return isValid() && i >= 0 && i < childCount() ? m_owner->actionInterface(m_index.row(), i) : nullptr;
  }
  [[nodiscard]] int childCount() const override { return isValid() ? int(m_owner->actions(m_index).size()) : 0; }
  // Comparing pointers works because actionInterface() returns the cached object for a row and
  // button it has already been asked for.
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (m_owner->actionInterface(m_index.row(), i) == child) return i;
    return -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c->rect().contains(x, y)) return c;
    return nullptr;
  }
  [[nodiscard]] QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    // A text meant for accessibility wins over the displayed one, which serves as the fallback.
    const QString accessible = m_index.data(Qt::AccessibleTextRole).toString();
    return accessible.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : accessible;
  }
  [[nodiscard]] QRect rect() const override {
    return isValid() ? onScreen(m_owner->view(), m_owner->view()->visualRect(m_index)) : QRect();
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    if (!isValid()) return s;
    const QAbstractItemView* view = m_owner->view();
    // The row gives up its focus while one of its buttons has it, so the two do not both report
    // being focused.
    s.focused = view->hasFocus() && view->currentIndex() == m_index && m_owner->focusedAction(m_index) < 0;
    s.selected = view->selectionModel() && view->selectionModel()->isSelected(m_index);
    return s;
  }
  void press() override { m_owner->open(m_index); }

 private:
  QPointer<RowActions> m_owner;
  QPersistentModelIndex m_index;
};

// The view: a list of its rows.
class RowListAccessible : public QAccessibleWidget {
 public:
  explicit RowListAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}

  [[nodiscard]] QAccessibleInterface* child(int i) const override {
    RowActions* owner = RowActions::of(object());
    return owner && i >= 0 && i < childCount() ? owner->rowInterface(i) : nullptr;
  }
  // Counts the rows of the model, including those scrolled out of sight; their interfaces are not
  // created until asked for.
  [[nodiscard]] int childCount() const override {
    const auto* view = itemView();
    return view && view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    RowActions* owner = RowActions::of(object());
    for (int i = 0; owner && i < childCount(); ++i)
      if (owner->rowInterface(i) == child) return i;
    return -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    const auto* view = itemView();
    RowActions* owner = RowActions::of(object());
    if (!view || !owner) return nullptr;
    // The point arrives in screen coordinates, and indexAt() expects those of the viewport.
    const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? owner->rowInterface(index.row()) : nullptr;
  }
  // Names the focused button if there is one and otherwise the current row, matching what
  // setFocused() announces.
  [[nodiscard]] QAccessibleInterface* focusChild() const override {
    const auto* view = itemView();
    RowActions* owner = RowActions::of(object());
    if (!view || !owner || !view->currentIndex().isValid()) return nullptr;
    const QModelIndex current = view->currentIndex();
    const int action = owner->focusedAction(current);
    return action >= 0 ? owner->actionInterface(current.row(), action) : owner->rowInterface(current.row());
  }

 private:
  [[nodiscard]] QAbstractItemView* itemView() const { return qobject_cast<QAbstractItemView*>(object()); }
};

// Qt offers every object to the factory. Null for a view without RowActions leaves it to the other
// factories and its usual interface.
QAccessibleInterface* rowListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<QAbstractItemView*>(object);
  return view && RowActions::of(view) ? new RowListAccessible(view) : nullptr;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

}  // namespace

// The view is the parent and so deletes this object with itself.
RowActions::RowActions(QAbstractItemView* view, RowActionSource* source)
    : QObject(view), m_view(view), m_source(source) {
  view->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  view->installEventFilter(this);
}

// The interfaces are held in Qt's registry and are no children of this object, so they have to be
// removed explicitly.
RowActions::~RowActions() { forgetInterfaces(); }

// The static's initialiser runs on the first call alone, so the factory is installed once for
// however many views. The source is later called without a null test and must therefore be given.
RowActions* RowActions::attach(QAbstractItemView* view, RowActionSource* source) {
  static const bool installed = [] {
    QAccessible::installFactory(rowListFactory);
    return true;
  }();
  Q_UNUSED(installed);
  return new RowActions(view, source);
}

RowActions* RowActions::of(const QObject* view) {
  return view ? qobject_cast<RowActions*>(view->property(kProperty).value<QObject*>()) : nullptr;
}

QAbstractItemView* RowActions::view() const { return m_view; }

// The rectangle is taken anew each time, so the source places the buttons where the row is now.
QList<RowAction> RowActions::actions(const QModelIndex& index) const {
  if (!m_view || !index.isValid()) return {};
  return m_source->rowActions(index, m_view->visualRect(index));
}

// Returns -1 when the row itself has the focus, when another row was focused last, or when the
// number no longer fits: with button 2 remembered and two buttons left, 2 < 2 fails.
int RowActions::focusedAction(const QModelIndex& index) const {
  if (m_focusedAction < 0 || !index.isValid() || QModelIndex(m_focusedRow) != index) return -1;
  return m_focusedAction < actions(index).size() ? m_focusedAction : -1;
}

// For painting: reports a button only while the item has focus and the keyboard is in use, so no
// ring follows a mouse click.
int RowActions::focusedAction(const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!(option.state & QStyle::State_HasFocus) || !FocusRing::keyboardActive()) return -1;
  const RowActions* self = of(option.widget);
  return self ? self->focusedAction(index) : -1;
}

void RowActions::paintFocus(QPainter* painter, const QRect& button, qreal radius) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(AppTheme::current().colors().primary, 2));
  painter->setBrush(Qt::NoBrush);
  // The 2 pixel pen is centred on its path, so insetting by 1 keeps the ring inside the button: at
  // 40 wide the path runs from 1 to 39 and the stroke from 0 to 40.
  painter->drawRoundedRect(QRectF(button).adjusted(1, 1, -1, -1), radius, radius);
  painter->restore();
}

// The range is checked against the row's present buttons, since they may have changed after the
// number was obtained.
void RowActions::press(const QModelIndex& index, int action) {
  if (action >= 0 && action < actions(index).size()) m_source->pressRowAction(index, action);
}

void RowActions::open(const QModelIndex& index) {
  if (m_view && index.isValid()) Q_EMIT m_view->activated(index);
}

// An action of -1 hands the focus back to the row. The row is repainted for the ring, and the
// event is built only while an accessibility client is active, which avoids creating interfaces
// for nobody.
void RowActions::setFocused(const QModelIndex& index, int action) {
  m_focusedRow = index;
  m_focusedAction = action;
  m_view->viewport()->update(m_view->visualRect(index));
  if (QAccessible::isActive()) {
    QAccessibleInterface* target = action >= 0 ? actionInterface(index.row(), action) : rowInterface(index.row());
    if (target) {
      QAccessibleEvent event(target, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    }
  }
}

bool RowActions::eventFilter(QObject* watched, QEvent* event) {
  // Only the view's focus and keys matter. The type is read before the view is looked
  // at: a view being destroyed still sends its hide through here, when it is no longer a
  // view and m_view may not be read.
  const QEvent::Type type = event->type();
  if ((type != QEvent::FocusIn && type != QEvent::KeyPress) || watched != m_view)
    return QObject::eventFilter(watched, event);
  if (type == QEvent::FocusIn) {
    // Focus coming back to the view starts at the row, not at the button that had it before.
    m_focusedAction = -1;
  } else {
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = m_view->currentIndex();
    // Combinations with Ctrl, Alt and the like stay with the view. The keypad modifier is let
    // through because the keypad's Enter carries it.
    if (!current.isValid() || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) return false;
    const int focused = focusedAction(current);
    const int count = int(actions(current).size());
    switch (key->key()) {
      case Qt::Key_Right:
      case Qt::Key_Tab:
        // Shift+Tab can also arrive as Key_Tab with Shift; it must not step forward.
        if (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier) break;
        // With two buttons the number goes from -1 to 0 to 1. A further Right is swallowed so the
        // view does not act on it, while Tab is passed on and can leave the view. A row without
        // buttons passes both on.
        if (focused + 1 >= count) return key->key() == Qt::Key_Right && count > 0;
        setFocused(current, focused + 1);
        return true;
      case Qt::Key_Left:
      case Qt::Key_Backtab:
        // The mirror image: from button 0 the step leads to -1, the row. From there Left is
        // swallowed if the row has buttons, and Backtab is passed on.
        if (focused < 0) return key->key() == Qt::Key_Left && count > 0;
        setFocused(current, focused - 1);
        return true;
      default:
        // Space counts as Enter here. Repeats of a held key and all remaining keys go on to the
        // view.
        if (!isEnter(key->key()) || key->isAutoRepeat()) return false;
        if (focused >= 0) {
          press(current, focused);
        } else {
          open(current);
        }
        // Swallowed, as the view has its own handling of Return and could activate the row a
        // second time.
        return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// Called at each interface lookup, because a view sends no signal when it is given another model.
void RowActions::watchModel() {
  if (!m_view || m_watchedModel == m_view->model()) return;
  if (m_watchedModel) disconnect(m_watchedModel, nullptr, this, nullptr);
  m_watchedModel = m_view->model();
  // Runs even if the view now has no model: the cached rows belong to the old one.
  forgetInterfaces();
  if (!m_watchedModel) return;
  auto* model = m_view->model();
  // Rows are named by their number: any change of the rows renumbers them.
  connect(model, &QAbstractItemModel::rowsInserted, this, &RowActions::forgetInterfaces);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &RowActions::forgetInterfaces);
  connect(model, &QAbstractItemModel::rowsMoved, this, &RowActions::forgetInterfaces);
  connect(model, &QAbstractItemModel::modelReset, this, &RowActions::forgetInterfaces);
  connect(model, &QAbstractItemModel::layoutChanged, this, &RowActions::forgetInterfaces);
}

void RowActions::forgetInterfaces() {
  // The cache is emptied before anything is deleted, so a lookup made meanwhile cannot find an
  // interface that is going away.
  const auto ids = m_interfaces;
  m_interfaces.clear();
  for (const unsigned id : ids) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* RowActions::rowInterface(int row) { return actionInterface(row, -1); }

// The model check comes first; otherwise a hit in the cache could describe a row of a replaced
// model.
QAccessibleInterface* RowActions::actionInterface(int row, int action) {
  watchModel();
  if (!m_view || !m_view->model()) return nullptr;
  const quint64 key = keyOf(row, action);
  if (const auto it = m_interfaces.constFind(key); it != m_interfaces.constEnd())
    return QAccessible::accessibleInterface(*it);
  const QPersistentModelIndex index(m_view->model()->index(row, 0, m_view->rootIndex()));
  // A row number outside the model ends here, before anything is cached under it.
  if (!index.isValid()) return nullptr;
  // The cast gives both branches of the conditional a common type, since the two classes do not
  // convert to each other.
  QAccessibleInterface* iface = action < 0 ? static_cast<QAccessibleInterface*>(new RowAccessible(this, index))
                                           : new ActionAccessible(this, index, action);
  // The cache keeps the registry's id, not the pointer; later lookups and the deletion both go
  // through that id.
  m_interfaces.insert(key, QAccessible::registerAccessibleInterface(iface));
  return iface;
}

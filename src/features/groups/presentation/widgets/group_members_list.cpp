/*
 * Shows a group's members as cards in a list view that is kept as tall as its rows, or a box with
 * a short notice when there are none. setGroup() fills the model, the delegate lays out and paints
 * the cards, and its clicks return here as row indexes. They leave as signals carrying member ids,
 * a role change passing first through a menu built for that row. Model changes and resizes both
 * end in fitHeight(), which sums the delegate's row heights.
 */
#include "features/groups/presentation/widgets/group_members_list.h"

#include "features/groups/presentation/widgets/group_members_model.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/row_actions.h"
#include "shared/widgets/ui.h"

#include <QActionGroup>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

const QStringList& GroupMembersList::assignableRoles() {
  // The order here is the order in the menu. The delegate also measures these labels for the
  // drop-down's width, so a longer one widens the field on the cards.
  static const QStringList roles{GroupRole::sale,      GroupRole::stock,
                                 GroupRole::expenses,  GroupRole::productsManager,
                                 GroupRole::editGroup, GroupRole::noRole};
  return roles;
}

GroupMembersList::GroupMembersList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("membersList"));
  auto* column = ui::column(0, this);
  m_model = new GroupMembersModel(this);
  m_view = new QListView(this);
  m_view->setObjectName(QStringLiteral("membersView"));
  // Rows differ in height: the last has no gap under it, and a narrow editable card has a second
  // line for its drop-down.
  presetList(m_view, {.uniformRows = false});
  m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setResizeMode(QListView::Adjust);
  m_view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_view->setFixedHeight(0);
  m_delegate = new GroupMemberDelegate(m_view);
  m_view->setItemDelegate(m_delegate);
  m_view->setModel(m_model);
  m_entrance = new StaggeredEntrance(Entrance::groupMembers(), this);
  m_delegate->setEntrance(m_entrance);
  RowActions::attach(m_view, m_delegate);
  connect(m_entrance, &StaggeredEntrance::frameChanged, m_view->viewport(), qOverload<>(&QWidget::update));
  connect(m_delegate, &GroupMemberDelegate::roleListRequested, this, &GroupMembersList::showRoleList);
  connect(m_delegate, &GroupMemberDelegate::removeRequested, this, [this](const QModelIndex& index) {
    const GroupMember& member = m_model->memberAt(index.row());
    Q_EMIT removeRequested(member.id, member.name);
  });
  connect(m_model, &QAbstractItemModel::modelReset, this, &GroupMembersList::fitHeight);
  // A data change can make a row editable or not, which alters its height on a narrow card.
  connect(m_model, &QAbstractItemModel::dataChanged, this, &GroupMembersList::fitHeight);
  m_view->installEventFilter(this);
  m_view->viewport()->installEventFilter(this);
  column->addWidget(m_view);

  m_empty = new QFrame(this);
  m_empty->setObjectName(QStringLiteral("noMembersBox"));
  m_empty->setProperty("card", true);
  auto* emptyColumn = ui::column(0, m_empty);
  emptyColumn->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapSection));
  auto* emptyText = ui::label(QStringLiteral("No members yet"), ui::Text::Body, ui::Tone::Muted, m_empty);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText);
  column->addWidget(m_empty);
  m_view->hide();
}

void GroupMembersList::setGroup(const BusinessGroup& group, bool adminView) {
  if (adminView) GroupMemberDelegate::prepareArrows(devicePixelRatioF());
  m_model->setGroup(group, adminView);
  const int rows = m_model->rowCount();
  m_view->setVisible(rows > 0);
  m_empty->setVisible(rows == 0);
  // The cards come in once, as the page first shows them; later reloads change them in place.
  if (!m_entered && rows > 0) {
    m_entered = true;
    m_entrance->start(m_view, rows);
  }
}

int GroupMembersList::count() const { return m_model->rowCount(); }

int GroupMembersList::rowOf(const QString& memberId) const { return m_model->rowOf(memberId); }

GroupMemberDelegate::Layout GroupMembersList::layoutOf(const QString& memberId) const {
  const int row = rowOf(memberId);
  // An unknown member gets a layout whose rectangles are all empty.
  if (row < 0) return {};
  const QModelIndex index = m_model->index(row);
  return m_delegate->layoutOf(index, m_view->visualRect(index));
}

void GroupMembersList::openRoleList(const QString& memberId) {
  const int row = rowOf(memberId);
  // A card that can't be edited shows a badge and has no drop-down to open the list under.
  if (row < 0 || !m_model->index(row).data(GroupMembersModel::EditableRole).toBool()) return;
  showRoleList(m_model->index(row), layoutOf(memberId).role);
}

QMenu* GroupMembersList::roleList() const { return m_roleList; }

void GroupMembersList::showRoleList(const QModelIndex& index, const QRect& roleRect) {
  if (m_roleList) m_roleList->close();
  // A persistent index follows its row if rows move while the menu is open, and turns invalid when
  // the model resets; the handler below then drops the choice.
  m_roleRow = QPersistentModelIndex(index);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("memberRoleList"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setMinimumWidth(roleRect.width());
  auto* choices = new QActionGroup(menu);
  const QString shown = index.data(GroupMembersModel::RoleCodeRole).toString();
  for (const QString& code : assignableRoles()) {
    QAction* choice = menu->addAction(GroupRole::label(code));
    choice->setData(code);
    choice->setCheckable(true);
    // A member whose role isn't among the assignable ones opens the list with nothing checked.
    choice->setChecked(code == shown);
    choices->addAction(choice);
    if (code == shown) menu->setActiveAction(choice);
  }
  connect(menu, &QMenu::triggered, this, [this](QAction* choice) {
    if (!m_roleRow.isValid()) return;
    const int row = m_roleRow.row();
    const QString code = choice->data().toString();
    // Picking the role already shown changes nothing and sends no signal.
    if (code == m_roleRow.data(GroupMembersModel::RoleCodeRole).toString()) return;
    // The model is told first, so slots on roleChosen run after it has taken the choice.
    m_model->showChosenRole(row, code);
    Q_EMIT roleChosen(m_model->memberAt(row).id, code);
  });
  m_roleList = menu;
  // The rectangle is in viewport coordinates, while a popup is placed on the screen. popup()
  // returns at once, so the choice arrives through triggered.
  menu->popup(m_view->viewport()->mapToGlobal(roleRect.bottomLeft() + QPoint(0, ui::kGapSmall)));
}

bool GroupMembersList::eventFilter(QObject* watched, QEvent* event) {
  // The type is read before the view is looked at: a view being destroyed still sends
  // events through here.
  const QEvent::Type type = event->type();
  // A new width can move the drop-downs under the names or back beside them, which changes the
  // rows' heights.
  if (type == QEvent::Resize && watched == m_view) fitHeight();
  // The drop-down and the button shade under the pointer, within the row the view follows.
  if (type == QEvent::MouseMove && watched == m_view->viewport()) {
    const QModelIndex under = m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (under.isValid()) m_view->viewport()->update(m_view->visualRect(under));
  }
  // The filter only watches; the view still gets the events.
  return QWidget::eventFilter(watched, event);
}

void GroupMembersList::fitHeight() {
  int height = 0;
  const int width = m_view->width();
  for (int row = 0; row < m_model->rowCount(); ++row) height += m_delegate->rowHeight(m_model->index(row), width);
  // Setting the height resizes the view, which leads back here through the event filter. The
  // second pass finds the height already right and stops.
  if (height == m_view->height()) return;
  m_view->setFixedHeight(height);
  m_view->doItemsLayout();
}

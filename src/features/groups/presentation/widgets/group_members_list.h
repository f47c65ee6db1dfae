#pragma once
// The members of the group management page, in the group's order: one painted card a
// member (GroupMemberDelegate) over the rows of a GroupMembersModel, in a list as tall as
// its cards, so the page's own scroll area scrolls it with the rest of the page. When the
// viewer is the admin and the member is not the owner, a card has the role drop-down of
// the six roles an admin gives and a "Remove member" button; otherwise a badge ("Owner",
// or the role's label).
//
// The cards say what the user asked for through signals; the page acts. A reload that
// changes nothing (every few seconds) neither replays the entrance nor closes an open
// drop-down: the rows of the same members change in place.
#include "data/models/business_group.h"
#include "features/groups/presentation/widgets/group_member_delegate.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class GroupMembersModel;
class QListView;
class QMenu;
class StaggeredEntrance;

class GroupMembersList : public QWidget {
  Q_OBJECT
 public:
  // The role codes the drop-down offers, in its order.
  [[nodiscard]] static const QStringList& assignableRoles();

  explicit GroupMembersList(QWidget* parent = nullptr);

  // Shows the group's members; `adminView` when the signed-in user is its admin.
  void setGroup(const BusinessGroup& group, bool adminView);

  [[nodiscard]] int count() const;
  // The member's row, -1 when none is shown.
  [[nodiscard]] int rowOf(const QString& memberId) const;
  // Where the parts of the member's card lie in the view's viewport.
  [[nodiscard]] GroupMemberDelegate::Layout layoutOf(const QString& memberId) const;
  // Opens the member's role list under its drop-down, as a click on it does.
  void openRoleList(const QString& memberId);

  [[nodiscard]] QListView* view() const { return m_view; }
  [[nodiscard]] GroupMembersModel* model() const { return m_model; }
  [[nodiscard]] StaggeredEntrance* entrance() const { return m_entrance; }
  // The open role list, null when none is open.
  [[nodiscard]] QMenu* roleList() const;

 Q_SIGNALS:
  void removeRequested(const QString& memberId, const QString& name);
  void roleChosen(const QString& memberId, const QString& role);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showRoleList(const QModelIndex& index, const QRect& roleRect);
  // Makes the list as tall as its cards at its width.
  void fitHeight();

  GroupMembersModel* m_model;
  GroupMemberDelegate* m_delegate;
  QListView* m_view;
  QWidget* m_empty;
  StaggeredEntrance* m_entrance;
  bool m_entered = false;
  QPointer<QMenu> m_roleList;
  QPersistentModelIndex m_roleRow;
};

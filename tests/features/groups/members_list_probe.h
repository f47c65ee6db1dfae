#pragma once
// What the group's member cards show and the user's hand on them, read from and driven
// through the painted list as a user meets it: clicks on the card's parts where the
// delegate paints them, the role list opened and a role picked from it.
//
//   QCOMPARE(membersprobe::shows(list, id, GroupMembersModel::BadgeRole).toString(), "Owner");
//   membersprobe::clickRemove(list, id);
#include "features/groups/presentation/widgets/group_members_list.h"
#include "features/groups/presentation/widgets/group_members_model.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QTest>

namespace membersprobe {

// What the member's card shows in `role` of the model; invalid when it has no card.
inline QVariant shows(const GroupMembersList* list, const QString& id, int role) {
  const int row = list->rowOf(id);
  return row < 0 ? QVariant() : list->model()->index(row).data(role);
}

// The drop-down's value as it reads: the role's label.
inline QString roleShown(const GroupMembersList* list, const QString& id) {
  return GroupRole::label(shows(list, id, GroupMembersModel::RoleCodeRole).toString());
}

inline void clickAt(GroupMembersList* list, const QRect& part) {
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, part.center());
}

inline void clickRemove(GroupMembersList* list, const QString& id) { clickAt(list, list->layoutOf(id).remove); }

// Opens the member's role list with a click on the drop-down.
inline QMenu* openRoles(GroupMembersList* list, const QString& id) {
  clickAt(list, list->layoutOf(id).role);
  return list->roleList();
}

// The labels the member's role list offers, in its order (the list closed again).
inline QStringList roleChoices(GroupMembersList* list, const QString& id) {
  QStringList labels;
  if (QMenu* menu = openRoles(list, id)) {
    for (QAction* choice : menu->actions()) labels << choice->text();
    menu->close();
  }
  return labels;
}

// Picks `code` from the member's role list, as a click on it does.
inline bool chooseRole(GroupMembersList* list, const QString& id, const QString& code) {
  QMenu* menu = openRoles(list, id);
  if (!menu) return false;
  for (QAction* choice : menu->actions()) {
    if (choice->data().toString() != code) continue;
    menu->setActiveAction(choice);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  return false;
}

}  // namespace membersprobe

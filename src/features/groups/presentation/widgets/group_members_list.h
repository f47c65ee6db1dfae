#pragma once
// The member cards of the group management page, in the group's order: picture or
// initials, name, e-mail (else phone), and at the right either a badge ("Owner", or the
// role's label) or, when the viewer is the admin and the member is not the owner, the
// role drop-down of the six roles an admin gives and a "Remove member" button.
//
// The cards say what the user asked for through signals; the page acts. A card stays
// while its member stays, so a reload that changes nothing (every few seconds) neither
// replays the entrance nor closes an open drop-down; only new members enter.
#include "data/models/business_group.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class AnimatedListItem;
class QLabel;
class QVBoxLayout;

class GroupMembersList : public QWidget {
  Q_OBJECT
 public:
  // The role codes the drop-down offers, in its order.
  [[nodiscard]] static const QStringList& assignableRoles();

  explicit GroupMembersList(QWidget* parent = nullptr);

  // Shows the group's members; `adminView` when the signed-in user is its admin.
  void setGroup(const BusinessGroup& group, bool adminView);

  // The card of the member, null when none is shown.
  [[nodiscard]] QWidget* cardOf(const QString& memberId) const;
  [[nodiscard]] int count() const { return static_cast<int>(m_order.size()); }

 Q_SIGNALS:
  void removeRequested(const QString& memberId, const QString& name);
  void roleChosen(const QString& memberId, const QString& role);

 private:
  QVBoxLayout* m_column;
  QWidget* m_empty;
  QHash<QString, AnimatedListItem*> m_rows;  // Owned (children), by member id
  QStringList m_order;
};

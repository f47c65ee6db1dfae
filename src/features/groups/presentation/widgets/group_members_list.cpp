#include "features/groups/presentation/widgets/group_members_list.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "features/groups/presentation/widgets/elided_label.h"
#include "features/groups/presentation/widgets/group_avatar.h"
#include "features/groups/presentation/widgets/pill_label.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/eliding_combo_box.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString subtitleOf(const GroupMember& m) {
  if (m.email && !m.email->isEmpty()) return *m.email;
  if (m.phoneNum && !m.phoneNum->isEmpty()) return *m.phoneNum;
  return {};
}

// One member's card. Its content follows setMember(); the card itself stays.
class MemberCard : public QFrame {
 public:
  explicit MemberCard(GroupMembersList* list) {
    setObjectName(QStringLiteral("memberCard"));
    setProperty("card", true);
    auto* lines = ui::column(ui::kGap, this);
    lines->setContentsMargins(14, 10, 10, 10);
    m_top = ui::row(ui::kGapMedium);
    lines->addLayout(m_top);
    m_avatar = new GroupAvatar(44, AppColors::green, this);
    m_avatar->setObjectName(QStringLiteral("memberAvatar"));
    m_top->addWidget(m_avatar);
    auto* text = ui::column(ui::kGapTiny);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("memberName"));
    m_name->setProperty("role", QStringLiteral("subtitle"));
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(QStringLiteral("memberSubtitle"));
    m_subtitle->setProperty("role", QStringLiteral("caption"));
    text->addWidget(m_name);
    text->addWidget(m_subtitle);
    m_top->addLayout(text, 1);

    m_badge = new PillLabel(QString(), AppColors::green, AppColors::withAlpha(AppColors::green, 0.15), this);
    m_badge->setObjectName(QStringLiteral("memberBadge"));
    m_top->addWidget(m_badge);
    m_role = new ElidingComboBox(this);
    m_role->setObjectName(QStringLiteral("memberRole"));
    m_role->setAccessibleName(QStringLiteral("Role"));
    for (const QString& code : GroupMembersList::assignableRoles()) m_role->addItem(GroupRole::label(code), code);
    m_role->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_role->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_top->addWidget(m_role);
    m_remove = ui::iconButton(AppIcons::material(QStringLiteral("remove_circle_outline")),
                              QStringLiteral("Remove member"), QStringLiteral("removeMemberButton"), 22, this);
    m_remove->setIcon(AppIcons::material(QStringLiteral("remove_circle_outline")).icon(AppColors::red));
    m_top->addWidget(m_remove);
    // The drop-down's own line in a narrow card, under the name.
    m_below = ui::row(0);
    m_below->setContentsMargins(44 + 12, 0, 0, 0);
    m_below->addStretch(1);
    lines->addLayout(m_below);

    QObject::connect(m_role, &QComboBox::activated, list, [this, list](int index) {
      const QString code = m_role->itemData(index).toString();
      if (code != m_shownRole) Q_EMIT list->roleChosen(m_id, code);
    });
    QObject::connect(m_remove, &QToolButton::clicked, list,
                     [this, list] { Q_EMIT list->removeRequested(m_id, m_nameText); });
  }

  // Returns whether the card shows anything new: a reload that changes nothing still puts
  // the drop-down back on the member's role, but shows what it showed.
  bool setMember(const GroupMember& member, bool owner, bool adminView) {
    const bool changed = !m_shown || !(m_member == member) || m_owner != owner || m_adminView != adminView;
    m_shown = true;
    m_member = member;
    m_owner = owner;
    m_adminView = adminView;
    m_id = member.id;
    m_nameText = member.name;
    setProperty("memberId", member.id);
    const QColor tint = owner ? AppColors::brandBlue : AppColors::green;
    m_avatar->setColors(AppColors::withAlpha(tint, 0.15), tint);
    m_avatar->setFallbackText(member.initials());
    m_avatar->setPicture(member.image);
    m_name->setFullText(member.name);
    const QString subtitle = subtitleOf(member);
    m_subtitle->setFullText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());

    const bool editable = adminView && !owner;
    m_badge->setVisible(!editable);
    m_role->setVisible(editable);
    m_remove->setVisible(editable);
    m_badge->setText(owner ? QStringLiteral("Owner") : GroupRole::label(member.role));
    m_badge->setColors(tint, AppColors::withAlpha(tint, 0.15));
    m_badge->adjustSize();
    // A code outside the table (the owner's "OWNER", an unknown one) shows as "No Role".
    const int index = m_role->findData(member.role);
    m_shownRole = index >= 0 ? member.role : GroupRole::noRole;
    const QSignalBlocker quiet(m_role);
    m_role->setCurrentIndex(index >= 0 ? index : m_role->findData(GroupRole::noRole));
    return changed;
  }

  [[nodiscard]] GroupAvatar* avatar() const { return m_avatar; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    // A card too narrow for the name and the whole role beside it puts the drop-down on a
    // line of its own, so neither is cut short.
    const int beside = 14 + 44 + 12 + kNameRoom + 12 + m_role->sizeHint().width() + 12 + m_remove->sizeHint().width() + 10;
    const bool below = width() < beside;
    if (below == (m_below->indexOf(m_role) >= 0)) return;
    if (below) {
      m_top->removeWidget(m_role);
      m_below->insertWidget(0, m_role);
    } else {
      m_below->removeWidget(m_role);
      m_top->insertWidget(m_top->indexOf(m_remove), m_role);
    }
  }

 private:
  bool m_shown = false;
  GroupMember m_member;
  bool m_owner = false;
  bool m_adminView = false;
  QString m_id;
  QString m_nameText;
  QString m_shownRole;
  static constexpr int kNameRoom = 140;  // the least of the name shown beside the role
  QHBoxLayout* m_top;
  QHBoxLayout* m_below;
  GroupAvatar* m_avatar;
  ElidedLabel* m_name;
  ElidedLabel* m_subtitle;
  PillLabel* m_badge;
  QComboBox* m_role;
  QToolButton* m_remove;
};

}  // namespace

const QStringList& GroupMembersList::assignableRoles() {
  static const QStringList roles{GroupRole::sale,      GroupRole::stock,
                                 GroupRole::expenses,  GroupRole::productsManager,
                                 GroupRole::editGroup, GroupRole::noRole};
  return roles;
}

GroupMembersList::GroupMembersList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("membersList"));
  m_column = ui::column(ui::kGap, this);
  m_empty = new QFrame(this);
  m_empty->setObjectName(QStringLiteral("noMembersBox"));
  m_empty->setProperty("card", true);
  auto* emptyColumn = ui::column(0, m_empty);
  emptyColumn->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapSection));
  auto* emptyText = ui::label(QStringLiteral("No members yet"), ui::Text::Body, ui::Tone::Muted, m_empty);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText);
  m_column->addWidget(m_empty);
}

void GroupMembersList::setGroup(const BusinessGroup& group, bool adminView) {
  QHash<QString, AnimatedListItem*> kept;
  QStringList order;
  for (int i = 0; i < group.groupMembers.size(); ++i) {
    const GroupMember& member = group.groupMembers.at(i);
    // Two entries with one id still get a card each.
    QString key = member.id;
    while (kept.contains(key)) key += QLatin1Char('#');
    AnimatedListItem* row = m_rows.take(key);
    if (!row) {
      // The cards stand still while they come in, so each is drawn from one picture of it.
      auto* card = new MemberCard(this);
      row = new AnimatedListItem(card, i, Entrance::groupMembers(), AnimatedListItem::Painting::Still, this);
      connect(card->avatar(), &GroupAvatar::pictureShown, row, &AnimatedListItem::childChanged);
    }
    if (static_cast<MemberCard*>(row->child())->setMember(member, member.id == group.adminID, adminView))
      row->childChanged();
    kept.insert(key, row);
    order << key;
  }
  for (AnimatedListItem* gone : std::as_const(m_rows)) {
    m_column->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
  }
  m_rows = std::move(kept);
  m_order = order;
  for (const QString& key : std::as_const(order)) m_column->removeWidget(m_rows.value(key));
  for (const QString& key : std::as_const(order)) m_column->addWidget(m_rows.value(key));
  m_empty->setVisible(order.isEmpty());
}

QWidget* GroupMembersList::cardOf(const QString& memberId) const {
  const AnimatedListItem* row = m_rows.value(memberId);
  return row ? row->child() : nullptr;
}

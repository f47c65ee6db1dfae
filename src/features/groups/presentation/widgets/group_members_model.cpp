/*
 * Turns a group's members into list rows and answers a view's questions about them. setGroup
 * builds fresh rows, starts the picture loads not yet begun, then either resets the model or
 * replaces just the rows that differ. Pictures live apart from the rows, keyed by address, so they
 * outlast a reset and members with the same address share one load. A finished load goes through
 * pictureArrived, which announces the rows using that address.
 */
#include "features/groups/presentation/widgets/group_members_model.h"

#include "core/services/network_image_loader.h"
#include "core/utils/async.h"
#include "features/groups/presentation/widgets/group_avatar.h"
#include "features/groups/presentation/widgets/group_members_list.h"

#include <QPointer>

namespace {

QString subtitleOf(const GroupMember& m) {
  if (m.email && !m.email->isEmpty()) return *m.email;
  if (m.phoneNum && !m.phoneNum->isEmpty()) return *m.phoneNum;
  return {};
}

// Takes its arguments by value, since the coroutine may still be waiting after loadPicture has
// returned; a model destroyed meanwhile gets no delivery.
QCoro::Task<void> fetch(QPointer<GroupMembersModel> model, QString address,
                        std::function<void(const QString&, const QImage&)> deliver) {
  const QImage image = co_await NetworkImageLoader::instance().load(address);
  if (model) deliver(address, image);
}

}  // namespace

GroupMembersModel::GroupMembersModel(QObject* parent) : QAbstractListModel(parent) {}

QString GroupMembersModel::addressOf(const GroupMember& member) const {
  return member.image ? member.image->trimmed() : QString();
}

void GroupMembersModel::setGroup(const BusinessGroup& group, bool adminView) {
  QList<Row> rows;
  rows.reserve(group.groupMembers.size());
  for (const GroupMember& member : group.groupMembers) {
    const bool owner = member.id == group.adminID;
    // The chosen role starts empty, so a pick stored by showChosenRole gives way to the member's
    // own role; that difference alone makes the row count as changed below.
    rows.append(Row{member, owner, adminView && !owner, {}});
    loadPicture(addressOf(member));
  }
  // Compares ids by position: A, B against B, A or against A, B, C counts as different and leads
  // to the reset.
  bool sameMembers = rows.size() == m_rows.size();
  for (qsizetype i = 0; sameMembers && i < rows.size(); ++i)
    sameMembers = rows.at(i).member.id == m_rows.at(i).member.id;
  if (!sameMembers) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return;
  }
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (rows.at(i) == m_rows.at(i)) continue;
    m_rows[i] = rows.at(i);
    const QModelIndex changed = index(int(i));
    Q_EMIT dataChanged(changed, changed);
  }
}

void GroupMembersModel::showChosenRole(int row, const QString& code) {
  if (row < 0 || row >= m_rows.size() || m_rows.at(row).chosenRole == code) return;
  m_rows[row].chosenRole = code;
  const QModelIndex changed = index(row);
  Q_EMIT dataChanged(changed, changed, {RoleCodeRole});
}

int GroupMembersModel::rowOf(const QString& memberId) const {
  for (qsizetype i = 0; i < m_rows.size(); ++i)
    if (m_rows.at(i).member.id == memberId) return int(i);
  return -1;
}

void GroupMembersModel::loadPicture(const QString& address) {
  if (address.isEmpty() || m_pictures.contains(address)) return;
  const bool loadable = NetworkImageLoader::isLoadable(address);
  // Entered before the load starts, so the next setGroup finds the address and does not ask again.
  // The entry stays when the load is refused or fails, so this model does not retry it.
  m_pictures.insert(address, Picture{loadable, {}});
  if (!loadable) return;
  QPointer<GroupMembersModel> self(this);
  async::start(fetch(self, address,
                     [self](const QString& a, const QImage& image) {
                       if (self) self->pictureArrived(a, image);
                     }),
               QStringLiteral("Member picture"));
}

void GroupMembersModel::pictureArrived(const QString& address, const QImage& image) {
  // A null picture changes nothing, so the rows keep the look they had while loading.
  if (image.isNull()) return;
  m_pictures[address].image = image;
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    if (addressOf(m_rows.at(i).member) != address) continue;
    const QModelIndex changed = index(int(i));
    Q_EMIT dataChanged(changed, changed, {PictureRole, AvatarRole});
  }
}

int GroupMembersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant GroupMembersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const Row& row = m_rows.at(index.row());
  const GroupMember& m = row.member;
  const auto roleCode = [&] {
    if (!row.chosenRole.isEmpty()) return row.chosenRole;
    // A code outside the table (the owner's "OWNER", an unknown one) shows as "No Role".
    return GroupMembersList::assignableRoles().contains(m.role) ? m.role : GroupRole::noRole;
  };
  const auto badge = [&] { return row.owner ? QStringLiteral("Owner") : GroupRole::label(m.role); };
  switch (role) {
    case IdRole: return m.id;
    case Qt::DisplayRole:
    case NameRole: return m.name;
    case SubtitleRole: return subtitleOf(m);
    case InitialsRole: return m.initials();
    case OwnerRole: return row.owner;
    case EditableRole: return row.editable;
    case BadgeRole: return badge();
    case RoleCodeRole: return roleCode();
    // For an address not in the hash, value() gives a default entry with a null image and, unlike
    // operator[], inserts nothing.
    case PictureRole: return m_pictures.value(addressOf(m)).image;
    case AvatarRole: {
      const QString address = addressOf(m);
      if (address.isEmpty()) return int(GroupAvatar::Shows::Fallback);
      return int(m_pictures.value(address).image.isNull() ? GroupAvatar::Shows::Empty : GroupAvatar::Shows::Picture);
    }
    case Qt::AccessibleTextRole: {
      QStringList parts{m.name};
      if (const QString sub = subtitleOf(m); !sub.isEmpty()) parts << sub;
      // An editable member is read out with the drop-down's role, a pending pick included; the
      // others with their badge.
      parts << (row.editable ? GroupRole::label(roleCode()) : badge());
      return parts.join(QStringLiteral(", "));
    }
    default: return {};
  }
}

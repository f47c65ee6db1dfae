#pragma once
// The group's members as rows of the management page, in the group's order: what each
// card shows (picture or initials, name, e-mail else phone, the owner's badge, the role)
// and whether the viewer may change the member (the admin, for everyone but the owner).
//
// A reload that lists the same members in the same order changes only the rows whose
// member changed, so an open drop-down stays open and no entrance replays; any other
// change resets the rows. Pictures are loaded once an address and painted when they come:
// a member with no address shows the initials, one whose picture is refused or fails the
// bare disc, as GroupAvatar does.
#include "data/models/business_group.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>

class GroupMembersModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    SubtitleRole,  // the e-mail, else the phone, else empty
    InitialsRole,
    OwnerRole,     // the group's admin
    EditableRole,  // the viewer may change the role and remove the member
    BadgeRole,     // "Owner", else the role's label
    RoleCodeRole,  // the drop-down's choice: the member's role, "No Role" for one outside the six
    PictureRole,   // the loaded picture, a null image until then
    AvatarRole,    // GroupAvatar::Shows as int
  };

  explicit GroupMembersModel(QObject* parent = nullptr);

  void setGroup(const BusinessGroup& group, bool adminView);
  // Shows `code` in the row's drop-down until the next setGroup, as a drop-down shows
  // what was picked before the service has answered.
  void showChosenRole(int row, const QString& code);

  [[nodiscard]] int rowOf(const QString& memberId) const;
  [[nodiscard]] const GroupMember& memberAt(int row) const { return m_rows.at(row).member; }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    GroupMember member;
    bool owner = false;
    bool editable = false;
    QString chosenRole;  // empty: the member's own
    bool operator==(const Row& o) const {
      return member == o.member && owner == o.owner && editable == o.editable && chosenRole == o.chosenRole;
    }
  };
  struct Picture {
    bool loadable = false;
    QImage image;
  };
  void loadPicture(const QString& address);
  void pictureArrived(const QString& address, const QImage& image);
  [[nodiscard]] QString addressOf(const GroupMember& member) const;

  QList<Row> m_rows;
  QHash<QString, Picture> m_pictures;  // by address, for as long as the page lives
};

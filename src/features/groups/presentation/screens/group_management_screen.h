#pragma once
// "My Group": the active group's card, its members with their roles and, for the group's
// admin, adding members by e-mail address, changing roles, removing members and the
// group settings form. Every change goes through the groups' notifier (groupProvider),
// which sends it and reloads the groups, from which the page redraws; failures stay in a
// red banner until it is closed, successes show in snack bars.
//
// The service decides who may do what: the page only hides what the user may not ask.
#include "core/state/provider.h"
#include "data/models/group_settings.h"
#include "features/groups/presentation/widgets/group_settings_form.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class BusyIndicator;
class ElidedLabel;
class GroupAvatar;
class GroupMembersList;
class QLabel;
class QPushButton;
class QStackedWidget;

class GroupManagementScreen : public QWidget {
  Q_OBJECT
 public:
  // OverTurns (StagedBuild): the page (the group's card, the members) as it is made; the
  // turn after it makes nothing and ends with the tap's frame painted (under the last
  // screen's picture); the admin's settings form comes on the turn after that, so that
  // the page's first whole paint, when the picture lets go of it, is not in the same turn
  // as the tap's work. Built in the page's own turn, the form held the first visit past
  // a frame. AtOnce makes it all with the page, for tests to hold the two ways to the
  // same page.
  enum class Build { OverTurns, AtOnce };

  explicit GroupManagementScreen(state::ProviderContainer& container, Build build = Build::OverTurns,
                                 QWidget* parent = nullptr);
  ~GroupManagementScreen() override;

  // "Add Member": asks for the e-mail address and adds that user to the active group.
  [[nodiscard]] QCoro::Task<void> addMember();
  // Asks whether to remove the member from the active group, then does.
  [[nodiscard]] QCoro::Task<void> removeMember(QString memberId, QString name);
  [[nodiscard]] QCoro::Task<void> changeRole(QString memberId, QString role);
  // The settings form's save: writes into the group with this id, whichever is active
  // by the time the request goes out.
  [[nodiscard]] QCoro::Task<void> saveSettings(QString groupId, GroupSettings settings);

  [[nodiscard]] bool busy() const { return m_busy; }
  [[nodiscard]] const std::optional<QString>& errorMessage() const { return m_errorMessage; }
  [[nodiscard]] GroupMembersList* membersList() const { return m_members; }
  // The admin's form; null for everyone else.
  [[nodiscard]] GroupSettingsForm* settingsForm() const { return m_form; }

 private:
  void render();
  void dropForm();
  void setBusy(bool busy);
  void showError(const QString& message);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_groups;
  bool m_formDue = false;  // the form may be made: its turn has come, or it is built at once
  bool m_busy = false;
  std::optional<QString> m_errorMessage;

  QStackedWidget* m_pages;
  QWidget* m_noGroup;
  QWidget* m_content;
  ElidedLabel* m_title;
  BusyIndicator* m_spinner;
  QWidget* m_banner;
  QLabel* m_bannerText;
  GroupAvatar* m_groupAvatar;
  QLabel* m_groupName;
  QLabel* m_groupMemberCount;
  QLabel* m_memberCount;
  QPushButton* m_addMember;
  GroupMembersList* m_members;
  QWidget* m_settingsSection;
  QPointer<GroupSettingsForm> m_form;
};

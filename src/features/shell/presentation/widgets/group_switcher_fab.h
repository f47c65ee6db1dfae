#pragma once
// The group switcher: which business group is active and who the user is in it, and the
// way to make another of the user's groups the active one. The shell places one floating
// at the bottom start corner of the narrow layout and one at the right end of the tab bar.
//
//   no active group, loading    a small spinner, "Loading business groups"; taps do nothing
//   no active group, otherwise  a refresh button, "Group unavailable — click to retry"
//   an active group             a pill with the group's avatar, name and the user's role;
//                               a click opens "Switch Business Group"
//
// The pill pulses three times (1.0 to 1.04 and back, 600 ms each way) 800 ms after it
// first shows, unless motion is reduced. The dialog lists what was offered when it opened;
// choosing another group makes it active at once and closes the dialog.
#include "core/state/provider.h"
#include "data/models/business_group.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class BusyIndicator;
class QToolButton;
class QVariantAnimation;

namespace shell_detail {
class GroupPill;
}

class GroupSwitcherFab : public QWidget {
  Q_OBJECT
 public:
  enum class Placement { Floating, TabBar };
  enum class Face { Loading, Retry, Pill };

  struct PulseTiming {
    std::chrono::milliseconds delay{800};
    std::chrono::milliseconds leg{600};  // one way
  };

  GroupSwitcherFab(state::ProviderContainer& container, Placement placement, QWidget* parent = nullptr);

  // The height of the pill with the room around it for its shadow and pulse: the tallest
  // of the faces.
  [[nodiscard]] static int pillHeight();
  ~GroupSwitcherFab() override;

  // Takes effect for a pulse not yet scheduled (before the button first shows).
  void setPulseTiming(PulseTiming timing) { m_pulseTiming = timing; }

  [[nodiscard]] Placement placement() const { return m_placement; }
  [[nodiscard]] Face face() const { return m_face; }
  // What the pill shows; empty while there is no active group.
  [[nodiscard]] QString groupName() const;
  [[nodiscard]] QString roleLabel() const;
  // The group's picture has loaded and covers the pill's avatar.
  [[nodiscard]] bool showsGroupPicture() const;
  [[nodiscard]] qreal scale() const { return m_scale; }
  [[nodiscard]] int pulsesDone() const { return m_pulsesDone; }

  // The user's role in `group` as the switcher shows it: the member's role label, and
  // "Owner (Admin)" for the admin or "Member" where that label is missing or "Unknown".
  [[nodiscard]] static QString roleLabelFor(const BusinessGroup& group, const std::optional<QString>& userId);
  // The letter a group's avatar shows without a picture: "G" for an empty name.
  [[nodiscard]] static QString avatarLetterFor(const BusinessGroup& group);
  // The groups the dialog offers: the business groups in their order, with the active
  // group put first when it is not among them.
  [[nodiscard]] static QList<BusinessGroup> offeredGroups(const QList<BusinessGroup>& businessGroups,
                                                          const std::shared_ptr<const BusinessGroup>& active);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void retry();
  void openSheet();
  void showGroupSheet(const QList<BusinessGroup>& groups, const std::shared_ptr<const BusinessGroup>& active,
                      const std::optional<QString>& userId);
  void startPulse();
  [[nodiscard]] std::optional<QString> userId() const;

  state::ProviderContainer& m_container;  // Not owned; outlives the button.
  Placement m_placement;
  Face m_face = Face::Loading;
  PulseTiming m_pulseTiming;
  bool m_pulseScheduled = false;
  int m_pulsesDone = 0;
  qreal m_scale = 1.0;
  BusyIndicator* m_spinner;           // Owned (child).
  QToolButton* m_retry;               // Owned (child).
  shell_detail::GroupPill* m_pill;    // Owned (child).
  QPointer<QVariantAnimation> m_pulse;  // Owned (child) while it runs.
  state::ProviderSubscription m_groupSubscription;
  state::ProviderSubscription m_businessGroupsSubscription;
};

#pragma once
// The navigation shell: the window's main page once the user is signed in and the PIN is
// entered or created. It holds the eleven navigation entries (navigation_table.h), hides
// those the active group's permissions do not grant, and shows the screen of the active
// entry only (built afresh whenever its entry becomes active, cross-fading over 220 ms).
// Its parts (presentation/widgets/) only say what the user asked for; the shell decides.
//
//   width > 600    side rail (extended above 1200) | bar of open tabs, group switcher,
//                  account menu | content
//   width <= 600   content with the floating group switcher, bottom bar of the first
//                  four visible entries and "More"
//
// Open tabs are navigation indices in the order they were opened; the list is never
// empty, holds no repeats, and its active position lies inside it. They are saved as
// "desktop_open_tabs" (the indices as text) and "desktop_active_tab" (the active index)
// a moment after the last select, tab click or close (kSaveTabsDelay: saving writes the
// preference file, which taps in a row would do at every tap on the event loop) and at
// the latest when the shell goes (sign-out, quit), and restored when it starts; every
// permission change drops the tabs whose entries are no longer shown, keeping the active
// position rather than the active tab. Until the active group's permissions are known (a
// sign-in without cached groups shows the shell before the listing answers), the restored
// tabs are held whole: the shell shows those the permissions known so far let it, and
// brings back the rest, and the saved active tab, once the permissions arrive. What is
// saved meanwhile is the held list with the user's own opens, closes and choices applied.
#include "core/state/provider.h"
#include "core/theme/app_icons.h"
#include "data/models/business_group.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class GroupSwitcherFab;
class QHBoxLayout;
class QVBoxLayout;
class StagedBuild;

namespace shell {
class AccountButton;
class BottomBar;
class ContentHost;
class DividerLine;
class NavRail;
class TabStrip;
}  // namespace shell

class AppScaffold : public QWidget {
  Q_OBJECT
 public:
  // A navigation entry as the shell's parts show it (a view of its table row).
  struct NavItem {
    QString label;
    Glyph icon;
    Glyph activeIcon;
    std::optional<QString> permissionKey;
  };

  static constexpr int kNarrowMaxWidth = 600;     // this wide and narrower: the narrow layout
  static constexpr int kCompactRailMaxWidth = 1200;  // this wide and narrower: the compact rail
  static constexpr int kBottomBarEntries = 4;
  static constexpr int kFloatingSwitcherMargin = 10;  // the narrow layout's switcher from the content's corner
  static constexpr std::chrono::milliseconds kSaveTabsDelay{800};

  // Whether the shell is built at once, or over turns of the event loop: its frame a part
  // a turn (the rail, the tab bar, the content host, then what it watches), then its front
  // screen; the sign-in gate's switch waits for it beneath the PIN page's picture
  // (AnimatedSwitcher::Arrival::AsPicture), so that no one turn builds and polishes much
  // of it. A front screen that comes together over turns of its own keeps the shell
  // building until it is whole. The open tabs are restored at once either way.
  enum class Build { AtOnce, FrontScreenLater };

  explicit AppScaffold(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);
  ~AppScaffold() override;

  // The eleven entries, by navigation index.
  [[nodiscard]] static const QList<NavItem>& navItems();
  // The navigation indices of the entries `permissions` let the user see, in list order.
  [[nodiscard]] static QList<int> visibleNavItems(const GroupPermissions& permissions);

  [[nodiscard]] const QList<int>& openTabs() const { return m_openTabs; }
  [[nodiscard]] int activeTabPosition() const { return m_activeTab; }
  [[nodiscard]] int activeNavIndex() const { return m_openTabs.at(m_activeTab); }
  [[nodiscard]] const QList<int>& visibleEntries() const { return m_visible; }
  [[nodiscard]] bool isWideLayout() const { return m_wide; }
  [[nodiscard]] bool isRailExtended() const { return m_wide && m_extended; }
  // The screen shown now (the only one that exists).
  [[nodiscard]] QWidget* currentScreen() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void render();
  // The parts of the frame, in the order they are built (Build).
  void buildRailPart();
  void buildTabBarPart();
  void buildContentPart();
  void watchState();
  // Keeps `staged` going, a turn at a time, until the front screen is whole, so that the
  // shell says it is whole (kStillBuilding false) once its screen is.
  void awaitWholeScreen(StagedBuild* staged);
  void restoreTabs();
  // Whether the group state says what the user may do (a group is active, or the groups
  // have loaded and there is none).
  [[nodiscard]] bool permissionsKnown() const;
  void sanitiseTabsForPermissions(const QList<int>& visible);
  void onNavDestinationSelected(int position, const QList<int>& visible);
  void onAllNavIndexSelected(int navIndex);
  void onTabTapped(int position);
  void closeTab(int position);
  // Saves the tabs after kSaveTabsDelay; writeTabs() saves them now.
  void persistTabs();
  void writeTabs() const;
  void showMoreSheet(const QList<int>& visible);
  void showSignOutDialog();
  void showAccountMenu();
  [[nodiscard]] static QCoro::Task<void> signOutFlow(QPointer<AppScaffold> self, state::ProviderContainer* container);
  void pushProfileEdit();

  QWidget* buildNavRail();
  QWidget* buildTabBar();
  QWidget* buildBottomNav();
  QWidget* buildUserProfile();
  void buildProfileItem();
  void renderProfileItem();
  void placeFloatingSwitcher();

  state::ProviderContainer& m_container;  // Not owned; outlives the shell.
  QList<int> m_openTabs{0};
  int m_activeTab = 0;
  QList<int> m_visible;
  // The tabs as restored, kept while the permissions are not known yet.
  struct HeldTabs {
    QList<int> tabs;
    int activeIndex = 0;
  };
  std::optional<HeldTabs> m_heldTabs;
  bool m_wide = true;
  bool m_extended = false;
  bool m_frontScreenLater = false;  // the front screen is not built yet (Build::FrontScreenLater)
  bool m_frameBuilt = false;        // every part of the frame is there (Build::FrontScreenLater)
  bool m_tabsBeforeRail = false;    // the next render makes the tabs before the rail (watchState)

  QHBoxLayout* m_root = nullptr;    // Owned (this widget's layout).
  QVBoxLayout* m_column = nullptr;  // Owned (m_root): the tab bar, content and bottom bar.

  shell::NavRail* m_rail = nullptr;               // Owned (child).
  shell::DividerLine* m_railDivider = nullptr;    // Owned (child).
  QWidget* m_tabBar = nullptr;                    // Owned (child).
  shell::TabStrip* m_tabs = nullptr;              // Owned (tab bar).
  GroupSwitcherFab* m_tabBarSwitcher = nullptr;   // Owned (tab bar).
  shell::AccountButton* m_account = nullptr;      // Owned (tab bar).
  shell::ContentHost* m_content = nullptr;        // Owned (child).
  GroupSwitcherFab* m_floatingSwitcher = nullptr; // Owned (content host).
  shell::BottomBar* m_bottomBar = nullptr;        // Owned (child).

  QTimer m_saveTabs;  // single shot: the tabs changed and are not saved yet

  state::ProviderSubscription m_permissionsSubscription;
  state::ProviderSubscription m_groupStateSubscription;
  state::ProviderSubscription m_profileSubscription;
  state::ProviderSubscription m_sessionSubscription;
};

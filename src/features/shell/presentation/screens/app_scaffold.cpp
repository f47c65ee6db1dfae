/*
 * Keeps a list of open tabs as navigation indices and redraws the whole shell from it. A tap in
 * the rail, bottom bar, More sheet or tab strip changes m_openTabs and m_activeTab, then calls
 * render() and persistTabs(). render() reads the permissions, drops the tabs they refuse, chooses
 * the wide or narrow parts and hands the content host the active screen. m_heldTabs shadows the
 * open tabs until the permissions are known, so the handlers change both. The tabs are restored
 * before the parts are built, and render() does nothing until watchState() has run.
 */
#include "features/shell/presentation/screens/app_scaffold.h"

#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/providers/user_provider.h"
#include "core/services/preferences.h"
#include "core/services/record_outbox.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/widgets/outbox_damage_notice.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/shell/navigation_table.h"
#include "features/shell/presentation/widgets/account_button.h"
#include "features/shell/presentation/widgets/account_menu.h"
#include "features/shell/presentation/widgets/bottom_bar.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "features/shell/presentation/widgets/divider_line.h"
#include "features/shell/presentation/widgets/group_switcher_fab.h"
#include "features/shell/presentation/widgets/more_sheet.h"
#include "features/shell/presentation/widgets/nav_rail.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "features/shell/presentation/widgets/sign_out_dialog.h"
#include "features/shell/presentation/widgets/surface_panel.h"
#include "features/shell/presentation/widgets/tab_strip.h"
#include "features/shell/screen_registry.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/user_avatar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString kOpenTabsKey = QStringLiteral("desktop_open_tabs");
const QString kActiveTabKey = QStringLiteral("desktop_active_tab");

// showMoreSheet() leaves out the first kBottomBarEntries visible entries because the bar shows
// them. If the two counts differed, an entry would appear in both places or in neither.
static_assert(AppScaffold::kBottomBarEntries == shell::BottomBar::kEntries);

// No key, or a key that matches none of these names, counts as granted, so a new permission name
// in the table hides nothing until it has a line here.
bool grants(const std::optional<QString>& key, const GroupPermissions& p) {
  if (!key) return true;
  if (*key == QLatin1String("sale")) return p.canSell;
  if (*key == QLatin1String("stock")) return p.canManageStock;
  if (*key == QLatin1String("products")) return p.canManageProducts;
  if (*key == QLatin1String("expenses")) return p.canManageExpenses;
  if (*key == QLatin1String("customers")) return p.canManageCustomers;
  return true;
}

}  // namespace

// ---- AppScaffold ------------------------------------------------------------------------

const QList<AppScaffold::NavItem>& AppScaffold::navItems() {
  // Filled on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const QList<NavItem> items = [] {
    QList<NavItem> list;
    for (int i = 0; i < kNavigationEntries; ++i) {
      const ShellEntry& entry = shellEntry(i);
      list.append(NavItem{entry.title, entry.icon, entry.activeIcon, entry.permission});
    }
    return list;
  }();
  return items;
}

// The result holds indices, not positions, and the two drift apart once an entry is refused. With
// 1 and 4 refused it is 0, 2, 3, 5 and so on, so position 1 stands for index 2.
// onNavDestinationSelected() turns one into the other.
QList<int> AppScaffold::visibleNavItems(const GroupPermissions& permissions) {
  QList<int> visible;
  for (int i = 0; i < kNavigationEntries; ++i) {
    if (grants(shellEntry(i).permission, permissions)) visible.append(i);
  }
  return visible;
}

AppScaffold::AppScaffold(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container), m_frontScreenLater(build == Build::FrontScreenLater) {
  setObjectName(QStringLiteral("appScaffold"));
  m_root = ui::row(0, this);
  m_saveTabs.setSingleShot(true);
  m_saveTabs.setInterval(kSaveTabsDelay);
  connect(&m_saveTabs, &QTimer::timeout, this, &AppScaffold::writeTabs);
  // Needs no widget, only the preferences, and comes first so that the first render() already
  // works on the saved tabs.
  restoreTabs();
  if (!m_frontScreenLater) {
    buildRailPart();
    buildTabBarPart();
    buildContentPart();
    watchState();
    return;
  }
  // Built at once, polished as it is shown, the frame held the gate's turn 12 to 19 ms
  // beside the PIN page's picture: its parts come a turn each, in the order they always
  // came (so the focus passes through them as before), then the front screen, beneath the
  // gate's picture of the PIN page until the shell is whole.
  auto* staged = new StagedBuild(this);
  // The order is also a dependency: the content part adds to m_column, which the tab bar part
  // makes, and watchState() declares the whole frame built.
  staged->then([this] { buildRailPart(); });
  staged->then([this] { buildTabBarPart(); });
  staged->then([this] { buildContentPart(); });
  staged->then([this] { watchState(); });
  staged->then([this, staged] {
    // Cleared before render(), which shows no screen while it is set; awaitWholeScreen() then has
    // a front screen to look at.
    m_frontScreenLater = false;
    render();
    awaitWholeScreen(staged);
  });
}

void AppScaffold::buildRailPart() {
  m_root->addWidget(buildNavRail());
  m_railDivider = new shell::DividerLine(Qt::Vertical, this);
  m_railDivider->setObjectName(QStringLiteral("railDivider"));
  m_root->addWidget(m_railDivider);
}

void AppScaffold::buildTabBarPart() {
  m_column = ui::column(0);
  m_column->addWidget(buildTabBar());
  m_root->addLayout(m_column, 1);
}

// The floating switcher is a child of the content host but in no layout, so it has to be placed by
// hand whenever the host changes size.
void AppScaffold::buildContentPart() {
  m_content = new shell::ContentHost(this);
  m_column->addWidget(m_content, 1);
  m_column->addWidget(buildBottomNav());
  m_floatingSwitcher = new GroupSwitcherFab(m_container, GroupSwitcherFab::Placement::Floating, m_content);
  connect(m_content, &shell::ContentHost::resized, this, &AppScaffold::placeFloatingSwitcher);
}

void AppScaffold::watchState() {
  // Set before anything is listened to: render() returns at once while this is false, so a call
  // from the subscriptions below would have no effect.
  m_frameBuilt = true;
  // Built at once, out of the window, the shell makes its rail compact and makes it again
  // extended, after its tabs, once the window gives it more width than kCompactRailMaxWidth:
  // the focus then passes the tabs before the rail's entries. Built over turns in the
  // window, it makes its tabs first there too, so that the keyboard goes the same way.
  m_tabsBeforeRail = m_frontScreenLater && width() > kCompactRailMaxWidth;
  buildProfileItem();
  // Records waiting to be sent that a damaged file may have lost are told of here.
  outboxnotice::watch(this, m_container.read(recordOutboxProvider));
  // The callback ignores its argument because render() reads the permissions itself.
  m_permissionsSubscription = m_container.listen(groupPermissionsProvider, [this](const GroupPermissions&) { render(); });
  // Permissions that arrive equal to the ones assumed tell the permissions' provider
  // nothing; the group state says when they are known.
  m_groupStateSubscription = m_container.listen(
      groupProvider, [this](GroupNotifier&) {
        // render() gives up the held tabs once the permissions are known, so after that the
        // group's changes cause no render here.
        if (m_heldTabs && permissionsKnown()) render();
      },
      false);
}

// Looks once per stage: an unfinished screen queues one more look, a finished one queues nothing
// and so lets the staged build end.
void AppScaffold::awaitWholeScreen(StagedBuild* staged) {
  // A screen that comes together over later turns itself (a widget of it still building)
  // keeps the shell building too, so that the gate's picture of the shell shows it whole.
  if (StagedBuild::stillBuilding(currentScreen())) staged->then([this, staged] { awaitWholeScreen(staged); });
}

AppScaffold::~AppScaffold() {
  // Quitting or signing out soon after a tap still keeps the tabs the user left.
  if (m_saveTabs.isActive()) writeTabs();
}

// Null until buildContentPart() has run, which in a staged build is some turns after the
// constructor.
QWidget* AppScaffold::currentScreen() const { return m_content ? m_content->current() : nullptr; }

// The rail reports a position among the entries render() last gave it. The handler reads m_visible
// at the click, not when connected, so that it translates the position with that same list.
QWidget* AppScaffold::buildNavRail() {
  m_rail = new shell::NavRail(this);
  connect(m_rail, &shell::NavRail::destinationChosen, this,
          [this](int position) { onNavDestinationSelected(position, m_visible); });
  connect(m_rail, &shell::NavRail::signOutRequested, this, &AppScaffold::showSignOutDialog);
  return m_rail;
}

QWidget* AppScaffold::buildTabBar() {
  auto* bar = new shell::SurfacePanel(shell::SurfacePanel::Bottom, this);
  bar->setObjectName(QStringLiteral("tabBar"));
  bar->setFixedHeight(shell::kTabBarHeight);
  m_tabBar = bar;
  auto* row = ui::row(0, bar);
  row->setContentsMargins(0, 0, ui::kGapLarge, 1);  // clear of the panel's bottom line
  m_tabs = new shell::TabStrip(bar);
  connect(m_tabs, &shell::TabStrip::tabTapped, this, &AppScaffold::onTabTapped);
  connect(m_tabs, &shell::TabStrip::closeRequested, this, &AppScaffold::closeTab);
  row->addWidget(m_tabs, 1);
  m_tabBarSwitcher = new GroupSwitcherFab(m_container, GroupSwitcherFab::Placement::TabBar, bar);
  row->addWidget(m_tabBarSwitcher, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  row->addWidget(buildUserProfile(), 0, Qt::AlignVCenter);
  return bar;
}

// Made in the wide layout too: the parts of both layouts exist side by side, and render() only
// shows and hides them.
QWidget* AppScaffold::buildBottomNav() {
  m_bottomBar = new shell::BottomBar(this);
  connect(m_bottomBar, &shell::BottomBar::destinationChosen, this,
          [this](int position) { onNavDestinationSelected(position, m_visible); });
  connect(m_bottomBar, &shell::BottomBar::moreRequested, this, [this] { showMoreSheet(m_visible); });
  return m_bottomBar;
}

QWidget* AppScaffold::buildUserProfile() {
  m_account = new shell::AccountButton(this);
  connect(m_account, &shell::AccountButton::profileRequested, this, &AppScaffold::pushProfileEdit);
  connect(m_account, &QAbstractButton::clicked, this, &AppScaffold::showAccountMenu);
  return m_account;
}

void AppScaffold::showAccountMenu() {
  auto* menu = new shell::AccountMenu(this);
  connect(menu, &shell::AccountMenu::editProfileRequested, this, &AppScaffold::pushProfileEdit);
  connect(menu, &shell::AccountMenu::signOutRequested, this, &AppScaffold::showSignOutDialog);
  menu->adjustSize();
  // The menu must have its size before it is moved, since its width sets the offset. A button 60
  // wide and a menu 198 wide give x = -138, which lines up their right edges.
  menu->move(m_account->mapToGlobal(QPoint(m_account->width() - menu->width(), shell::kMenuOffset)));
  menu->show();
}

// The account avatar follows the profile and the session.
void AppScaffold::buildProfileItem() {
  m_profileSubscription =
      m_container.listen(currentUserProfileProvider, [this](CurrentUserProfileNotifier&) { renderProfileItem(); });
  m_sessionSubscription = m_container.listen(authStateProvider, [this](SessionNotifier&) { renderProfileItem(); });
}

// Chooses one of three faces from both states: the profile once there is one, a dimmed initial
// while it loads for a signed-in user, otherwise no avatar. The "state" property names the face
// chosen.
void AppScaffold::renderProfileItem() {
  const CurrentUserProfileState& profile = m_container.read(currentUserProfileProvider).state();
  const SessionState& session = m_container.read(authStateProvider).state();
  UserAvatar* avatar = m_account->avatar();
  const bool signedIn = session.loaded && session.user.has_value();
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(avatar->graphicsEffect());
  if (profile.profile) {
    const UserModel& p = *profile.profile;
    std::optional<QString> photo;
    // The image goes before the photo URL, and an empty string counts as missing, so an empty
    // image still lets the URL through.
    if (p.image && !p.image->isEmpty()) {
      photo = p.image;
    } else if (p.photoUrl && !p.photoUrl->isEmpty()) {
      photo = p.photoUrl;
    }
    avatar->setPhotoUrl(photo);
    avatar->setInitials(p.initials());
    // Qt deletes the old effect when null is set, which also ends the dimming left from loading.
    if (effect) avatar->setGraphicsEffect(nullptr);
    avatar->setProperty("state", QStringLiteral("profile"));
    avatar->show();
  } else if (profile.isLoading && signedIn) {
    // The name goes first, then the part of the email before the "@": no name and an email
    // starting "sara@" give "S". If both are empty the "?" below stays.
    const QString source = session.user->name && !session.user->name->isEmpty()
                               ? *session.user->name
                               : session.user->email.section(QLatin1Char('@'), 0, 0);
    QString initial = QStringLiteral("?");
    // A character outside the basic plane, such as an emoji, takes two QChars; taking just one
    // would leave half a character.
    if (!source.isEmpty()) initial = source.left(source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1).toUpper();
    avatar->setPhotoUrl(std::nullopt);
    avatar->setInitials(initial);
    if (!effect) {
      effect = new QGraphicsOpacityEffect(avatar);
      avatar->setGraphicsEffect(effect);
    }
    effect->setOpacity(0.6);
    avatar->setProperty("state", QStringLiteral("loading"));
    avatar->show();
  } else {
    avatar->hide();
    avatar->setProperty("state", QStringLiteral("none"));
  }
}

// Keeps the saved order but skips text that is no number, indices outside the table and repeats:
// "3", "x", "3", "12", "5" becomes 3, 5. If nothing is left, the members keep their defaults, one
// tab for entry 0, and no tabs are held.
void AppScaffold::restoreTabs() {
  auto settings = prefs::open();
  const QStringList saved = settings->value(kOpenTabsKey).toStringList();
  QList<int> restored;
  for (const QString& text : saved) {
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= kNavigationEntries) continue;
    if (!restored.contains(index)) restored.append(index);
  }
  if (restored.isEmpty()) return;
  int activeIndex = restored.first();
  const QVariant stored = settings->value(kActiveTabKey);
  if (stored.isValid()) {
    bool ok = false;
    const int value = stored.toInt(&ok);
    // An unreadable value becomes -1, which is in no list, so the lookup below falls back to the
    // first tab.
    activeIndex = ok ? value : -1;
  }
  m_openTabs = restored;
  // The preference stores an index, the member a position. With tabs 3 and 5, a saved 5 gives
  // position 1, while a saved 7 is not found (-1) and is raised to 0.
  m_activeTab = std::max(0, static_cast<int>(restored.indexOf(activeIndex)));
  // Comes after the two assignments above, since activeNavIndex() reads them.
  m_heldTabs = HeldTabs{restored, activeNavIndex()};
}

// Still loading or failed, with no active group, counts as not known, and the held tabs then stay
// held.
bool AppScaffold::permissionsKnown() const {
  const GroupState& groups = m_container.read(groupProvider).state();
  return groups.activeGroup || (!groups.isLoading && !groups.error);
}

// Tabs 1, 3, 5 with position 1 active (entry 3) become 3, 5 when entry 1 is refused; position 1
// stays, so entry 5 is now active. Had position 2 been active, it would be clamped to 1, still
// entry 5.
void AppScaffold::sanitiseTabsForPermissions(const QList<int>& visible) {
  QList<int> kept;
  for (int index : m_openTabs) {
    if (visible.contains(index)) kept.append(index);
  }
  // Falls back to entry 0 without asking `visible`, because activeNavIndex() needs at least one
  // open tab.
  if (kept.isEmpty()) {
    m_openTabs = {0};
    m_activeTab = 0;
    return;
  }
  // `kept` is drawn from m_openTabs in order, so equal sizes mean nothing was dropped.
  if (kept.size() == m_openTabs.size()) return;
  m_openTabs = kept;
  m_activeTab = std::clamp(m_activeTab, 0, static_cast<int>(kept.size()) - 1);
}

void AppScaffold::onNavDestinationSelected(int position, const QList<int>& visible) {
  if (position < 0 || position >= visible.size()) return;
  // `visible` may be m_visible itself, which render() replaces further down this call; the index
  // is passed on by value, so that does no harm.
  onAllNavIndexSelected(visible[position]);
}

// Takes a navigation index. An entry that is already open is only made active, which keeps the
// list free of repeats; a new one goes to the end.
void AppScaffold::onAllNavIndexSelected(int navIndex) {
  if (navIndex < 0 || navIndex >= kNavigationEntries) return;
  const int open = m_openTabs.indexOf(navIndex);
  if (open >= 0) {
    m_activeTab = open;
  } else {
    m_openTabs.append(navIndex);
    m_activeTab = static_cast<int>(m_openTabs.size()) - 1;
  }
  // render() may replace m_openTabs with the held list, so the choice has to be in that list
  // before render() is called.
  if (m_heldTabs) {
    if (!m_heldTabs->tabs.contains(navIndex)) m_heldTabs->tabs.append(navIndex);
    m_heldTabs->activeIndex = navIndex;
  }
  render();
  persistTabs();
}

void AppScaffold::onTabTapped(int position) {
  if (position < 0 || position >= m_openTabs.size()) return;
  m_activeTab = position;
  // Stored as an index because positions differ between the lists: with 1, 3, 5 held and 3, 5
  // shown, position 0 on screen is position 1 in the held list.
  if (m_heldTabs) m_heldTabs->activeIndex = m_openTabs.at(position);
  render();
  persistTabs();
}

// The last tab cannot be closed. With position 2 active, closing 0 moves it to 1, the same entry;
// closing the active tab activates its left neighbour, or the next tab if it was the first.
// Closing a tab to the right of the active one changes nothing else.
void AppScaffold::closeTab(int position) {
  if (m_openTabs.size() <= 1 || position < 0 || position >= m_openTabs.size()) return;
  const int closed = m_openTabs.takeAt(position);
  if (m_activeTab >= position) {
    m_activeTab = std::clamp(m_activeTab - 1, 0, static_cast<int>(m_openTabs.size()) - 1);
  }
  if (m_heldTabs) {
    m_heldTabs->tabs.removeOne(closed);
    // Read after m_activeTab has been corrected; before that the position could lie past the end
    // of the shortened list.
    m_heldTabs->activeIndex = activeNavIndex();
  }
  render();
  persistTabs();
}

// start() on a running timer begins the wait again, so taps at 0 and 500 ms lead to one write, at
// 1300 ms.
void AppScaffold::persistTabs() { m_saveTabs.start(); }

// While tabs are held, m_openTabs may lack those the permissions do not show yet; saving it then
// would lose them for good.
void AppScaffold::writeTabs() const {
  const QList<int>& open = m_heldTabs ? m_heldTabs->tabs : m_openTabs;
  QStringList tabs;
  for (int index : open) tabs << QString::number(index);
  auto settings = prefs::open();
  settings->setValue(kOpenTabsKey, tabs);
  settings->setValue(kActiveTabKey, m_heldTabs ? m_heldTabs->activeIndex : activeNavIndex());
}

void AppScaffold::render() {
  // Until its frame is whole (Build::FrontScreenLater), a resize has nothing to lay out.
  if (!m_frameBuilt) return;
  m_visible = visibleNavItems(m_container.read(groupPermissionsProvider));
  // The held tabs come back before the permission check so that they pass through it too, and both
  // steps come before activeNavIndex() is read for the bars and the content.
  if (m_heldTabs && permissionsKnown()) {
    m_openTabs = m_heldTabs->tabs;
    m_activeTab = std::max(0, static_cast<int>(m_openTabs.indexOf(m_heldTabs->activeIndex)));
    m_heldTabs.reset();
  }
  sanitiseTabsForPermissions(m_visible);

  // A width of 600 is narrow, 601 to 1200 wide with the compact rail, 1201 and more wide with the
  // extended one.
  m_wide = width() > kNarrowMaxWidth;
  m_extended = width() > kCompactRailMaxWidth;
  m_rail->setVisible(m_wide);
  m_railDivider->setVisible(m_wide);
  m_tabBar->setVisible(m_wide);
  m_bottomBar->setVisible(!m_wide);
  m_floatingSwitcher->setVisible(!m_wide);
  // The switcher floats in a band of its own at the foot, so that no screen's end lies
  // under it; the band is as tall as the pill in every face, so the screen stays put
  // while the groups load.
  m_content->setBottomInset(m_wide ? 0 : GroupSwitcherFab::pillHeight() + kFloatingSwitcherMargin);

  const int active = activeNavIndex();
  // Only the parts of the layout in use are filled. The others may hold old entries while hidden,
  // and are filled when a change of layout brings render() back here.
  if (m_wide) {
    // The exchange clears the flag as it reads it, so the tabs go ahead of the rail just once; the
    // call after the rail then repeats the same list.
    if (std::exchange(m_tabsBeforeRail, false)) m_tabs->setTabs(m_openTabs, m_activeTab);
    m_rail->setEntries(m_visible, active, m_extended);
    m_tabs->setTabs(m_openTabs, m_activeTab);
  } else {
    m_bottomBar->setEntries(m_visible, active);
  }
  if (!m_frontScreenLater) {
    // render() also runs on changes of width and permissions, so the host is given a way to build
    // the screen instead of a new screen each time.
    m_content->showScreen(active, [this, active] { return ScreenRegistry::build(active, m_container); });
  }
  placeFloatingSwitcher();
}

// Sits in the lower left corner: in a host 700 high, a switcher 44 high goes to x = 10, y = 700 -
// 44 - 10 = 646. It is raised because a screen shown since may lie above it.
void AppScaffold::placeFloatingSwitcher() {
  if (!m_floatingSwitcher || m_wide) return;
  m_floatingSwitcher->adjustSize();
  const QSize size = m_floatingSwitcher->sizeHint();
  m_floatingSwitcher->setGeometry(kFloatingSwitcherMargin, m_content->height() - size.height() - kFloatingSwitcherMargin,
                                  size.width(), size.height());
  m_floatingSwitcher->raise();
}

void AppScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() > kNarrowMaxWidth;
  const bool extended = width() > kCompactRailMaxWidth;
  // Renders only when a limit is crossed: 900 to 1000 changes nothing here, 1200 to 1201 extends
  // the rail.
  if (wide != m_wide || extended != m_extended) render();
}

void AppScaffold::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
      event->type() == QEvent::StyleChange) {
    // The chevron is a pixmap already coloured, so a new palette does not reach it by itself. The
    // button is missing until a staged build has made the tab bar.
    if (m_account) m_account->refreshChevron();
    update();
  }
}

void AppScaffold::showMoreSheet(const QList<int>& visible) {
  // What the bottom bar has no room for: of 0, 2, 3, 5, 6, 7 the sheet gets 6 and 7, and with four
  // entries or fewer it gets none. It reports navigation indices, so its handler needs no
  // translation from positions.
  auto* sheet = new shell::MoreSheet(visible.mid(kBottomBarEntries), activeNavIndex());
  QPointer<AppScaffold> self(this);
  connect(sheet, &shell::MoreSheet::entryChosen, this, [self](int navIndex) {
    if (!self) return;
    self->onAllNavIndexSelected(navIndex);
    if (auto* top = BottomSheet::topmost(self)) top->done();
  });
  connect(sheet, &shell::MoreSheet::signOutRequested, this, [self] {
    if (!self) return;
    if (auto* top = BottomSheet::topmost(self)) top->done();
    self->showSignOutDialog();
  });
  BottomSheet::Options options;
  options.cornerRadius = 20;
  options.showHandle = true;
  BottomSheet::open(this, sheet, options);
}

void AppScaffold::showSignOutDialog() {
  async::start(signOutFlow(QPointer<AppScaffold>(this), &m_container), QStringLiteral("Sign-out"));
}

// Static, with a guarded pointer to the shell and a plain one to the container, because the shell
// may be deleted while the flow waits; the container outlives it.
QCoro::Task<void> AppScaffold::signOutFlow(QPointer<AppScaffold> self, state::ProviderContainer* container) {
  if (!self) co_return;
  // Taken now: the gate may replace the shell as soon as the session ends.
  QPointer<AppNavigator> navigator(AppNavigator::of(self));
  // A dialog that ends without an answer gives an invalid value, which reads as false and leaves
  // the user signed in.
  const QVariant confirmed = co_await showBarrierDialog(self, shell::signOutDialogContent(), true);
  if (!confirmed.toBool()) co_return;
  // A failure ends the flow here and reaches the log through async::start.
  co_await container->read(authProvider).signOutAndClearPin();
  // Checked again after the waits, during which the event loop ran and the navigator may have
  // gone.
  if (!navigator) co_return;
  async::start(navigator->replaceAll(new AuthWrapper(*container), fadeRoute()),
               QStringLiteral("Showing the sign-in page"));
}

// ProfileEdit is 11, past the last navigation entry, so it can never be a tab and is pushed as a
// page over the shell. The navigator is checked first so that no screen is built without a place
// to go.
void AppScaffold::pushProfileEdit() {
  auto* navigator = AppNavigator::of(this);
  if (!navigator) return;
  async::start(navigator->push(ScreenRegistry::build(ShellScreen::ProfileEdit, m_container), slideRoute()),
               QStringLiteral("Opening the profile editor"));
}

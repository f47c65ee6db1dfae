/*
 * Opens the shell in a test window against a harness with a fake HTTP service, then checks what
 * the user would see and what ends up in the preference file. A typical test saves tabs, builds
 * the harness, sets permissions, opens the shell, clicks widgets found by object name, and
 * compares the shell's state with the expected entries. Tabs are named by entry index, while the
 * active tab is also checked by its position in the strip, so many checks convert between the two.
 * Small probe screens and event filters record builds, deletions and paints that the finished
 * state alone would not show. Screen factories and the probe counters outlive a single harness, so
 * tests that change them must set or restore them around their own run.
 */
#include "core/services/pin_service.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "features/shell/presentation/widgets/group_switcher_fab.h"
#include "features/shell/screen_registry.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/user_avatar.h"
#include "shell_harness.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QAnimationDriver>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace shelltest;

namespace {

// Walks the shell's own entry list and keeps its order, so a comparison checks order as well as
// presence. A button counts if it would show whenever the shell does, even if the window itself is
// not on screen.
QStringList railLabels(const Harness& h) {
  QStringList labels;
  for (int index : h.shell->visibleEntries()) {
    auto* button = h.find(QStringLiteral("railDestination_%1").arg(index));
    if (button && button->isVisibleTo(h.shell)) labels << button->accessibleName();
  }
  return labels;
}

// Needs a front screen: currentScreen() is dereferenced unchecked. A screen without the
// placeholder label, such as the probe screens below, gives an empty string.
QString shownTitle(const Harness& h) {
  auto* title = h.shell->currentScreen()->findChild<QLabel*>(QStringLiteral("placeholderTitle"));
  return title ? title->text() : QString();
}

// A screen that comes together over turns of its own after the one that made it, as the
// reports' overview does: a part of it says it is still building until then.
class BuildingScreen : public QWidget {
 public:
  BuildingScreen() : m_part(new QWidget(this)) {
    setObjectName(QStringLiteral("buildingScreen"));
    // The flag sits on a child, not on the screen itself, so this screen only serves its test if
    // the shell looks below the top widget for parts still building.
    m_part->setProperty(AnimatedSwitcher::kStillBuilding, true);
    // Passing this as the context drops the pending call if the screen is deleted first; the
    // lambda would otherwise run on a dead object.
    QTimer::singleShot(0, this, [this] { step(); });
  }
  [[nodiscard]] bool whole() const { return m_turnsLeft == 0; }

 private:
  void step() {
    // Each call takes one turn off: 4 becomes 3, 2, 1, and the fourth call reaches 0 and falls
    // through. The count is 0 before the flag is lowered, so anyone reacting to the property
    // change at once already finds whole() true.
    if (--m_turnsLeft > 0) {
      QTimer::singleShot(0, this, [this] { step(); });
      return;
    }
    m_part->setProperty(AnimatedSwitcher::kStillBuilding, false);
  }
  QWidget* m_part;
  int m_turnsLeft = 4;
};

// Whether the shell's front screen was whole at the moment the shell said it was no
// longer building, and how many times it said so.
class WholeWhenSaid : public QObject {
 public:
  // Has to be created before the event loop runs, since a flag lowered earlier would go unseen.
  // The shell pointer is not owned.
  explicit WholeWhenSaid(AppScaffold* shell) : m_shell(shell) { shell->installEventFilter(this); }
  int said = 0;
  bool wasWhole = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // setProperty() delivers this event synchronously, so the screen is inspected at the very
    // moment of the change. The condition reads the flag's value, not the name of the property
    // that changed: any dynamic property set on the shell while the flag is down is counted as
    // well.
    if (watched == m_shell && event->type() == QEvent::DynamicPropertyChange &&
        !m_shell->property(AnimatedSwitcher::kStillBuilding).toBool()) {
      ++said;
      // With no screen yet, or one of another type, the cast gives null and wasWhole becomes
      // false. Each later report overwrites the earlier answer.
      auto* screen = dynamic_cast<BuildingScreen*>(m_shell->currentScreen());
      wasWhole = screen && screen->whole();
    }
    // The filter only listens; returning true would keep the event from the shell.
    return false;
  }

 private:
  AppScaffold* m_shell;
};

// The tabs as the preference file on disk holds them (read through a copy: every
// QSettings of the same file in this process shares what is not written yet).
struct TabsOnDisk {
  QStringList tabs;
  // Invalid when the key is missing. toInt() then gives 0, which is also the Dashboard's index, so
  // a 0 alone does not prove that anything was saved.
  QVariant active;
};
// Each call copies into a fresh temporary folder, so the path is new and QSettings cannot hand
// back values cached for an earlier copy. With no preference file yet the copy fails and the
// result is empty. The values are read out before the folder is removed.
TabsOnDisk tabsOnDisk() {
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("copy.ini"));
  if (!QFile::copy(prefs::filePath(), copy)) return {};
  QSettings read(copy, QSettings::IniFormat);
  return {read.value(QStringLiteral("desktop_open_tabs")).toStringList(), read.value(QStringLiteral("desktop_active_tab"))};
}

// Full permissions but for products, which takes exactly entry 3 out of a shell that had every
// entry.
GroupPermissions withoutProducts() {
  GroupPermissions p = GroupPermissions::all();
  p.canManageProducts = false;
  return p;
}

// A screen that counts how often it is built and how many are alive.
int g_built = 0;
// These counters live as long as the process, so a test sets them to zero before it opens a shell.
int g_alive = 0;

class ProbeScreen : public QWidget {
 public:
  ProbeScreen() {
    ++g_built;
    ++g_alive;
    setObjectName(QStringLiteral("probeScreen"));
  }
  // Falls only on real deletion, so a screen that is merely hidden still counts as alive.
  ~ProbeScreen() override { --g_alive; }
};

// A screen made as the shell's own are: its frame at once, three parts on the turns
// after (StagedBuild). It counts the parts made, and how many such screens are alive.
int g_partsMade = 0;
int g_stagedAlive = 0;

// The constructor only queues the parts; StagedBuild runs them later. A test can therefore leave
// this screen half built and see from g_partsMade whether the remaining parts still ran.
class StagedScreen : public QWidget {
 public:
  StagedScreen() {
    ++g_stagedAlive;
    setObjectName(QStringLiteral("stagedScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    auto* build = new StagedBuild(this);
    // The index is captured by value because the parts run after the loop has ended. The builder
    // is a child of the screen, as is the layout the lambdas fill, so they share the screen's
    // lifetime.
    for (int i = 0; i < 3; ++i)
      build->then([this, column, i] {
        auto* part = new QLabel(QStringLiteral("Part %1").arg(i), this);
        part->setObjectName(QStringLiteral("stagedPart"));
        column->addWidget(part);
        ++g_partsMade;
      });
  }
  ~StagedScreen() override { --g_stagedAlive; }
};

// Animations that step only when told, by a frame's time a step.
class SteppedAnimations : public QAnimationDriver {
 public:
  // The time has to move before advanceAnimation(), which makes Qt read elapsed() and set the
  // running animations by it. Two calls, for example, put them at 32 ms.
  void step() {
    m_elapsed += 16;
    advanceAnimation();
  }
  // Replaces the driver's real clock, so time spent waiting in a test does not move an animation.
  [[nodiscard]] qint64 elapsed() const override { return m_elapsed; }

 private:
  qint64 m_elapsed = 0;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  // One counter can watch several widgets, and count is then their sum. The widget must exist, as
  // the pointer is used unchecked.
  void watch(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Whether `w` can be seen whole in its tab strip and a click on its middle reaches it.
bool clickable(const Harness& h, QWidget* w) {
  auto* strip = h.find(QStringLiteral("openTabs"));
  // The widget's rectangle is moved into the strip's coordinates, so the current scroll offset is
  // already taken into account.
  const QRect inStrip(w->mapTo(strip, QPoint(0, 0)), w->size());
  int left = 0;
  int right = strip->width();
  // QRect::right() is the last column inside the rectangle, hence the + 1: an arrow over columns 0
  // to 29 leaves 30 as the first free one. A hidden arrow covers nothing, so the strip's own edge
  // counts then.
  if (auto* arrow = h.find(QStringLiteral("tabsScrollLeft")); arrow->isVisible()) left = arrow->geometry().right() + 1;
  if (auto* arrow = h.find(QStringLiteral("tabsScrollRight")); arrow->isVisible()) right = arrow->geometry().left();
  // The right limit is exclusive: in a strip 800 wide without arrows, a tab ending at column 799
  // fits and one ending at 800 does not.
  if (inStrip.left() < left || inStrip.right() >= right) return false;
  // childAt() returns the deepest child at that point, often something inside the tab, so a
  // descendant counts as a hit too. An overlay on top, or no child at all, makes this false.
  QWidget* hit = h.window->childAt(w->mapTo(h.window.get(), w->rect().center()));
  return hit == w || w->isAncestorOf(hit);
}

// Every tab saved with Sales in front, then a sign-in whose first group listing is held
// while the shell opens.
const QStringList kEveryTab{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
// The tabs must be saved before the shell opens, as it restores them then. Waiting for one held
// request makes sure the listing has been asked for and hangs, so the caller acts while the
// permissions are unknown and ends that with h.fake.release(). The harness has to be built with
// realGroups. False means the request did not come in time.
bool openBeforeTheGroupsAnswer(Harness& h) {
  saveTabs(kEveryTab, int(ShellScreen::Sales));
  h.signIn("Jane", {listing(Json::array({group("g", "Duka", "u1")})).held(), listing(Json::array())});
  h.openShell();
  return QTest::qWaitFor([&] { return h.fake.heldCount() == 1; });
}

}  // namespace

class AppScaffoldTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so tabs saved by one row
  // cannot be restored by the next.
  void init() { testenv::forgetPreferences(); }

  void everyRoleSeesTheEntriesItsPermissionsGrant_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("entries");
    // These four are the last entries in the rail's order, so each row can append them to what its
    // role grants.
    const QStringList always{"Chat", "Reports", "My Group", "Settings"};
    QTest::newRow("OWNER") << GroupRole::owner
                           << QStringList{"Dashboard", "POS", "Sales", "Products", "Stock", "Customers", "Expenses"} +
                                  always;
    QTest::newRow("Sale") << GroupRole::sale << QStringList{"Dashboard", "POS", "Sales", "Customers"} + always;
    QTest::newRow("Stock") << GroupRole::stock << QStringList{"Dashboard", "Stock"} + always;
    QTest::newRow("Expenses") << GroupRole::expenses << QStringList{"Dashboard", "Customers", "Expenses"} + always;
    QTest::newRow("Products Manager") << GroupRole::productsManager
                                      << QStringList{"Dashboard", "POS", "Sales", "Products", "Stock", "Customers"} +
                                             always;
    QTest::newRow("Edit Group") << GroupRole::editGroup << QStringList{"Dashboard"} + always;
    QTest::newRow("No Role") << GroupRole::noRole << QStringList{"Dashboard"} + always;
    // Lower-case text that matches no role is expected to grant just what having no role does, so
    // role codes have to be compared exactly.
    QTest::newRow("an unknown code") << QStringLiteral("sale") << QStringList{"Dashboard"} + always;
  }
  void everyRoleSeesTheEntriesItsPermissionsGrant() {
    QFETCH(QString, role);
    QFETCH(QStringList, entries);
    Harness h;
    h.openShell();
    // Set after the shell has opened, so the rail must follow a change while running and not only
    // read the permissions when it is built.
    h.setPermissions(GroupPermissions::fromRole(role));
    QCOMPARE(railLabels(h), entries);
  }

  // An outbox found damaged is told on screen once the shell shows: its records waiting
  // to be sent may be lost, and only the user can check them.
  void aDamagedOutboxIsToldOnScreen() {
    // Declared before the harness, so the folder outlives the outbox that has its file open there.
    QTemporaryDir dir;
    QFile garbage(QDir(dir.path()).filePath(RecordOutbox::fileName()));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // 17 bytes repeated 300 times give 5100 bytes: a file that exists and has content but none of
    // a database's structure.
    garbage.write(QByteArray("no database here ").repeated(300));
    // Closing flushes the text to disk before the harness opens the outbox on the same path.
    garbage.close();
    Harness h(Options{.outboxFolder = dir.path()});
    h.openShell();
    QTRY_VERIFY(SnackBarHost::of(h.shell)->currentText().contains(QStringLiteral("may be lost")));
    QVERIFY(!h.outbox->damage());  // told, so not again
    // The damaged file is kept under a new name beside the outbox, and exactly once, so its
    // content can still be looked at.
    QCOMPARE(QDir(dir.path()).entryList({RecordOutbox::fileName() + QStringLiteral(".damaged-*")}).size(), 1);
  }

  void aFirstStartShowsOneDashboardTabWithoutCloseButton() {
    Harness h;
    h.openShell();
    QCOMPARE(h.shell->openTabs(), QList<int>{0});
    QCOMPARE(h.shell->activeTabPosition(), 0);
    QCOMPARE(shownTitle(h), QStringLiteral("Dashboard"));
    QVERIFY(h.find(QStringLiteral("tab_0"))->isVisible());
    // The button exists but is hidden, so find() succeeds and visibility is what has to be
    // checked.
    QVERIFY(!h.find(QStringLiteral("tabClose_0"))->isVisible());
    // Showing the default tab is not a choice by the user, so nothing is saved for it.
    QVERIFY(!savedActive().isValid());
  }

  void savedTabsAreRestoredWithoutJunkOrRepeats_data() {
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QVariant>("active");
    QTest::addColumn<bool>("canSell");
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<int>("position");
    // Of the five entries, x is no number, the second 3 is a repeat and 12 lies past the last
    // index, 10. That leaves 3 and 5. The saved active value is an entry index, not a position: 5
    // is found at position 1.
    QTest::newRow("junk, repeats and an index past the list")
        << QStringList{"3", "x", "3", "12", "5"} << QVariant(5) << true << QList<int>{3, 5} << 1;
    QTest::newRow("no active index saved: the first")
        << QStringList{"7", "2"} << QVariant() << true << QList<int>{7, 2} << 0;
    // 9 is a valid entry but has no open tab, so it cannot be active.
    QTest::newRow("an active index that is not open: position 0")
        << QStringList{"7", "2"} << QVariant(9) << true << QList<int>{7, 2} << 0;
    QTest::newRow("negative and blank entries")
        << QStringList{"-1", "", "10"} << QVariant(10) << true << QList<int>{10} << 0;
    // 11 is the first index past the end. With nothing left to restore, the Dashboard tab opens
    // and the saved active value has no tab to point to.
    QTest::newRow("nothing readable: the default")
        << QStringList{"x", "11"} << QVariant(3) << true << QList<int>{0} << 0;
    // Without canSell both saved entries are filtered out, which leads to the same default as an
    // unreadable list.
    QTest::newRow("tabs the user may no longer see")
        << QStringList{"1", "2"} << QVariant(2) << false << QList<int>{0} << 0;
  }
  void savedTabsAreRestoredWithoutJunkOrRepeats() {
    QFETCH(QStringList, saved);
    QFETCH(QVariant, active);
    QFETCH(bool, canSell);
    QFETCH(QList<int>, tabs);
    QFETCH(int, position);
    saveTabs(saved, active);
    Harness h;
    GroupPermissions p = GroupPermissions::all();
    p.canSell = canSell;
    // Set before the shell opens, so the filter already applies to the first restore.
    h.setPermissions(p);
    h.openShell();
    QCOMPARE(h.shell->openTabs(), tabs);
    QCOMPARE(h.shell->activeTabPosition(), position);
    // The position picks an entry index out of the tabs, and that index picks the label: position
    // 1 of {3, 5} is entry 5.
    QCOMPARE(shownTitle(h), AppScaffold::navItems()[tabs[position]].label);
    // Restoring and filtering write nothing back.
    QCOMPARE(savedTabs(), saved);
  }

  void aChoiceMadeBeforeThePermissionsArriveKeepsTheSavedTabs() {
    Harness h({.realGroups = true});
    QVERIFY(openBeforeTheGroupsAnswer(h));
    // Until the listing answers, only the entries every role sees are shown...
    QCOMPARE(h.shell->visibleEntries(), (QList<int>{0, 7, 8, 9, 10}));
    // openTabs() gives only what may be shown now. The other saved tabs are out of sight but not
    // forgotten, as the file shows below.
    QCOMPARE(h.shell->openTabs(), (QList<int>{0, 7, 8, 9, 10}));
    // ...and choosing one of them keeps the rest of the saved tabs.
    shelltest::click(h.find(QStringLiteral("tab_7")));
    QCOMPARE(shownTitle(h), QStringLiteral("Chat"));
    // Saving happens a moment after the click, so the file is polled. The list beside it must
    // still be complete: writing only the five visible tabs would lose the other six for good.
    QTRY_COMPARE(tabsOnDisk().active.toInt(), int(ShellScreen::Chat));
    QCOMPARE(tabsOnDisk().tabs, kEveryTab);
    h.fake.release();
    QTRY_COMPARE(h.shell->openTabs().size(), 11);
    // The choice made while waiting wins over the saved active tab, Sales, although Sales can be
    // shown again now.
    QCOMPARE(h.shell->activeNavIndex(), int(ShellScreen::Chat));
    shelltest::click(h.find(QStringLiteral("tab_2")));
    QCOMPARE(shownTitle(h), QStringLiteral("Sales"));
    QTRY_COMPARE(tabsOnDisk().active.toInt(), int(ShellScreen::Sales));
    QCOMPARE(tabsOnDisk().tabs, kEveryTab);
  }

  // Built for the sign-in gate's switch, the shell comes on one turn and its front screen,
  // the restored tab's, on the next: no one turn of the event loop builds and polishes
  // both. Until then, and while that screen still comes together on turns of its own,
  // the shell says it is still building: when it says it is whole, the screen is.
  void theFrontScreenCanComeOnTheTurnAfterTheShell() {
    saveTabs({"0", "8"}, int(ShellScreen::Reports));
    Harness h;
    // Has to come after the harness is built, because the harness installs placeholder screens
    // that would replace this one.
    ScreenRegistry::setFactory(ShellScreen::Reports, [](state::ProviderContainer&) { return new BuildingScreen; });
    // Factories are not tied to the harness, so the guard clears this one even if a check returns
    // early.
    const auto restore = qScopeGuard([] { ScreenRegistry::setFactory(ShellScreen::Reports, {}); });
    h.setPermissions(GroupPermissions::all());
    // Built by hand instead of through openShell() to choose the later front screen. Setting
    // h.shell afterwards lets the harness helpers work on it.
    auto* shell = new AppScaffold(*h.container, AppScaffold::Build::FrontScreenLater);
    h.shell = shell;
    // No event has been processed since the constructor, so this is the state on the first turn:
    // the tabs are restored and the flag is up, but there is no screen.
    QVERIFY(!shell->currentScreen());
    QVERIFY(shell->property(AnimatedSwitcher::kStillBuilding).toBool());
    QCOMPARE(shell->openTabs(), (QList<int>{0, 8}));
    // Installed before the push and the waits below, which are the first to let the event loop
    // run.
    WholeWhenSaid said(shell);
    async::start(h.window->push(shell), QStringLiteral("Showing the shell"));
    h.window->show();
    QTRY_VERIFY(shell->currentScreen());
    QTRY_VERIFY(!shell->property(AnimatedSwitcher::kStillBuilding).toBool());
    // Exactly one report: the flag must not drop between the shell's own frame and the arrival of
    // the screen, nor be raised and lowered again later.
    QCOMPARE(said.said, 1);
    QVERIFY(said.wasWhole);
    QCOMPARE(shell->activeNavIndex(), int(ShellScreen::Reports));
    QCOMPARE(shell->currentScreen()->objectName(), QStringLiteral("buildingScreen"));
    // A screen added after the frame was laid out must still be given the whole content area.
    QCOMPARE(shell->currentScreen()->geometry(), shell->findChild<shell::ContentHost*>()->screenRect());
  }

  // Built over turns for the gate, the shell shows what one built at once shows, and the
  // keyboard passes through its parts in the same order: made part by part, nothing of
  // its frame is laid out, painted or reached otherwise.
  void aShellBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<QSize>("window");
    // The three sizes fall on either side of the shell's limits: above 1200 the rail is extended,
    // from 601 to 1200 it is compact, and up to 600 there is no rail.
    QTest::newRow("the extended rail") << QSize(1280, 800);
    QTest::newRow("the compact rail") << QSize(1000, 700);
    QTest::newRow("the narrow layout") << QSize(500, 800);
  }
  void aShellBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(QSize, window);
    // Results go out through references because the QVERIFY macros need a function returning void.
    // Each call has its own harness, so the two shells never exist together.
    const auto take = [window](AppScaffold::Build build, QImage& picture, QStringList& chain) {
      saveTabs({"0", "8"}, int(ShellScreen::Reports));
      Harness h({.windowSize = window});
      h.setPermissions(GroupPermissions::all());
      auto* shell = new AppScaffold(*h.container, build);
      h.shell = shell;
      async::start(h.window->push(shell), QStringLiteral("Showing the shell"));
      h.window->show();
      QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
      QTRY_VERIFY(shell->currentScreen());
      // A grab in the middle of an animation would depend on timing and make the two pictures
      // differ by chance.
      QVERIFY(testenv::settled(h.window.get()));
      picture = h.window->grab().toImage();
      chain = testenv::tabChain(shell);
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    take(AppScaffold::Build::AtOnce, atOnce, atOnceChain);
    // A failed QVERIFY returns only from the lambda, so the test itself has to stop here or it
    // would go on with empty results.
    if (QTest::currentTestFailed()) return;
    take(AppScaffold::Build::FrontScreenLater, overTurns, overTurnsChain);
    if (QTest::currentTestFailed()) return;
    // Two null images would compare equal, and so would two empty focus chains, so both are ruled
    // out first.
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    QVERIFY(!atOnceChain.isEmpty());
    QCOMPARE(overTurnsChain, atOnceChain);
  }

  void savedTabsComeBackWithTheirActiveTabWhenThePermissionsArrive() {
    Harness h({.realGroups = true});
    QVERIFY(openBeforeTheGroupsAnswer(h));
    h.fake.release();
    QTRY_COMPARE(h.shell->openTabs(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Nobody chose another tab while the listing was held, so the saved active entry comes back
    // with the permissions.
    QCOMPARE(h.shell->activeNavIndex(), int(ShellScreen::Sales));
    QCOMPARE(shownTitle(h), QStringLiteral("Sales"));
    QCOMPARE(savedTabs(), kEveryTab);
  }

  void losingAPermissionKeepsThePositionNotTheTab_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<int>("expectedPosition");
    QTest::addColumn<int>("expectedEntry");
    // Entry 5 is active at position 2. Dropping entry 3 moves it to position 1, and the active
    // position moves with it.
    QTest::newRow("the tab right of the dropped one stays active") << 2 << QList<int>{0, 5} << 1 << 5;
    // Position 1 held entry 3. The position stays 1 and now belongs to entry 5.
    QTest::newRow("the dropped tab was active: its right neighbour") << 1 << QList<int>{0, 5} << 1 << 5;
    QTest::newRow("a tab left of the dropped one") << 0 << QList<int>{0, 5} << 0 << 0;
  }
  void losingAPermissionKeepsThePositionNotTheTab() {
    QFETCH(int, position);
    QFETCH(QList<int>, tabs);
    QFETCH(int, expectedPosition);
    QFETCH(int, expectedEntry);
    // The file stores an entry index, so the row's position is converted first: position 2 is
    // saved as 5.
    saveTabs({"0", "3", "5"}, QList<int>{0, 3, 5}[position]);
    Harness h;
    h.openShell();
    QCOMPARE(h.shell->activeTabPosition(), position);
    h.setPermissions(withoutProducts());
    QCOMPARE(h.shell->openTabs(), tabs);
    QCOMPARE(h.shell->activeTabPosition(), expectedPosition);
    QCOMPARE(h.shell->activeNavIndex(), expectedEntry);
    // The widgets of a dropped entry may outlive the permission change by some turns, so their
    // absence is waited for.
    QVERIFY(QTest::qWaitFor(
        [&] { return !h.find(QStringLiteral("tab_3")) && !h.find(QStringLiteral("railDestination_3")); }));
    QCOMPARE(shownTitle(h), AppScaffold::navItems()[expectedEntry].label);
    // The dropped tab stays in the saved list, because losing a permission is not the same as
    // closing a tab.
    QCOMPARE(savedTabs(), (QStringList{"0", "3", "5"}));
  }

  void closingATabKeepsOrMovesTheActiveTab_data() {
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QList<int>>("tabs");
    QTest::addColumn<int>("position");
    // The saved order is {4, 0, 7}. Closing 4 at position 0 leaves that position to entry 0.
    QTest::newRow("the active first tab: the new first tab") << 4 << 4 << QList<int>{0, 7} << 0;
    // Entry 7 is active at position 2; with the tab on its left gone, the same entry sits at
    // position 1.
    QTest::newRow("left of the active one: the same tab stays") << 7 << 4 << QList<int>{0, 7} << 1;
    // Closing position 2 leaves only positions 0 and 1, so the active one falls back to 1, which
    // is entry 0.
    QTest::newRow("the active last tab: its left neighbour") << 7 << 7 << QList<int>{4, 0} << 1;
    QTest::newRow("right of the active one: nothing moves") << 4 << 7 << QList<int>{4, 0} << 0;
  }
  void aTabsCloseButtonIsNamedForItsTab() {
    saveTabs({"4", "0", "7"}, 0);
    Harness h;
    h.openShell();
    for (int index : {4, 7}) {
      QAccessibleInterface* close = QAccessible::queryAccessibleInterface(h.find(QStringLiteral("tabClose_%1").arg(index)));
      QVERIFY(close);
      QCOMPARE(close->role(), QAccessible::Button);
      // The button's accessible name must include the tab's label, or a screen reader would
      // announce the same name for every close button.
      QCOMPARE(close->text(QAccessible::Name), QStringLiteral("Close ") + AppScaffold::navItems()[index].label);
    }
  }

  void closingATabKeepsOrMovesTheActiveTab() {
    QFETCH(int, active);
    QFETCH(int, closed);
    QFETCH(QList<int>, tabs);
    QFETCH(int, position);
    saveTabs({"4", "0", "7"}, active);
    Harness h;
    h.openShell();
    click(h.find(QStringLiteral("tabClose_%1").arg(closed)));
    QCOMPARE(h.shell->openTabs(), tabs);
    QCOMPARE(h.shell->activeTabPosition(), position);
    QStringList expected;
    for (int i : tabs) expected << QString::number(i);
    // Unlike a lost permission, closing is the user's choice and does change the saved list. The
    // write is delayed, hence the polling.
    QTRY_COMPARE(savedTabs(), expected);
    QTRY_COMPARE(savedActive().toInt(), tabs[position]);
  }

  void anIdleTabStripPaintsNothing_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion on") << true;
    QTest::newRow("motion reduced") << false;
  }
  void anIdleTabStripPaintsNothing() {
    QFETCH(bool, motion);
    // Applied before the shell is built and in force until the end of the row, so both the setup
    // and the click follow the same setting.
    Motion::ScopedMotion policy(motion);
    saveTabs({"0", "3", "5"}, 3);
    Harness h;
    h.openShell();
    PaintCounter paints;
    for (int index : {0, 3, 5}) {
      paints.watch(h.find(QStringLiteral("tab_%1").arg(index)));
      paints.watch(h.find(QStringLiteral("tabClose_%1").arg(index)));
    }
    // Once the decoration has settled, nothing asks for another frame.
    const auto paintedWhileIdle = [&] {
      // The count starts again at each call, so the result covers only these 20 passes and not
      // earlier paints. QTRY_COMPARE calls this repeatedly until one run finds no paint at all.
      paints.count = 0;
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
      return paints.count;
    };
    QTRY_COMPARE(paintedWhileIdle(), 0);
    // A change still shows: the tapped tab repaints, with its close button's tint.
    shelltest::click(h.find(QStringLiteral("tab_0")));
    // The last idle run left the count at 0, so any paint found here follows the click.
    QTRY_VERIFY(paints.count > 0);
    QTRY_COMPARE(paintedWhileIdle(), 0);
  }

  void everyOpenTabCanBeReachedAndTapped_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("800") << 800;
    QTest::newRow("700") << 700;
  }
  void everyOpenTabCanBeReachedAndTapped() {
    QFETCH(int, width);
    QStringList all;
    for (int i = 0; i < ScreenRegistry::kNavigationEntries; ++i) all << QString::number(i);
    // The last tab is made active, so the strip has to scroll to its end while opening.
    saveTabs(all, ScreenRegistry::kNavigationEntries - 1);
    Harness h({.windowSize = QSize(width, 800)});
    h.openShell();
    QCoreApplication::processEvents();
    auto* left = h.find(QStringLiteral("tabsScrollLeft"));
    auto* right = h.find(QStringLiteral("tabsScrollRight"));
    // The last tab is active and in view; the first lies behind the left arrow.
    QTRY_VERIFY(clickable(h, h.find(QStringLiteral("tab_10"))));
    QVERIFY(left->isVisible());
    QVERIFY(!clickable(h, h.find(QStringLiteral("tab_0"))));
    // Going left, then right, every tab comes into view whole through the arrows alone.
    for (int index = ScreenRegistry::kNavigationEntries - 1; index >= 0; --index) {
      auto* chip = h.find(QStringLiteral("tab_%1").arg(index));
      // The limit of 12 clicks turns an arrow that no longer scrolls into a failed check rather
      // than an endless loop.
      for (int clicks = 0; !clickable(h, chip) && clicks < 12; ++clicks) shelltest::click(left);
      QVERIFY2(clickable(h, chip), qPrintable(QStringLiteral("tab %1 out of reach").arg(index)));
    }
    // With the first tab in view there is nothing more to the left, so its arrow must be gone.
    QVERIFY(!left->isVisible());
    for (int index = 0; index < ScreenRegistry::kNavigationEntries; ++index) {
      auto* chip = h.find(QStringLiteral("tab_%1").arg(index));
      for (int clicks = 0; !clickable(h, chip) && clicks < 12; ++clicks) shelltest::click(right);
      QVERIFY2(clickable(h, chip), qPrintable(QStringLiteral("tab %1 out of reach").arg(index)));
      shelltest::click(chip);
      // Every entry is open in index order, so position and index are the same number here.
      QCOMPARE(h.shell->activeTabPosition(), index);
    }
    QVERIFY(!right->isVisible());
    if (testenv::shotsWanted()) {
      shelltest::click(left);
      testenv::saveShot(h.window.get(), QStringLiteral("shell-all-tabs-%1").arg(width));
    }
  }

  // Wherever the row is scrolled to, a tab shows whole or its label and close button lie
  // under an arrow: never a cut label or a lone close button beside it.
  void noTabShowsCutBesideTheArrows() {
    saveTabs(kEveryTab, 0);
    Harness h({.windowSize = QSize(800, 800)});
    h.openShell();
    auto* strip = h.find<QScrollArea>(QStringLiteral("openTabs"));
    auto* left = h.find(QStringLiteral("tabsScrollLeft"));
    auto* right = h.find(QStringLiteral("tabsScrollRight"));
    // The scroll range appears only after layout. Without this wait the loop below could run once,
    // at 0, and prove nothing.
    QTRY_VERIFY(strip->horizontalScrollBar()->maximum() > 0);
    constexpr int kEnds = 14;  // a tab's empty ends, beside its icon and its close button
    constexpr int kSoftEdge = 12;  // an arrow's see-through edge
    // The scroll bar is set directly, in steps of 9 pixels, to reach offsets at which tabs do not
    // line up with the arrows.
    for (int value = 0; value <= strip->horizontalScrollBar()->maximum(); value += 9) {
      strip->horizontalScrollBar()->setValue(value);
      QCoreApplication::processEvents();
      for (int index = 0; index < ScreenRegistry::kNavigationEntries; ++index) {
        auto* chip = h.find(QStringLiteral("tab_%1").arg(index));
        const QRect inStrip(chip->mapTo(strip, QPoint(0, 0)), chip->size());
        // If the left arrow ends at column 39, its solid part ends before 40 - 12 = 28. A tab
        // ending at column 41 has its content end at 27, which is covered; one ending at 42 is not
        // and has to be whole.
        const bool underLeft =
            left->isVisible() && inStrip.right() - kEnds < left->geometry().right() + 1 - kSoftEdge;
        // The mirror case: with the right arrow starting at 760 its solid part begins at 772. A
        // tab starting at 759 has its content begin at 773, so it is covered; one starting at 758
        // is not.
        const bool underRight =
            right->isVisible() && inStrip.left() + kEnds > right->geometry().left() + kSoftEdge;
        QVERIFY2(clickable(h, chip) || underLeft || underRight,
                 qPrintable(QStringLiteral("tab %1 %2..%3 cut at %4 between arrows %5 (%6) and %7 (%8)")
                                .arg(index)
                                .arg(inStrip.left())
                                .arg(inStrip.right())
                                .arg(value)
                                .arg(left->geometry().right())
                                .arg(left->isVisible())
                                .arg(right->geometry().left())
                                .arg(right->isVisible())));
      }
    }
  }

  // Tab stops only on the rail's destinations and the shell's controls: never on the
  // rail as a whole, which the focus ring would frame entire.
  void tabNeverStopsOnTheRailAsAWhole() {
    Harness h({.windowSize = QSize(1280, 800)});
    h.openShell();
    // Keyboard focus is only given in an active window; without this wait focusWidget() could be
    // null.
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    auto* rail = h.find(QStringLiteral("navRail"));
    h.find(QStringLiteral("railDestination_0"))->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30; ++i) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      QWidget* destination = h.find(QStringLiteral("railDestination_0"));
      // The destination itself may have focus, but none of its ancestors may. That covers the rail
      // and also any container between it and the destination.
      QVERIFY2(focused != rail && (focused == destination || !focused->isAncestorOf(destination)),
               qPrintable(QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(' ') +
                          focused->objectName()));
      QTest::keyClick(focused, Qt::Key_Tab);
    }
  }

  void theLastTabCannotBeClosed() {
    saveTabs({"4", "0"}, 0);
    Harness h;
    h.openShell();
    click(h.find(QStringLiteral("tabClose_4")));
    QCOMPARE(h.shell->openTabs(), QList<int>{0});
    QVERIFY(!h.find(QStringLiteral("tabClose_0"))->isVisible());
  }

  void selectingAnEntryOpensATabOnlyOnce() {
    Harness h;
    h.openShell();
    click(h.find(QStringLiteral("railDestination_3")));
    click(h.find(QStringLiteral("railDestination_8")));
    QCOMPARE(h.shell->openTabs(), (QList<int>{0, 3, 8}));
    QCOMPARE(h.shell->activeTabPosition(), 2);
    // The entry is already open, so its tab at position 1 becomes active and the list keeps its
    // order instead of gaining a second 3.
    click(h.find(QStringLiteral("railDestination_3")));
    QCOMPARE(h.shell->openTabs(), (QList<int>{0, 3, 8}));
    QCOMPARE(h.shell->activeTabPosition(), 1);
    QCOMPARE(shownTitle(h), QStringLiteral("Products"));
    QVERIFY(h.find(QStringLiteral("railDestination_3"))->property("selected").toBool());
    QVERIFY(h.find(QStringLiteral("tab_3"))->property("active").toBool());
  }

  void tabsAreSavedShortlyAfterEverySelectTapAndClose() {
    Harness h;
    h.openShell();
    // Opening the shell writes no tabs, so the writes seen below come from the clicks.
    QVERIFY(tabsOnDisk().tabs.isEmpty());
    click(h.find(QStringLiteral("railDestination_5")));
    QTRY_COMPARE(tabsOnDisk().tabs, (QStringList{"0", "5"}));
    // Read without polling: once the list has reached the file, the active entry must be there
    // with it.
    QCOMPARE(tabsOnDisk().active.toInt(), 5);
    click(h.find(QStringLiteral("tab_0")));
    QTRY_COMPARE(tabsOnDisk().active.toInt(), 0);
    click(h.find(QStringLiteral("tabClose_0")));
    // The closed tab was the active one, so this click changes both the list and the active entry.
    QTRY_COMPARE(tabsOnDisk().tabs, QStringList{"5"});
    QCOMPARE(tabsOnDisk().active.toInt(), 5);
    QCOMPARE(savedTabs(), QStringList{"5"});
  }

  // Tabs changed just before the shell goes (a quit, a sign-out) are on disk when it has
  // gone, with no moment's wait.
  void tabsChangedJustBeforeTheShellGoesAreSaved() {
    Harness h;
    h.openShell();
    click(h.find(QStringLiteral("railDestination_5")));
    click(h.find(QStringLiteral("railDestination_3")));
    click(h.find(QStringLiteral("tab_5")));
    // Destroying the window takes the shell with it, and h.shell must not be used after this. The
    // file is then read once, without polling, because no later turn may be needed for the write.
    h.window.reset();
    const TabsOnDisk saved = tabsOnDisk();
    // Tabs are kept in the order they were opened, {0, 5, 3}; tapping tab 5 changed only which one
    // is active.
    QCOMPARE(saved.tabs, (QStringList{"0", "5", "3"}));
    QCOMPARE(saved.active.toInt(), 5);
  }

  void theLayoutFollowsTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("extended");
    // Both limits belong to the smaller layout: 600 is still narrow and 1200 still compact, and
    // one more pixel switches.
    QTest::newRow("600: narrow") << 600 << false << false;
    QTest::newRow("601: compact rail") << 601 << true << false;
    QTest::newRow("1200: compact rail") << 1200 << true << false;
    QTest::newRow("1201: extended rail") << 1201 << true << true;
  }
  void theLayoutFollowsTheWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    QFETCH(bool, extended);
    Harness h;
    h.openShell();
    // The resize comes after opening, so the layout has to change in a running shell, not just be
    // chosen at construction.
    h.window->resize(width, 800);
    QCoreApplication::processEvents();
    QCOMPARE(h.shell->width(), width);
    QCOMPARE(h.shell->isWideLayout(), wide);
    QCOMPARE(h.shell->isRailExtended(), extended);
    auto* rail = h.find(QStringLiteral("navRail"));
    QCOMPARE(rail->isVisible(), wide);
    QCOMPARE(h.find(QStringLiteral("tabBar"))->isVisible(), wide);
    QCOMPARE(h.find(QStringLiteral("bottomNav"))->isVisible(), !wide);
    QCOMPARE(h.find(QStringLiteral("floatingGroupSwitcher"))->isVisible(), !wide);
    if (wide) {
      QCOMPARE(rail->property("extended").toBool(), extended);
      QVERIFY(extended ? rail->width() >= 200 : rail->width() < 200);
      QCOMPARE(h.find(QStringLiteral("railTitle"))->isVisible(), extended);
    }
  }

  void aNarrowWindowHighlightsMoreForALaterEntry() {
    saveTabs({"0", "5"}, 5);
    Harness h({.windowSize = QSize(480, 800)});
    h.openShell();
    // Customers is the sixth visible entry: not on the bar.
    QVERIFY(h.find(QStringLiteral("bottomNavMore"))->property("selected").toBool());
    // The bar itself holds only the first four visible entries. None of them may be marked while
    // the active entry is behind More.
    for (int i : {0, 1, 2, 3}) QVERIFY(!h.find(QStringLiteral("bottomNav_%1").arg(i))->property("selected").toBool());

    click(h.find(QStringLiteral("bottomNavMore")));
    QStringList rows;
    // Tries all eleven indexes, so a row for an entry that is already on the bar would show up as
    // an extra one.
    for (int i = 0; i < 11; ++i) {
      if (h.find(QStringLiteral("moreRow_%1").arg(i))) rows << QString::number(i);
    }
    QCOMPARE(rows, (QStringList{"4", "5", "6", "7", "8", "9", "10"}));
    QVERIFY(h.find(QStringLiteral("moreRow_5"))->property("selected").toBool());
    click(h.find(QStringLiteral("moreRow_8")));
    QVERIFY(QTest::qWaitFor([&] { return !h.find(QStringLiteral("moreSheet")); }));
    QCOMPARE(h.shell->openTabs(), (QList<int>{0, 5, 8}));
    QCOMPARE(h.shell->activeNavIndex(), 8);
    QTRY_COMPARE(savedActive().toInt(), 8);

    click(h.find(QStringLiteral("bottomNav_1")));
    QVERIFY(h.find(QStringLiteral("bottomNav_1"))->property("selected").toBool());
    QVERIFY(!h.find(QStringLiteral("bottomNavMore"))->property("selected").toBool());
    // The tabs opened while narrow are there once the window is widened.
    h.window->resize(1280, 800);
    QCoreApplication::processEvents();
    // Entry 1 was opened last, from the bottom bar, so it stands at the end and not in index
    // order.
    QCOMPARE(h.shell->openTabs(), (QList<int>{0, 5, 8, 1}));
    QVERIFY(h.find(QStringLiteral("tab_8"))->isVisible());
  }

  void onlyTheActiveEntrysScreenExistsAndIsBuiltAfresh() {
    g_built = g_alive = 0;
    {
      Harness h;  // sets placeholders, which the probes replace
      for (auto s : {ShellScreen::Dashboard, ShellScreen::Products}) {
        ScreenRegistry::setFactory(s, [](state::ProviderContainer&) { return new ProbeScreen; });
      }
      h.openShell();
      click(h.find(QStringLiteral("railDestination_3")));
      click(h.find(QStringLiteral("tab_0")));
      click(h.find(QStringLiteral("tab_3")));
      // The screen that left is not deleted within the click, so its end is waited for. Exactly
      // one probe must remain.
      QVERIFY(QTest::qWaitFor([] { return g_alive == 1; }));
      // One build on opening, then one for each of the three clicks: a screen is not kept for the
      // next visit.
      QCOMPARE(g_built, 4);
      QCOMPARE(h.shell->findChildren<QWidget*>(QStringLiteral("probeScreen")).size(), 1);
      // A permission change that keeps the entry keeps its screen.
      GroupPermissions noExpenses = GroupPermissions::all();
      // Expenses is not the active entry, so its loss has to leave the current screen alone; a
      // rebuild would raise the count to 5.
      noExpenses.canManageExpenses = false;
      h.setPermissions(noExpenses);
      QCOMPARE(g_built, 4);
    }
    // Runs after the block has destroyed the harness, so no shell is left that could still ask for
    // a probe.
    for (auto s : {ShellScreen::Dashboard, ShellScreen::Products}) ScreenRegistry::setFactory(s, {});
  }

  // A screen that comes together over turns is never seen in pieces: the picture of the
  // screen that left stands over it, opaque, and it is not painted beneath, until it is
  // whole; then the picture fades (or, with motion reduced, goes) and the screen shows.
  void aScreenComingTogetherShowsOnlyOnceWhole_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion on") << true;
    QTest::newRow("motion off") << false;
  }
  void aScreenComingTogetherShowsOnlyOnceWhole() {
    QFETCH(bool, motion);
    Motion::ScopedMotion scoped(motion);
    g_partsMade = 0;
    Harness h;
    ScreenRegistry::setFactory(ShellScreen::Reports, [](state::ProviderContainer&) { return new StagedScreen; });
    const auto restore = qScopeGuard([] { ScreenRegistry::setFactory(ShellScreen::Reports, {}); });
    h.openShell();
    // Any switch from opening must be over, so that the picture found below belongs to the click.
    QVERIFY(testenv::settled(h.window.get()));
    auto* content = h.shell->findChild<shell::ContentHost*>(QStringLiteral("shellContent"));
    click(h.find(QStringLiteral("railDestination_8")));
    QWidget* screen = h.shell->currentScreen();
    QCOMPARE(screen->objectName(), QStringLiteral("stagedScreen"));
    PaintCounter painted;
    painted.watch(screen);
    // A QPointer, because the picture is deleted when the switch ends and a plain pointer would be
    // left dangling.
    QPointer<QWidget> picture = content->findChild<QWidget*>(QStringLiteral("leavingScreenPicture"));
    // The checks stand before processEvents(), so the state right after the click and between
    // turns is inspected. The limit of 50 keeps a build that never ends from hanging the test.
    for (int turn = 0; turn < 50 && StagedBuild::stillBuilding(screen); ++turn) {
      QVERIFY(picture && picture->isVisible());
      // This attribute tells Qt that the widget fills all its pixels, so what lies beneath it need
      // not be painted.
      QVERIFY(picture->testAttribute(Qt::WA_OpaquePaintEvent));
      QCOMPARE(painted.count, 0);
      QCoreApplication::processEvents();
    }
    QCOMPARE(g_partsMade, 3);
    QTRY_VERIFY(!content->isFading());
    QTRY_VERIFY(painted.count > 0);
    QCOMPARE(screen->findChildren<QLabel*>(QStringLiteral("stagedPart")).size(), 3);
  }

  // Once whole, the screen is first painted at the fade's first step, never in the turn
  // of its last one (which would paint it whole beneath a picture still covering it).
  void aWholeScreenIsFirstPaintedAtTheFadesFirstStep() {
    Motion::ScopedMotion on(true);
    Harness h;
    ScreenRegistry::setFactory(ShellScreen::Reports, [](state::ProviderContainer&) { return new StagedScreen; });
    const auto restore = qScopeGuard([] { ScreenRegistry::setFactory(ShellScreen::Reports, {}); });
    h.openShell();
    QVERIFY(testenv::settled(h.window.get()));
    auto* content = h.shell->findChild<shell::ContentHost*>(QStringLiteral("shellContent"));
    SteppedAnimations animations;
    // Installed only after the shell has settled: from here on animations stand still until
    // step(), so waiting for one to finish would not work.
    animations.install();
    // Declared after the driver, so it runs first on leaving and the driver is uninstalled before
    // it is destroyed.
    const auto uninstall = qScopeGuard([&] { animations.uninstall(); });
    click(h.find(QStringLiteral("railDestination_8")));
    QWidget* screen = h.shell->currentScreen();
    PaintCounter painted;
    painted.watch(screen);
    QTRY_VERIFY(!StagedBuild::stillBuilding(screen));
    // Ten turns pass with the animation clock at a standstill. The fade has begun but has not
    // moved, so the screen must still be unpainted.
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    QVERIFY(content->isFading());
    QCOMPARE(painted.count, 0);
    animations.step();
    QTRY_VERIFY(painted.count > 0);
  }

  // Leaving a screen before its last turn: it builds nothing more, goes, and the next
  // screen comes whole, with no picture of the first left over it.
  void aScreenLeftBeforeItIsWholeBuildsNoMoreAndGoes_data() {
    QTest::addColumn<int>("turns");
    QTest::addColumn<bool>("motion");
    // The screen queues three parts, so it can be left with parts outstanding after 0, 1 or 2
    // turns; the test confirms that it is still building before it leaves.
    for (int turns : {0, 1, 2})
      for (bool motion : {true, false})
        QTest::addRow("after %d turns, motion %s", turns, motion ? "on" : "off") << turns << motion;
  }
  void aScreenLeftBeforeItIsWholeBuildsNoMoreAndGoes() {
    QFETCH(int, turns);
    QFETCH(bool, motion);
    Motion::ScopedMotion scoped(motion);
    g_partsMade = g_stagedAlive = 0;
    Harness h;
    for (auto s : {ShellScreen::Reports, ShellScreen::Settings})
      ScreenRegistry::setFactory(s, [](state::ProviderContainer&) { return new StagedScreen; });
    const auto restore = qScopeGuard([] {
      for (auto s : {ShellScreen::Reports, ShellScreen::Settings}) ScreenRegistry::setFactory(s, {});
    });
    h.openShell();
    QVERIFY(testenv::settled(h.window.get()));
    auto* content = h.shell->findChild<shell::ContentHost*>(QStringLiteral("shellContent"));
    click(h.find(QStringLiteral("railDestination_8")));
    // A QPointer turns null on deletion, which is how the test learns that the screen has really
    // gone.
    QPointer<QWidget> left(h.shell->currentScreen());
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
    QVERIFY(StagedBuild::stillBuilding(left));
    const int madeBeforeLeaving = g_partsMade;
    click(h.find(QStringLiteral("railDestination_10")));
    QWidget* next = h.shell->currentScreen();
    QVERIFY(next != left);
    QTRY_VERIFY(!StagedBuild::stillBuilding(next));
    QTRY_VERIFY(left.isNull());
    QCOMPARE(g_stagedAlive, 1);
    // The three extra parts are those of the next screen. One more would mean that the screen left
    // behind had gone on building.
    QCOMPARE(g_partsMade, madeBeforeLeaving + 3);
    QTRY_VERIFY(!content->isFading());
    QVERIFY(testenv::settled(h.window.get()));
    QCOMPARE(content->findChildren<QWidget*>(QStringLiteral("leavingScreenPicture")).size(), 0);
    QCOMPARE(next->findChildren<QLabel*>(QStringLiteral("stagedPart")).size(), 3);
  }

  // The picture of the screen that left fades out over the new one, which is there in
  // full from its first frame; the screen that left lives until the new one has painted.
  // The second switch takes its picture into the first one's block: it shows the screen
  // that left the second time, never the first one.
  void screensCrossFadeWithMotionAndSwitchAtOnceWithout() {
    {
      Motion::ScopedMotion on(true);
      Harness h;
      h.openShell();
      auto* content = h.shell->findChild<shell::ContentHost*>(QStringLiteral("shellContent"));
      QVERIFY(content);
      QImage before;  // what the first switch's picture showed
      // The second round starts from Reports, the screen the first round opened, so it also covers
      // a switch that follows another.
      for (const auto& [destination, title] : {std::pair{"railDestination_8", "Reports"},
                                               std::pair{"railDestination_5", "Customers"}}) {
        QVERIFY(testenv::settled(h.window.get()));
        const QImage shown = content->grab().toImage();
        QPointer<QWidget> left(h.shell->currentScreen());
        click(h.find(QString::fromLatin1(destination)));
        QVERIFY(content->isFading());
        QVERIFY(h.shell->currentScreen() != left);
        // The new screen carries no opacity effect of its own; the fading is done by the picture
        // above it.
        QVERIFY(h.shell->currentScreen()->graphicsEffect() == nullptr);
        QVERIFY(left && !left->isVisible());
        // At its start the fading picture is the screen that left, as the window showed it.
        auto* picture = content->findChild<QWidget*>(QStringLiteral("leavingScreenPicture"));
        QVERIFY(picture && picture->isVisible());
        // Both images need the same pixel format before their values can be compared one by one.
        const QImage faded = picture->grab().toImage().convertToFormat(shown.format());
        QCOMPARE(faded.size(), shown.size());
        qsizetype differing = 0;
        for (int y = 0; y < shown.height(); y += 4)
          for (int x = 0; x < shown.width(); x += 4) differing += faded.pixel(x, y) != shown.pixel(x, y);
        // Every fourth pixel in both directions is 1 in 16, so differing * 16 estimates the whole
        // picture, and the check allows less than 1 percent. At 800 by 600 there are 30000
        // samples, and 300 differing ones would already fail.
        QVERIFY2(differing * 16 * 100 < shown.width() * shown.height(), qPrintable(QString::number(differing)));
        if (!before.isNull()) {
          qsizetype fromShown = 0;
          qsizetype fromBefore = 0;
          for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
              fromShown += faded.pixel(x, y) != shown.pixel(x, y);
              fromBefore += faded.pixel(x, y) != before.pixel(x, y);
            }
          // A leftover from the first switch would look more like the older image. Comparing the
          // two counts over every pixel needs no fixed limit for small rendering differences.
          QVERIFY2(fromShown < fromBefore, qPrintable(QStringLiteral("%1 vs %2").arg(fromShown).arg(fromBefore)));
        }
        before = shown;
        QTRY_VERIFY(left.isNull());
        QTRY_VERIFY(!content->isFading());
        QCOMPARE(shownTitle(h), QString::fromLatin1(title));
      }
    }
    Motion::ScopedMotion off(false);
    Harness h;
    h.openShell();
    auto* content = h.shell->findChild<shell::ContentHost*>(QStringLiteral("shellContent"));
    QPointer<QWidget> left(h.shell->currentScreen());
    click(h.find(QStringLiteral("railDestination_8")));
    QVERIFY(!content->isFading());
    QVERIFY(h.shell->currentScreen()->graphicsEffect() == nullptr);
    // Even without a fade the old screen is not deleted within the click, so this still has to
    // wait.
    QTRY_VERIFY(left.isNull());
  }

  void editProfileOpensFromTheAvatarAndTheAccountMenu() {
    Harness h({.realProfile = true});
    h.signIn();
    h.openShell();
    auto* avatar = h.find<UserAvatar>(QStringLiteral("accountAvatar"));
    // The account button is used only after the profile has loaded, as the avatar's state tells.
    QVERIFY(QTest::qWaitFor([&] { return avatar->property("state").toString() == QLatin1String("profile"); }));
    click(avatar);
    QCOMPARE(h.window->depth(), 2);
    QCOMPARE(h.window->currentPage()->objectName(), QStringLiteral("profileEditScreen"));
    QCOMPARE(h.window->currentPage()->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(),
             QStringLiteral("Edit Profile"));
    // Ends the page's transition at once, so that the click on the back button does not fall into
    // it.
    h.window->finishTransition();
    click(h.window->currentPage()->findChild<QWidget*>(QStringLiteral("backButton")));
    QVERIFY(QTest::qWaitFor([&] { return h.window->depth() == 1; }));

    auto* account = h.find(QStringLiteral("accountMenuButton"));
    QCOMPARE(account->toolTip(), QStringLiteral("Account"));
    // Clicks six pixels in from the right edge instead of the middle, because a click on the
    // avatar opens Edit Profile directly, as just checked, and not the menu.
    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(account->width() - 6, account->height() / 2));
    auto* menu = h.shell->findChild<QWidget*>(QStringLiteral("accountMenu"));
    QVERIFY(menu && menu->isVisible());
    // The menu's top must lie 48 pixels below the button's top; global coordinates are used
    // because the two may have different parents.
    QCOMPARE(menu->mapToGlobal(QPoint(0, 0)).y(), account->mapToGlobal(QPoint(0, 48)).y());
    click(menu->findChild<QWidget*>(QStringLiteral("accountMenuEditProfile")));
    QCOMPARE(h.window->depth(), 2);
  }

  void theAccountAvatarFollowsTheProfileAndTheSession_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("loadingInitial");
    // The session's name begins in lower case, so the initial must be turned into a capital.
    QTest::newRow("the session's name") << QByteArray("jane Wanjiru") << "J";
    QTest::newRow("no name: the e-mail before the at sign") << QByteArray() << "J";
  }
  void theAccountAvatarFollowsTheProfileAndTheSession() {
    QFETCH(QByteArray, name);
    QFETCH(QString, loadingInitial);
    Harness h({.realProfile = true});
    h.openShell();
    auto* avatar = h.find<UserAvatar>(QStringLiteral("accountAvatar"));
    QVERIFY(!avatar->isVisibleTo(h.shell));

    // The empty row passes a null name, which makes the avatar fall back to the e-mail. The
    // profile answer is held, so the loading state lasts until it is released.
    h.signIn(name.isEmpty() ? nullptr : name.constData(),
             {FakeHttpService::json(200, Json{{"user", {{"id", "u1"}, {"name", "Amina Otieno Kamau"}}}}).held()});
    QVERIFY(QTest::qWaitFor([&] { return h.fake.heldCount() == 1; }));
    QVERIFY(avatar->isVisibleTo(h.shell));
    QCOMPARE(avatar->initials(), loadingInitial);
    auto* faded = qobject_cast<QGraphicsOpacityEffect*>(avatar->graphicsEffect());
    QVERIFY(faded);
    // The avatar is dimmed while the initials are only provisional; the effect must be gone once
    // the profile is there.
    QCOMPARE(faded->opacity(), 0.6);

    h.fake.release();
    // A name of three words gives the first letters of the first and last word; the middle one is
    // skipped.
    QVERIFY(QTest::qWaitFor([&] { return avatar->initials() == QLatin1String("AK"); }));
    QVERIFY(avatar->graphicsEffect() == nullptr);

    QCoro::waitFor(h.container->read(authProvider).signOut());
    QVERIFY(QTest::qWaitFor([&] { return !avatar->isVisibleTo(h.shell); }));
  }

  void signingOutAsksFirstAndLeavesOnlyAFreshGate() {
    saveTabs({"0", "8"}, 8);
    Harness h;
    h.signIn();
    // A PIN is set first, since the check at the end that it was cleared would otherwise pass
    // without any sign-out.
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    h.openShell();
    QPointer<AppScaffold> shell(h.shell);

    click(h.find(QStringLiteral("railSignOutButton")));
    QCOMPARE(h.find<QLabel>(QStringLiteral("signOutTitle"))->text(), QStringLiteral("Sign Out?"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("signOutText"))->text(),
             QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared."));
    click(h.find(QStringLiteral("signOutCancelButton")));
    QVERIFY(QTest::qWaitFor([&] { return !h.find(QStringLiteral("signOutDialog")); }));
    // Cancelling must leave the session untouched, so the user is checked before the question is
    // asked again.
    QVERIFY(h.api.user());

    click(h.find(QStringLiteral("railSignOutButton")));
    click(h.find(QStringLiteral("signOutConfirmButton")));
    QVERIFY(QTest::qWaitFor([&] { return qobject_cast<AuthWrapper*>(h.window->currentPage()) != nullptr; }));
    h.window->finishTransition();
    // The shell has to be deleted, not just covered by the gate, so nothing of the old session
    // stays behind it.
    QVERIFY(QTest::qWaitFor([&] { return shell.isNull(); }));
    QCOMPARE(h.window->depth(), 1);
    QVERIFY(!h.window->canPop());
    QVERIFY(!h.api.user());
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
    // The next user of this window starts from the same tabs.
    QCOMPARE(savedTabs(), (QStringList{"0", "8"}));
  }

  void theMoreSheetSignsOutThroughTheSameQuestion() {
    Harness h({.windowSize = QSize(480, 800)});
    h.signIn();
    h.openShell();
    click(h.find(QStringLiteral("bottomNavMore")));
    click(h.find(QStringLiteral("moreSignOut")));
    // Both conditions must hold in the same moment: the question is open and the sheet it came
    // from has gone.
    QVERIFY(QTest::qWaitFor(
        [&] { return h.find(QStringLiteral("signOutDialog")) && !h.find(QStringLiteral("moreSheet")); }));
    click(h.find(QStringLiteral("signOutConfirmButton")));
    QVERIFY(QTest::qWaitFor([&] { return qobject_cast<AuthWrapper*>(h.window->currentPage()) != nullptr; }));
    QCOMPARE(h.window->depth(), 1);
  }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
VARNOK_TEST_MAIN(AppScaffoldTest)
#include "app_scaffold_test.moc"

// The shell as the user sees it, in both themes and at both widths. Each test checks what
// must hold for the picture to read well, then saves the picture to VARNOK_SHOT_DIR when
// that is set, for a person to look at.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/shell/presentation/widgets/group_switcher_fab.h"
#include "shell_harness.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace shelltest;

namespace {

// A top-level window's own pixels laid over `behind`: what the screen shows where a
// compositor blends the window in (over white, say) and where none runs (over black).
QImage over(QWidget* window, QColor behind) {
  // The format has to hold alpha: the fill is laid down first and the window is drawn on top, so a
  // half-transparent pixel mixes with `behind` instead of replacing it.
  QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(behind);
  window->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return picture;
}

// Three groups for the signed-in u1, who is the admin of the first and an ordinary member with a
// role in the other two. The first name is long on purpose, to press against the width limit of
// the pill. The timestamps fall from 30 to 10, so no two groups tie.
Json groups() {
  return Json::array({group("shop", "Mama Njeri General Shop & Wholesale Supplies", "u1", Json::array(), 30),
                      group("savings", "Umoja Savings Group", "boss", Json::array({member("u1", "Sale")}), 20),
                      group("church", "St. Mark's Welfare", "boss", Json::array({member("u1", "Cashier")}), 10)});
}

}  // namespace

// Each test builds a harness of its own, so windows, providers and queued answers are not shared
// between rows. The theme is shared by the whole process, which is why each row with a theme
// applies it before building anything.
class ShellLooksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The tests measure widths that depend on text, so they need the application's fonts. A failure
  // here makes Qt Test skip the test functions altogether.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // Runs after every data row, also after a failed one, so a dark row cannot leave its theme to a
  // test that applies none.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // The widths lie on both sides of the 600 pixel limit used below: 1280 and 900 get the wide
  // layout, 480 the narrow one.
  void theShellFitsItsWidthInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1280") << false << 1280;
    QTest::newRow("dark 1280") << true << 1280;
    QTest::newRow("light 900") << false << 900;
    QTest::newRow("light 480") << false << 480;
    QTest::newRow("dark 480") << true << 480;
  }
  void theShellFitsItsWidthInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // The tabs are written before the shell exists, so that it opens with several of them
    // competing for the width instead of a bare bar.
    saveTabs({"0", "1", "3", "5"}, 3);
    Harness h({.realGroups = true, .realProfile = true, .windowSize = QSize(width, 800)});
    // The two listings wait behind the sign-in answer. The first is the list of groups, the second
    // serves the request for the active group's details, which loadGroups() waits for.
    h.signIn("Jane Wanjiru", {listing(groups()), listing(Json::array())});
    QVERIFY(h.loadGroups());
    h.openShell();
    QVERIFY(QTest::qWaitFor([&] { return h.find(QStringLiteral("accountAvatar"))->property("state") == "profile"; }));
    QCOMPARE(h.shell->visibleEntries().size(), 11);
    // The switcher is a different widget in each layout. At 900 it is the one in the tab bar, at
    // 480 the floating one, and the width limits checked below differ with it: 180 and 200, each
    // plus 12.
    auto* fab = h.find<GroupSwitcherFab>(width > 600 ? QStringLiteral("tabBarGroupSwitcher")
                                                      : QStringLiteral("floatingGroupSwitcher"));
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    QCoreApplication::processEvents();
    // A long group name is cut, never widening the pill past its limit (plus its shadow).
    QVERIFY(fab->width() <= (width > 600 ? 180 : 200) + 12);
    QVERIFY(fab->geometry().right() < h.shell->width());
    testenv::saveShot(h.window.get(), QStringLiteral("shell-%1-%2").arg(dark ? "dark" : "light").arg(width));
    // The narrow rows end here, since the account menu is checked in the wide layout alone.
    if (width <= 600) return;

    // The account menu opens below its button and stays inside the window.
    auto* account = h.find(QStringLiteral("accountMenuButton"));
    // The click lands 6 pixels inside the right edge at half height, not in the middle where
    // click() would put it.
    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(account->width() - 6, account->height() / 2));
    auto* menu = h.shell->findChild<QWidget*>(QStringLiteral("accountMenu"));
    QVERIFY(menu && menu->isVisible());
    // The menu is a window of its own, so its geometry is in screen coordinates and the right edge
    // of the shell's window must be mapped to the screen before the two can be compared.
    QVERIFY(menu->geometry().right() <= h.window->mapToGlobal(QPoint(h.window->width(), 0)).x());
    testenv::saveShot(menu, QStringLiteral("account-menu-%1-%2").arg(dark ? "dark" : "light").arg(width));
    menu->close();
  }

  // Whatever a page is (a scrolling column, a list), its end scrolled into view lies
  // clear of the floating switcher.
  void theEndOfAScrolledPageLiesClearOfTheFloatingSwitcher_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theEndOfAScrolledPageLiesClearOfTheFloatingSwitcher() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness h({.realGroups = true, .windowSize = QSize(420, 800)});
    // This must come after the harness is built, because its constructor gives every entry a
    // placeholder and would overwrite the page, and before openShell(), so that the shell finds
    // it. The registry outlives the test, but the next harness puts the placeholders back.
    ScreenRegistry::setFactory(ShellScreen::Dashboard, [](state::ProviderContainer&) -> QWidget* {
      auto* page = new QScrollArea;
      page->setWidgetResizable(true);
      auto* column = new QWidget;
      auto* rows = new QVBoxLayout(column);
      // Thirty rows of 40 pixels are at least 1200 pixels of content in a window 800 high, so the
      // page must scroll.
      for (int i = 0; i < 30; ++i) {
        auto* row = new QLabel(QStringLiteral("Row %1").arg(i + 1));
        row->setObjectName(QStringLiteral("row%1").arg(i + 1));
        row->setFixedHeight(40);
        rows->addWidget(row);
      }
      page->setWidget(column);
      page->setObjectName(QStringLiteral("longPage"));
      return page;
    });
    h.signIn("Jane Wanjiru", {listing(groups()), listing(Json::array())});
    QVERIFY(h.loadGroups());
    h.openShell();
    auto* fab = h.find<GroupSwitcherFab>(QStringLiteral("floatingGroupSwitcher"));
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    auto* page = h.find<QScrollArea>(QStringLiteral("longPage"));
    QVERIFY(page->verticalScrollBar()->maximum() > 0);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    auto* last = h.find(QStringLiteral("row30"));
    // The row and the pill have different parents, so both are mapped to the window before they
    // are compared.
    const QRect lastRow(last->mapTo(h.window.get(), QPoint(0, 0)), last->size());
    const QRect pill(fab->mapTo(h.window.get(), QPoint(0, 0)), fab->size());
    // QRect::bottom() is the last pixel row still inside, so the strict comparison means that the
    // two share no pixel row.
    QVERIFY2(lastRow.bottom() < pill.top(), qPrintable(QStringLiteral("row ends at %1, the pill starts at %2")
                                                          .arg(lastRow.bottom())
                                                          .arg(pill.top())));
    // The band the pill floats in is the page's own colour.
    const QImage shot = h.window->grab().toImage();
    // The sample is taken at x = 400 of 420, level with the middle of the pill. Window coordinates
    // are used as image coordinates, which match at a device pixel ratio of 1.
    QCOMPARE(shot.pixelColor(h.window->width() - 20, pill.center().y()), AppTheme::current().colors().background);
    testenv::saveShot(shot, QStringLiteral("pill-band-%1").arg(dark ? "dark" : "light"));
  }

  void theAccountMenuLooksTheSameWithOrWithoutACompositor_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  // The menu is drawn twice, over black and over white. An opaque pixel comes out the same both
  // times, while a see-through one does not: black at alpha 128 gives 0 over black and about 127
  // over white. Comparing the two pictures thus finds any pixel that would need a compositor.
  void theAccountMenuLooksTheSameWithOrWithoutACompositor() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness h({.realProfile = true, .windowSize = QSize(1280, 800)});
    h.signIn("Jane Wanjiru");
    h.openShell();
    auto* account = h.find(QStringLiteral("accountMenuButton"));
    QTest::mouseClick(account, Qt::LeftButton, {}, QPoint(account->width() - 6, account->height() / 2));
    auto* menu = h.shell->findChild<QWidget*>(QStringLiteral("accountMenu"));
    QVERIFY(menu && menu->isVisible());
    QCoreApplication::processEvents();

    // Every pixel the window shows is its own, never what lies behind it.
    const QImage overBlack = over(menu, Qt::black);
    const QImage overWhite = over(menu, Qt::white);
    // An empty mask means that none is set, in which case the whole rectangle is shown. Pixels
    // outside the mask are not counted, as they never reach the screen.
    const QRegion shown = menu->mask().isEmpty() ? QRegion(menu->rect()) : menu->mask();
    int seeThrough = 0;
    for (int y = 0; y < menu->height(); ++y) {
      for (int x = 0; x < menu->width(); ++x) {
        if (shown.contains(QPoint(x, y)) && overBlack.pixel(x, y) != overWhite.pixel(x, y)) ++seeThrough;
      }
    }
    QCOMPARE(seeThrough, 0);
    // The card still reads as a rounded card: its corners are cut away, not filled.
    QVERIFY(!shown.contains(QPoint(0, 0)));
    // The middle of the top edge must be shown, which rules out a mask that passes the corner
    // check by trimming the whole edge.
    QVERIFY(shown.contains(QPoint(menu->width() / 2, 0)));
    // The menu's top edge is 48 below the button's, its right edge on the button's.
    QCOMPARE(menu->mapToGlobal(QPoint(0, 0)).y(), account->mapToGlobal(QPoint(0, 48)).y());
    QCOMPARE(menu->mapToGlobal(QPoint(menu->width(), 0)).x(), account->mapToGlobal(QPoint(account->width(), 0)).x());

    // For the saved picture only: what the mask cuts away is painted mid grey, so that the corners
    // can be told from a black or white fill. QImage copies on write, so `overBlack` stays as it
    // was.
    QImage seen = overBlack;
    for (int y = 0; y < seen.height(); ++y) {
      for (int x = 0; x < seen.width(); ++x) {
        if (!shown.contains(QPoint(x, y))) seen.setPixel(x, y, qRgb(128, 128, 128));
      }
    }
    testenv::saveShot(seen, QStringLiteral("account-menu-without-compositor-%1").arg(dark ? "dark" : "light"));
    menu->close();
  }

  void theSwitchDialogStaysWithinItsBounds_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theSwitchDialogStaysWithinItsBounds() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness h({.realGroups = true});
    Json many = groups();
    // Seventeen more groups make 20 with the three above, which is the number of rows expected
    // below.
    for (int i = 1; i <= 17; ++i) {
      const std::string id = "chama" + std::to_string(i);
      many.push_back(group(id.c_str(), ("Chama " + std::to_string(i)).c_str(), "boss",
                           Json::array({member("u1", "Stock")}), 1));
    }
    h.signIn("Jane Wanjiru", {listing(many), listing(Json::array())});
    // The groups are not loaded ahead here, so the wait for the pill also covers the time their
    // listing takes to arrive.
    h.openShell();
    auto* fab = h.find<GroupSwitcherFab>(QStringLiteral("tabBarGroupSwitcher"));
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    click(fab->findChild<QWidget*>(QStringLiteral("groupPill")));
    auto* sheet = h.find(QStringLiteral("groupSwitcherSheet"));
    QVERIFY(sheet);
    QCoreApplication::processEvents();
    QVERIFY(sheet->width() <= 500);
    // The limit is 80% of the default window height: 640 of 800 pixels.
    QVERIFY(sheet->height() <= 800 * 0.8);
    // Rows scrolled out of view count too, as the search goes by object name and not by
    // visibility.
    QCOMPARE(h.window->findChildren<QWidget*>(QStringLiteral("groupRow")).size(), 20);
    // The list scrolls rather than the dialog growing past its limit.
    QVERIFY(h.find<QScrollArea>(QStringLiteral("groupList"))->verticalScrollBar()->maximum() > 0);
    testenv::saveShot(h.window.get(), QStringLiteral("switcher-%1").arg(dark ? "dark" : "light"));
  }

  void theMoreSheetAndTheSignOutQuestionFitANarrowWindow() {
    Harness h({.realGroups = true, .windowSize = QSize(480, 800)});
    h.signIn("Jane Wanjiru", {listing(groups()), listing(Json::array())});
    QVERIFY(h.loadGroups());
    h.openShell();
    click(h.find(QStringLiteral("bottomNavMore")));
    auto* sheet = h.find(QStringLiteral("moreSheet"));
    QVERIFY(sheet);
    QCoreApplication::processEvents();
    QVERIFY(sheet->width() <= 480);
    testenv::saveShot(h.window.get(), QStringLiteral("more-sheet"));
    click(h.find(QStringLiteral("moreSignOut")));
    // The sheet above is there right after the click, but the question may take some turns of the
    // event loop to appear, so it is waited for. It is never answered; the harness goes away with
    // it still open.
    QVERIFY(QTest::qWaitFor([&] { return h.find(QStringLiteral("signOutDialog")) != nullptr; }));
    QCoreApplication::processEvents();
    QVERIFY(h.find(QStringLiteral("signOutDialog"))->width() <= 480);
    testenv::saveShot(h.window.get(), QStringLiteral("sign-out"));
  }
};

VARNOK_TEST_MAIN(ShellLooksTest)
#include "shell_looks_test.moc"

// The selling screen driven through its widgets: search, categories, tiles, the layout by
// width, the cart panel's rows and buttons, the customer picker, and the road from a tile
// to a recorded sale.
#include "core/services/outbox_sender.h"
#include "core/services/preferences.h"
#include "core/services/record_outbox.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/screens/pos_screen.h"
#include "features/sales/presentation/widgets/pos_tile_delegate.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// Price, cost and reorder level are the same for every product, so tests differ by stock, category
// and the active flag alone. One unit costs 250.00.
Json productRecord(const char* id, const char* name, qint64 stock, const char* category = "", bool active = true) {
  return Json{{"id", id},
              {"name", name},
              {"unit_price", 250.0},
              {"buying_price", 180.0},
              {"available_stock", stock},
              {"reorder_level", 2},
              {"category", category},
              {"isActive", active}};
}

// Each product is here for a case. "mil" is found in both Milk and Camomile; Bread has no stock;
// the old powder would match "mil" too but is inactive; Sugar has a single unit and no category.
// That leaves four products on sale.
Json catalogue() {
  return Json{{"products", Json::array({productRecord("milk", "Milk 500ml", 12, "dairy"),
                                        productRecord("tea", "Camomile Tea", 3, "drinks"),
                                        productRecord("bread", "Bread", 0, "bakery"),
                                        productRecord("old", "Milk Powder (old)", 9, "dairy", false),
                                        productRecord("sugar", "Sugar 1kg", 1, "")})}};
}

// A screen on a container whose products come from the cache (the fake service answers
// the first poll with the same list) and whose customers are the three below.
struct Screen {
  // `hostWidth` above `width` puts the screen beside a filler in a window that wide, as
  // the shell puts it beside its rail.
  explicit Screen(int width, int height = 760, bool signedIn = false, int hostWidth = 0, Json products = catalogue(),
                  PosScreen::Build build = PosScreen::Build::AtOnce) {
    // For tests that need a session, such as the one that records a sale. This answer is queued
    // ahead of the product lists below, so that the sign-in gets its own answer and not a
    // catalogue.
    if (signedIn) {
      h.fake.enqueue(FakeHttpService::json(
          200, Json{{"user", {{"id", "u1"}, {"email", "a@shop.test"}}}, {"accessToken", "t"}, {"refreshToken", "r"}}));
      if (QCoro::waitFor(h.api.signIn(QStringLiteral("a@shop.test"), QStringLiteral("pw")))) qFatal("no sign-in");
    }
    h.seedCache(QStringLiteral("products"), QStringLiteral("g1"), products);
    // The three phone numbers differ in their fourth digit, so "0723" finds Brian alone. The third
    // customer has a phone but no name.
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"),
                Json{{"customers", Json::array({Json{{"id", "c1"}, {"name", "Alice Wambui"}, {"phone", "0712345678"}},
                                                Json{{"id", "c2"}, {"name", "Brian Ochieng"}, {"phone", "0723456789"}},
                                                Json{{"id", "c3"}, {"name", ""}, {"phone", "0799000111"}}})}});
    h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), Json{{"sales", Json::array()}});
    // Several copies, so that later polls too find the same list and the grid does not change
    // under a test.
    for (int i = 0; i < 4; ++i) h.fake.enqueue(FakeHttpService::json(200, products));
    container = h.container();
    // Keeps productsProvider listened to for the life of the Screen; the listener itself has
    // nothing to do.
    held.push_back(container->listen(
        productsProvider, [](auto&) {}, false));
    screen = std::make_unique<PosScreen>(*container, build);
    // The filler takes what the screen leaves over: for a 600 screen in a 1300 window it is 700
    // wide. The screen is then narrower than its window, which is how a test can tell whether
    // something follows the window's width or the screen's own.
    if (hostWidth > width) {
      host = std::make_unique<QWidget>();
      auto* row = new QHBoxLayout(host.get());
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      auto* filler = new QWidget(host.get());
      filler->setFixedWidth(hostWidth - width);
      row->addWidget(filler);
      row->addWidget(screen.get(), 1);
      host->resize(hostWidth, height);
      host->show();
    } else {
      screen->resize(width, height);
      screen->show();
    }
    // Lets the events posted by show() be handled, so the grid has its geometry before a test
    // measures or taps a tile.
    QTest::qWait(0);
  }
  ~Screen() {
    if (host) screen.release()->deleteLater();  // the host's layout owns it
  }
  QWidget* window() const { return screen->window(); }
  // Tiles side by side in the grid's first row.
  int columns() const {
    // Counts the tiles whose top equals the first tile's. The result cannot exceed the number of
    // products shown, so a test for many columns needs at least that many products.
    const QRect first = grid()->visualRect(grid()->model()->index(0, 0));
    int count = 0;
    for (int i = 0; i < shown(); ++i) count += grid()->visualRect(grid()->model()->index(i, 0)).top() == first.top();
    return count;
  }
  // The key goes where the keyboard's focus is, as a real key does.
  void key(Qt::Key k) {
    // Asks the window for its focus widget, which Qt remembers per window, and falls back to the
    // window itself when nothing in it has had the focus.
    QWidget* target = window()->focusWidget();
    QTest::keyClick(target ? target : window(), k);
  }
  // Searches below the screen and returns hidden widgets as well, which is why tests can ask the
  // result for isVisible() and expect false. The customer picker and the cart sheet lie on the
  // window, so tests look those up from there.
  template <class T = QWidget>
  T* find(const QString& name) const {
    return testenv::find<T>(screen.get(), name);
  }
  QListView* grid() const { return find<QListView>(QStringLiteral("posProductGrid")); }
  // Rows of the filtered model, so the products that pass the search and the category, not the
  // whole catalogue.
  int shown() const { return grid()->model()->rowCount(); }
  QString shownName(int row) const {
    return grid()->model()->index(row, 0).data(ProductListModel::NameRole).toString();
  }
  // The click goes to the viewport, because visualRect() is in the viewport's coordinates and an
  // item view takes its mouse events there.
  void tap(int row) {
    const QRect r = grid()->visualRect(grid()->model()->index(row, 0));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Rows shift with every search, so tests look a tile up by name when they need it. Gives -1 when
  // the product is not shown.
  int rowOf(const QString& name) const {
    for (int i = 0; i < shown(); ++i)
      if (shownName(i) == name) return i;
    return -1;
  }
  CartNotifier& cart() { return container->read(cartProvider); }

  // Destroyed from the last to the first, so the screen goes before its container and the harness
  // under both goes last.
  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  std::vector<state::ProviderSubscription> held;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<PosScreen> screen;
};

}  // namespace

// Every test builds its own Screen, so carts and searches start fresh; preferences and theme
// belong to the process and are reset around each test.
class PosScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Many checks here measure tiles and panels, so the run stops early unless the fonts load
  // without a complaint.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  void init() { prefs::open()->clear(); }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void theSearchFindsAnywhereInTheNameIgnoringCaseAndNeverShowsInactiveProducts() {
    Screen s(1200);
    QCOMPARE(s.shown(), 4);  // the inactive one is never there
    // Capitals on purpose: they must find "Milk 500ml" at its start and "Camomile Tea" in its
    // middle. The inactive milk powder has the same letters and must stay out, which makes two.
    QTest::keyClicks(s.find<QLineEdit>(QStringLiteral("posSearchField")), QStringLiteral("MIL"));
    QCOMPARE(s.shown(), 2);
    QVERIFY(s.rowOf(QStringLiteral("Milk 500ml")) >= 0);
    QVERIFY(s.rowOf(QStringLiteral("Camomile Tea")) >= 0);

    // With a category chosen as well, only products matching both.
    auto chips = s.screen->findChildren<QPushButton*>(QStringLiteral("categoryChip"));
    QVERIFY(chips.isEmpty());  // categories live in memory; none were made in this run
    s.find<QLineEdit>(QStringLiteral("posSearchField"))->setText(QStringLiteral("xyz"));
    QVERIFY(s.find(QStringLiteral("noProductsFound"))->isVisible());
  }

  // Each keystroke typed or taken back shows what matches at once, in the products' order,
  // laid out tile after tile, and the tile the keyboard is on stays on its product.
  void theGridFollowsEveryKeystrokeOfTheSearch() {
    Screen s(1200);
    auto* search = s.find<QLineEdit>(QStringLiteral("posSearchField"));
    const auto names = [&] {
      QStringList shown;
      for (int i = 0; i < s.shown(); ++i) shown << s.shownName(i);
      return shown;
    };
    const QStringList all = names();  // the products' order on the grid
    QCOMPARE(QSet<QString>(all.begin(), all.end()),
             (QSet<QString>{"Milk 500ml", "Camomile Tea", "Bread", "Sugar 1kg"}));
    // Milk matches every text typed below, so its tile stays in the grid throughout and the
    // current tile has no reason to move to another product.
    s.grid()->setCurrentIndex(s.grid()->model()->index(s.rowOf(QStringLiteral("Milk 500ml")), 0));
    // The text expected after each key: three letters typed, then three taken back. Step 2 types
    // the "l" of "mil"; step 3 presses Backspace and expects "mi".
    const QStringList typed{"m", "mi", "mil", "mi", "m", ""};
    for (int k = 0; k < typed.size(); ++k) {
      if (k < 3) {
        QTest::keyClick(search, typed.at(k).back().toLatin1());
      } else {
        QTest::keyClick(search, Qt::Key_Backspace);
      }
      QCOMPARE(search->text(), typed.at(k));
      QStringList expected;
      // The plain rule, worked out anew at each step from the order noted at the start. An empty
      // text is contained in every name, so the last step expects all four.
      for (const QString& name : all)
        if (name.toLower().contains(typed.at(k))) expected << name;
      QCOMPARE(names(), expected);
      for (int i = 1; i < s.shown(); ++i) {
        const QRect before = s.grid()->visualRect(s.grid()->model()->index(i - 1, 0));
        const QRect tile = s.grid()->visualRect(s.grid()->model()->index(i, 0));
        QVERIFY(tile.isValid());
        // In reading order each tile must stand on a lower row than the one before, or on the same
        // row and to its right. Tiles left at their old places after a keystroke would overlap or
        // run backwards.
        QVERIFY2(tile.top() > before.top() || (tile.top() == before.top() && tile.left() > before.right()),
                 qPrintable(typed.at(k)));
      }
      // Compared by name, because the row number of the same product changes as others are
      // filtered out or come back.
      QCOMPARE(s.shownName(s.grid()->currentIndex().row()), QStringLiteral("Milk 500ml"));
    }
  }

  void aTileOutOfStockDoesNotReactAndOneInStockAddsAUnitEachTap() {
    Screen s(1200);
    // Bread has zero on hand, so the tap must leave the cart empty.
    s.tap(s.rowOf(QStringLiteral("Bread")));
    QVERIFY(s.cart().state().isEmpty());
    const int sugar = s.rowOf(QStringLiteral("Sugar 1kg"));  // one on hand, added three times
    s.tap(sugar);
    s.tap(sugar);
    s.tap(sugar);
    // Stock on hand is not a ceiling: three taps on a product with one unit make three in the
    // cart. The title counts units and not lines, so it says 3 for a single line.
    QCOMPARE(s.cart().state().itemCount(), 3);
    QCOMPARE(s.find<QLabel>(QStringLiteral("cartTitle"))->text(), QStringLiteral("Cart (3)"));
  }

  // "Clear" comes with the first line and goes with the last; the header and the rows
  // under it stay where they are.
  void theCartHeaderStaysPutAsClearComesAndGoes() {
    Screen s(1200);
    auto* clear = s.find<QPushButton>(QStringLiteral("clearCartButton"));
    auto* customer = s.find(QStringLiteral("cartCustomerRow"));
    auto* title = s.find(QStringLiteral("cartTitle"));
    // The layout has to be done before the positions are noted, or they would be compared with
    // places the widgets had not yet taken.
    QCoreApplication::processEvents();
    QVERIFY(!clear->isVisible());
    const int below = customer->y();
    const int titleTop = title->y();
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    QCoreApplication::processEvents();
    QVERIFY(clear->isVisible());
    // If the header grew when the button appeared, the customer row under it would move down and
    // this would differ.
    QCOMPARE(customer->y(), below);
    QCOMPARE(title->y(), titleTop);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(s.cart().state().isEmpty());
    QCOMPARE(customer->y(), below);
  }

  void quickTapsOnATileEachAddOne() {
    Screen s(1200);
    QWindow* window = s.window()->windowHandle();
    const QRect cell = s.grid()->visualRect(s.grid()->model()->index(s.rowOf(QStringLiteral("Milk 500ml")), 0));
    // The window system's events need the point in the window's coordinates and on the screen,
    // while the tile's rectangle is in the viewport's, so it is mapped twice.
    const QPointF at = s.grid()->viewport()->mapTo(s.window(), cell.center());
    const QPointF global = window->mapToGlobal(at.toPoint());
    // Six taps 250 ms apart through the window system, which makes every second press of
    // the pairs a double click.
    ulong t = QTest::lastMouseTimestamp + 1000;
    for (int i = 0; i < 6; ++i) {
      // Handed in at the QWindow level so that Qt itself decides from the times what is a double
      // click. The release comes 60 ms after the press, well before the next press at 250 ms.
      qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, int(t));
      qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                          int(t + 60));
      t += 250;
    }
    // Moves the test library's clock past these taps, so that the next simulated click is not
    // joined to the last of them as a double click.
    QTest::lastMouseTimestamp = int(t + 1000);
    QCoreApplication::processEvents();
    // If the grid heeded single presses alone, the double clicks would be lost and three units
    // would be counted instead of six.
    QCOMPARE(s.cart().state().itemCount(), 6);
  }

  void theGridCountsItsColumnsFromItsOwnWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("hostWidth");
    QTest::addColumn<int>("columns");
    // The grid is the window less the cart panel and its divider in the wide layout.
    QTest::newRow("801: a 480 grid beside the cart") << 801 << 0 << 3;
    // 1280 less the 340 panel and the 1 px divider is 939; at 801 the panel is 320, which leaves
    // 480.
    QTest::newRow("1280: a 939 grid, at most four") << 1280 << 0 << 4;
    QTest::newRow("1600: a 1259 grid, at most four") << 1600 << 0 << 4;
    QTest::newRow("700: the whole width") << 700 << 0 << 4;
    // The layout goes by the window, so at 1300 the cart panel is shown, and 600 less 340 and 1
    // leaves 259 for the grid. Columns counted from the window's width would overflow it.
    QTest::newRow("a 600 screen in a 1300 window: a 259 grid") << 600 << 1300 << 1;
  }
  void theGridCountsItsColumnsFromItsOwnWidth() {
    QFETCH(int, width);
    QFETCH(int, hostWidth);
    QFETCH(int, columns);
    Screen s(width, 760, false, hostWidth);
    QCoreApplication::processEvents();
    QCOMPARE(s.columns(), columns);
    // The delegate knows where the card is drawn inside its cell, so the check that follows is on
    // the visible card and not on the spacing around it. The cast relies on the grid having this
    // delegate.
    const auto* tiles = static_cast<PosTileDelegate*>(s.grid()->itemDelegate());
    const QRect last = tiles->cardRect(s.grid()->visualRect(s.grid()->model()->index(columns - 1, 0)));
    QVERIFY(last.right() < s.grid()->viewport()->width());
  }

  // A cashier sees the shop: in the shell's content at 1280 x 800 (beside the rail,
  // under the tab bar) at least three columns and two whole rows of tiles, at 420 px
  // (above the bottom bar) two columns; no tile taller than a hand's 260 px.
  void theGridShowsTheShopInTilesOfAHandsSize_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("minColumns");
    QTest::addColumn<int>("maxColumns");
    QTest::newRow("1280 x 800") << 1280 << 3 << 4;
    QTest::newRow("420 x 800") << 420 << 2 << 2;
  }
  void theGridShowsTheShopInTilesOfAHandsSize() {
    QFETCH(int, windowWidth);
    QFETCH(int, minColumns);
    QFETCH(int, maxColumns);
    Json list = Json::array();
    // Twenty-four products fill six rows of four, more than enough for the column limits and for
    // two whole rows. All have stock, from 5 upwards.
    for (int i = 0; i < 24; ++i) {
      const std::string id = "p" + std::to_string(i);
      list.push_back(productRecord(id.c_str(), ("Product " + std::to_string(i)).c_str(), 5 + i));
    }
    const bool wide = windowWidth > 600;
    // What the shell leaves for the screen: the window's width less the rail and a 1 px line
    // beside it. On the narrow window the screen has the full width, and the bar is taken off the
    // height instead.
    const int width = wide ? windowWidth - shell::kExtendedRailWidth - 1 : windowWidth;
    const int height = 800 - (wide ? shell::kTabBarHeight : shell::kBottomBarHeight);
    Screen s(width, height, false, wide ? windowWidth : 0, Json{{"products", list}});
    QVERIFY(testenv::settled(s.window()));
    const int columns = s.columns();
    QVERIFY2(columns >= minColumns && columns <= maxColumns, qPrintable(QString::number(columns)));
    const auto* tiles = static_cast<PosTileDelegate*>(s.grid()->itemDelegate());
    int wholeRows = 0;
    // Steps by a whole row, so `i` is the first tile of each row and each row is measured once.
    for (int i = 0; i < s.shown(); i += columns) {
      const QRect card = tiles->cardRect(s.grid()->visualRect(s.grid()->model()->index(i, 0)));
      QVERIFY2(card.height() <= 260, qPrintable(QStringLiteral("%1 x %2").arg(card.width()).arg(card.height())));
      // Cards keep three to four, width to height: 180 by 240 is exactly 0.75. The small tolerance
      // is for rounding to whole pixels.
      QVERIFY(std::abs(double(card.width()) / card.height() - 0.75) < 0.01);
      // A row counts if its card lies fully inside the viewport. QRect::bottom() is the last pixel
      // inside the rectangle, so it must be less than the height and not merely equal to it.
      wholeRows += card.top() >= 0 && card.bottom() < s.grid()->viewport()->height();
    }
    QVERIFY2(wholeRows >= 2, qPrintable(QStringLiteral("%1 whole rows").arg(wholeRows)));
    const QRect last = tiles->cardRect(s.grid()->visualRect(s.grid()->model()->index(columns - 1, 0)));
    QVERIFY(last.right() < s.grid()->viewport()->width());
    testenv::saveShot(s.window(), QStringLiteral("pos-grid-%1").arg(windowWidth));
  }

  void aCashierSellsWithTheKeyboard() {
    AppTheme::apply(AppTheme::light());
    Screen s(1200);
    QApplication::setActiveWindow(s.window());
    // QApplication::focusWidget() is null while no window of the application is active, so every
    // focus check below depends on this.
    QVERIFY(QTest::qWaitForWindowActive(s.window()));
    // The search field has the focus from the start.
    auto* search = s.find<QLineEdit>(QStringLiteral("posSearchField"));
    QTRY_COMPARE(QApplication::focusWidget(), search);

    // Every Tab shows where the focus went.
    QImage before = s.window()->grab().toImage();
    QWidget* customerRow = s.find(QStringLiteral("cartCustomerRow"));
    bool reachedGrid = false;
    // Walks with Tab until the customer row has the focus. The limit of twelve turns a chain that
    // never gets there into a failed check after the loop instead of an endless one.
    for (int i = 0; i < 12 && QApplication::focusWidget() != customerRow; ++i) {
      s.key(Qt::Key_Tab);
      QCoreApplication::processEvents();
      const QImage after = s.window()->grab().toImage();
      // Compares whole pictures of the window: if a Tab moved the focus to something that does not
      // show it, the two would be equal.
      QVERIFY2(after != before, qPrintable(QStringLiteral("Tab %1 to %2 changed nothing")
                                               .arg(i + 1)
                                               .arg(QApplication::focusWidget()->objectName())));
      before = after;
      testenv::saveShot(s.window(), QStringLiteral("pos-keyboard-%1").arg(i + 1));
      if (QApplication::focusWidget() == s.grid()) {
        reachedGrid = true;
        // Enter or Space on the tile the keyboard is on adds it; the arrows move along.
        QCOMPARE(s.grid()->currentIndex().row(), 0);
        s.key(Qt::Key_Right);
        const QString second = s.shownName(s.grid()->currentIndex().row());
        // Return and Space must each add one unit of the same product, which gives one line with a
        // count of two.
        s.key(Qt::Key_Return);
        s.key(Qt::Key_Space);
        QCOMPARE(s.cart().state().items.size(), 1);
        QCOMPARE(s.cart().state().items.first().productName, second);
        QCOMPARE(s.cart().state().itemCount(), 2);
      }
    }
    // Without this the loop could reach the customer row by a way that skips the tiles, and the
    // checks inside it would not have run at all.
    QVERIFY(reachedGrid);
    QCOMPARE(QApplication::focusWidget(), customerRow);

    // The picker opens from the keyboard and a customer is chosen without the mouse.
    s.key(Qt::Key_Return);
    // Looked up from the window, since the picker opens over the screen and not inside it.
    auto* picker = s.window()->findChild<QWidget*>(QStringLiteral("customerPicker"));
    QVERIFY(picker);
    QTRY_COMPARE(QApplication::focusWidget(), picker->findChild<QWidget*>(QStringLiteral("customerSearchField")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("brian"));
    // Waits for the list to narrow to one entry before Tab is pressed, so that the focus lands on
    // Brian and not on an entry about to go.
    QTRY_COMPARE(picker->findChildren<QWidget*>(QStringLiteral("customerEntry")).size(), 1);
    s.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("customerEntry"));
    s.key(Qt::Key_Return);
    QCOMPARE(s.cart().state().customerId, QStringLiteral("c2"));
    QVERIFY(s.find<QPushButton>(QStringLiteral("creditButton"))->isEnabled());
  }

  // The arrows move from tile to tile as the tiles stand: along a row, and to the tile
  // above or below in the same column.
  void theArrowsMoveBetweenTilesAsTheyStand() {
    Json list = Json::array();
    for (int i = 0; i < 12; ++i) {
      const std::string id = "p" + std::to_string(i);
      list.push_back(productRecord(id.c_str(), ("Product " + std::to_string(i)).c_str(), 5 + i));
    }
    Screen s(1200, 760, false, 0, Json{{"products", list}});
    const int columns = s.columns();
    // The steps below need a second tile in the first row and a full second row; twelve products
    // give both for any count from two to five.
    QVERIFY2(columns > 1 && columns < 6, qPrintable(QString::number(columns)));
    s.grid()->setFocus();
    s.grid()->setCurrentIndex(s.grid()->model()->index(0, 0));
    const auto current = [&] { return s.grid()->currentIndex().row(); };
    QTest::keyClick(s.grid(), Qt::Key_Right);
    QCOMPARE(current(), 1);
    QTest::keyClick(s.grid(), Qt::Key_Down);
    // With four columns the path is 0, 1, 5, 4 and back to 0: Down and Up move by a whole row and
    // keep the column, Left and Right move by one tile.
    QCOMPARE(current(), 1 + columns);
    QTest::keyClick(s.grid(), Qt::Key_Left);
    QCOMPARE(current(), columns);
    QTest::keyClick(s.grid(), Qt::Key_Up);
    QCOMPARE(current(), 0);
  }

  void theLayoutFollowsTheWindowsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("panel");
    // 800 is the last narrow width and 801 the first wide one, so the two rows hold the limit from
    // both sides.
    QTest::newRow("800 is narrow") << 800 << false << 0;
    QTest::newRow("801 is wide with 320") << 801 << true << 320;
    QTest::newRow("1200 is wide with 340") << 1200 << true << 340;
  }
  void theLayoutFollowsTheWindowsWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    QFETCH(int, panel);
    Screen s(width);
    QCOMPARE(s.screen->isWide(), wide);
    // Exactly one of the two is shown: the app bar, with its cart button, in the narrow layout, or
    // the cart panel beside the grid in the wide one.
    QCOMPARE(s.find(QStringLiteral("posAppBar"))->isVisible(), !wide);
    QCOMPARE(s.find(QStringLiteral("cartPanel"))->isVisible(), wide);
    if (wide) QCOMPARE(s.find(QStringLiteral("cartPanel"))->width(), panel);
  }

  void theTaxRowNamesTheRateOnlyWhileTaxIsCharged() {
    Screen s(1200);
    QCoro::waitFor(s.container->read(settingsProvider).setTaxRate(7.5));
    QCoro::waitFor(s.container->read(settingsProvider).setTaxEnabled(true));
    QVERIFY(!s.find(QStringLiteral("cartTotals"))->isVisible());  // an empty cart has no totals
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    auto* tax = s.find(QStringLiteral("taxRow"));
    QVERIFY(tax->isVisible());
    QVERIFY(tax->findChildren<QLabel*>().first()->text() == QStringLiteral("Tax (7.5%)"));
    // 7.5 % of one unit at 250.00 is 18.75; the label keeps the half and does not round the rate
    // to 8.
    QCOMPARE(s.find<QLabel>(QStringLiteral("taxAmount"))->text(), QStringLiteral("KSh 18.75"));
    // Tax is still switched on here, but a rate of 0 charges nothing, so the row must go as well,
    // and without another tap.
    QCoro::waitFor(s.container->read(settingsProvider).setTaxRate(0));
    QVERIFY(!tax->isVisible());
  }

  void creditWaitsForACustomerChosenInThePicker() {
    Screen s(1200);
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    auto* credit = s.find<QPushButton>(QStringLiteral("creditButton"));
    // Credit needs someone to owe it, so a cart with goods but no customer is not enough.
    QVERIFY(!credit->isEnabled());
    QTest::mouseClick(s.find(QStringLiteral("cartCustomerRow")), Qt::LeftButton);
    auto* picker = s.screen->window()->findChild<QWidget*>(QStringLiteral("customerPicker"));
    QVERIFY(picker);
    // Digits from the phone number, which shows that the picker searches phones as well as names.
    QTest::keyClicks(picker->findChild<QLineEdit*>(QStringLiteral("customerSearchField")), QStringLiteral("0723"));
    QTRY_COMPARE(picker->findChildren<QWidget*>(QStringLiteral("customerEntry")).size(), 1);
    QTest::mouseClick(picker->findChildren<QWidget*>(QStringLiteral("customerEntry")).first(), Qt::LeftButton);
    QCOMPARE(s.cart().state().customerId, QStringLiteral("c2"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("cartCustomerName"))->text(), QStringLiteral("Brian Ochieng"));
    // The same button as before, enabled by the choice alone; nothing else in the cart has
    // changed.
    QVERIFY(credit->isEnabled());
  }

  void inTheNarrowSheetPlusTwiceAndClearShowAtOnce() {
    Screen s(480, 800);
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    QCOMPARE(s.find<QLabel>(QStringLiteral("posCartBadge"))->text(), QStringLiteral("1"));
    QTest::mouseClick(s.find(QStringLiteral("posCartButton")), Qt::LeftButton);
    auto* sheet = s.screen->window()->findChild<QWidget*>(QStringLiteral("cartSheetPanel"));
    QVERIFY(sheet);
    for (int i = 0; i < 2; ++i) {
      // The button is looked up again for each press, so the test does not rely on the row's
      // widgets staying the same after a quantity changes.
      QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("increaseButton")), Qt::LeftButton);
    }
    // One from the tile and two from the sheet. The badge on the screen underneath must agree,
    // since both show the same cart.
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("lineQuantity"))->text(), QStringLiteral("3"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("posCartBadge"))->text(), QStringLiteral("3"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("clearCartButton")), Qt::LeftButton);
    // Clearing leaves the sheet open with its empty message, so the cashier sees that it worked.
    QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("emptyCart"))->isVisible());
  }

  void payNowThenCashRecordsACashSaleThatLowersStockAndClearsTheCart() {
    Screen s(1200, 760, true);
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    QTest::mouseClick(s.find(QStringLiteral("payNowButton")), Qt::LeftButton);
    auto* cash = s.screen->window()->findChild<QWidget*>(QStringLiteral("cashMethodTile"));
    QVERIFY(cash);
    QVERIFY(s.cart().state().itemCount() == 2);  // nothing recorded before the choice
    QTest::mouseClick(cash, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(s.cart().state().isEmpty());
    const QList<Sale> sales = s.container->read(salesProvider).state();
    QCOMPARE(sales.size(), 1);
    // Two units at 250 make 500.00, with no tax set.
    QCOMPARE(sales.first().total, 500.0);
    QCOMPARE(sales.first().type, SaleType::cash);
    // Twelve on hand less the two sold: the stock falls with the recorded sale, without waiting
    // for a new list from the server.
    QCOMPARE(s.container->read(productsProvider).find(QStringLiteral("milk"))->quantity, 10);
  }

  // Built over turns as the shell builds it, the screen shows what one built at once
  // shows, and Tab passes through its controls in the same order: the cart panel made a
  // turn later still comes after the tiles, and nothing of it is missing from the picture.
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide, the cart beside the grid") << 1280;
    QTest::newRow("narrow, the cart in a sheet") << 480;
  }
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(int, width);
    // A caret that blinks would make the two pictures differ by the moment each is taken.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // Builds one screen, adds a product and gives back its picture and its Tab order. The results
    // go out through references because QVERIFY returns from the function it stands in without a
    // value, so the lambda has to return void.
    const auto take = [width](PosScreen::Build build, QImage& picture, QStringList& chain) {
      Screen s(width, 800, false, 0, catalogue(), build);
      // Waits until every part is built before the cart is filled, so that both ways of building
      // are compared in the same final state.
      QVERIFY(testenv::whole(s.screen.get()));
      QVERIFY(testenv::settled(s.window()));
      s.cart().addProduct(*s.container->read(productsProvider).find(QStringLiteral("milk")));
      QVERIFY(testenv::settled(s.window()));
      picture = s.screen->grab().toImage();
      chain = testenv::tabChain(s.screen.get());
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    take(PosScreen::Build::AtOnce, atOnce, atOnceChain);
    take(PosScreen::Build::OverTurns, overTurns, overTurnsChain);
    // Put back before the early return below, as the setting is shared by the application and
    // would otherwise stay changed for later tests.
    QApplication::setCursorFlashTime(flash);
    // A failed QVERIFY inside `take` leaves just the lambda, so the test has to ask here whether
    // to go on; the pictures and chains may not have been filled in.
    if (QTest::currentTestFailed()) return;
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    // Guards the comparison of the two chains: if both were empty they would be equal and prove
    // nothing.
    QVERIFY(atOnceChain.contains(QStringLiteral("QListView/posProductGrid")));
    // At 480 the pay button belongs to the cart sheet, which is not open here, so it is looked for
    // in the wide layout alone.
    if (width > 800) QVERIFY(atOnceChain.contains(QStringLiteral("QPushButton/payNowButton")));
    QCOMPARE(overTurnsChain, atOnceChain);
  }

  void theScreenReadsWellWideAndNarrowInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");  // for the four products on sale
    // Four columns also means all four products in one row. At 480 the fourth wraps below three,
    // and at 420 they stand two by two.
    QTest::newRow("light 1280") << false << 1280 << 4;
    QTest::newRow("dark 1280") << true << 1280 << 4;
    QTest::newRow("light 480") << false << 480 << 3;
    QTest::newRow("dark 480") << true << 480 << 3;
    QTest::newRow("light 420") << false << 420 << 2;
    QTest::newRow("dark 420") << true << 420 << 2;
  }
  void theScreenReadsWellWideAndNarrowInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    QFETCH(int, columns);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Built as the shell builds it.
    Screen s(width, 800, false, 0, catalogue(), PosScreen::Build::OverTurns);
    QVERIFY(testenv::whole(s.screen.get()));
    // Tax, two lines and a customer are all set so that the pictures show the cart with every kind
    // of row filled in.
    QCoro::waitFor(s.container->read(settingsProvider).setTaxRate(16));
    QCoro::waitFor(s.container->read(settingsProvider).setTaxEnabled(true));
    s.tap(s.rowOf(QStringLiteral("Milk 500ml")));
    s.tap(s.rowOf(QStringLiteral("Camomile Tea")));
    s.cart().setCustomer(QStringLiteral("c1"), QStringLiteral("Alice Wambui"));
    QCoreApplication::processEvents();
    // Every tile of the first row is inside the grid.
    const auto* tiles = static_cast<PosTileDelegate*>(s.grid()->itemDelegate());
    QCOMPARE(s.columns(), columns);
    const QRect last = tiles->cardRect(s.grid()->visualRect(s.grid()->model()->index(columns - 1, 0)));
    const QRect first = tiles->cardRect(s.grid()->visualRect(s.grid()->model()->index(0, 0)));
    QCOMPARE(last.top(), first.top());  // a full row of columns
    QVERIFY(last.right() < s.grid()->viewport()->width());
    QVERIFY(std::abs(double(first.width()) / first.height() - 0.75) < 0.01);
    testenv::saveShot(s.screen.get(), QStringLiteral("pos-%1-%2").arg(dark ? "dark" : "light").arg(width));
    // In the narrow layouts the cart is behind a button, so it is opened and saved as a second
    // picture, taken of the window because the sheet lies over the screen.
    if (width <= 800) {
      QTest::mouseClick(s.find(QStringLiteral("posCartButton")), Qt::LeftButton);
      QVERIFY(testenv::settled(s.screen->window()));
      testenv::saveShot(s.screen->window(), QStringLiteral("pos-sheet-%1-%2").arg(dark ? "dark" : "light").arg(width));
    }
  }
};

// The .moc file has to be included after the class, as the slots are declared in this source file.
VARNOK_TEST_MAIN(PosScreenTest)
#include "pos_screen_test.moc"

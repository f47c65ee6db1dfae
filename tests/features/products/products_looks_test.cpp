// The products and stock screens as the user sees them, wide and narrow, in both themes.
// Each test checks what must hold for the picture to read well, then saves it to
// VARNOK_SHOT_DIR when that is set, for a person to look at.
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/products/presentation/widgets/product_form_dialog.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "features/stock/presentation/screens/stock_screen.h"
#include "features/stock/providers/stock_provider.h"
#include "products_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

using namespace productstest;

namespace {

// Opens the products screen, the product form and the stock screen at wide and narrow sizes and
// checks their geometry before saving a picture. The product cases run without a group and take
// their rows from the store, filled before the screen is opened; the stock cases set a group and
// queue service answers first. The last case builds a screen both at once and over several turns,
// from the same loaded providers, and requires equal pictures and equal tab order. The theme and
// the caret's flash time belong to the whole application, so they are put back afterwards.
QList<Product> shelf(const QString& dairy, const QString& food) {
  // The rows cover the cases a tile has to draw: stock of 0, stock under the reorder level (3 of
  // 10, 2 of 5), stock above it, a very long name, and a category id, "gone", that matches none of
  // the categories the tests add.
  QList<Product> list{
      product("1", "Blue Band 250g", 0, 4, dairy),
      product("2", "Cooking Oil 1L", 18, 6, food),
      product("3", "Fresh Milk 500ml", 60, 20, dairy),
      product("4", "Pishori Rice 1kg, premium long grain from Mwea irrigation scheme", 25, 10, food),
      product("5", "Sugar 1kg", 3, 10, food),
      product("6", "Yoghurt Strawberry 250ml", 12, 8, dairy),
      product("7", "Toilet Paper (10 rolls)", 2, 5, QStringLiteral("gone")),
  };
  list[1].unit = QStringLiteral("btl");
  list[1].sellingPrice = 320;
  // The seven-digit price sits on the row that also has the longest name, so the two compete for
  // the same width.
  list[3].sellingPrice = 1234567.5;
  list[4].unit = QStringLiteral("kg");
  return list;
}

// Builds a service answer with four stock lines under the given key. For i from 0 to 3 the
// quantities are 12, 18, 24, 30, the buying prices 45, 55, 65, 75, and the units alternate between
// pcs and pkt.
Json lines(const char* key) {
  // A fixed day and time keeps the dates of the lines from moving with the day the test runs.
  const qint64 now = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toMSecsSinceEpoch();
  Json list = Json::array();
  const char* names[] = {"Coca-Cola 500ml", "Unga wa Ugali 2kg", "Fresh Milk 500ml", "Bar Soap 800g"};
  for (int i = 0; i < 4; ++i)
    list.push_back(Json{{"id", std::to_string(i)},
                        {"name", names[i]},
                        {"measuring_unit", i % 2 ? "pkt" : "pcs"},
                        {"buying_price", 45 + i * 10},
                        {"unit_price", 60 + i * 10},
                        {"quantity", 12 + i * 6},
                        {"date", now - i * 86400000LL}});
  // The result is an object with the list under key, which lets a caller copy the list of one
  // answer into another.
  return Json{{key, list}};
}

}  // namespace

class ProductsLooksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // QtTest runs this once before the cases and skips them if it fails. Text widths depend on the
  // fonts, so the geometry checks would mean little without them.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // Runs after each data row, so a dark row does not leave its theme to the next test.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void theProductsScreenFitsItsWidthInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1280") << false << 1280;
    QTest::newRow("dark 1280") << true << 1280;
    QTest::newRow("light 480") << false << 480;
    QTest::newRow("dark 480") << true << 480;
  }
  void theProductsScreenFitsItsWidthInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    // The theme goes on before the harness exists, so the window and its screens are created under
    // it.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    ScreenHarness s(QSize(width, 800));
    auto& categories = s.container->read(categoriesProvider);
    // The category has its id as soon as it is constructed. The same id goes into the notifier and
    // into the products made by shelf, which is what ties a product to its category.
    const Category dairy{.name = QStringLiteral("Dairy")};
    const Category food{.name = QStringLiteral("Foodstuff")};
    categories.add(dairy);
    categories.add(food);
    // The store has to be filled before the screen opens, because without a group the products
    // provider starts from this list and no fetch would bring the rows later.
    s.h.store.products = shelf(dairy.id, food.id);
    auto* screen = s.open<ProductsScreen>();
    QCoreApplication::processEvents();
    auto* list = screen->list();
    QCOMPARE(list->model()->rowCount(), 7);
    // Every tile's button lies inside the list, and no row scrolls sideways.
    const QRect tile = list->visualRect(list->model()->index(0, 0));
    // The button is not a widget but a rectangle the delegate works out from the tile's own, so
    // its right edge is compared with the viewport's width.
    QVERIFY(screen->delegate()->addStockRect(tile).right() < list->viewport()->width());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    auto* fab = s.find<QToolButton>(QStringLiteral("addProductFab"));
    QVERIFY(screen->rect().contains(fab->geometry()));
    testenv::saveShot(s.window.get(), QStringLiteral("products-%1-%2").arg(dark ? "dark" : "light").arg(width));

    // The form is started and not waited for, since the test has to go on while the dialog is
    // open. Passing a product, here the cooking oil at 320 per btl, opens the form for editing.
    async::start(ProductFormDialog::show(screen, *s.container, s.h.store.products.at(1)), QStringLiteral("form"));
    QVERIFY(s.dialog<ProductFormDialog>());
    QCoreApplication::processEvents();
    testenv::saveShot(s.window.get(), QStringLiteral("product-form-%1-%2").arg(dark ? "dark" : "light").arg(width));
    // The first form is closed before the second opens, because dialogs and fields are looked up
    // by type or object name in this one window.
    s.window->pop();

    // A new product's form: the empty description shows no scroll bar, the picture box
    // keeps its height whatever the window's.
    async::start(ProductFormDialog::show(screen, *s.container, std::nullopt), QStringLiteral("form"));
    QTRY_VERIFY(s.dialog<ProductFormDialog>() && s.dialog<ProductFormDialog>()->isVisible());
    QCoreApplication::processEvents();
    auto* description = s.find<QPlainTextEdit>(QStringLiteral("descriptionField"));
    QVERIFY(!description->verticalScrollBar()->isVisible());
    QCOMPARE(s.find(QStringLiteral("imagePickerBox"))->height(), 140);
    // Climbs from the description field to the nearest scroll area around it and scrolls until the
    // picture box shows, so that the saved picture includes it.
    for (QWidget* w = description; w; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        area->ensureWidgetVisible(s.find(QStringLiteral("imagePickerBox")));
        break;
      }
    }
    testenv::saveShot(s.window.get(), QStringLiteral("product-form-new-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }

  // A refused price says why right under its own field, within the form, and the fields
  // beside it stay where they were.
  void aRefusedPriceShowsItsErrorUnderItsField_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1280") << false << 1280;
    QTest::newRow("dark 1280") << true << 1280;
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 420") << true << 420;
  }
  void aRefusedPriceShowsItsErrorUnderItsField() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    ScreenHarness s(QSize(width, 800));
    s.h.store.products = {product("1", "Sugar 1kg")};
    // An empty page is enough to open the form over, so nothing of the products screen takes part
    // in this test.
    auto* page = new QWidget;
    s.window->push(page, Route{.transition = Route::Transition::None});
    async::start(ProductFormDialog::show(page, *s.container, s.h.store.products.at(0)), QStringLiteral("form"));
    auto* form = s.dialog<ProductFormDialog>();
    QVERIFY(form);
    auto* cost = s.find<QLineEdit>(QStringLiteral("costPriceField"));
    auto* retail = s.find<QLineEdit>(QStringLiteral("retailPriceField"));
    // Taken before the error appears, and in the form's coordinates, to be compared with the
    // position afterwards.
    const int retailTop = retail->mapTo(form, QPoint(0, 0)).y();
    // A comma as the decimal mark is a price the form refuses. The refusal comes with the click on
    // save, so the error label is awaited after it.
    cost->setText(QStringLiteral("12,50"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("productSaveButton")), Qt::LeftButton);
    auto* error = s.find<QLabel>(QStringLiteral("costPriceFieldError"));
    QTRY_VERIFY(error->isVisible());
    QCoreApplication::processEvents();
    // Both rectangles are mapped into the form, since geometry relative to different parents could
    // not be compared.
    const QRect field(cost->mapTo(form, QPoint(0, 0)), cost->size());
    const QRect below(error->mapTo(form, QPoint(0, 0)), error->size());
    QVERIFY(below.top() >= field.bottom());
    // QRect::bottom() is the last row inside the field: one at y 100 with height 40 ends at 139.
    // An error starting at 140 gives a gap of 1, and one starting at 151 is the furthest that
    // passes.
    QVERIFY(below.top() - field.bottom() <= 12);
    QCOMPARE(below.left(), field.left());
    QVERIFY(form->rect().contains(below));
    // Side by side on a wide window, the retail price beside it does not move.
    if (width >= 1280) QCOMPARE(retail->mapTo(form, QPoint(0, 0)).y(), retailTop);
    testenv::saveShot(s.window.get(),
                      QStringLiteral("product-form-refused-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }

  // QtTest finds rows by the test's name with _data added, so the stock test needs a function of
  // its own to share the products rows.
  void theStockScreenFitsItsWidthInBothThemes_data() { theProductsScreenFitsItsWidthInBothThemes_data(); }
  void theStockScreenFitsItsWidthInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    ScreenHarness s(QSize(width, 800), QStringLiteral("g1"));
    // Both queued answers carry both lists, so it does not matter which of the two requests takes
    // which answer.
    Json both = lines("stockIn");
    both["stockOut"] = lines("stockOut")["stockOut"];
    s.h.fake.enqueue(FakeHttpService::json(200, both));
    s.h.fake.enqueue(FakeHttpService::json(200, both));
    auto* screen = s.open<StockScreen>();
    auto* in = s.find<QListView>(QStringLiteral("stockInList"));
    QTRY_COMPARE(in->model()->rowCount(), 4);
    QVERIFY(!in->horizontalScrollBar()->isVisible());
    auto* fab = s.find<QToolButton>(QStringLiteral("addStockInButton"));
    QVERIFY(screen->rect().contains(fab->geometry()));
    testenv::saveShot(s.window.get(), QStringLiteral("stock-in-%1-%2").arg(dark ? "dark" : "light").arg(width));
    screen->tabs()->setCurrentIndex(1);
    QTRY_COMPARE(s.find<QListView>(QStringLiteral("stockOutList"))->model()->rowCount(), 4);
    QCoreApplication::processEvents();
    // The list runs to the window's bottom edge, with no empty band below it.
    auto* out = s.find<QListView>(QStringLiteral("stockOutList"))->viewport();
    // The point (0, height) lies just past the viewport's last row, so mapped into the window it
    // equals the window's height when the list reaches the bottom edge.
    QCOMPARE(out->mapTo(s.window.get(), QPoint(0, out->height())).y(), s.window->height());
    testenv::saveShot(s.window.get(), QStringLiteral("stock-out-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }

  // Built over turns as the shell builds them, each screen shows what one built at once
  // shows, and Tab passes through its controls in the same order: in the shell's content
  // host, over the picture of the screen before it, and in a window of its own. Left
  // before its last turn, it builds nothing more and goes.
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<bool>("stock");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("inShell");
    // Two screens, two widths and two surroundings give eight rows, named for example "stock,
    // narrow, in the shell".
    for (const bool stock : {false, true}) {
      for (const int width : {1280, 420}) {
        for (const bool inShell : {true, false}) {
          const QString name = QStringLiteral("%1, %2, %3")
                                   .arg(stock ? "stock" : "products", width == 1280 ? "wide" : "narrow",
                                        inShell ? "in the shell" : "in a window of its own");
          QTest::newRow(qPrintable(name)) << stock << width << inShell;
        }
      }
    }
  }
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(bool, stock);
    QFETCH(int, width);
    QFETCH(bool, inShell);
    // A caret that blinks would make the two pictures differ by the moment each is taken.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // One container for both, its lists held loaded, so that both show the same rows:
    // the products from the store (no group), the stock lines from the service.
    ScreenHarness s(QSize(width, 800), stock ? std::optional(QStringLiteral("g1")) : std::nullopt);
    // A provider without a listener may be dropped, and the second screen would then need answers
    // the queue no longer has. The subscriptions keep the loaded lists alive between the two
    // builds. Declared after the harness, they are destroyed before its container.
    std::vector<state::ProviderSubscription> held;
    if (stock) {
      Json both = lines("stockIn");
      both["stockOut"] = lines("stockOut")["stockOut"];
      s.h.fake.enqueue(FakeHttpService::json(200, both));
      s.h.fake.enqueue(FakeHttpService::json(200, both));
      held.push_back(s.container->listen(
          stockInProvider, [](auto&) {}, false));
      held.push_back(s.container->listen(
          stockOutProvider, [](auto&) {}, false));
      // Both lists must be complete before the first screen is built, or the two pictures could
      // show different rows.
      QTRY_VERIFY(s.container->read(stockInProvider).state().records.size() == 4 &&
                  s.container->read(stockOutProvider).state().records.size() == 4);
    } else {
      auto& categories = s.container->read(categoriesProvider);
      const Category dairy{.name = QStringLiteral("Dairy")};
      const Category food{.name = QStringLiteral("Foodstuff")};
      categories.add(dairy);
      categories.add(food);
      s.h.store.products = shelf(dairy.id, food.id);
      held.push_back(s.container->listen(
          productsProvider, [](auto&) {}, false));
      QTRY_COMPARE(s.container->read(productsProvider).state().size(), 7);
    }
    // Returns a new screen without an owner; the host, a unique_ptr or the leaving check below
    // takes it over.
    const auto make = [&](bool overTurns) -> QWidget* {
      if (stock)
        return new StockScreen(*s.container, overTurns ? StockScreen::Build::OverTurns : StockScreen::Build::AtOnce);
      return new ProductsScreen(*s.container,
                                overTurns ? ProductsScreen::Build::OverTurns : ProductsScreen::Build::AtOnce);
    };
    // The results go out through references because QVERIFY leaves a function with a bare return,
    // so the lambda has to return nothing.
    const auto take = [&](bool overTurns, QImage& picture, QStringList& chain) {
      std::unique_ptr<QWidget> window;
      QWidget* screen = nullptr;
      if (inShell) {
        auto host = std::make_unique<shell::ContentHost>();
        host->resize(width, 800);
        host->show();
        // A blank screen is shown and settled first, so the screen under test replaces another
        // one, as it does in the shell.
        host->showScreen(0, [] { return new QWidget; });
        QVERIFY(testenv::settled(host.get()));
        // The builder also stores the pointer in screen, since the test needs the screen itself
        // later and not just the host around it.
        host->showScreen(1, [&] { return screen = make(overTurns); });
        window = std::move(host);
      } else {
        screen = make(overTurns);
        window.reset(screen);
        screen->resize(width, 800);
        screen->show();
      }
      // The picture is taken after the build is complete and the window is at rest. Grabbing
      // earlier would compare an unfinished screen.
      QVERIFY(testenv::whole(screen));
      QVERIFY(testenv::settled(window.get()));
      // Just the screen is grabbed, without the host around it, and the tab chain is read from the
      // same widget while its window still exists.
      picture = screen->grab().toImage();
      chain = testenv::tabChain(screen);
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    take(false, atOnce, atOnceChain);
    take(true, overTurns, overTurnsChain);
    // Put back before the checks below, which may leave the test early.
    QApplication::setCursorFlashTime(flash);
    // A failed QVERIFY inside take returns from the lambda alone, so the failure has to be looked
    // for here before its pictures are used.
    if (QTest::currentTestFailed()) return;
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    // Two chains that lack the same control would still be equal, so the controls expected in the
    // tab order are also named one by one.
    const QStringList parts =
        stock ? QStringList{"QTabBar/stockTabs", "PaddedListView/stockInList", "FloatingAddButton/addStockInButton"}
              : QStringList{"QToolButton/addProductButton", "QLineEdit/productSearchField",
                            "QPushButton/chipAll",          "QPushButton/chipOut",
                            "PaddedListView/productList",   "FloatingAddButton/addProductFab"};
    for (const QString& part : parts) QVERIFY2(atOnceChain.contains(part), qPrintable(part));
    QCOMPARE(overTurnsChain, atOnceChain);
    s.window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    // Each round builds a fresh screen over turns and leaves it after 0, 1 or 2 of them, to cover
    // leaving at different stages of the build.
    for (const int turns : {0, 1, 2}) QVERIFY(testenv::leftWhileBuilding(*s.window, make(true), turns));
  }
};

VARNOK_TEST_MAIN(ProductsLooksTest)
#include "products_looks_test.moc"

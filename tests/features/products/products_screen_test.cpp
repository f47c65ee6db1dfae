// The products screen driven offscreen: the list model and its filter, the tiles' texts,
// the detail dialog, and a refused write told in a snack bar.
#include "products_harness.h"

#include "features/products/presentation/widgets/product_detail_dialog.h"
#include "features/products/presentation/widgets/add_stock_dialog.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "core/utils/motion.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/responsive_dialog.h"
#include "support/row_keys.h"
#include "support/test_main.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace productstest;

namespace {

// Reads the rows through the filter rather than the source model, so the names are those that pass
// the current search and chip, in the order the list shows them.
QStringList shownNames(const ProductsScreen* screen) {
  QStringList names;
  for (int r = 0; r < screen->filter()->rowCount(); ++r)
    names << screen->filter()->index(r, 0).data(ProductListModel::NameRole).toString();
  return names;
}

// The quantities sit on the edges of the stock rule for the reorder level product() gives when
// none is passed: 0 is out, 3, 5 and 10 are low, and 11 is in stock. Moving 10 or 11 would lose
// the boundary. The mixed capitals and the leading space in " Spaced" serve the search cases.
QList<Product> shelf() {
  return {product("1", "Fresh Milk", 0), product("2", "milk powder", 5), product("3", "Bread", 10),
          product("4", "Tea", 11), product("5", " Spaced", 3)};
}

}  // namespace

// The class has no fields: a test that needs a screen builds its own ScreenHarness and fills the
// store before calling open, because several tests read the list straight after open without
// waiting.
class ProductsScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the tests. If the font load returns anything, this check fails and Qt Test
  // runs none of the tests below.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // Takes the two models through filling, a change of values on the same rows, a change of rows
  // and emptying, while the testers check the signals and indexes after each step. The row counts
  // in between show that the filter followed.
  void theListModelAndItsFilterPassTheModelTester() {
    ProductListModel model;
    ProductFilterModel filter;
    filter.setSourceModel(&model);
    // The testers are attached while the models are still empty, so they also see the first fill.
    // QtTest mode turns an inconsistency into a failure of this test.
    QAbstractItemModelTester sourceTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester filterTester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setProducts(shelf());
    QCOMPARE(filter.rowCount(), 5);
    filter.setSearchText(QStringLiteral("MILK"));
    QCOMPARE(filter.rowCount(), 2);
    QList<Product> restocked = shelf();
    restocked[1] = restocked[1].copyWith(0);  // same rows, new values
    model.setProducts(restocked);
    filter.setStockFilter(StockFilter::Out);
    // Search and chip apply together: "Fresh Milk" had 0 from the start and "milk powder" has just
    // been set to 0, so both pass MILK and Out. The filter has to judge the rows again on new data
    // alone, since the search has not changed.
    QCOMPARE(filter.rowCount(), 2);
    model.setProducts({product("9", "Milk chocolate", 1)});  // other rows: a reset
    // "Milk chocolate" matches the search that is still set, but with 1 in stock it is not out.
    // Going back to All on the next line brings it in.
    QCOMPARE(filter.rowCount(), 0);
    filter.setStockFilter(StockFilter::All);
    QCOMPARE(filter.rowCount(), 1);
    model.setCategories({Category{.id = QStringLiteral("c"), .name = QStringLiteral("Dairy")}});
    model.setProducts({});
    QCOMPARE(filter.rowCount(), 0);
  }

  void theListModelSharesTheListItIsGiven() {
    // The notifier's list is kept as it is: reading it to make the search names must not
    // copy ten thousand products in passing.
    const QList<Product> products = shelf();
    ProductListModel model;
    model.setProducts(products);
    // Equal addresses mean the model and the caller share one QList buffer. A non-const access
    // inside the model would detach the list and give another address. The list here is const, so
    // the test itself cannot cause the copy.
    QCOMPARE(&model.productAt(0), &products.at(0));
    const QList<Product> again = products;  // same rows: only their data changes
    model.setProducts(again);
    QCOMPARE(&model.productAt(0), &again.at(0));
  }

  // The rows feed theFilterRule. The chip travels as an int and is cast back to StockFilter there.
  void theFilterRule_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("chip");  // StockFilter
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("everything") << QString() << int(StockFilter::All)
                                << QStringList{"Fresh Milk", "milk powder", "Bread", "Tea", " Spaced"};
    QTest::newRow("capitals find small letters") << QStringLiteral("MILK") << int(StockFilter::All)
                                                 << QStringList{"Fresh Milk", "milk powder"};
    // The search is not trimmed. Cut down to "s" it would find "Fresh Milk" as well.
    QTest::newRow("a leading space is kept") << QStringLiteral(" s") << int(StockFilter::All) << QStringList{" Spaced"};
    // Of the quantities 0, 5, 10, 11 and 3, the low ones are 5, 10 and 3: 0 counts as out, and 11
    // is above the level.
    QTest::newRow("low stock: 1 to the reorder level") << QString() << int(StockFilter::Low)
                                                       << QStringList{"milk powder", "Bread", " Spaced"};
    QTest::newRow("out of stock") << QString() << int(StockFilter::Out) << QStringList{"Fresh Milk"};
    QTest::newRow("low and a search") << QStringLiteral("milk") << int(StockFilter::Low) << QStringList{"milk powder"};
    QTest::newRow("only names are searched") << QStringLiteral("SKU") << int(StockFilter::All) << QStringList{};
  }
  // Calls the rule directly, with no model or screen between, so a failure here points at the rule
  // and not at the wiring around it.
  void theFilterRule() {
    QFETCH(QString, search);
    QFETCH(int, chip);
    QFETCH(QStringList, expected);
    QStringList passed;
    for (const Product& p : shelf()) {
      // Name and search are both folded to small letters before the call, which is how "MILK"
      // meets "milk powder".
      if (productPasses(p.name.toLower(), stockStateOf(p), search.toLower(), static_cast<StockFilter>(chip)))
        passed << p.name;
    }
    QCOMPARE(passed, expected);
  }

  // Follows one session on one screen: the search text stays while the chips change, so each
  // expected list is the result of both.
  void typingAndChipsFilterTheListAndTheEmptyStateShows() {
    ScreenHarness s;
    s.h.store.products = shelf();
    auto* screen = s.open<ProductsScreen>();
    QCOMPARE(shownNames(screen).size(), 5);
    QTest::keyClicks(s.find<QLineEdit>(QStringLiteral("productSearchField")), QStringLiteral("MILK"));
    QCOMPARE(shownNames(screen), (QStringList{"Fresh Milk", "milk powder"}));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("chipLow")), Qt::LeftButton);
    // "Fresh Milk" matches the search but has 0 in stock, so Low leaves it out.
    QCOMPARE(shownNames(screen), QStringList{"milk powder"});
    // The chips exclude one another: pressing Low also has to release All.
    QVERIFY(s.find<QPushButton>(QStringLiteral("chipLow"))->isChecked());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("chipAll"))->isChecked());
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("chipOut")), Qt::LeftButton);
    QCOMPARE(shownNames(screen), QStringList{"Fresh Milk"});
    // The keys are added to the text already in the field, giving "MILKzzz" with the Out chip
    // still on. No name holds that, so the list empties and the empty state takes its place.
    QTest::keyClicks(s.find<QLineEdit>(QStringLiteral("productSearchField")), QStringLiteral("zzz"));
    auto* empty = s.find<EmptyState>(QStringLiteral("productsEmptyState"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->title(), QStringLiteral("No products found"));
    QCOMPARE(empty->message(), QStringLiteral("Try adjusting your filters"));
  }

  // Checks the staggered entrance against a clock the test moves by hand. Both scoped objects
  // stand before the screen is opened, because the entrance is already running when open returns.
  void theRowsEnterOnceWhenTheListFirstFills() {
    Motion::ScopedMotion motion(true);
    // The frames are read at set moments, however long the machine took to get there.
    Motion::ScopedFrameClock frames;
    ScreenHarness s;
    s.h.store.products = shelf();
    auto* screen = s.open<ProductsScreen>();
    auto* entrance = screen->findChild<StaggeredEntrance*>();
    QVERIFY(entrance);
    QVERIFY(entrance->isRunning());
    QCOMPARE(entrance->frame(0).opacity, 0.0);
    // The clock stops at 159, 409 and 410 ms. The fifth row starts at 160 and takes 250, so it
    // ends at 410: the stops are 1 ms before its start, 1 ms before its end, and the end itself.
    // At 159 the first row is 159/250 of the way through.
    frames.advance(std::chrono::milliseconds(159));
    QVERIFY(entrance->frame(0).opacity > 0.5);  // past half of the first row's 250 ms
    QVERIFY(entrance->frame(4).opacity < 0.5);  // the fifth row waits 160 ms
    QCOMPARE(entrance->frame(4).opacity, 0.0);
    frames.advance(std::chrono::milliseconds(250));  // 1 ms before the fifth row's end
    QVERIFY(entrance->isRunning());
    QVERIFY(entrance->frame(4).opacity > 0.5);
    frames.advance(std::chrono::milliseconds(1));
    QVERIFY(!entrance->isRunning());
    // A finished row gives the default frame, the same as a row that never had an entrance.
    QCOMPARE(entrance->frame(4), Entrance::Frame{});
    // All five names hold an "e", so the rows stay while the filter still runs with a new search.
    QTest::keyClicks(s.find<QLineEdit>(QStringLiteral("productSearchField")), QStringLiteral("e"));
    QVERIFY(!entrance->isRunning());  // filtering does not replay it
    QCOMPARE(entrance->frame(0), Entrance::Frame{});
  }

  // The rows fix the order of the stock checks: zero or less is out before the reorder level is
  // looked at, so 0 of 0 is out, while 1 of 0 is above its level and in stock. The tile says "Out
  // of stock" and the dialog "Out of Stock", so the two texts have columns of their own.
  void tilesTellTheStockStateAndTheCategory_data() {
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("reorder");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("status");
    QTest::newRow("0 of 10: out") << qint64(0) << qint64(10) << int(StockState::Out) << "Out of stock" << "Out of Stock";
    QTest::newRow("10 of 10: low") << qint64(10) << qint64(10) << int(StockState::Low) << "10 kg in stock" << "Low Stock";
    QTest::newRow("11 of 10: in stock") << qint64(11) << qint64(10) << int(StockState::InStock) << "11 kg in stock"
                                        << "In Stock";
    QTest::newRow("0 of 0: out, not low") << qint64(0) << qint64(0) << int(StockState::Out) << "Out of stock"
                                          << "Out of Stock";
    QTest::newRow("1 of 0: in stock") << qint64(1) << qint64(0) << int(StockState::InStock) << "1 kg in stock"
                                      << "In Stock";
    QTest::newRow("negative: out") << qint64(-3) << qint64(10) << int(StockState::Out) << "Out of stock"
                                   << "Out of Stock";
  }
  void tilesTellTheStockStateAndTheCategory() {
    QFETCH(qint64, quantity);
    QFETCH(qint64, reorder);
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(QString, status);
    ScreenHarness s;
    // No category with the id "gone" exists in this harness, so both the tile and the dialog fall
    // back to "Unknown".
    Product p = product("p", "Sugar", quantity, reorder, QStringLiteral("gone"));
    p.unit = QStringLiteral("kg");
    s.h.store.products = {p};
    auto* screen = s.open<ProductsScreen>();
    const QModelIndex tile = screen->filter()->index(0, 0);
    QCOMPARE(tile.data(ProductListModel::StockStateRole).toInt(), state);
    QCOMPARE(tile.data(ProductListModel::StockLabelRole).toString(), label);
    QCOMPARE(tile.data(ProductListModel::CategoryNameRole).toString(), QStringLiteral("Unknown"));
    QCOMPARE(tile.data(ProductListModel::PriceRole).toString(), QStringLiteral("KSh 100.00"));
    QCOMPARE(tile.data(ProductListModel::CostRole).toString(), QStringLiteral("Cost: KSh 80.00"));

    ScreenHarness::clickTile(screen, 0);
    auto* detail = s.dialog<ProductDetailDialog>();
    QVERIFY(detail);
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("detail_status"))->text(), status);
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("detail_category"))->text(), QStringLiteral("Unknown"));
    // The margin is profit over cost, not over price: 100 - 80 = 20, and 20 / 80 is 25.0%. Over
    // the price it would be 20.0%.
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("detail_margin"))->text(), QStringLiteral("25.0%"));
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("detail_profit"))->text(), QStringLiteral("KSh 20.00"));
    // The dialog shows the quantity as stored, so the negative row reads "-3 kg" here while its
    // tile says "Out of stock".
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("detail_stock"))->text(),
             QStringLiteral("%1 kg").arg(quantity));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("detailCloseButton")), Qt::LeftButton);
    // The dialog may leave the window some time after the click returns, so its going is waited
    // for.
    QTRY_VERIFY(!s.window->findChild<ResponsiveDialog*>());
  }

  void theKeyboardOpensATileAndPressesAddStock_data() {
    rowkeys::addKeyRows("tile", "add stock");
  }
  // A negative action stands for the tile itself and 0 for its Add Stock button. The same keys
  // must open the detail dialog in the first case and the stock dialog in the second.
  void theKeyboardOpensATileAndPressesAddStock() {
    QFETCH(int, action);
    QFETCH(int, key);
    AppTheme::apply(AppTheme::light());
    ScreenHarness s;
    s.h.store.products = {product("p", "Sugar", 4), product("q", "Tea", 9)};
    auto* screen = s.open<ProductsScreen>();
    QTRY_COMPARE(screen->filter()->rowCount(), 2);
    QVERIFY(rowkeys::reach(screen->list(), 1, action));
    // The rectangle is worked out from the current index, so it can only be taken after reach has
    // moved to row 1.
    const QRect button = screen->delegate()->addStockRect(screen->list()->visualRect(screen->list()->currentIndex()));
    // The entrance may still be fading the row in; the ring comes once it stands.
    if (action == 0) {
      QTRY_VERIFY(rowkeys::showsRing(screen->list(), button));
    } else {
      QVERIFY(!rowkeys::showsRing(screen->list(), button));
    }
    QTest::keyClick(screen->list(), Qt::Key(key));
    if (action < 0) {
      QVERIFY(s.dialog<ProductDetailDialog>());
    } else {
      QVERIFY(s.dialog<AddStockDialog>());
      // The key on the button must not open the tile's detail dialog too.
      QVERIFY(!s.window->findChild<ProductDetailDialog*>());
    }
  }

  void aScreenReaderReadsATilesPriceStockAndButton() {
    ScreenHarness s;
    Product p = product("p", "Sugar", 7, 2);
    p.unit = QStringLiteral("kg");
    s.h.store.products = {p};
    auto* screen = s.open<ProductsScreen>();
    QTRY_COMPARE(screen->filter()->rowCount(), 1);
    // The first child of the list's accessible interface is the first tile. The row count is
    // waited for above, so that this child exists.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(screen->list())->child(0);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::ListItem);
    // The spoken name joins name, category, price and stock label, since a reader cannot look at
    // the parts of the tile. The product has no category here, hence "Unknown".
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Sugar, Unknown, KSh 100.00, 7 kg in stock"));
    QCOMPARE(QAccessible::queryAccessibleInterface(s.find<QLineEdit>(QStringLiteral("productSearchField")))
                 ->text(QAccessible::Name),
             QStringLiteral("Search products"));
    // The delegate places the button inside the row, so a screen reader can find it only if the
    // tile's interface gives it as a child.
    QCOMPARE(item->childCount(), 1);
    QAccessibleInterface* button = item->child(0);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Add Stock"));
    QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessible action has to reach the same dialog as the key press does.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(s.dialog<AddStockDialog>());
  }

  void aCategoryRenameReachesTheTiles() {
    ScreenHarness s;
    auto& categories = s.container->read(categoriesProvider);
    const Category dairy{.name = QStringLiteral("Dairy")};
    categories.add(dairy);
    s.h.store.products = {product("p", "Milk", 5, 10, dairy.id)};
    auto* screen = s.open<ProductsScreen>();
    QCOMPARE(screen->filter()->index(0, 0).data(ProductListModel::CategoryNameRole).toString(), QStringLiteral("Dairy"));
    // The product keeps its category id and only the category changes. The name is compared right
    // after the call without waiting, so the rename must reach the model before rename returns.
    categories.rename(dairy.id, QStringLiteral("Milk & Dairy"));
    QCOMPARE(screen->filter()->index(0, 0).data(ProductListModel::CategoryNameRole).toString(),
             QStringLiteral("Milk & Dairy"));
  }

  void deletingFromTheDetailRemovesTheProductAtOnce() {
    ScreenHarness s;
    s.h.store.products = shelf();
    auto* screen = s.open<ProductsScreen>();
    ScreenHarness::clickTile(screen, 2);
    QVERIFY(s.dialog<ProductDetailDialog>());
    // Row 2 of the shelf is "Bread". The title is checked before deleting, so that the list below
    // is missing the product the dialog was opened for.
    QCOMPARE(s.find<QLabel>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Bread"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("detailDeleteButton")), Qt::LeftButton);
    QTRY_COMPARE(shownNames(screen), (QStringList{"Fresh Milk", "milk powder", "Tea", " Spaced"}));
  }

  // Decision 2: the service's refusal reaches the user with the product's name.
  void aRefusedDeleteIsToldInASnackBar() {
    ScreenHarness s(QSize(1280, 800), QStringLiteral("g1"));
    // The answers are handed out in the order they are queued: the first serves the product fetch,
    // the second the delete. Both are queued before the screen opens, because opening it starts
    // the fetch.
    s.h.fake.enqueue(FakeHttpService::json(200, Json{{"products", {Json{{"id", "3"}, {"name", "Bread"}}}}}));
    s.h.fake.enqueue(FakeHttpService::json(403, Json{{"error", "You do not have permission to manage products in this group"}}));
    auto* screen = s.open<ProductsScreen>();
    QTRY_COMPARE(shownNames(screen), QStringList{"Bread"});
    ScreenHarness::clickTile(screen, 0);
    QVERIFY(s.dialog<ProductDetailDialog>());
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("detailDeleteButton")), Qt::LeftButton);
    // The message is put together from the product's name and the error text of the 403 body, so
    // both must reach the snack bar unchanged.
    QVERIFY(s.waitForSnack(QStringLiteral(
        "Could not delete \"Bread\": You do not have permission to manage products in this group")));
    QVERIFY(shownNames(screen).isEmpty());  // not rolled back; the next fetch brings it back
  }
};

// Q_OBJECT in a source file needs the .moc include that follows. Without it the class has no
// meta-object and the program does not link.
VARNOK_TEST_MAIN(ProductsScreenTest)
#include "products_screen_test.moc"

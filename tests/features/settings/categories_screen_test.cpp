// The categories screen driven offscreen: the empty page, the counts, adding, renaming
// and deleting with their texts, and the way there from the shell's Settings page.
#include "../products/products_harness.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/products/presentation/widgets/product_form_dialog.h"
#include "features/settings/presentation/screens/categories_screen.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "support/test_main.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace productstest;

namespace {

// Gives one "name: count" line for each visible card, such as "Dairy: 1 product", so a test can
// compare the whole list at once. Every visible card must hold both labels, as their texts are
// read straight away.
QStringList cards(ScreenHarness& s) {
  QStringList out;
  for (auto* card : s.window->findChildren<QFrame*>(QStringLiteral("categoryCard"))) {
    // Hidden cards can still be children of the window, and a card under a hidden parent counts as
    // not visible too. Without this skip they would show up in the list.
    if (!card->isVisible()) continue;
    out << card->findChild<QLabel*>(QStringLiteral("categoryName"))->text() + QStringLiteral(": ") +
               card->findChild<QLabel*>(QStringLiteral("categoryCount"))->text();
  }
  return out;
}

// The index counts visible cards only, with the same filter as cards(), so 0 is the first line of
// that list. The action is returned for the caller to trigger, which spares opening the menu.
QAction* menuAction(ScreenHarness& s, int card, const char* action) {
  auto all = s.window->findChildren<QFrame*>(QStringLiteral("categoryCard"));
  all.removeIf([](QFrame* f) { return !f->isVisible(); });
  return all.at(card)->findChild<QAction*>(QString::fromLatin1(action));
}

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test that needs a screen builds its own ScreenHarness.
class CategoriesScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A failure here keeps QtTest from running the other tests of the class.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // Only 1 takes the singular; 0 goes with the plural.
  void countTexts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "0 products";
    QTest::newRow("one") << 1 << "1 product";
    QTest::newRow("three") << 3 << "3 products";
  }
  void countTexts() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(CategoriesScreen::countText(count), text);
  }

  void withoutCategoriesThePageSaysSo() {
    ScreenHarness s;
    s.open<CategoriesScreen>();
    QVERIFY(s.find<QWidget>(QStringLiteral("categoriesEmptyState"))->isVisible());
  }

  void addingTellsItAndRepeatsAreAllowedButSpacesAreNot() {
    ScreenHarness s;
    s.open<CategoriesScreen>();
    // The three rounds share one screen. Blanks must be refused, while "dairy goods" is stored as
    // "Dairy Goods" and so equals the third name, which must still be accepted as a second
    // category.
    for (const char* typed : {"   ", "dairy goods", "Dairy Goods"}) {
      QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addCategoryButton")), Qt::LeftButton);
      auto* prompt = s.dialog<TextPromptDialog>();
      QVERIFY(prompt);
      QCOMPARE(s.find<QLabel>(QStringLiteral("textPromptTitle"))->text(), QStringLiteral("Add Category"));
      QTest::keyClicks(prompt->field(), QString::fromLatin1(typed));
      QTest::mouseClick(s.find<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);
      if (QByteArray(typed).trimmed().isEmpty()) {
        // Confirming a blank name must leave the prompt open. It is then cancelled and waited out,
        // so that the next round cannot find this old prompt in place of its own.
        QVERIFY(s.window->findChild<TextPromptDialog*>());
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("textPromptCancel")), Qt::LeftButton);
        QTRY_VERIFY(!s.window->findChild<TextPromptDialog*>());
        continue;
      }
      QVERIFY(s.waitForSnack(QStringLiteral("Category \"Dairy Goods\" added")));  // words capitalised
      QTRY_VERIFY(!s.window->findChild<TextPromptDialog*>());
      // Both accepted rounds expect the same text, so a bar left from the first could satisfy the
      // wait of the second.
      SnackBar::hideCurrent(s.window.get());
    }
    QTRY_COMPARE(cards(s), (QStringList{"Dairy Goods: 0 products", "Dairy Goods: 0 products"}));
  }

  void renamingReachesTheProductForm() {
    ScreenHarness s;
    auto& categories = s.container->read(categoriesProvider);
    // Only the name is given here, and the id comes with the object. The product below points at
    // that id, and the check after the rename compares against it.
    const Category dairy{.name = QStringLiteral("Dairy")};
    categories.add(dairy);
    s.h.store.products = {product("1", "Milk", 5, 10, dairy.id)};
    auto* screen = s.open<CategoriesScreen>();
    QCOMPARE(cards(s), QStringList{"Dairy: 1 product"});
    menuAction(s, 0, "editCategoryAction")->trigger();
    auto* prompt = s.dialog<TextPromptDialog>();
    QCOMPARE(prompt->field()->text(), QStringLiteral("Dairy"));
    // Replaces the name already filled in as a whole, wherever the cursor stands.
    prompt->field()->setText(QStringLiteral("Milk Products"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);
    QVERIFY(s.waitForSnack(QStringLiteral("Category updated")));
    QTRY_COMPARE(cards(s), QStringList{"Milk Products: 1 product"});
    // Products refer to a category by id, so a rename that changed the id would cut "Milk" loose
    // from it.
    QCOMPARE(categories.state().first().id, dairy.id);
    // The form is started without waiting for its result, because the test has to look at the
    // dialog while it is still open.
    async::start(ProductFormDialog::show(screen, *s.container, s.h.store.products.first()), QStringLiteral("form"));
    QVERIFY(s.dialog<ProductFormDialog>());
    QCOMPARE(s.find<QComboBox>(QStringLiteral("categoryField"))->currentText(), QStringLiteral("Milk Products"));
  }

  // With no products the question is the plain one. With two, the message gives the number and
  // says what happens to them.
  void deletingAsksWithTheCountAndLeavesProductsUnknown_data() {
    QTest::addColumn<int>("products");
    QTest::addColumn<QString>("question");
    QTest::newRow("no products") << 0 << "Are you sure you want to delete \"Dairy\"?";
    QTest::newRow("two products")
        << 2 << "This category has 2 product(s). Deleting it will leave those products uncategorized.";
  }
  void deletingAsksWithTheCountAndLeavesProductsUnknown() {
    QFETCH(int, products);
    QFETCH(QString, question);
    ScreenHarness s;
    const Category dairy{.name = QStringLiteral("Dairy")};
    s.container->read(categoriesProvider).add(dairy);
    // Runs before the screen opens. With 2 it stores ids "0" and "1", both pointing at Dairy; with
    // 0 it adds nothing.
    for (int i = 0; i < products; ++i)
      s.h.store.products << product(QString::number(i), QStringLiteral("Milk %1").arg(i), 5, 10, dairy.id);
    s.open<CategoriesScreen>();
    menuAction(s, 0, "deleteCategoryAction")->trigger();
    QVERIFY(s.dialog<AlertDialog>());
    QCOMPARE(s.find<QLabel>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Delete Category?"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("alertMessage"))->text(), question);
    auto buttons = s.dialog<AlertDialog>()->findChildren<QPushButton*>();
    auto deleteButton =
        std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == "Delete"; });
    QTest::mouseClick(*deleteButton, Qt::LeftButton);
    QVERIFY(s.waitForSnack(QStringLiteral("\"Dairy\" deleted")));
    // Dairy was the only category, so deleting it must bring the empty page back.
    QTRY_VERIFY(s.find<QWidget>(QStringLiteral("categoriesEmptyState"))->isVisible());
    // The old id is looked up in the list that is left. It matches nothing there, and the name
    // must fall back to "Unknown".
    QCOMPARE(CategoriesNotifier::nameOf(s.container->read(categoriesProvider).state(), dairy.id),
             QStringLiteral("Unknown"));
  }

  void theCardMenuOpensInsideTheWindowWithDeleteInRed_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theCardMenuOpensInsideTheWindowWithDeleteInRed() {
    QFETCH(bool, dark);
    // The theme's sheet names the menus' colours, over any palette.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    ScreenHarness s;
    s.container->read(categoriesProvider).add(Category{.name = QStringLiteral("Dairy")});
    s.open<CategoriesScreen>();
    auto* more = s.find<QToolButton>(QStringLiteral("categoryMenuButton"));
    QTest::mouseClick(more, Qt::LeftButton);
    auto* menu = more->findChild<QMenu*>(QStringLiteral("categoryMenu"));
    QTRY_VERIFY(menu->isVisible());
    // A menu is a window of its own with its geometry in screen coordinates, so the window's
    // rectangle is mapped to the screen before the two are compared.
    const QRect window(s.window->mapToGlobal(QPoint(0, 0)), s.window->size());
    QVERIFY2(window.contains(menu->geometry()), "the menu runs past the window");
    // Only "Delete" is written in red.
    QImage picture = menu->grab().toImage();
    // Counts the red pixels in one action's row. The picture is captured by reference, so a later
    // grab is measured by the same lambda.
    const auto redIn = [&](const char* name) {
      const QRect r = menu->actionGeometry(menu->findChild<QAction*>(QString::fromLatin1(name)));
      int red = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          // The grab can have more pixels than the menu has units, so positions are scaled. In a
          // picture twice as wide, x = 50 reads pixel 100.
          const QColor c =
              picture.pixelColor(x * picture.width() / menu->width(), y * picture.height() / menu->height());
          // A pixel counts when red is strong and the other two are weak: (220, 50, 50) adds 1,
          // while white fails on its green and adds 0.
          red += c.red() > 200 && c.green() < 140 && c.blue() < 130;
        }
      return red;
    };
    QVERIFY(redIn("deleteCategoryAction") > 10);
    QCOMPARE(redIn("editCategoryAction"), 0);
    // And while the keyboard or the pointer is on it.
    menu->setActiveAction(menu->findChild<QAction*>(QStringLiteral("deleteCategoryAction")));
    // Has to be grabbed again, since redIn would otherwise measure the picture taken before the
    // action became active.
    picture = menu->grab().toImage();
    QVERIFY(redIn("deleteCategoryAction") > 10);
    testenv::saveShot(menu, QStringLiteral("categories-menu-%1").arg(dark ? "dark" : "light"));
    menu->close();
    // Puts the light theme back after the dark row, as the theme is applied outside the harness.
    AppTheme::apply(AppTheme::light());
  }
};

VARNOK_TEST_MAIN(CategoriesScreenTest)
#include "categories_screen_test.moc"

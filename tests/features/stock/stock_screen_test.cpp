// The stock screen driven offscreen: its tabs in their states, the cards' texts, and the
// stock-in dialog's checks and what it sends.
#include "../products/products_harness.h"
#include "core/utils/async.h"
#include "features/stock/presentation/screens/stock_screen.h"
#include "features/stock/presentation/widgets/add_stock_in_dialog.h"
#include "features/stock/presentation/widgets/stock_line_model.h"
#include "shared/widgets/responsive_dialog.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

using namespace productstest;

namespace {

// The two prices differ so that a test can tell which one a card shows: 12.50 is the buying price,
// 20.00 the unit price.
Json line(const char* id, const char* name, qint64 quantity, const char* unit, qint64 date) {
  return Json{{"id", id},
              {"name", name},
              {"measuring_unit", unit},
              {"buying_price", 12.5},
              {"unit_price", 20},
              {"quantity", quantity},
              {"date", date}};
}

// A label that is missing or hidden reads as an empty text. A retried comparison therefore waits
// until the label is on show, and a text on a tab that is not selected does not count.
QString shownText(ScreenHarness& s, const char* name) {
  auto* label = s.find<QLabel>(QString::fromLatin1(name));
  return label && label->isVisible() ? label->text() : QString();
}

}  // namespace

class StockScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  void aFirstFetchRefusedWith503ShowsTheStatusInBothTabs() {
    ScreenHarness s(QSize(1280, 800), QStringLiteral("g1"));
    // Both tabs fetch when the screen opens, and either request may come first, so the two answers
    // are the same.
    s.h.fake.enqueue(FakeHttpService::json(503, Json{{"error", "Service unavailable"}}));
    s.h.fake.enqueue(FakeHttpService::json(503, Json{{"error", "Service unavailable"}}));
    auto* screen = s.open<StockScreen>();
    QTRY_COMPARE(shownText(s, "stockInErrorText"), QStringLiteral("Failed to load stock (503)"));
    // The tab has to be selected before its text is read, since shownText() ignores hidden labels.
    screen->tabs()->setCurrentIndex(1);
    QTRY_COMPARE(shownText(s, "stockOutErrorText"), QStringLiteral("Failed to load stock out (503)"));
  }

  void linesShowWithTheirSignsAndTheButtonOnlyOnStockIn() {
    ScreenHarness s(QSize(1280, 800), QStringLiteral("g1"));
    // Built from local time, so that the card shows 14:07 as 02:07 PM in whatever time zone the
    // test runs.
    const qint64 at = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toMSecsSinceEpoch();
    // Both lists in each answer: the two first fetches may reach the service in either order.
    const Json both{{"stockIn", {line("a", "Sugar", 5, "kg", at)}}, {"stockOut", {line("b", "Sugar", 5, "kg", at)}}};
    s.h.fake.enqueue(FakeHttpService::json(200, both));
    s.h.fake.enqueue(FakeHttpService::json(200, both));
    auto* screen = s.open<StockScreen>();
    auto* in = s.find<QListView>(QStringLiteral("stockInList"));
    QTRY_COMPARE(in->model()->rowCount(), 1);
    const QModelIndex first = in->model()->index(0, 0);
    // Both lists hold a quantity of 5. The sign comes from the kind of list, plus for stock in and
    // minus for stock out, and so does the choice of price.
    QCOMPARE(first.data(StockLineModel::QuantityTextRole).toString(), QStringLiteral("+5 kg"));
    QCOMPARE(first.data(StockLineModel::PriceTextRole).toString(), QStringLiteral("KSh 12.50"));
    QCOMPARE(first.data(StockLineModel::DateTextRole).toString(), QStringLiteral("05 Mar 2024, 02:07 PM"));
    auto* fab = s.find<QToolButton>(QStringLiteral("addStockInButton"));
    QVERIFY(fab->isVisible());
    screen->tabs()->setCurrentIndex(1);
    QVERIFY(!fab->isVisible());
    auto* out = s.find<QListView>(QStringLiteral("stockOutList"));
    QTRY_COMPARE(out->model()->rowCount(), 1);
    QCOMPARE(out->model()->index(0, 0).data(StockLineModel::QuantityTextRole).toString(), QStringLiteral("-5 kg"));
    QCOMPARE(out->model()->index(0, 0).data(StockLineModel::PriceTextRole).toString(), QStringLiteral("KSh 20.00"));
  }

  void withoutAGroupBothTabsAreEmptyAndAStockInClosesWithoutSending() {
    ScreenHarness s;
    // With no group the products come from the local store, so the dialog has one to offer without
    // asking the service.
    s.h.store.products = {product("p", "Sugar")};
    s.open<StockScreen>();
    QCOMPARE(shownText(s, "stockInEmptyTitle"), QStringLiteral("No stock entries yet"));
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addStockInButton")), Qt::LeftButton);
    auto* dialog = s.dialog<AddStockInDialog>();
    QVERIFY(dialog);
    // The first save is pressed with nothing chosen, although the combo box already has an entry
    // to offer: the dialog must not take that entry for a choice.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(s.waitForSnack(QStringLiteral("Please select a product")));
    auto* combo = s.find<QComboBox>(QStringLiteral("stockInProductField"));
    QCOMPARE(combo->count(), 1);
    combo->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to stand for one.
    Q_EMIT combo->activated(0);
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("stockInBuyingPriceField"))->text(), QStringLiteral("80.00"));
    // One quantity for each way to be wrong: empty, zero, not a number, and not a whole number.
    for (const char* quantity : {"", "0", "x1", "2.5"}) {
      s.find<QLineEdit>(QStringLiteral("stockInQuantityField"))->setText(QString::fromLatin1(quantity));
      // Every round expects the same message, so the one from the round before must go first, or
      // the wait would be met by it.
      SnackBar::hideCurrent(s.window.get());
      QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
      QVERIFY2(s.waitForSnack(QStringLiteral("Enter a valid quantity")), quantity);
    }
    s.find<QLineEdit>(QStringLiteral("stockInQuantityField"))->setText(QStringLiteral("3"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Retried because the save finishes and the dialog is deleted through the event loop, not
    // during the click.
    QTRY_VERIFY(!s.window->findChild<AddStockInDialog*>());
    QVERIFY(s.h.fake.requests().isEmpty());
  }

  // The order of requests matters, as the test picks them by index: 0 and 1 are the first fetches
  // of the tabs, 2 the products for the dialog, 3 the post, 4 the refetch of the list and 5 the
  // products again.
  void theStockInDialogSendsWhatWasTyped() {
    ScreenHarness s(QSize(1280, 800), QStringLiteral("g1"));
    Product sugar = product("p", "Sugar");
    sugar.buyingPrice = 12.5;
    sugar.unit = QStringLiteral("kg");
    s.h.store.productsByGroup.insert(QStringLiteral("g1"), {sugar});
    const FakeHttpService::Answer empty =
        FakeHttpService::json(200, Json{{"stockIn", Json::array()}, {"stockOut", Json::array()}});
    const FakeHttpService::Answer products = FakeHttpService::json(
        200,
        Json{{"products", {Json{{"id", "p"}, {"name", "Sugar"}, {"buying_price", 12.5}, {"measuring_unit", "kg"}}}}});
    s.h.fake.enqueue(empty);  // the first fetches of both tabs
    s.h.fake.enqueue(empty);
    s.h.fake.enqueue(products);
    s.open<StockScreen>();
    // Both first fetches must be on their way before the dialog opens, or its products request
    // could take an answer meant for a tab.
    QVERIFY(s.h.waitForRequests(2));
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addStockInButton")), Qt::LeftButton);
    auto* dialog = s.dialog<AddStockInDialog>();
    QVERIFY(s.h.waitForRequests(3));  // the products list the dialog watches
    // The choice is handed to the dialog directly, so the test does not depend on the combo box
    // being filled from the answer yet.
    dialog->onProductSelected(sugar);
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("stockInBuyingPriceField"))->text(), QStringLiteral("12.50"));
    s.find<QLineEdit>(QStringLiteral("stockInQuantityField"))->setText(QStringLiteral("5"));
    // Choosing the product filled in the prices. Cleared again, they must be sent as 0.0 and not
    // as the product's 12.50.
    s.find<QLineEdit>(QStringLiteral("stockInBuyingPriceField"))->clear();
    s.find<QLineEdit>(QStringLiteral("stockInSellingPriceField"))->clear();
    // A unit of blanks alone counts as none: the label beside the quantity and the post both fall
    // back to "pcs", not to the product's "kg".
    s.find<QLineEdit>(QStringLiteral("stockInUnitField"))->setText(QStringLiteral("  "));
    QCOMPARE(s.find<QLabel>(QStringLiteral("stockInQuantitySuffix"))->text(), QStringLiteral("pcs"));
    // Queued only now, when the three earlier requests have been made, so that none of those can
    // use up the answer to the post.
    s.h.fake.enqueue(FakeHttpService::json(201, Json{{"id", "in1"}}));  // the post
    s.h.fake.enqueue(empty);                                            // the refetch
    s.h.fake.enqueue(products);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.window->findChild<AddStockInDialog*>());
    const auto& post = s.h.fake.requests().at(3);
    QCOMPARE(post.method + " " + post.path, QByteArray("POST /groups/g1/stock/in"));
    QCOMPARE(QString::fromUtf8(post.body),
             QStringLiteral(R"({"productId":"p","productName":"Sugar","quantity":5,"buyingPrice":0.0,)"
                            R"("unitPrice":0.0,"measuringUnit":"pcs"})"));
    // After a delivery the products are fetched again along with the stock list.
    QCOMPARE(s.h.fake.requests().at(5).path, QByteArray("/groups/g1/products"));
    QVERIFY(s.snack().isEmpty());
  }

  // A delivery the service turns down, or that never reaches it, is said in the dialog,
  // which stays with what was typed; nothing else is fetched for it.
  void aRefusedOrFailedDeliveryKeepsTheDialogAndSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // The expected text is the dialog's own opening with the product's name, followed by the error
    // text from the service's answer.
    QTest::newRow("refused") << 400 << QStringLiteral("Could not add stock to \"Sugar\": Quantity is too large");
    QTest::newRow("service down") << 503 << QStringLiteral("Could not add stock to \"Sugar\": Service unavailable");
  }
  void aRefusedOrFailedDeliveryKeepsTheDialogAndSaysWhy() {
    QFETCH(int, status);
    QFETCH(QString, said);
    ScreenHarness s(QSize(1280, 800), QStringLiteral("g1"));
    const Product sugar = product("p", "Sugar");
    s.h.store.productsByGroup.insert(QStringLiteral("g1"), {sugar});
    const FakeHttpService::Answer empty =
        FakeHttpService::json(200, Json{{"stockIn", Json::array()}, {"stockOut", Json::array()}});
    s.h.fake.enqueue(empty);
    s.h.fake.enqueue(empty);
    s.h.fake.enqueue(
        FakeHttpService::json(200, Json{{"products", Json::array({Json{{"id", "p"}, {"name", "Sugar"}}})}}));
    s.open<StockScreen>();
    QVERIFY(s.h.waitForRequests(2));
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addStockInButton")), Qt::LeftButton);
    auto* dialog = s.dialog<AddStockInDialog>();
    QVERIFY(s.h.waitForRequests(3));
    dialog->onProductSelected(sugar);
    // The quantity is a valid whole number, so it passes the dialog's own check and the refusal
    // has to come from the service.
    s.find<QLineEdit>(QStringLiteral("stockInQuantityField"))->setText(QStringLiteral("1000000"));
    // Must stay the same as the end of `said` in the row with this status, as the dialog repeats
    // what the service answers.
    const QString error =
        status == 400 ? QStringLiteral("Quantity is too large") : QStringLiteral("Service unavailable");
    s.h.fake.enqueue(FakeHttpService::json(status, Json{{"error", error.toStdString()}}));
    s.h.fake.enqueue(empty);  // the refetch of the list
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(s.waitForSnack(said));
    // The message alone would not show that the dialog stayed open, so the dialog is looked up
    // again, and its field must still hold the typed quantity.
    QVERIFY(s.window->findChild<AddStockInDialog*>());
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("stockInQuantityField"))->text(), QStringLiteral("1000000"));
    // The button must come back so that the user can try again. This is retried, as it may happen
    // a little after the message appears.
    QTRY_VERIFY(dialog->saveButton()->isEnabled());
  }
};

VARNOK_TEST_MAIN(StockScreenTest)
#include "stock_screen_test.moc"

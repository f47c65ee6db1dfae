// The products and stock screens against the real local service: a product added in the
// form is there after a poll, a stock-in from either screen counts once, and a refusal
// for a role without the permission reaches the user.
#include "../features/products/products_harness.h"
#include "core/providers/group_provider.h"
#include "core/utils/async.h"
#include "features/products/presentation/widgets/add_stock_dialog.h"
#include "features/products/presentation/widgets/product_detail_dialog.h"
#include "features/products/presentation/widgets/product_form_dialog.h"
#include "features/stock/presentation/screens/stock_screen.h"
#include "features/stock/presentation/widgets/add_stock_in_dialog.h"
#include "support/screen_harness.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace productstest;

namespace {

// A signed-in session with the shop active and a window for the screens.
struct Shop {
  // The session must be active before the window opens, because the screens are built from its
  // container.
  Shop(const ServiceFixture& service, const QString& email) : session(service, email) {
    if (!session.activate(ServiceFixture::businessGroupName())) qFatal("no demo shop");
    window = std::make_unique<AppNavigator>();
    window->resize(1280, 800);
    window->show();
  }
  // The screens in the window use the session's container, so the window has to go while the
  // session still lives.
  ~Shop() { window.reset(); }

  template <class Screen>
  Screen* open() {
    // Each screen goes on top of those already open, without a transition, so it is in place once
    // the events have been processed.
    auto* screen = new Screen(*session.container);
    window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    return screen;
  }
  template <class Content>
  Content* dialog() {
    // Waits for the dialog to appear, since a click opens it some time later.
    return testenv::waitFor<Content>(window.get());
  }
  ProductsNotifier& products() { return session.hold(productsProvider); }
  std::optional<Product> named(const QString& name) {
    for (const Product& p : products().state())
      if (p.name == name) return p;
    return std::nullopt;
  }
  // The service's stock of the product, by a fresh fetch.
  qint64 serviceStock(const QString& name) {
    // Waits for the fetch first, so the number is the service's and not a local change still on
    // its way; a missing product gives -1.
    QCoro::waitFor(products().refresh());
    const auto p = named(name);
    return p ? p->quantity : -1;
  }
  // Gives the row in the filtered list on screen, which is the row a tile is clicked by, and not
  // the place in the notifier's list. It must be asked for again after a change, since rows can
  // move.
  int rowOf(ProductsScreen* screen, const QString& name) {
    for (int r = 0; r < screen->filter()->rowCount(); ++r)
      if (screen->filter()->index(r, 0).data(ProductListModel::NameRole).toString() == name) return r;
    return -1;
  }
  QString snack() { return testenv::snackText(window.get()); }

  ServiceSession session;
  std::unique_ptr<AppNavigator> window;
};

}  // namespace

class ProductsScreensEndToEndTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
  }
  void cleanupTestCase() { m_service.reset(); }

  void aProductAddedInTheFormIsThereAfterAPoll() {
    Shop shop(*m_service, ServiceFixture::demoEmail());
    auto* screen = shop.open<ProductsScreen>();
    // The test fetches nothing itself here: the screen has to load its products on its own, which
    // takes real time.
    QTRY_VERIFY_WITH_TIMEOUT(screen->filter()->rowCount() >= 30, 10000);
    QTest::mouseClick(shop.window->findChild<QToolButton*>(QStringLiteral("addProductButton")), Qt::LeftButton);
    QVERIFY(shop.dialog<ProductFormDialog>());
    // The name and the retail price are filled in, and the form has to save with the rest as it
    // stands.
    QTest::keyClicks(shop.window->findChild<QLineEdit*>(QStringLiteral("productNameField")), QStringLiteral("Mangoes"));
    QTest::keyClicks(shop.window->findChild<QLineEdit*>(QStringLiteral("retailPriceField")), QStringLiteral("30"));
    QTest::mouseClick(shop.window->findChild<QPushButton*>(QStringLiteral("productSaveButton")), Qt::LeftButton);
    QTRY_VERIFY(shop.rowOf(screen, QStringLiteral("Mangoes")) >= 0);
    // The row above may come from the local list alone. The fetch waits until the write has
    // finished, and the row found after it comes from the service.
    QTRY_COMPARE(shop.products().generations().pending(), 0);
    QCoro::waitFor(shop.products().refresh());
    QVERIFY(shop.rowOf(screen, QStringLiteral("Mangoes")) >= 0);
  }

  // Decision 1: 5 received from either dialog raise the service's stock by 5.
  void addingFiveFromEitherDialogRaisesTheServicesStockByFive() {
    Shop shop(*m_service, ServiceFixture::demoEmail());
    auto* screen = shop.open<ProductsScreen>();
    const QString name = QStringLiteral("Cooking Oil 1L");
    QTRY_VERIFY_WITH_TIMEOUT(shop.rowOf(screen, name) >= 0, 10000);
    // Read before either dialog is used; with 12 here the checks below expect 17 and then 22.
    const qint64 before = shop.serviceStock(name);

    // The last argument makes this click lead to the stock dialog. Without it, as in the test of
    // the role below, the same tile opens the product's details.
    ScreenHarness::clickTile(screen, shop.rowOf(screen, name), true);
    auto* addStock = shop.dialog<AddStockDialog>();
    QVERIFY(addStock);
    auto* quantity = shop.window->findChild<QLineEdit*>(QStringLiteral("addStockQuantity"));
    quantity->setText(QStringLiteral("5"));
    QTest::mouseClick(addStock->saveButton(), Qt::LeftButton);
    // The message is waited for because it marks the end of the save; the two stock checks follow
    // it.
    QTRY_COMPARE(shop.snack(), QStringLiteral("Added 5 btl to ") + name);
    QCOMPARE(shop.named(name)->quantity, before + 5);  // on screen at once
    // The same figure from the service shows that the 5 were counted once there, and not again on
    // top of the change on screen.
    QCOMPARE(shop.serviceStock(name), before + 5);

    // Opened in the same window, over the products screen, so the searches below still start from
    // the window.
    auto* stock = shop.open<StockScreen>();
    Q_UNUSED(stock);
    QTest::mouseClick(shop.window->findChild<QToolButton*>(QStringLiteral("addStockInButton")), Qt::LeftButton);
    auto* stockIn = shop.dialog<AddStockInDialog>();
    QVERIFY(stockIn);
    // The product is handed to the dialog directly in place of a choice from its list, with the
    // data as they stand after the first 5.
    stockIn->onProductSelected(*shop.named(name));
    shop.window->findChild<QLineEdit*>(QStringLiteral("stockInQuantityField"))->setText(QStringLiteral("5"));
    QTest::mouseClick(stockIn->saveButton(), Qt::LeftButton);
    // The dialog leaves the window after the service has answered and the products were fetched
    // again, which is why the next line can read the quantity without a fetch of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!shop.window->findChild<AddStockInDialog*>(), 10000);
    QCOMPARE(shop.named(name)->quantity, before + 10);  // the refetch brought the service's stock
    QCOMPARE(shop.serviceStock(name), before + 10);
  }

  void aRoleWithoutThePermissionIsToldInASnackBar() {
    // This role may add stock but not manage products, so it can open the list and the details
    // while the deletion is refused.
    Shop shop(*m_service, ServiceFixture::memberEmail(QStringLiteral("Stock")));
    auto* screen = shop.open<ProductsScreen>();
    const QString name = QStringLiteral("Salt 1kg");
    QTRY_VERIFY_WITH_TIMEOUT(shop.rowOf(screen, name) >= 0, 10000);
    ScreenHarness::clickTile(screen, shop.rowOf(screen, name));
    QVERIFY(shop.dialog<ProductDetailDialog>());
    QTest::mouseClick(shop.window->findChild<QPushButton*>(QStringLiteral("detailDeleteButton")), Qt::LeftButton);
    // The refusal comes from the service after the click, so the message is waited for. It has to
    // name the product and give the service's reason.
    QTRY_COMPARE_WITH_TIMEOUT(shop.snack(),
                              QStringLiteral("Could not delete \"Salt 1kg\": You do not have permission to manage "
                                             "products in this group"),
                              10000);
    // The failed deletion has to be settled before the fetch, so that the list read below is not
    // one with the deletion still pending.
    QTRY_COMPARE(shop.products().generations().pending(), 0);
    QCoro::waitFor(shop.products().refresh());
    QVERIFY(shop.rowOf(screen, name) >= 0);  // the service kept it, and the list shows it again
  }

 private:
  std::unique_ptr<ServiceFixture> m_service;
};

VARNOK_TEST_MAIN(ProductsScreensEndToEndTest)
#include "products_screens_e2e_test.moc"

// The sales history against the real varnok-service: a credit sale rung up at the till
// shows at once, then as the service's record once it was taken, and marking that
// record paid from the screen reaches the service.
#include "core/services/record_outbox.h"
#include "core/utils/app_navigator.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/screens/sales_history_screen.h"
#include "features/sales/presentation/widgets/sale_filter_model.h"
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/sales/presentation/widgets/sale_tile_delegate.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/sales/services/checkout.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/snack_bar.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QPushButton>

class SalesHistoryE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The sale is followed by its id through four places: the cart, the list on screen, the outbox
  // and the service's own records. Each step relies on the one before, so the order of the blocks
  // matters.
  void aCreditSaleShowsAtOnceAndIsMarkedPaidOnTheService() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    const QString shop = s.activeGroupId();
    auto& products = s.hold(productsProvider);
    auto& customers = s.hold(customersProvider);
    auto& sales = s.hold(salesProvider);
    // All three are loaded before the screen is built, so the row count taken below already
    // includes the service's earlier sales and the product and customer lookups have something to
    // search.
    QCoro::waitFor(products.refresh());
    QCoro::waitFor(customers.refresh());
    QCoro::waitFor(sales.refresh());

    AppNavigator window;
    window.resize(1100, 760);
    window.show();
    auto* screen = new SalesHistoryScreen(*s.container);
    window.push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    // Only the change in this count is checked, so the test doesn't depend on how many sales the
    // demo data holds: with 12 rows here, 13 are expected after checkout.
    const int before = screen->tab(0)->rowCount();

    // Any active product with two or more in stock will do. The iterator points into the
    // provider's state, so it is compared with the end before use and not touched again after the
    // checkout.
    const auto stocked = std::find_if(products.state().cbegin(), products.state().cend(),
                                      [](const Product& p) { return p.isActive && p.quantity >= 2; });
    QVERIFY(stocked != products.state().cend());
    const auto found = std::find_if(customers.state().cbegin(), customers.state().cend(),
                                    [](const Customer& c) { return c.name == QStringLiteral("Alice Wambui"); });
    QVERIFY(found != customers.state().cend());
    auto& cart = s.container->read(cartProvider);
    cart.setCustomer(found->id, found->name);
    cart.addProduct(*stocked);
    // The id of the sale returned here is the device's own. The same id finds the row on screen
    // and the entry in the outbox.
    const Sale credit = Checkout::record(*s.container, SaleType::credit);

    // At once, at the top, as this device's copy.
    QCOMPARE(screen->tab(0)->rowCount(), before + 1);
    QCOMPARE(screen->tab(0)->index(0, 0).data(SaleListModel::IdRole).toString(), credit.id);

    // Once taken and fetched again, the service's record stands in its place.
    RecordOutbox* outbox = s.container->read(recordOutboxProvider);
    // The refresh has to wait for this state: fetched sooner, the service's list could still lack
    // the sale.
    QTRY_COMPARE_WITH_TIMEOUT(outbox->entry(credit.id)->state, OutboxState::Sent, 20000);
    QCoro::waitFor(sales.refresh());
    SaleFilterModel* all = screen->tab(0);
    // The service's record has an id of its own, so a different id in the top row is the sign that
    // it has replaced the local copy.
    QTRY_VERIFY(all->index(0, 0).data(SaleListModel::IdRole).toString() != credit.id);
    // A plain model index holds only as long as the model doesn't change, so it is taken after the
    // swap and last used for the click below.
    const QModelIndex top = all->index(0, 0);
    const QString serviceId = top.data(SaleListModel::IdRole).toString();
    QCOMPARE(top.data(SaleListModel::TitleRole).toString(), QStringLiteral("Alice Wambui"));
    QCOMPARE(top.data(SaleListModel::BadgeRole).toString(), QStringLiteral("CREDIT"));
    QVERIFY(screen->delegate(0)->showsMarkPaid(top));

    // Marked paid from the screen.
    PaddedListView* list = screen->list(0);
    // The button is found through the delegate, not as a child widget. Its rectangle is worked out
    // from the row's, which is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      screen->delegate(0)->markPaidRect(list->visualRect(top)).center());
    AlertDialog* alert = nullptr;
    // The macro evaluates its condition repeatedly, and the assignment inside it leaves the dialog
    // in the variable once one turns up.
    QTRY_VERIFY((alert = window.findChild<AlertDialog*>()) != nullptr);
    QPushButton* confirm = nullptr;
    for (auto* b : alert->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Mark Paid")) confirm = b;
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(SnackBarHost::of(&window)->currentText(), QStringLiteral("Sale marked as paid"), 10000);

    // A separate client with its own token asks the service directly, so the answer doesn't rest
    // on what the application has in memory.
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const Json records = client.send("GET", "/groups/" + shop + "/sales?canonical=true", nullptr, token).json["sales"];
    bool paid = false;
    // A missing id or payment status reads as empty or false, and with no matching record the flag
    // stays false, so either case fails the check.
    for (const Json& r : records)
      if (r.value("id", std::string()) == serviceId.toStdString()) paid = r.value("paymentStatus", false);
    QVERIFY(paid);
  }
};

VARNOK_TEST_MAIN(SalesHistoryE2eTest)
#include "sales_history_e2e_test.moc"

// M-Pesa from the till against the real varnok-service and its simulator: the POS screen
// in a window, "Pay Now", "M-Pesa", a pushed prompt confirmed on the simulator's third
// status query, and a Pay Bill payment registered through the simulator's control
// route; each ends in a sale the service accepted as an M-Pesa sale.
#include "core/services/record_outbox.h"
#include "core/utils/app_navigator.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/tick_source.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/screens/pos_screen.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/sales/services/checkout.h"
#include "shared/widgets/mpesa_payment_sheet.h"
#include "support/screen_harness.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

using namespace std::chrono_literals;
using Phase = MpesaPaymentSheet::Phase;

namespace {

// The members' order matters at the end of a test: they are destroyed from the bottom up, so the
// window with its screens goes before the session whose container the POS screen was given.
struct Till {
  explicit Till(const ServiceFixture& service) : session(service, ServiceFixture::demoEmail()) {
    // qFatal stops the whole program. A QVERIFY here would merely leave the constructor, and the
    // test would go on with a half-built till.
    if (!session.activate(ServiceFixture::businessGroupName())) qFatal("no demo shop");
    auto& products = session.hold(productsProvider);
    QCoro::waitFor(products.refresh());
    // Takes the first active product with at least 3 in stock, enough for the two units openSheet
    // puts in the cart. With no such product item stays empty, which the tests check before they
    // go on.
    for (const Product& p : products.state())
      if (p.isActive && p.quantity >= 3 && !item) item = p;
    // The sales are fetched before the screen opens, so that a count taken before the payment
    // starts from the service's list and a later rise of one can be put down to the new sale.
    QCoro::waitFor(session.hold(salesProvider).refresh());
    window.resize(1280, 800);
    window.show();
    pos = new PosScreen(*session.container);
    window.push(pos, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
  }
  template <class T = QWidget>
  T* find(const QString& name) const {
    return testenv::shown<T>(&window, name);
  }
  void click(const QString& name) {
    // A button that is not on screen ends the run with its name, which tells more than a null
    // pointer passed to mouseClick.
    auto* b = find<QAbstractButton>(name);
    if (!b) qFatal("no visible %s", qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Walks the cashier's way from a cart with two units of one product to the open sheet. Needs
  // item to be set, since it is dereferenced unchecked.
  MpesaPaymentSheet* openSheet() {
    session.container->read(cartProvider).addProduct(*item);
    session.container->read(cartProvider).addProduct(*item);
    click(QStringLiteral("payNowButton"));
    click(QStringLiteral("mpesaMethodTile"));
    return find<MpesaPaymentSheet>(QStringLiteral("mpesaPaymentSheet"));
  }
  // Plays the sheet's waiting a step at a time, letting each query reach the service.
  bool playUntil(MpesaPaymentSheet* sheet, Phase phase, std::chrono::milliseconds step, int steps) {
    // The phase is tested before each step, so the clock stops at the step that brought the phase
    // and the tests can compare ticks.elapsed() with an exact time. With 5 s steps a success at 35
    // s takes seven of the ten allowed.
    for (int i = 0; i < steps && sheet->phase() != phase; ++i) {
      ticks.advance(step);
      // The query runs against the service in real time while the simulated clock stands still.
      // Without this wait the next step could pass before the answer to the last one is in. A
      // query still open after 10 real seconds fails the run.
      if (!QTest::qWaitFor([&] { return !sheet->queryOutstanding(); }, 10000)) return false;
    }
    return sheet->phase() == phase;
  }
  // The sale recorded last, once the service accepted it.
  std::optional<OutboxEntry> accepted() {
    const QList<Sale> sales = session.container->read(salesProvider).state();
    if (sales.isEmpty()) return std::nullopt;
    // Relies on the sales list having the newest sale first.
    RecordOutbox* outbox = session.container->read(recordOutboxProvider);
    const QString id = sales.first().id;
    // The entry is checked for existence before its state is read, as it may not be there at the
    // first look. A sale that is refused never reaches Sent, so it ends as nullopt after 20 s,
    // just as a missing one does.
    if (!QTest::qWaitFor([&] { return outbox->entry(id) && outbox->entry(id)->state == OutboxState::Sent; }, 20000))
      return std::nullopt;
    return outbox->entry(id);
  }

  ServiceSession session;
  ManualTicks ticks;
  AppNavigator window;
  PosScreen* pos = nullptr;
  std::optional<Product> item;
};

}  // namespace

class MpesaEndToEndTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aPushConfirmedOnTheThirdQueryBecomesAnMpesaSale() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Till till(service);
    QVERIFY(till.item);
    // The demo shop may already have sales, so the test counts from here and not from zero.
    const qsizetype before = till.session.container->read(salesProvider).state().size();
    MpesaPaymentSheet* sheet = till.openSheet();
    QVERIFY(sheet);
    QTest::keyClicks(till.find<QLineEdit>(QStringLiteral("mpesaPhoneField")), QStringLiteral("0712 345 678"));
    till.click(QStringLiteral("sendStkPushButton"));
    // Sending the prompt is a request to the service, so the phase changes some real time after
    // the click, with no help from the ticks.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), Phase::waiting, 10000);
    QVERIFY(till.playUntil(sheet, Phase::success, 5s, 10));
    QCOMPARE(till.ticks.elapsed(), 35s);  // queries at 25, 30 and 35 s
    QCOMPARE(till.session.container->read(salesProvider).state().size(), before);  // not before the hand-on
    // Success alone records nothing: the sheet hands the payment on after showing it for a while.
    // At 35 s the count is unchanged, and 1.8 s of simulated time later it is one higher.
    till.ticks.advance(1800ms);
    QCoreApplication::processEvents();
    QCOMPARE(till.session.container->read(salesProvider).state().size(), before + 1);
    const auto sent = till.accepted();
    // Must come before the body is read, because accepted() returns nothing when the service did
    // not take the sale in time.
    QVERIFY(sent);
    QVERIFY(sent->record.body["paymentMethod"] == "mpesa");
    QVERIFY(sent->record.body["isCredit"] == false);
    QTRY_VERIFY(till.find(QStringLiteral("saleSuccessDialog")));
  }

  void aPaybillPaymentRegisteredWithTheSimulatorIsFound() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Till till(service);
    QVERIFY(till.item);
    MpesaPaymentSheet* sheet = till.openSheet();
    till.click(QStringLiteral("payViaPaybillButton"));
    // Read from the sheet's own label, as a customer would, so that the payment registered below
    // carries the reference this sheet is looking for.
    const QString reference = till.find<QLabel>(QStringLiteral("paybillAccountNumber"))->text();
    // The amount comes from the cart through Checkout's own calculation, so the test holds no
    // price that could drift from the demo data.
    const double total = Checkout::saleFromCart(till.session.container->read(cartProvider).state(), SaleType::cash).total;

    // Not there yet: a manual check says so.
    till.click(QStringLiteral("verifyPaymentButton"));
    // The macro evaluates the expression again and again until it matches. The note may not be
    // shown in the first rounds, so a missing label counts as an empty text and is not
    // dereferenced.
    QTRY_COMPARE_WITH_TIMEOUT(till.find<QLabel>(QStringLiteral("paybillNote"))
                                  ? till.find<QLabel>(QStringLiteral("paybillNote"))->text()
                                  : QString(),
                              QStringLiteral("Payment not found yet — keep waiting."), 10000);

    // Registered after the manual check has found nothing, so the success below has to come from a
    // later check by the sheet itself.
    ServiceClient client(service);
    const auto registered = client.send(
        "POST", QStringLiteral("/mpesa/simulator/paybill"),
        Json{{"groupId", till.session.activeGroupId().toStdString()}, {"reference", reference.toStdString()},
             {"amount", total}, {"customer", "JANE WANJIKU"}});
    QCOMPARE(registered.status, 200);
    // Three steps of 6 s lead to the check at 18 s; the limit of five allows 30 s.
    QVERIFY(till.playUntil(sheet, Phase::success, 6s, 5));
    QCOMPARE(till.ticks.elapsed(), 18s);  // the first automatic check
    till.ticks.advance(1800ms);
    QCoreApplication::processEvents();
    const auto sent = till.accepted();
    QVERIFY(sent);
    QVERIFY(sent->record.body["paymentMethod"] == "mpesa");
  }
};

VARNOK_TEST_MAIN(MpesaEndToEndTest)
#include "mpesa_e2e_test.moc"

// The checkout driven from the POS screen's buttons: the payment choice, cash, credit and
// M-Pesa (with a scripted client and the waiting played by hand), the sale that goes to
// the service, the order in which the narrow layout's layers close, direct printing
// against the success dialog, and the success dialog's two receipts.
#include "core/services/mpesa_service.h"
#include "core/services/preferences.h"
#include "core/services/record_outbox.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/motion.h"
#include "core/utils/tick_source.h"
#include "core/widgets/print_dialog.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/screens/pos_screen.h"
#include "features/sales/presentation/widgets/checkout_flow.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/mpesa_payment_sheet.h"
#include "shared/widgets/snack_bar.h"
#include "support/full_outbox.h"
#include "support/painted_text.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// One product with 40 on hand, so no test here sells it out. The default price keeps totals round:
// two units make 500.00 and four make 1000.00. A test that needs wide amounts passes its own
// price.
Json catalogue(double price = 250.0) {
  return Json{{"products", Json::array({Json{{"id", "milk"},
                                             {"name", "Milk 500ml"},
                                             {"unit_price", price},
                                             {"buying_price", 180.0},
                                             {"available_stock", 40},
                                             {"reorder_level", 2},
                                             {"category", ""},
                                             {"isActive", true}}})}};
}

// Confirms every push on its first status query.
class PayingMpesa : public MpesaService {
 public:
  // Both calls below are overridden and answer by themselves, so the base is built on a null
  // pointer.
  PayingMpesa() : MpesaService(nullptr) {}
  // Notes the phone and the amount before it answers, so a test can check what was asked for, and
  // can wait on the size of `amounts` to know that the push went out. Nothing is awaited inside,
  // so the result is ready as soon as the call returns.
  QCoro::Task<MpesaInitResult> initiateStkPush(QString, QString phone, QString, double amount) override {
    phones << phone;
    amounts << amount;
    MpesaInitResult r;
    r.checkoutRequestId = QStringLiteral("ws_CO_1");
    co_return r;
  }
  QCoro::Task<MpesaStatusResult> queryStkStatus(QString, QString) override {
    co_return MpesaStatusResult{true, false, 0, std::nullopt};
  }
  // Public, as the tests read them directly: three units at 250 must leave exactly {750.0} in
  // `amounts`.
  QStringList phones;
  QList<double> amounts;
};

// A signed-in shop with a shown selling screen, one per test. The width picks the layout: at 800
// or less the tests have to open the cart sheet before they can reach its buttons.
struct Pos {
  explicit Pos(int width = 1200, int height = 800, double price = 250.0) {
    // Queued before signIn() runs, because the fake service has to have an answer waiting when the
    // request comes.
    h.fake.enqueue(FakeHttpService::json(
        200, Json{{"user", {{"id", "u1"}, {"email", "a@shop.test"}}}, {"accessToken", "t"}, {"refreshToken", "r"}}));
    // A result that tests true is a failure here. Stopping the whole run at once is clearer than
    // letting every later check fail for want of a session.
    if (QCoro::waitFor(h.api.signIn(QStringLiteral("a@shop.test"), QStringLiteral("pw")))) qFatal("no sign-in");
    // The three caches are filled before the container is made, so the providers find their data
    // there; no server answer is queued for them.
    h.seedCache(QStringLiteral("products"), QStringLiteral("g1"), catalogue(price));
    // The phone and the balance both matter: the M-Pesa sheet must open with this number filled
    // in, and a credit sale must add to the 100 already owed.
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"),
                Json{{"customers",
                      Json::array({Json{
                          {"id", "c1"}, {"name", "Alice Wambui"}, {"phone", "0712345678"}, {"balance", 100.0}}})}});
    // Starts from no sales, so a size of 1 after a checkout means that checkout recorded exactly
    // one.
    h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), Json{{"sales", Json::array()}});
    container = h.container();
    // The listeners do nothing; the subscriptions are what counts, kept in `held` so that both
    // providers stay listened to for as long as the Pos lives.
    held.push_back(container->listen(
        productsProvider, [](auto&) {}, false));
    held.push_back(container->listen(
        customersProvider, [](auto&) {}, false));
    // Must be set before a test sends a push. The factory belongs to the class, not to this
    // screen, and captures `this`, so two Pos objects alive at once would share whichever factory
    // was set last.
    CheckoutFlow::setMpesaFactory([this](state::ProviderContainer&) { return mpesa; });
    screen = std::make_unique<PosScreen>(*container);
    screen->resize(width, height);
    screen->show();
    // One turn of the event loop, so that what show() posted is handled before the first lookup or
    // click.
    QTest::qWait(0);
  }
  // Takes the factory back out, or it would keep a pointer to a Pos that is gone and the next
  // M-Pesa payment would call through it.
  ~Pos() { CheckoutFlow::setMpesaFactory({}); }

  QWidget* window() const { return screen->window(); }
  // Searches from the window rather than the screen, because the dialogs and sheets lie in
  // overlays on the window. The callers below take null to mean that nothing visible has that
  // name.
  template <class T = QWidget>
  T* find(const QString& name) const {
    return testenv::shown<T>(window(), name);
  }
  // Presses a visible button by name and then handles the events it posted, so the next line of a
  // test can already look at the outcome. A missing button ends the run, since there would be
  // nothing to click.
  void click(const QString& name) {
    auto* b = find<QAbstractButton>(name);
    if (!b) qFatal("no visible %s", qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Goes through the cart provider instead of tapping a tile, so it works alike in both layouts.
  // Each pass adds one unit: addMilk(4) gives one line of four, 1000.00 at the default price.
  void addMilk(int times = 1) {
    auto* grid = find<QListView>(QStringLiteral("posProductGrid"));
    for (int i = 0; i < times; ++i)
      container->read(cartProvider).addProduct(*container->read(productsProvider).find("milk"));
    Q_UNUSED(grid);
  }
  [[nodiscard]] QList<Sale> sales() { return container->read(salesProvider).state(); }
  // The body stored in the outbox under the sale's id, which is what waits to be sent, not a
  // request already made. The sale must have an entry there.
  [[nodiscard]] Json posted(const Sale& sale) { return h.outbox.entry(sale.id)->record.body; }
  [[nodiscard]] int openOverlays() const { return int(ModalOverlay::openOverlays(window()).size()); }
  [[nodiscard]] QString text(const QString& name) const {
    auto* l = find<QLabel>(name);
    return l ? l->text() : QStringLiteral("<hidden>");
  }

  // The order of these members matters, as they are destroyed from the last to the first: the
  // screen goes before the subscriptions and the container it was built on, and the harness goes
  // last.
  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  std::vector<state::ProviderSubscription> held;
  std::shared_ptr<PayingMpesa> mpesa = std::make_shared<PayingMpesa>();
  std::unique_ptr<PosScreen> screen;
};

}  // namespace

// Each test makes its own Pos, so carts and sales do not carry over. The preferences and the theme
// are shared by the whole process, which is why init() and cleanup() reset them.
class CheckoutTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // Runs before every data row as well, so a tax rate or a printer stored by one row cannot change
  // the totals or the ending of the next.
  void init() { prefs::open()->clear(); }
  // Qt Test calls this after a failed check too, so a row that fails in the dark theme does not
  // leave it on for the rest.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void aWalkInCashSaleIsRecordedAndPostedWithoutAPaymentMethod() {
    Pos pos;
    pos.addMilk(2);
    pos.click(QStringLiteral("payNowButton"));
    QCOMPARE(pos.text(QStringLiteral("paymentOptionsAmount")), QStringLiteral("KSh 500.00"));
    // Opening the choice must not record anything yet; the sale comes with the method.
    QVERIFY(pos.sales().isEmpty());
    pos.click(QStringLiteral("cashMethodTile"));
    QCOMPARE(pos.sales().size(), 1);
    const Sale sale = pos.sales().first();
    QCOMPARE(sale.customerId, QStringLiteral("walk-in"));
    QCOMPARE(sale.personName, QStringLiteral("Walk-in Customer"));
    QCOMPARE(sale.type, SaleType::cash);
    QCOMPARE(sale.amountPaid, sale.total);
    QVERIFY(!sale.paymentMethod);
    const Json body = pos.posted(sale);
    QVERIFY(body["customerId"] == "walk-in");
    // The key has to be absent, not present with a null value.
    QVERIFY(!body.contains("paymentMethod"));
    QVERIFY(pos.container->read(cartProvider).state().isEmpty());

    // "Sale Completed!", which a click outside leaves open and "Dismiss" closes.
    QVERIFY(pos.find(QStringLiteral("saleSuccessDialog")));
    QTRY_COMPARE(pos.text(QStringLiteral("saleCompletedAmount")), QStringLiteral("KSh 500.00"));  // counted up
    // A point 3 px from the overlay's corner is on the barrier, clear of the centred dialog. The
    // count after it shows that the click did not close the sale's result.
    QTest::mouseClick(ModalOverlay::topmost(pos.window()), Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    QCOMPARE(pos.openOverlays(), 1);
    pos.click(QStringLiteral("dismissSaleButton"));
    QCOMPARE(pos.openOverlays(), 0);
  }

  // As users run it, with animations on: the dialog's own entrance and the barrier's fade
  // both run to their ends on the same content, for every way a sale ends in the dialog.
  void theSuccessDialogAnimatesInAndOutWithMotionOn_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("cash") << QStringLiteral("cash");
    QTest::newRow("credit") << QStringLiteral("credit");
    QTest::newRow("mpesa") << QStringLiteral("mpesa");
  }
  void theSuccessDialogAnimatesInAndOutWithMotionOn() {
    QFETCH(QString, way);
    // Declared before the Pos, so the animations are on while the screen is built and still on
    // while it is destroyed.
    Motion::ScopedMotion motion(true);
    ManualTicks ticks;  // the M-Pesa waiting only; animations run on real frames
    Pos pos;
    // Set for all three ways, though cash could do without: a credit sale needs a customer, and
    // the M-Pesa sheet takes its phone number from one.
    pos.container->read(cartProvider).setCustomer(QStringLiteral("c1"), QStringLiteral("Alice Wambui"));
    pos.addMilk(2);
    if (way == u"credit") {
      pos.click(QStringLiteral("creditButton"));
    } else {
      pos.click(QStringLiteral("payNowButton"));
      // With motion on, a sheet may not be there straight after the click, so each new layer is
      // waited for before it is pressed.
      QTRY_VERIFY(pos.find(QStringLiteral("cashMethodTile")));
      if (way == u"cash") {
        pos.click(QStringLiteral("cashMethodTile"));
      } else {
        pos.click(QStringLiteral("mpesaMethodTile"));
        QTRY_VERIFY(pos.find(QStringLiteral("sendStkPushButton")));
        pos.click(QStringLiteral("sendStkPushButton"));
        QTRY_COMPARE(pos.mpesa->amounts.size(), 1);
        // Two steps by hand. The first 25 s bring the status query that confirms the payment; the
        // 1800 ms after it are the time the sheet shows its success before it hands the sale on.
        // The phase is checked between them, so the second step starts from success.
        ticks.advance(25s);
        QTRY_COMPARE(pos.find<MpesaPaymentSheet>(QStringLiteral("mpesaPaymentSheet"))->phase(),
                     MpesaPaymentSheet::Phase::success);
        ticks.advance(1800ms);
      }
    }
    QTRY_VERIFY(pos.find(QStringLiteral("saleSuccessDialog")));
    QWidget* dialog = pos.find(QStringLiteral("saleSuccessDialog"));
    QTRY_COMPARE(pos.text(QStringLiteral("saleCompletedAmount")), QStringLiteral("KSh 500.00"));
    QTRY_VERIFY(!dialog->graphicsEffect());  // in place, drawn crisp
    QCOMPARE(pos.sales().size(), 1);
    // Becomes null when the dialog is destroyed, so the wait below sees it really deleted and not
    // just hidden.
    QPointer<QWidget> gone(dialog);
    pos.click(QStringLiteral("dismissSaleButton"));
    QTRY_VERIFY(!gone);
    QCOMPARE(pos.openOverlays(), 0);
  }

  void cancellingTheChoiceOrTheSheetRecordsNothing() {
    Pos pos;
    pos.addMilk();
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("paymentOptionsCancel"));
    QCOMPARE(pos.openOverlays(), 0);
    // The same button must work again after a cancelled choice; this time the cancel comes one
    // layer further on, in the M-Pesa sheet.
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("mpesaMethodTile"));
    QVERIFY(pos.find(QStringLiteral("mpesaPaymentSheet")));
    pos.click(QStringLiteral("mpesaCancelButton"));
    QTRY_COMPARE(pos.openOverlays(), 0);
    QVERIFY(pos.sales().isEmpty());
    QCOMPARE(pos.container->read(cartProvider).state().itemCount(), 1);
  }

  // A full disk keeps the sale out and says why in words a cashier reads; the cart
  // stays for another try once there is room.
  void aFullDiskKeepsTheCartAndSaysWhy() {
    Pos pos;
    pos.addMilk(2);
    // Filled after the cart and before the payment, so that recording the sale is the step that
    // meets the full disk.
    testenv::fillToTheBrim(pos.h.outbox);
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("cashMethodTile"));
    QTRY_COMPARE(SnackBarHost::of(pos.window())->currentText(),
                 QStringLiteral("This computer's disk is full: the sale was not recorded. Free some space and try "
                                "again."));
    QVERIFY(pos.sales().isEmpty());
    QCOMPARE(pos.container->read(cartProvider).state().itemCount(), 2);
  }

  void aCreditSaleRaisesTheDebtWithNoQuestion() {
    Pos pos;
    pos.container->read(cartProvider).setCustomer(QStringLiteral("c1"), QStringLiteral("Alice Wambui"));
    pos.addMilk(4);
    pos.click(QStringLiteral("creditButton"));
    QCOMPARE(pos.sales().size(), 1);
    const Sale sale = pos.sales().first();
    QCOMPARE(sale.type, SaleType::credit);
    QCOMPARE(sale.amountPaid, 0.0);
    // Alice starts at 100 and four units cost 1000, so her debt becomes 1100 as soon as the sale
    // is recorded.
    QCOMPARE(pos.container->read(customersProvider).find(QStringLiteral("c1"))->totalDebt, 100.0 + sale.total);
    QVERIFY(pos.posted(sale)["isCredit"] == true);
    QVERIFY(!pos.find(QStringLiteral("paymentOptionsSheet")));
    QVERIFY(pos.find(QStringLiteral("saleSuccessDialog")));
  }

  void anMpesaSaleIsRecordedOnlyAfterTheSheetsSuccess() {
    ManualTicks ticks;
    Pos pos;
    pos.container->read(cartProvider).setCustomer(QStringLiteral("c1"), QStringLiteral("Alice Wambui"));
    pos.addMilk(3);
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("mpesaMethodTile"));
    QCOMPARE(pos.find<QLineEdit>(QStringLiteral("mpesaPhoneField"))->text(), QStringLiteral("0712345678"));
    pos.click(QStringLiteral("sendStkPushButton"));
    QCOMPARE(pos.mpesa->amounts, QList<double>{750.0});
    ticks.advance(25s);
    QCoreApplication::processEvents();
    QVERIFY(pos.sales().isEmpty());  // confirmed; recorded when the sheet hands it on
    QCOMPARE(pos.find<MpesaPaymentSheet>(QStringLiteral("mpesaPaymentSheet"))->phase(),
             MpesaPaymentSheet::Phase::success);
    ticks.advance(1800ms);
    QCoreApplication::processEvents();
    QCOMPARE(pos.sales().size(), 1);
    const Sale sale = pos.sales().first();
    // An M-Pesa sale has the same type as a cash sale and is paid in full; the payment method is
    // what tells the two apart.
    QCOMPARE(sale.type, SaleType::cash);
    QCOMPARE(sale.amountPaid, sale.total);
    QCOMPARE(sale.paymentMethod.value_or(QString()), QStringLiteral("mpesa"));
    QVERIFY(pos.posted(sale)["paymentMethod"] == "mpesa");
    QTRY_VERIFY(!pos.find(QStringLiteral("mpesaPaymentSheet")));
    QVERIFY(pos.find(QStringLiteral("saleSuccessDialog")));
  }

  // The setting takes a percentage, 16, while the sale holds a fraction, 0.16: on 1000.00 that is
  // 160.00 of tax and 1160.00 in all. With tax off the stored 16 must not leak through, so the
  // sale's own rate is 0.
  void taxIsChargedAtTheSettingsRate_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    QTest::newRow("16 %") << true << 0.16 << 160.0 << 1160.0;
    QTest::newRow("off") << false << 0.0 << 0.0 << 1000.0;
  }
  void taxIsChargedAtTheSettingsRate() {
    QFETCH(bool, enabled);
    QFETCH(double, rate);
    QFETCH(double, tax);
    QFETCH(double, total);
    Pos pos;
    QCoro::waitFor(pos.container->read(settingsProvider).setTaxRate(16));
    QCoro::waitFor(pos.container->read(settingsProvider).setTaxEnabled(enabled));
    pos.addMilk(4);
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("cashMethodTile"));
    const Sale sale = pos.sales().first();
    QCOMPARE(sale.subtotal, 1000.0);
    QCOMPARE(sale.taxRate, rate);
    QCOMPARE(sale.taxAmount, tax);
    QCOMPARE(sale.total, total);
  }

  void directPrintNeedsBothDefaultsElseTheSuccessDialogShows() {
    Pos pos;
    auto& settings = pos.container->read(settingsProvider);
    QCoro::waitFor(settings.setDirectPrint(true));
    QCoro::waitFor(settings.setDefaultPaperSize(QStringLiteral("thermal80")));
    pos.addMilk();
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("cashMethodTile"));
    QVERIFY(pos.find(QStringLiteral("saleSuccessDialog")));
    // The first dialog is closed so that the later check for no success dialog speaks of the
    // second sale.
    pos.click(QStringLiteral("dismissSaleButton"));

    // With a printer too: the snack bar, and a PDF printer leads to the print dialog.
    QCoro::waitFor(settings.setDefaultPrinterName(QStringLiteral("Microsoft Print to PDF")));
    pos.addMilk();
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("cashMethodTile"));
    QVERIFY(!pos.find(QStringLiteral("saleSuccessDialog")));
    QCOMPARE(SnackBarHost::of(pos.window())->currentText(),
             QStringLiteral("Sale recorded · KSh 250.00 · Printing receipt…"));
    QTRY_VERIFY(pos.window()->findChild<PrintDialog*>());
    QCOMPARE(pos.window()->findChild<PrintDialog*>()->selectedSize(), PrintPaperSize::thermal58);
  }

  void theTwoReceiptButtonsOpenThePrintDialogOnTheirSizes() {
    Pos pos;
    pos.addMilk();
    pos.click(QStringLiteral("payNowButton"));
    pos.click(QStringLiteral("cashMethodTile"));
    pos.click(QStringLiteral("thermalReceiptButton"));
    QTRY_VERIFY(pos.window()->findChild<PrintDialog*>());
    QCOMPARE(pos.window()->findChild<PrintDialog*>()->selectedSize(), PrintPaperSize::thermal58);
    ModalOverlay::closeEnclosing(pos.window()->findChild<PrintDialog*>());
    // Waits until the first print dialog is gone; otherwise the next findChild could return it and
    // the A4 check would read the wrong one.
    QTRY_VERIFY(!pos.window()->findChild<PrintDialog*>());
    QVERIFY(pos.find(QStringLiteral("saleSuccessDialog")));  // still under it
    pos.click(QStringLiteral("a4ReceiptButton"));
    QTRY_VERIFY(pos.window()->findChild<PrintDialog*>());
    QCOMPARE(pos.window()->findChild<PrintDialog*>()->selectedSize(), PrintPaperSize::a4);
  }

  // Ten-digit prices: the cart's lines, subtotal, tax and total show their amounts whole,
  // beside the panel or in the narrow layout's sheet.
  void aCartOfLargeAmountsShowsThemWhole_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (int width : {1280, 420})
      for (bool dark : {false, true}) QTest::addRow("%s %d", dark ? "dark" : "light", width) << dark << width;
  }
  void aCartOfLargeAmountsShowsThemWhole() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Ten units at 987,654,321 make 9,876,543,210.00, the amount the line must show uncut.
    Pos pos(width, 800, 987'654'321.0);
    pos.addMilk(10);
    if (width < 600) pos.click(QStringLiteral("posCartButton"));
    QWidget* cart = width < 600 ? pos.find(QStringLiteral("cartSheetPanel")) : pos.window();
    QVERIFY(cart);
    // Labels are measured once the layout has come to rest, since a sheet still moving or resizing
    // could report a cut that does not last.
    QVERIFY(testenv::settled(pos.window()));
    QCOMPARE(pos.text(QStringLiteral("lineAmount")), QStringLiteral("KSh 9,876,543,210.00"));
    const QStringList cut = paintedtext::cutMoneyLabels(cart);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    testenv::saveShot(pos.window(), QStringLiteral("cart-large-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }

  void inTheNarrowLayoutTheChoiceThenTheCartSheetCloseBeforeTheSuccessDialog() {
    Pos pos(480, 800);
    pos.addMilk();
    pos.click(QStringLiteral("posCartButton"));
    QVERIFY(pos.find(QStringLiteral("cartSheetPanel")));
    pos.click(QStringLiteral("payNowButton"));
    QCOMPARE(pos.openOverlays(), 2);
    QStringList closed;
    // Connected while exactly the cart sheet and the choice are open, so the success dialog that
    // comes later is not counted. The name is copied into the handler, which then need not touch
    // the content while its overlay closes.
    for (ModalOverlay* o : ModalOverlay::openOverlays(pos.window())) {
      const QString name = o->content()->objectName();
      QObject::connect(o, &ModalOverlay::closed, o, [&closed, name] { closed << name; });
    }
    pos.click(QStringLiteral("cashMethodTile"));
    QTRY_COMPARE(closed.size(), 2);
    // With two names noted and the choice first, the cart sheet must be the second.
    QCOMPARE(closed.first(), QStringLiteral("paymentOptionsSheet"));
    QTRY_COMPARE(pos.openOverlays(), 1);
    QVERIFY(pos.find(QStringLiteral("saleSuccessDialog")));
    QVERIFY(!pos.find(QStringLiteral("cartSheetPanel")));
  }

  void theDialogsReadWellInBothThemesWideAndNarrow_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1280") << false << 1280;
    QTest::newRow("dark 1280") << true << 1280;
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 420") << true << 420;
  }
  void theDialogsReadWellInBothThemesWideAndNarrow() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    const QString tag = QStringLiteral("%1-%2").arg(dark ? "dark" : "light").arg(width);
    Pos pos(width, 800);
    pos.addMilk(3);
    if (width <= 800) pos.click(QStringLiteral("posCartButton"));
    pos.click(QStringLiteral("payNowButton"));
    QVERIFY(testenv::settled(pos.window()));
    auto* options = pos.find(QStringLiteral("paymentOptionsSheet"));
    QVERIFY(options->width() <= 400);
    // The width alone would not show a sheet pushed over the edge, so its right side is checked as
    // well.
    QVERIFY(options->geometry().right() < pos.window()->width());
    testenv::saveShot(pos.window(), QStringLiteral("checkout-options-") + tag);
    pos.click(QStringLiteral("cashMethodTile"));
    QVERIFY(testenv::settled(pos.window()));
    auto* success = pos.find(QStringLiteral("saleSuccessDialog"));
    QVERIFY(success->width() <= 400);
    // The amount counts up, so the picture waits for the final 750.00, three units at 250.
    QTRY_COMPARE(pos.text(QStringLiteral("saleCompletedAmount")), QStringLiteral("KSh 750.00"));
    testenv::saveShot(pos.window(), QStringLiteral("checkout-success-") + tag);
  }
};

// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
VARNOK_TEST_MAIN(CheckoutTest)
#include "checkout_test.moc"

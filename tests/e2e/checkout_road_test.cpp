// A cashier's day against the real varnok-service, in the real shell and its screens:
// cash sales to "Sale Completed!", quick taps on one tile, a credit sale with tax, M-Pesa
// sales through the simulator (one after a cancelled prompt and one the customer turned
// down), and the customers screen left and shown again after a payment. Each step is
// read off the screen and then off the service's own records: its listings, and its
// database for what no listing shows (how a sale was paid). CTest runs it with motion on
// as well, as users have it.
#include "core/services/record_outbox.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/formatters.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/tick_source.h"
#include "features/customers/presentation/widgets/customer_list_model.h"
#include "features/customers/presentation/widgets/customer_row_delegate.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "features/shell/presentation/screens/app_scaffold.h"
#include "shared/widgets/count_up_text.h"
#include "shared/widgets/mpesa_payment_sheet.h"
#include "support/screen_harness.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWindow>

#include <cmath>

using namespace std::chrono_literals;
using Phase = MpesaPaymentSheet::Phase;

namespace {

constexpr int kPos = 1;  // navigation indices of the owner's entries
constexpr int kCustomers = 5;
constexpr int kSlow = 20000;  // ms for what waits for the service

const QString kCustomerId = QStringLiteral("c-road");
const QString kCustomerName = QStringLiteral("Wanjiru Road");

double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

void saveShot(QWidget* w, const QString& name) {
  if (!testenv::shotsWanted()) return;
  (void)testenv::settled(w);  // the picture of the screen at rest, motion on or not
  testenv::saveShot(w, name);
}

// The shop's till: the shell in a window, signed in as the demo owner, and a plain client
// and the service's database for reading what the service holds.
class Till {
 public:
  explicit Till(const ServiceFixture& service)
      : m_service(service), session(service, ServiceFixture::demoEmail()), client(service) {
    if (!session.activate(ServiceFixture::businessGroupName())) qFatal("no demo shop");
    shop = session.activeGroupId();
    token = client.token(ServiceFixture::demoEmail());
  }
  // Opens the shell in the window (after the service holds what the test set up).
  void open() {
    window.resize(1280, 800);
    window.show();
    shell = new AppScaffold(*session.container);
    async::start(window.push(shell, Route{.transition = Route::Transition::None}), QStringLiteral("The shell"));
    QCoreApplication::processEvents();
  }
  ~Till() { QSqlDatabase::removeDatabase(QStringLiteral("road-service")); }

  // The visible widget of that name that is not in a closing dialog.
  template <class T = QWidget>
  T* find(const QString& name) const {
    return testenv::shown<T>(&window, name);
  }
  template <class T = QWidget>
  T* waitFor(const QString& name) const {
    return testenv::waitFor<T>(&window, name, std::chrono::seconds(10));
  }
  // Gone from the window, a closing dialog's fade included, so that it takes no click.
  bool gone(const QString& name) const { return testenv::waitForGone(&window, name, std::chrono::seconds(10)); }
  bool click(const QString& name) {
    auto* w = waitFor(name);
    if (!w) return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
    return true;
  }
  QString text(const QString& name) const {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QString();
  }
  bool go(int navIndex) { return click(QStringLiteral("railDestination_%1").arg(navIndex)); }

  // The POS grid, once it lists the shop's products.
  QListView* grid() const {
    auto* view = waitFor<QListView>(QStringLiteral("posProductGrid"));
    if (view) (void)QTest::qWaitFor([&] { return view->model()->rowCount() > 0; }, kSlow);
    return view;
  }
  QRect tile(const QString& productName) const {
    QListView* view = grid();
    for (int i = 0; view && i < view->model()->rowCount(); ++i) {
      const QModelIndex index = view->model()->index(i, 0);
      if (index.data(ProductListModel::NameRole).toString() == productName) return view->visualRect(index);
    }
    return {};
  }
  void tap(const QString& productName) {
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, tile(productName).center());
  }
  // Taps `count` times 250 ms apart through the window system, which makes the second
  // press of each pair a double click.
  void quickTaps(const QString& productName, int count) {
    QListView* view = grid();
    QWindow* handle = window.windowHandle();
    const QPointF at = view->viewport()->mapTo(&window, tile(productName).center());
    const QPointF global = handle->mapToGlobal(at.toPoint());
    ulong t = QTest::lastMouseTimestamp + 1000;
    for (int i = 0; i < count; ++i) {
      qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, int(t));
      qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                          int(t + 60));
      t += 250;
    }
    QTest::lastMouseTimestamp = int(t + 1000);
    QCoreApplication::processEvents();
  }
  const CartState& cart() const { return session.container->read(cartProvider).state(); }
  // The debt the till's customers list holds now.
  double debtOnTill(const QString& customerId) const {
    const auto c = session.container->read(customersProvider).find(customerId);
    return c ? c->totalDebt : -1;
  }

  // Chooses the cart's customer in the picker, by name as a cashier types it.
  bool chooseCustomer(const QString& name) {
    if (!click(QStringLiteral("cartCustomerRow"))) return false;
    auto* picker = waitFor(QStringLiteral("customerPicker"));
    if (!picker) return false;
    QTest::keyClicks(picker->findChild<QLineEdit*>(QStringLiteral("customerSearchField")), name);
    QWidget* entry = nullptr;
    if (!QTest::qWaitFor([&] {
          const auto entries = picker->findChildren<QWidget*>(QStringLiteral("customerEntry"));
          entry = entries.size() == 1 ? entries.first() : nullptr;
          return entry != nullptr;
        }))
      return false;
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    return QTest::qWaitFor([&] { return cart().customerId == kCustomerId; });
  }

  // "Sale Completed!" with the amount counted up to `total`, then dismissed.
  bool completed(double total) {
    if (!waitFor(QStringLiteral("saleSuccessDialog"))) return false;
    if (text(QStringLiteral("saleCompletedTitle")) != QStringLiteral("Sale Completed!")) return false;
    const QString amount = Formatters::currency(total);
    if (!QTest::qWaitFor([&] { return text(QStringLiteral("saleCompletedAmount")) == amount; }, 10000)) return false;
    return click(QStringLiteral("dismissSaleButton")) && gone(QStringLiteral("saleSuccessDialog"));
  }

  // Whether everything this till recorded has reached the service.
  bool allSent() {
    return QTest::qWaitFor([&] { return session.outbox.pending(session.api.user()->id, shop).isEmpty(); }, kSlow);
  }

  // What the service holds.
  // The listing's records (a copy: a loop over part of a temporary would outlive it).
  Json listing(const char* resource) {
    const Json answer =
        client
            .send("GET", QStringLiteral("/groups/") + shop + QLatin1Char('/') + QLatin1String(resource), nullptr, token)
            .json;
    return answer.is_object() && answer.contains(resource) ? answer[resource] : Json::array();
  }
  QSet<QString> saleIds() {
    QSet<QString> ids;
    for (const Json& r : listing("sales")) ids.insert(json::toQString(r["id"]));
    return ids;
  }
  // The service's sale records that are not among `before`.
  QList<Json> salesSince(const QSet<QString>& before) {
    QList<Json> fresh;
    for (const Json& r : listing("sales"))
      if (!before.contains(json::toQString(r["id"]))) fresh.append(r);
    return fresh;
  }
  double balance(const QString& customerId) {
    for (const Json& c : listing("customers"))
      if (json::toQString(c["id"]) == customerId) return c["balance"].get<double>();
    return -1;
  }
  qint64 stock(const QString& productId) {
    for (const Json& p : listing("products"))
      if (json::toQString(p["id"]) == productId) return p["available_stock"].get<qint64>();
    return -1;
  }
  // How the service recorded a sale record as paid ("mpesa", or empty for none).
  QString paymentMethodOf(const QString& recordId) {
    QSqlDatabase db = QSqlDatabase::contains(QStringLiteral("road-service"))
                          ? QSqlDatabase::database(QStringLiteral("road-service"))
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("road-service"));
    if (!db.isOpen()) {
      db.setDatabaseName(m_service.databasePath());
      db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
      if (!db.open()) return QStringLiteral("(unreadable)");
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT payment_method FROM sales WHERE id = ?"));
    q.addBindValue(recordId);
    if (!q.exec() || !q.next()) return QStringLiteral("(no such record)");
    return q.value(0).toString();
  }
  bool addCustomer(const QString& id, const QString& name) {
    return client
               .send("POST", QStringLiteral("/groups/") + shop + QStringLiteral("/customers"),
                     Json{{"id", id.toStdString()},
                          {"name", name.toStdString()},
                          {"phone", "0712 000 111"},
                          {"email", nullptr},
                          {"address", nullptr},
                          {"balance", 0.0},
                          {"creditLimit", 50000.0},
                          {"notes", nullptr},
                          {"isActive", true}},
                     token)
               .status == 201;
  }
  // A credit sale of one line rung up on another till; when the service dated it (ms), or 0.
  qint64 creditSaleElsewhere(const QString& customerId, double price) {
    const Json body{{"items", Json::array({Json{{"productId", "p-sugar"},
                                                {"productName", "Sugar"},
                                                {"unitPrice", price},
                                                {"costPrice", 1.0},
                                                {"quantity", 1}}})},
                    {"isCredit", true},
                    {"customerId", customerId.toStdString()},
                    {"personName", "Zawadi"}};
    const auto answer = client.send("POST", QStringLiteral("/groups/") + shop + QStringLiteral("/sales"), body, token);
    return answer.status == 201 ? answer.json["sales"][0]["date"].get<qint64>() : 0;
  }

  // The customers screen's list, once it shows `customerId`, and that customer's row.
  std::pair<QListView*, int> customerRow(const QString& customerId) const {
    auto* view = waitFor<QListView>(QStringLiteral("customerList"));
    int row = -1;
    if (view) {
      (void)QTest::qWaitFor([&] {
        for (int i = 0; i < view->model()->rowCount(); ++i)
          if (view->model()->index(i, 0).data(CustomerListModel::IdRole).toString() == customerId) row = i;
        return row >= 0;
      });
    }
    return {view, row};
  }
  QString debtShown(const QString& customerId) const {
    const auto [view, row] = customerRow(customerId);
    return row < 0 ? QString() : view->model()->index(row, 0).data(CustomerListModel::DebtTextRole).toString();
  }
  bool openDetail(const QString& customerId) {
    const auto [view, row] = customerRow(customerId);
    if (row < 0) return false;
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(80, 30));
    return waitFor(QStringLiteral("customerDetail")) != nullptr;
  }
  // "Pay Debt" in the open detail with this amount; the detail closes.
  bool payInDetail(double amount) {
    if (!click(QStringLiteral("payDebtButton"))) return false;
    auto* field = waitFor<QLineEdit>(QStringLiteral("paymentAmountField"));
    if (!field) return false;
    QTest::keyClicks(field, QString::number(amount, 'f', 2));
    return click(QStringLiteral("savePaymentButton")) && gone(QStringLiteral("customerDetail"));
  }
  // Each credit sale card of the open detail as "<title>: <state>[ <balance>]".
  QStringList creditSalesShown() const {
    QStringList cards;
    auto* detail = find(QStringLiteral("customerDetail"));
    if (!detail) return cards;
    for (QWidget* card : detail->findChildren<QWidget*>(QStringLiteral("creditSaleCard"))) {
      QString line = card->findChild<QLabel*>(QStringLiteral("creditSaleTitle"))->text() + QStringLiteral(": ") +
                     card->findChild<QLabel*>(QStringLiteral("creditSaleState"))->text();
      if (auto* balance = card->findChild<QLabel*>(QStringLiteral("creditSaleBalance")))
        line += QLatin1Char(' ') + balance->text();
      cards << line;
    }
    return cards;
  }
  bool closeDetail() { return click(QStringLiteral("customerCloseButton")) && gone(QStringLiteral("customerDetail")); }

  // Tells the simulator how the next pushed prompt ends.
  bool nextPush(const char* outcome) {
    return client.send("POST", QStringLiteral("/mpesa/simulator/next-push"), Json{{"outcome", outcome}}).status == 200;
  }

 private:
  const ServiceFixture& m_service;

 public:
  ServiceSession session;
  ServiceClient client;
  QString shop;
  QString token;
  AppNavigator window;
  AppScaffold* shell = nullptr;  // owned by the window
};

// An active product with this much stock at least, as the service lists it.
std::optional<Product> stocked(Till& till, qint64 atLeast, const QString& other = {}) {
  auto& products = till.session.container->read(productsProvider);
  for (const Product& p : products.state())
    if (p.isActive && p.quantity >= atLeast && p.sellingPrice > 0 && p.name != other) return p;
  return std::nullopt;
}

// Plays an M-Pesa sheet's waiting a step at a time, letting each query reach the service.
bool playUntil(ManualTicks& ticks, MpesaPaymentSheet* sheet, Phase phase, int steps) {
  for (int i = 0; i < steps && sheet->phase() != phase; ++i) {
    ticks.advance(5s);
    if (!QTest::qWaitFor([&] { return !sheet->queryOutstanding(); }, 10000)) return false;
  }
  return sheet->phase() == phase;
}

}  // namespace

class CheckoutRoadTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }

  void aCashierSellsForCashOnCreditAndByMpesaAndTakesAPayment() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Till till(service);
    QVERIFY(till.addCustomer(kCustomerId, kCustomerName));
    till.open();

    QVERIFY(till.go(kPos));
    QVERIFY(till.grid());
    const auto item = stocked(till, 30);
    QVERIFY(item);
    const qint64 stockBefore = till.stock(item->id);
    QCOMPARE(stockBefore, item->quantity);
    saveShot(&till.window, QStringLiteral("road-pos"));

    // A cash sale of two, to "Sale Completed!" and closed.
    QSet<QString> before = till.saleIds();
    till.tap(item->name);
    till.tap(item->name);
    QCOMPARE(till.cart().itemCount(), 2);
    QVERIFY(till.click(QStringLiteral("payNowButton")));
    QVERIFY(till.click(QStringLiteral("cashMethodTile")));
    QVERIFY(till.cart().isEmpty());
    QVERIFY(till.waitFor(QStringLiteral("saleSuccessDialog")));
    saveShot(&till.window, QStringLiteral("road-sale-completed"));
    QVERIFY(till.completed(2 * item->sellingPrice));
    QVERIFY(till.allSent());
    QList<Json> recorded = till.salesSince(before);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(json::toQString(recorded.at(0)["product_id"]), item->id);
    QCOMPARE(recorded.at(0)["quantity"].get<qint64>(), 2);
    QVERIFY(recorded.at(0)["paymentStatus"].get<bool>());
    QVERIFY(!recorded.at(0)["isCredit"].get<bool>());
    QCOMPARE(till.stock(item->id), stockBefore - 2);

    // Six quick taps on one tile: six in the cart, and a sale of six on the service.
    before = till.saleIds();
    till.quickTaps(item->name, 6);
    QCOMPARE(till.cart().itemCount(), 6);
    QCOMPARE(till.text(QStringLiteral("cartTitle")), QStringLiteral("Cart (6)"));
    QCOMPARE(till.text(QStringLiteral("lineQuantity")), QStringLiteral("6"));
    QVERIFY(till.click(QStringLiteral("payNowButton")));
    QVERIFY(till.click(QStringLiteral("cashMethodTile")));
    QVERIFY(till.completed(6 * item->sellingPrice));
    QVERIFY(till.allSent());
    recorded = till.salesSince(before);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.at(0)["quantity"].get<qint64>(), 6);
    QCOMPARE(till.stock(item->id), stockBefore - 8);

    // A credit sale with 16 % tax: the customer owes the total with tax, on the till and
    // on the service.
    auto& settings = till.session.container->read(settingsProvider);
    QCoro::waitFor(settings.setTaxRate(16));
    QCoro::waitFor(settings.setTaxEnabled(true));
    before = till.saleIds();
    for (int i = 0; i < 3; ++i) till.tap(item->name);
    QVERIFY(till.chooseCustomer(kCustomerName));
    const double withTax = cents(3 * item->sellingPrice * 1.16);
    QCOMPARE(till.text(QStringLiteral("taxAmount")), Formatters::currency(cents(3 * item->sellingPrice * 0.16)));
    const QString totalText = CountUpText::format(withTax, QStringLiteral("KES "), QString(), 2);
    QTRY_COMPARE(till.text(QStringLiteral("cartTotal")), totalText);  // once it has counted up
    QVERIFY(till.click(QStringLiteral("creditButton")));
    QVERIFY(till.completed(withTax));
    QCOMPARE(till.debtOnTill(kCustomerId), withTax);
    QVERIFY(till.allSent());
    QCOMPARE(till.balance(kCustomerId), withTax);
    recorded = till.salesSince(before);
    QCOMPARE(recorded.size(), 1);
    QVERIFY(recorded.at(0)["isCredit"].get<bool>());
    QVERIFY(!recorded.at(0)["paymentStatus"].get<bool>());
    QCOMPARE(json::toQString(recorded.at(0)["customerId"]), kCustomerId);
    QCOMPARE(till.cart().customerId, QStringLiteral("walk-in"));

    // An M-Pesa sale through the simulator: the prompt is paid on the third query.
    {
      ManualTicks ticks;
      before = till.saleIds();
      till.tap(item->name);
      const double total = cents(item->sellingPrice * 1.16);
      QVERIFY(till.click(QStringLiteral("payNowButton")));
      QVERIFY(till.click(QStringLiteral("mpesaMethodTile")));
      auto* sheet = till.waitFor<MpesaPaymentSheet>(QStringLiteral("mpesaPaymentSheet"));
      QVERIFY(sheet);
      QTest::keyClicks(till.find<QLineEdit>(QStringLiteral("mpesaPhoneField")), QStringLiteral("0712 345 678"));
      QVERIFY(till.click(QStringLiteral("sendStkPushButton")));
      QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), Phase::waiting, 10000);
      saveShot(&till.window, QStringLiteral("road-mpesa-waiting"));
      QVERIFY(playUntil(ticks, sheet, Phase::success, 10));
      QVERIFY(till.salesSince(before).isEmpty());  // nothing before the sheet hands on
      ticks.advance(1800ms);
      QCoreApplication::processEvents();
      QVERIFY(till.completed(total));
      QVERIFY(till.allSent());
      recorded = till.salesSince(before);
      QCOMPARE(recorded.size(), 1);
      QVERIFY(recorded.at(0)["paymentStatus"].get<bool>());
      QVERIFY(!recorded.at(0)["isCredit"].get<bool>());
      QCOMPARE(till.paymentMethodOf(json::toQString(recorded.at(0)["id"])), QStringLiteral("mpesa"));
    }

    // A prompt cancelled at the till, one the customer turns down, then one that is paid:
    // one sale, recorded once the last prompt was paid.
    {
      ManualTicks ticks;
      before = till.saleIds();
      till.tap(item->name);
      till.tap(item->name);
      const double total = cents(2 * item->sellingPrice * 1.16);
      QVERIFY(till.click(QStringLiteral("payNowButton")));
      QVERIFY(till.click(QStringLiteral("mpesaMethodTile")));
      auto* sheet = till.waitFor<MpesaPaymentSheet>(QStringLiteral("mpesaPaymentSheet"));
      QVERIFY(sheet);
      QTest::keyClicks(till.find<QLineEdit>(QStringLiteral("mpesaPhoneField")), QStringLiteral("0712 345 678"));

      QVERIFY(till.nextPush("pending"));
      QVERIFY(till.click(QStringLiteral("sendStkPushButton")));
      QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), Phase::waiting, 10000);
      QVERIFY(!playUntil(ticks, sheet, Phase::success, 6));  // queried at 25 and 30 s, still pending
      QVERIFY(till.click(QStringLiteral("mpesaWaitingCancelButton")));
      QTRY_COMPARE(sheet->phase(), Phase::phone);
      ticks.advance(60s);  // nothing runs for the forgotten prompt
      QCOMPARE(sheet->phase(), Phase::phone);

      QVERIFY(till.nextPush("cancel:1"));
      QVERIFY(till.click(QStringLiteral("sendStkPushButton")));
      QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), Phase::waiting, 10000);
      QVERIFY(playUntil(ticks, sheet, Phase::failed, 10));
      QCOMPARE(till.text(QStringLiteral("mpesaFailureMessage")), QStringLiteral("Payment cancelled by user."));
      saveShot(&till.window, QStringLiteral("road-mpesa-cancelled"));
      QVERIFY(till.click(QStringLiteral("mpesaTryAgainButton")));
      QTRY_COMPARE(sheet->phase(), Phase::phone);

      QVERIFY(till.nextPush("confirm:3"));
      QVERIFY(till.click(QStringLiteral("sendStkPushButton")));
      QTRY_COMPARE_WITH_TIMEOUT(sheet->phase(), Phase::waiting, 10000);
      QVERIFY(playUntil(ticks, sheet, Phase::success, 10));
      QVERIFY(till.salesSince(before).isEmpty());
      ticks.advance(1800ms);
      QCoreApplication::processEvents();
      QVERIFY(till.completed(total));
      QVERIFY(till.allSent());
      recorded = till.salesSince(before);
      QCOMPARE(recorded.size(), 1);
      QCOMPARE(recorded.at(0)["quantity"].get<qint64>(), 2);
      QCOMPARE(till.paymentMethodOf(json::toQString(recorded.at(0)["id"])), QStringLiteral("mpesa"));
      ticks.advance(10min);  // and nothing more comes of any of the three prompts
      QCOMPARE(till.salesSince(before).size(), 1);
    }
    QCOMPARE(till.stock(item->id), stockBefore - 14);

    // The customers screen: the debt of the credit sale, a payment from the customer's
    // detail, and the screen left and shown again with the new debt at once.
    QVERIFY(till.go(kCustomers));
    QCOMPARE(till.debtShown(kCustomerId), Formatters::currency(withTax));
    saveShot(&till.window, QStringLiteral("road-customers"));
    QVERIFY(till.openDetail(kCustomerId));
    QCOMPARE(till.text(QStringLiteral("outstandingDebtLabel")), Formatters::currency(withTax));
    const double paid = cents(withTax / 2);
    QVERIFY(till.payInDetail(paid));
    const double left = cents(withTax - paid);
    QCOMPARE(till.debtShown(kCustomerId), Formatters::currency(left));
    QTRY_COMPARE_WITH_TIMEOUT(till.balance(kCustomerId), left, kSlow);

    QVERIFY(till.go(kPos));
    QVERIFY(till.gone(QStringLiteral("customerList")));
    QVERIFY(till.go(kCustomers));
    QCOMPARE(till.debtShown(kCustomerId), Formatters::currency(left));  // as the screen first shows
    QCoro::waitFor(till.session.container->read(customersProvider).refresh());
    QCOMPARE(till.debtShown(kCustomerId), Formatters::currency(left));  // and after a fetch
    saveShot(&till.window, QStringLiteral("road-customers-again"));
  }

  // Two credit sales of 60 (older) and 40, paid 30 and then 30 from the customer's
  // detail, with the sales fetched in between as their poll does: the older sale reads
  // what it still owes, then paid, as the service has it, in the detail opened again,
  // after the customers screen was left and shown again, and after the next fetch.
  void aCreditSalePaidInTwoPartsReadsPaidInTheDetail() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Till till(service);
    const QString id = QStringLiteral("c-parts");
    QVERIFY(till.addCustomer(id, QStringLiteral("Zawadi Parts")));
    const qint64 olderAt = till.creditSaleElsewhere(id, 60);
    QVERIFY(olderAt > 0);
    // The service dates records by the millisecond: the next one comes a moment later.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > olderAt);
    QVERIFY(till.creditSaleElsewhere(id, 40) > olderAt);
    till.open();
    auto& sales = till.session.hold(salesProvider);  // as the dashboard or the sales screen hold it
    QCoro::waitFor(sales.refresh());

    QVERIFY(till.go(kCustomers));
    QCOMPARE(till.debtShown(id), Formatters::currency(100));
    QVERIFY(till.openDetail(id));
    const QString older = QStringLiteral("1 item \u2022 KSh 60.00");
    const QString newer = QStringLiteral("1 item \u2022 KSh 40.00");
    QCOMPARE(till.creditSalesShown(), (QStringList{newer + QStringLiteral(": UNPAID Bal: KSh 40.00"),
                                                   older + QStringLiteral(": UNPAID Bal: KSh 60.00")}));
    QVERIFY(till.payInDetail(30));
    QTRY_COMPARE_WITH_TIMEOUT(till.balance(id), 70.0, kSlow);
    QCoro::waitFor(sales.refresh());
    QVERIFY(till.openDetail(id));
    QCOMPARE(till.creditSalesShown(), (QStringList{newer + QStringLiteral(": UNPAID Bal: KSh 40.00"),
                                                   older + QStringLiteral(": UNPAID Bal: KSh 30.00")}));

    QVERIFY(till.payInDetail(30));
    QTRY_COMPARE_WITH_TIMEOUT(till.balance(id), 40.0, kSlow);
    const QStringList settled{newer + QStringLiteral(": UNPAID Bal: KSh 40.00"), older + QStringLiteral(": PAID")};
    QVERIFY(till.openDetail(id));
    QCOMPARE(till.creditSalesShown(), settled);
    saveShot(&till.window, QStringLiteral("road-detail-paid"));
    QVERIFY(till.closeDetail());

    QVERIFY(till.go(kPos));
    QVERIFY(till.gone(QStringLiteral("customerList")));
    QVERIFY(till.go(kCustomers));
    QCOMPARE(till.debtShown(id), Formatters::currency(40));
    QVERIFY(till.openDetail(id));
    QCOMPARE(till.creditSalesShown(), settled);
    QVERIFY(till.closeDetail());
    QCoro::waitFor(sales.refresh());
    QVERIFY(till.openDetail(id));
    QCOMPARE(till.creditSalesShown(), settled);
  }
};

VARNOK_TEST_MAIN(CheckoutRoadTest)
#include "checkout_road_test.moc"

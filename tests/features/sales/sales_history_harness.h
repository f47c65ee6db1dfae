#pragma once
// The sales history and the sale details in a window of their own: a container over a
// scripted service whose active group "g1" has its sales and customers in a fresh cache
// (so nothing is fetched unless a test asks), this device's outbox, and printer access
// and file dialogs that are scripted.
#include "core/services/preferences.h"
#include "core/services/printing_platform.h"
#include "core/services/record_outbox.h"
#include "core/theme/app_fonts.h"
#include "core/utils/app_navigator.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/presentation/screens/sales_history_screen.h"
#include "features/sales/presentation/widgets/sale_filter_model.h"
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/sales/presentation/widgets/sale_tile_delegate.h"
#include "features/sales/providers/sales_provider.h"
#include "features/sales/services/sales_api.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/snack_bar.h"
#include "support/held_workers.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"

#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace saleshistorytest {

// A service record of one line, `minutesAgo` before now.
inline Json record(const char* id, const char* person, double price, qint64 quantity, bool credit, bool paid,
                   const char* customerId = "", qint64 minutesAgo = 60) {
  return Json{{"id", id},
              {"product_id", "p1"},
              {"name", "Unga 2kg"},
              {"unit_price", price},
              {"quantity", quantity},
              {"date", QDateTime::currentMSecsSinceEpoch() - minutesAgo * 60'000},
              {"paymentStatus", paid},
              {"isCredit", credit},
              {"customerId", customerId},
              {"personName", person}};
}

inline Json customer(const char* id, const char* name, double balance) {
  return Json{{"id", id}, {"name", name}, {"phone", "0700000000"}, {"balance", balance}};
}

// Cash Alice; credit Bob of customer b1, who owes 5,000 in all; credit Carol, unknown,
// paid in full; credit Dan, unknown, 300 unpaid; a cash walk-in.
inline Json shop() {
  return Json{{"sales", Json::array({record("s1", "Alice Wanjiku", 250, 2, false, true, "", 30),
                                     record("s2", "Bob Otieno", 1200, 1, true, false, "b1", 90),
                                     record("s3", "Carol", 1200, 1, true, true, "", 150),
                                     record("s4", "Dan", 150, 2, true, false, "", 200),
                                     record("s5", "", 80, 1, false, true, "", 260)})}};
}
inline Json shopCustomers() {
  return Json{{"customers", Json::array({customer("b1", "Bob Otieno", 5000), customer("a1", "Alice Wanjiku", 0)})}};
}

class Harness {
 public:
  explicit Harness(QSize size = QSize(1100, 760), Json sales = shop(), Json customers = shopCustomers()) {
    prefs::open()->clear();
    h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), std::move(sales));
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), std::move(customers));
    std::vector<state::Override> overrides{
        printerAccessProvider.overrideWith([this](state::Ref&) -> PrinterAccess* { return &printers; }),
        fileDialogsProvider.overrideWith([this](state::Ref&) -> FileDialogs* { return &dialogs; })};
    container = h.container(std::chrono::hours(1), std::move(overrides));
    window = std::make_unique<AppNavigator>();
    window->resize(size);
    window->show();
  }
  ~Harness() {
    window.reset();
    container.reset();
  }

  SalesHistoryScreen* open() {
    auto* screen = new SalesHistoryScreen(*container);
    window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    return screen;
  }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(window.get(), name);
  }
  // The visible widget of that type, waiting for it.
  template <class W>
  W* visible() {
    return testenv::waitFor<W>(window.get());
  }
  [[nodiscard]] QString snack() const { return testenv::snackText(window.get()); }

  // The row of sale `id` in tab `tab`, or -1.
  static int rowOf(SalesHistoryScreen* s, int tab, const QString& id) {
    SaleFilterModel* f = s->tab(tab);
    for (int r = 0; r < f->rowCount(); ++r)
      if (f->index(r, 0).data(SaleListModel::IdRole).toString() == id) return r;
    return -1;
  }
  static void clickTile(SalesHistoryScreen* s, int tab, int row, bool markPaid = false) {
    PaddedListView* list = s->list(tab);
    const QModelIndex index = s->tab(tab)->index(row, 0);
    list->scrollTo(index);
    const QRect rect = list->visualRect(index);
    const QPoint at = markPaid ? s->delegate(tab)->markPaidRect(rect).center() : rect.topLeft() + QPoint(90, 30);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  // Puts a sale of this device in the outbox of group g1, refused when `error` is given.
  void queue(const Sale& sale, std::optional<QString> error = std::nullopt) {
    OutboxRecord r{.id = sale.id, .kind = QStringLiteral("sale"), .path = QStringLiteral("/groups/g1/sales"),
                   .body = Json::object(), .userId = QStringLiteral("u1"), .groupId = QStringLiteral("g1"),
                   .local = SalesApi::snapshot(sale)};
    h.outbox.add(r);
    if (error) h.outbox.markRefused(sale.id, 400, *error);
  }

  RecordHarness h;
  ScriptedPrinterAccess printers;
  ScriptedFileDialogs dialogs;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
};

// A history of 2,500 sales, long enough for the tabs to work out their rows on a worker:
// every fifth a credit sale of Bob (customer b1, who owes), the others Alice's cash sales;
// newest first, "L0" at the top.
struct LongHistory {
  static Json sales() {
    Json list = Json::array();
    for (int i = 0; i < 2'500; ++i) {
      const bool credit = i % 5 == 0;
      const std::string id = "L" + std::to_string(i);
      list.push_back(record(id.c_str(), credit ? "Bob Otieno" : "Alice Wanjiku", 100, 1, credit, !credit,
                            credit ? "b1" : "", 10 + i));
    }
    return Json{{"sales", list}};
  }
  LongHistory() : h(QSize(1100, 760), sales()) {
    held = h.container->listen(salesProvider, [](auto&) {}, false);
    heldCustomers = h.container->listen(customersProvider, [](auto&) {}, false);
  }
  bool loaded() {
    return QTest::qWaitFor([&] {
      return h.container->read(salesProvider).state().size() == 2'500 &&
             h.container->read(customersProvider).state().size() == 2;
    });
  }
  // Whether tab `tab` shows its "No sales found".
  static bool showsEmpty(SalesHistoryScreen* screen, int tab) {
    auto* states = qobject_cast<QStackedWidget*>(screen->list(tab)->parentWidget());
    return states && states->currentWidget() != screen->list(tab);
  }
  Harness h;
  state::ProviderSubscription held, heldCustomers;
};

inline Sale localSale(const QString& id, const QString& person, double total, SaleType type) {
  return Sale{.id = id,
              .customerId = std::nullopt,
              .personName = person,
              .items = {SaleItem{.productId = QStringLiteral("p1"), .productName = QStringLiteral("Sugar 1kg"),
                                 .quantity = 1, .unitPrice = total, .costPrice = 1}},
              .subtotal = total,
              .taxRate = 0,
              .taxAmount = 0,
              .total = total,
              .amountPaid = type == SaleType::cash ? total : 0,
              .type = type,
              .createdAt = QDateTime::currentDateTime().addSecs(-60)};
}

}  // namespace saleshistorytest

// What a list screen costs while nobody touches it, at the height where its scroll bar
// just comes: its rows fit the list but its rows and the room below them do not. There a
// list whose bar and rows kept answering each other laid itself out and painted at every
// turn of the event loop, most of a core, with nothing moving on screen. Each screen of a
// small shop (a few customers, products, sales and expenses) is shown at 1280 wide and
// that height, and the processor time of two idle seconds is set beside a bare window's.
#include "bench/bench.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/shell/navigation_table.h"
#include "shared/widgets/padded_list_view.h"
#include "support/record_harness.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kIdleMs = 2000;

// The processor time of `kIdleMs` of the event loop with nothing to do.
double idleCpuMs() {
  const double before = bench::processCpuMs();
  QTest::qWait(kIdleMs);
  return bench::processCpuMs() - before;
}

Json fewOf(const char* listKey, int count, const std::function<Json(int)>& record) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(record(i));
  return Json{{listKey, list}};
}

struct SmallShop {
  SmallShop() {
    AppFonts::load();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), fewOf("customers", 5, [](int i) {
                  return Json{{"id", "c" + std::to_string(i)},
                              {"name", "Customer " + std::to_string(i)},
                              {"phone", "07000000" + std::to_string(i)},
                              {"balance", double(i % 3) * 400.0}};
                }));
    h.seedCache(QStringLiteral("products"), QStringLiteral("g1"), fewOf("products", 6, [now](int i) {
                  return Json{{"id", "p" + std::to_string(i)}, {"name", "Product " + std::to_string(i)},
                              {"desc", ""}, {"barcode", ""}, {"code", "C" + std::to_string(i)}, {"image", ""},
                              {"buying_price", 45.0 + i}, {"unit_price", 60.0 + i}, {"wholesale_price", 0.0},
                              {"special_price", 0.0}, {"tax_rate", 16.0}, {"available_stock", 4 + 3 * i},
                              {"reorder_level", 5}, {"measuring_unit", "pcs"}, {"category", ""},
                              {"isActive", true}, {"date", now - i}};
                }));
    h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), fewOf("sales", 5, [now](int i) {
                  return Json{{"id", "s" + std::to_string(i)}, {"product_id", "p" + std::to_string(i)},
                              {"name", "Product " + std::to_string(i)}, {"unit_price", 60.0 + i},
                              {"buying_price", 45.0 + i}, {"quantity", 1 + i}, {"date", now - qint64(i) * 600'000},
                              {"paymentStatus", true}, {"isCredit", false}, {"customerId", ""},
                              {"personName", "Walk-in Customer"}};
                }));
    const auto entries = [now](const char* listKey) {
      return fewOf(listKey, 5, [now, listKey](int i) {
        return Json{{"id", std::string(listKey) + "-" + std::to_string(i)},
                    {"name", "Entry " + std::to_string(i)},
                    {"price", 100.0 + i},
                    {"timestamp", now - qint64(i) * 3'600'000}};
      });
    };
    h.seedCache(QStringLiteral("expenses"), QStringLiteral("g1"), entries("expenses"));
    h.seedCache(QStringLiteral("income"), QStringLiteral("g1"), entries("incomes"));
    container = h.container();
    held.push_back(container->listen(customersProvider, [](auto&) {}, false));
    held.push_back(container->listen(productsProvider, [](auto&) {}, false));
    held.push_back(container->listen(salesProvider, [](auto&) {}, false));
    held.push_back(container->listen(expensesProvider, [](auto&) {}, false));
    held.push_back(container->listen(incomeProvider, [](auto&) {}, false));
    loaded = QTest::qWaitFor(
        [&] {
          return container->read(customersProvider).state().size() == 5 &&
                 container->read(productsProvider).state().size() == 6 &&
                 container->read(salesProvider).state().size() == 5 &&
                 container->read(expensesProvider).state().size() == 5;
        },
        20'000);
  }
  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  std::vector<state::ProviderSubscription> held;
  bool loaded = false;
};

// The screen's list in front, or none.
PaddedListView* shownList(QWidget* screen) {
  for (PaddedListView* list : screen->findChildren<PaddedListView*>())
    if (list->isVisible() && list->model() && list->model()->rowCount() > 0) return list;
  return nullptr;
}

BENCH_FIGURE("lists.idle", [](bench::Report& r) {
  AppTheme::apply(AppTheme::light());
  SmallShop shop;
  if (!shop.loaded) {
    r.line(QStringLiteral("lists.idle: the lists did not load"));
    return;
  }
  double bare = 0;
  {
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QTest::qWait(300);
    bare = idleCpuMs();
  }
  for (ShellScreen which : {ShellScreen::Customers, ShellScreen::Products, ShellScreen::Sales, ShellScreen::Expenses}) {
    const ShellEntry& entry = shellEntry(which);
    if (!entry.factory) continue;
    // A page of a window, as the shell holds it: a window of its own would not go below
    // the screen's minimum height.
    QWidget window;
    window.resize(1280, 800);
    QWidget* screen = entry.factory(*shop.container);
    screen->setParent(&window);
    screen->setGeometry(window.rect());
    window.show();
    PaddedListView* list = nullptr;
    if (!QTest::qWaitFor([&] { return (list = shownList(screen)) != nullptr; }, 10'000)) {
      r.line(entry.title + QStringLiteral(": no list came"));
      continue;
    }
    QTest::qWait(1500);  // the rows' entrance
    // The height where the viewport holds the rows and half the room below them.
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    const int rows = list->visualRect(last).bottom() + 1 + list->verticalScrollBar()->value();
    window.resize(1280, window.height() + rows + list->bottomRoom() / 2 - list->viewport()->height());
    screen->setGeometry(window.rect());
    QTest::qWait(300);
    r.ratio(entry.title + QStringLiteral(" in front where its scroll bar comes, processor time of %1 s idle")
                              .arg(kIdleMs / 1000),
            idleCpuMs(), bare, QStringLiteral("a bare window idle as long"));
  }
});

}  // namespace

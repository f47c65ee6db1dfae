// The point of sale and the sales history at a real shop's size, on their own and quickly
// repeated (the scale session measures them once, as a till meets them): the sales history
// built over 50,000 lines against an empty list view, and a search keystroke over 10,000
// products in the real POS screen to the grid's next paint, against the 16 ms frame. The
// lists come from the payload cache, as after a restart.
#include "bench/bench.h"
#include "bench/paint_seen.h"
#include "bench/pos_keystrokes.h"
#include "bench/stall_watch.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/screens/pos_screen.h"
#include "features/sales/presentation/screens/sales_history_screen.h"
#include "features/sales/presentation/widgets/sale_filter_model.h"
#include "features/sales/providers/sales_provider.h"
#include "features/shell/navigation_table.h"
#include "support/record_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

Json salesLines(int count) {
  Json sales = Json::array();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    const bool credit = i % 5 == 0;
    sales.push_back(Json{{"id", "sale-" + std::to_string(i)},
                         {"product_id", "product-" + std::to_string(i % 500)},
                         {"name", "Product " + std::to_string(i % 500)},
                         {"unit_price", 10.5 + i % 90},
                         {"buying_price", 7.25 + i % 60},
                         {"quantity", 1 + i % 7},
                         {"date", now - qint64(i) * 600'000},
                         {"paymentStatus", !credit || i % 3 == 0},
                         {"isCredit", credit},
                         {"customerId", credit ? "c" + std::to_string(i % 2000) : std::string()},
                         {"personName", credit ? "Customer " + std::to_string(i % 2000) : "Walk-in Customer"}});
  }
  return Json{{"sales", sales}};
}

Json customerList(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back(Json{{"id", "c" + std::to_string(i)},
                        {"name", "Customer " + std::to_string(i)},
                        {"phone", "0700" + std::to_string(i)},
                        {"balance", double(i % 7) * 100.0}});
  }
  return Json{{"customers", list}};
}

Json productList(int count) {
  static const char* const kWords[] = {"Milk", "Bread", "Sugar", "Camomile Tea", "Rice", "Soap", "Maize Flour",
                                       "Cooking Oil", "Salt", "Matches"};
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back(Json{{"id", "p" + std::to_string(i)}, {"name", std::string(kWords[i % 10]) + " " + std::to_string(i)},
                        {"desc", ""}, {"barcode", ""}, {"code", "C" + std::to_string(i)}, {"image", ""},
                        {"buying_price", 10.0 + i % 90}, {"unit_price", 13.0 + i % 90}, {"wholesale_price", 0.0},
                        {"special_price", 0.0}, {"tax_rate", 16.0}, {"available_stock", i % 37},
                        {"reorder_level", 10}, {"measuring_unit", "pcs"}, {"category", ""},
                        {"isActive", i % 17 != 0}, {"date", 1700000000000LL + i}});
  }
  return Json{{"products", list}};
}

// Expenses or income entries, as the service lists them: `count` entries, one an hour.
Json moneyEntries(const char* listKey, int count) {
  Json list = Json::array();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    list.push_back(Json{{"id", std::string(listKey) + "-" + std::to_string(i)},
                        {"name", (i % 2 ? "Rent " : "Transport ") + std::to_string(i % 40)},
                        {"price", 100.0 + i % 20'000},
                        {"timestamp", now - qint64(i) * 3'600'000}});
  }
  return Json{{listKey, list}};
}

// The median of `runs` builds of a screen to its first paint (after one warm-up build),
// each started once the workers are idle: what an earlier build left running on them
// (a dashboard's figures, a tab's filter) is not counted against the next.
double medianBuildMs(int runs, const std::function<QWidget*()>& build) {
  QList<double> times;
  for (int i = 0; i <= runs; ++i) {
    async::workers()->waitForDone();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    {
      std::unique_ptr<QWidget> screen(build());
      screen->resize(1280, 800);
      screen->show();
      QApplication::processEvents();
      (void)screen->grab();
    }
    if (i > 0) times << double(t.nsecsElapsed()) / 1e6;
  }
  std::sort(times.begin(), times.end());
  return times.at(times.size() / 2);
}

struct Shop {
  // A shop of a real size, or with `empty` one of no sales, customers or products.
  explicit Shop(bool empty = false) {
    AppFonts::load();
    const int sales = empty ? 0 : 50'000;
    const int customers = empty ? 0 : 2'000;
    const int products = empty ? 0 : 10'000;
    h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), salesLines(sales));
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), customerList(customers));
    h.seedCache(QStringLiteral("products"), QStringLiteral("g1"), productList(products));
    h.seedCache(QStringLiteral("expenses"), QStringLiteral("g1"), moneyEntries("expenses", empty ? 0 : 2'500));
    h.seedCache(QStringLiteral("income"), QStringLiteral("g1"), moneyEntries("incomes", empty ? 0 : 2'500));
    container = h.container();
    held1 = container->listen(salesProvider, [](auto&) {}, false);
    held2 = container->listen(customersProvider, [](auto&) {}, false);
    held3 = container->listen(productsProvider, [](auto&) {}, false);
    // The money lists too: a screen's figure is its own build, not its lists' first
    // reading from the cache (a visit through the shell meets that too: scale.session).
    held4 = container->listen(expensesProvider, [](auto&) {}, false);
    held5 = container->listen(incomeProvider, [](auto&) {}, false);
    loaded = QTest::qWaitFor(
        [&] {
          return container->read(salesProvider).state().size() >= sales &&
                 container->read(customersProvider).state().size() >= customers &&
                 container->read(productsProvider).state().size() >= products &&
                 container->read(expensesProvider).state().size() >= (empty ? 0 : 2'500) &&
                 container->read(incomeProvider).state().size() >= (empty ? 0 : 2'500);
        },
        120'000);
  }
  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  state::ProviderSubscription held1, held2, held3, held4, held5;
  bool loaded = false;
};

// The median of `runs` builds of the sales history to the first paint that shows the
// shown tab's rows: they are worked out on a worker, and the first paint does not wait for
// them, so this is what the user waits for to see the sales.
double medianRowsPaintedMs(int runs, state::ProviderContainer& container) {
  QList<double> times;
  for (int i = 0; i <= runs; ++i) {
    async::workers()->waitForDone();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    {
      auto screen = std::make_unique<SalesHistoryScreen>(container);
      screen->resize(1280, 800);
      screen->show();
      while (!(screen->tab(0)->known() && screen->tab(0)->rowCount() > 0) && t.elapsed() < 10'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      (void)screen->grab();
    }
    if (i > 0) times << double(t.nsecsElapsed()) / 1e6;
  }
  std::sort(times.begin(), times.end());
  return times.at(times.size() / 2);
}

BENCH_FIGURE("shop.sales", [](bench::Report& r) {
  Shop shop;
  if (!shop.loaded) {
    r.line(QStringLiteral("shop: the lists did not load"));
    return;
  }
  const double empty = medianBuildMs(7, [] { return new QListView; });
  const int runs = qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") : 7;
  const double screen = medianBuildMs(runs, [&] { return new SalesHistoryScreen(*shop.container); });
  r.ratio(QStringLiteral("sales history over 50,000 lines, built to its first paint"), screen, empty,
          QStringLiteral("empty list view"));
  const double rows = medianRowsPaintedMs(runs, *shop.container);
  r.ratio(QStringLiteral("sales history over 50,000 lines, built to the first paint of its rows"), rows, empty,
          QStringLiteral("empty list view"));
  // What the screen's own widgets cost, with no sale to show.
  Shop none(true);
  const double bare = medianBuildMs(runs, [&] { return new SalesHistoryScreen(*none.container); });
  r.ratio(QStringLiteral("sales history with no sales, built to its first paint"), bare, empty,
          QStringLiteral("empty list view"));
});

// Whether the screen titled `title` is measured: all of them, or with
// VARNOK_BENCH_SCREENS=<title>,<title> only those (a profile of one screen's build).
bool measured(const QString& title) {
  const QString only = qEnvironmentVariable("VARNOK_BENCH_SCREENS");
  return only.isEmpty() || only.split(u',').contains(title);
}

// Every screen of the shell's table built on its own over the shop's lists, to its first
// paint, against an empty list view; then the worst stall of showing the Expenses and
// Reports screens and the half second after (what a visit through their tab meets).
BENCH_FIGURE("shop.screens", [](bench::Report& r) {
  // The application's sheet and palette, as the screens meet them in the window: without
  // them a build polishes nothing and paints the style's bare controls.
  AppTheme::apply(AppTheme::light());
  Shop shop;
  if (!shop.loaded) {
    r.line(QStringLiteral("shop: the lists did not load"));
    return;
  }
  const double empty = medianBuildMs(7, [] { return new QListView; });
  const int runs = qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") : 5;
  for (const ShellEntry& entry : shellEntries()) {
    if (!entry.factory || !measured(entry.title)) continue;
    const double paint = medianBuildMs(runs, [&] { return entry.factory(*shop.container); });
    r.ratio(entry.title + QStringLiteral(" screen built over the shop's lists, first paint"), paint, empty,
            QStringLiteral("empty list view"));
  }
  for (ShellScreen which : {ShellScreen::Expenses, ShellScreen::Reports, ShellScreen::Sales}) {
    const ShellEntry& entry = shellEntry(which);
    if (!measured(entry.title)) continue;
    QList<double> stalls;
    for (int i = 0; i < runs; ++i) {
      async::workers()->waitForDone();
      QApplication::processEvents();
      StallWatch watch;
      std::unique_ptr<QWidget> screen(entry.factory(*shop.container));
      screen->resize(1280, 800);
      screen->show();
      spinFor(500);
      stalls << watch.worstMs();
    }
    std::sort(stalls.begin(), stalls.end());
    r.ratio(entry.title + QStringLiteral(" screen shown, worst stall in its first half second, median of %1").arg(runs),
            stalls.at(stalls.size() / 2), 16.0, QStringLiteral("the 16 ms frame"));
  }
});

BENCH_FIGURE("shop.pos", [](bench::Report& r) {
  Shop shop;
  if (!shop.loaded) {
    r.line(QStringLiteral("shop: the lists did not load"));
    return;
  }
  PosScreen screen(*shop.container);
  screen.resize(1280, 800);
  screen.show();
  QTest::qWait(1500);  // the grid's entrance
  auto* search = screen.findChild<QLineEdit*>(QStringLiteral("posSearchField"));
  auto* grid = screen.findChild<QListView*>(QStringLiteral("posProductGrid"));
  if (!search || !grid) return;
  const int rounds = qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") : 5;
  const QList<double> keys = timePosKeystrokes(search, grid, rounds, 20);
  if (keys.isEmpty()) return;
  r.ratio(QStringLiteral("POS search keystroke over 10,000 products to the grid's paint, median"),
          keys.at(keys.size() / 2), 16.0, QStringLiteral("the 16 ms frame"));
  r.ratio(QStringLiteral("POS search keystroke over 10,000 products to the grid's paint, worst of %1").arg(keys.size()),
          keys.last(), 16.0, QStringLiteral("the 16 ms frame"));
});

}  // namespace

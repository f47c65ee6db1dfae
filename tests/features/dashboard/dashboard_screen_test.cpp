// The dashboard page over a scripted service whose active group "g1" has its sales,
// products, customers and expenses in a fresh cache: its figures and cards, the layouts
// by width, the refresh button, opening sales, large lists, and its looks.
#include "core/providers/group_provider.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/motion.h"
#include "features/dashboard/presentation/screens/dashboard_screen.h"
#include "features/dashboard/providers/dashboard_provider.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/count_up_text.h"
#include "shared/widgets/seven_day_bar_chart.h"
#include "support/painted_text.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// Wednesday 10 January 2024, 14:30 in Nairobi: the page's "now" in every test.
const QDateTime kNow(QDate(2024, 1, 10), QTime(14, 30));

// Fixtures are dated by their distance from kNow, not by the real clock: 30 gives 30 * 60,000 =
// 1,800,000 ms before 14:30, so 14:00 the same day. Up to 870 minutes stays on the page's "today";
// more falls on an earlier day.
qint64 minutesAgo(qint64 minutes) { return kNow.toMSecsSinceEpoch() - minutes * 60'000; }

// One row of the cached sales list. The buying price is fixed at 40% of the unit price, so the
// profit on a line is 60% of what it brings in: 2 at 60 sell for 120, cost 48 and earn 72.
// paymentStatus and isCredit are written as opposites, so a sale is either paid or on credit. The
// person may be empty, for a sale to nobody in particular.
Json saleLine(const std::string& id, const char* product, double price, qint64 quantity, bool credit,
              const char* person, qint64 ago) {
  return Json{{"id", id},
              {"product_id", product},
              {"name", product},
              {"unit_price", price},
              {"buying_price", price * 0.4},
              {"quantity", quantity},
              {"date", minutesAgo(ago)},
              {"paymentStatus", !credit},
              {"isCredit", credit},
              {"personName", person}};
}

// Two sales fall today (120 paid, 55 on credit), one three days back (600) and one ten days back
// (60), 835 in all. The last is old enough to miss the seven-day chart while still counting in
// totals that have no time limit. Many expected figures below are worked out from these rows, so a
// change here moves them too.
Json shopSales() {
  return Json{{"sales", Json::array({saleLine("s1", "Milk", 60, 2, false, "Alice Wanjiku", 5),
                                     saleLine("s2", "Bread", 55, 1, true, "Bob Otieno", 30),
                                     saleLine("s3", "Sugar", 200, 3, false, "", 60 * 24 * 3),
                                     saleLine("s4", "Milk", 60, 1, false, "", 60 * 24 * 10)})}};
}

// The selling price follows from the buying price (times 1.5), so a test that needs a certain
// stock value sets only stock and buying price.
Json product(const char* id, const char* name, qint64 stock, qint64 reorder, double buying) {
  return Json{{"id", id},
              {"name", name},
              {"buying_price", buying},
              {"unit_price", buying * 1.5},
              {"available_stock", stock},
              {"reorder_level", reorder},
              {"measuring_unit", "pcs"}};
}

// One product for each stock state: Milk is well above its reorder level, Bread is below it with 3
// of 10, and Sugar has none left. At buying price the stock is worth 40 * 45 + 3 * 40 + 0 * 150 =
// 1920.
Json shopProducts() {
  return Json{{"products", Json::array({product("p1", "Milk", 40, 10, 45), product("p2", "Bread", 3, 10, 40),
                                        product("p3", "Sugar", 0, 5, 150)})}};
}

// The balances add up to 155, which differs from the 55 sold on credit today, so a test can tell
// which of the two the credit card is showing.
Json shopCustomers() {
  return Json{{"customers", Json::array({Json{{"id", "b1"}, {"name", "Bob Otieno"}, {"phone", "0700"}, {"balance", 55}},
                                         Json{{"id", "c1"}, {"name", "Carol"}, {"phone", "0711"}, {"balance", 100}}})}};
}

Json shopExpenses() {
  return Json{
      {"expenses",
       Json::array({Json{
           {"id", "e1"}, {"name", "Rent"}, {"category", "Rent"}, {"price", 500}, {"timestamp", minutesAgo(90)}}})},
      {"incomes", Json::array()}};
}

// Everything one test needs, built afresh for it: a fixed clock, the seeded caches and fake
// service, the provider container and a window that holds pages. A test makes one, may queue
// answers on h.fake or seed more, calls open(), and then usually settle() before it reads figures
// through find(), value(), shown() and texts(). Answers and seeds have to be in place before
// open(), because that is what builds the page and starts its requests.
class Harness {
 public:
  // The caches are filled before the container and the window exist, so the first read the page
  // makes already finds its lists. Sales and products can be swapped by a test; customers and
  // expenses are the same unless it seeds them again.
  explicit Harness(QSize size = QSize(1280, 900), Json sales = shopSales(), Json products = shopProducts()) {
    h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), std::move(sales));
    h.seedCache(QStringLiteral("products"), QStringLiteral("g1"), std::move(products));
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), shopCustomers());
    h.seedCache(QStringLiteral("expenses"), QStringLiteral("g1"), shopExpenses());
    BusinessGroup g;
    g.id = QStringLiteral("g1");
    g.name = QStringLiteral("Mama Njeri Shop");
    auto group = std::make_shared<const BusinessGroup>(g);
    // Readers of activeGroupProvider in this container get this one shared, const group. Its id
    // has to be the "g1" the caches were seeded under, or the page would look for lists that are
    // not there.
    container =
        h.container(std::chrono::hours(1), {activeGroupProvider.overrideWith([group](state::Ref&) { return group; })});
    window = std::make_unique<AppNavigator>();
    // Sized before it is shown and before a page is pushed, so the dashboard is laid out for the
    // wanted width from the start.
    window->resize(size);
    window->show();
  }
  ~Harness() {
    // The opener is static and outlives the harness. A test's opener captures its own locals by
    // reference, so it is cleared here before the next test can click a sale.
    DashboardScreen::setSaleOpener({});
    // The window goes first because its pages were built on *container and may still use it while
    // they are torn down.
    window.reset();
    container.reset();
  }

  // Pushes the page without a transition, so no slide is running when a test measures or grabs it.
  // The page is put together over several turns of the event loop, and whole() has to confirm that
  // it is complete. A failure is fatal here because QVERIFY returns nothing and cannot be used in
  // a function that returns a pointer.
  DashboardScreen* open() {
    auto* screen = new DashboardScreen(*container);
    window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    if (!testenv::whole(screen)) qFatal("the dashboard did not come together");
    return screen;
  }
  // Searches the whole window, not just the dashboard, so it also finds a page pushed on top of it
  // and can show that a page has gone.
  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(window.get(), name);
  }
  // The figure of a card is a label named after the card with "Value" added: "thisWeekCard" has
  // "thisWeekCardValue". The card has to exist. The text may be read in the middle of a count-up,
  // which is why callers mostly compare with QTRY_COMPARE.
  QString value(const QString& card) const { return find<CountUpText>(card + QStringLiteral("Value"))->text(); }
  // A widget that was never built and one that is hidden both give false, so tests need not know
  // which way the page leaves a part out.
  [[nodiscard]] bool shown(const QString& name) const {
    auto* w = find<QWidget>(name);
    return w && w->isVisibleTo(window.get());
  }
  // Labels repeated in a list share one object name. Hidden ones are skipped and the rest keep the
  // order findChildren gives them, which the tests compare with the order of the rows.
  [[nodiscard]] QStringList texts(const QString& name) const {
    QStringList out;
    for (QLabel* l : window->findChildren<QLabel*>(name))
      if (l->isVisibleTo(window.get())) out << l->text();
    return out;
  }
  // Waits for the page's first fetches to have been answered (the fake answers 404 to
  // those it was not told about, which leaves the cached lists standing).
  void settle() {
    QTRY_VERIFY(!container->read(dashboardProvider).state().isLoading);
    // The notifier has stopped loading at this point, but work it posted to the widgets may still
    // be queued; one more pass delivers it.
    QCoreApplication::processEvents();
  }

  // The order of these members matters: they are made from top to bottom and destroyed from bottom
  // to top. The clock is fixed before anything can ask for the time, and the container is outlived
  // by the RecordHarness that made it.
  clock_::ScopedFixedClock clock{kNow};
  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
};

}  // namespace

// Every test builds its own Harness, so caches, requests and pages are not shared between them.
// The theme is shared by the whole process, so tests that draw in light and dark apply the one
// they need before they build the page.
class DashboardScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this once, before the other slots. An empty list from load() is required first,
  // since the tests that measure text depend on the fonts.
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }

  // Nothing is queued on the fake, so the summary request fails and the page has only its cached
  // lists. Each expected figure below can be worked out from the fixtures.
  void withoutTheServicesSummaryTheCardsShowLocalFigures() {
    Harness s;
    s.open();
    s.settle();
    QCOMPARE(s.find<QLabel>(QStringLiteral("dashboardGroupName"))->text(), QStringLiteral("Mama Njeri Shop"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("performanceOverviewSubtitle"))->text(),
             QStringLiteral("Real-time metrics from Mama Njeri Shop"));
    // Today: 120 cash + 55 credit; no week or month without the summary.
    QTRY_COMPARE(s.value(QStringLiteral("todayRevenueCard")), QStringLiteral("KES 175"));
    QTRY_COMPARE(s.value(QStringLiteral("todayProfitCard")), QStringLiteral("KES 105"));  // (120 - 48) + (55 - 22)
    QTRY_COMPARE(s.value(QStringLiteral("thisWeekCard")), QStringLiteral("KES 0"));
    QTRY_COMPARE(s.value(QStringLiteral("thisMonthCard")), QStringLiteral("KES 0"));
    QTRY_COMPARE(s.value(QStringLiteral("totalExpensesCard")), QStringLiteral("KES 500"));
    // Taken from the customers' balances, 55 + 100, and not from the 55 sold on credit today.
    QTRY_COMPARE(s.value(QStringLiteral("outstandingCreditCard")), QStringLiteral("KES 155"));

    QVERIFY(s.shown(QStringLiteral("revenueSummaryCard")));
    // All four sales count, whatever their age: 120 + 55 + 600 + 60.
    QCOMPARE(s.find<QLabel>(QStringLiteral("revenueSummaryTotal"))->text(), QStringLiteral("KSh 835"));
    // Stock at buying price: 40 * 45 + 3 * 40 + 0 = 1920, shortened to 1.92K.
    QCOMPARE(s.find<QLabel>(QStringLiteral("inventoryValueRowValue"))->text(), QStringLiteral("KSh 1.92K"));
    QVERIFY(s.shown(QStringLiteral("topProductsCard")));
    // Ranked by revenue over all sales: Sugar 3 * 200, Milk 120 + 60 from its two sales, one of
    // them ten days old, and Bread 55.
    QCOMPARE(s.texts(QStringLiteral("topProductRevenue")), (QStringList{"KSh 600", "KSh 180", "KSh 55"}));
    QCOMPARE(s.find<QLabel>(QStringLiteral("outOfStockTileTitle"))->text(), QStringLiteral("1 Out of Stock"));
    // Sugar is already in the out-of-stock tile and is not repeated here, so Bread is the only
    // line.
    QCOMPARE(s.texts(QStringLiteral("lowStockTileLine")),
             QStringList{QStringLiteral("  - Bread - 3/10 (reorder: 10)")});
    QVERIFY(!s.shown(QStringLiteral("healthyStockLine")));
    // Newest first. The two sales with an empty personName are shown as "Walk-in".
    QCOMPARE(s.texts(QStringLiteral("recentSaleTitle")),
             (QStringList{"Alice Wanjiku", "Bob Otieno", "Walk-in", "Walk-in"}));
    QVERIFY(!s.shown(QStringLiteral("noSalesYet")));
    auto* chart = s.find<SevenDayBarChart>(QStringLiteral("sevenDayBarChart"));
    // The last bar is today and each index before it is one day earlier, so bar 3 is three days
    // back and holds the 600 of Sugar. The sale of ten days ago has no bar. The axis ends at the
    // tallest bar.
    QCOMPARE(chart->bars()[6].value, 175.0);
    QCOMPARE(chart->bars()[3].value, 600.0);
    QCOMPARE(chart->maxY(), 600.0);
  }

  // A zero from the service is treated differently by card: for today's revenue it gives way to
  // the local 175, while for outstanding credit it stands, although the cached customers owe 155.
  void theServicesSummaryGivesWeekMonthAndCredit() {
    Harness s;
    // The products poll and the summary are the page's two requests, in either order:
    // one body answers both.
    const Json both{{"products", shopProducts()["products"]},
                    {"dashboard",
                     {{"today", {{"total", 0}}},
                      {"week", {{"total", 4200}}},
                      {"month", {{"total", 99.6}}},
                      {"outstandingCredit", 0}}}};
    s.h.fake.enqueue(FakeHttpService::json(200, both));
    s.h.fake.enqueue(FakeHttpService::json(200, both));
    s.open();
    // Waits for the summary itself and not just for loading to end, as settle() does, because
    // loading also ends when the request fails.
    QTRY_VERIFY(s.container->read(dashboardProvider).state().data.has_value());
    QCoreApplication::processEvents();
    QTRY_COMPARE(s.value(QStringLiteral("todayRevenueCard")), QStringLiteral("KES 175"));  // the service's 0 falls back
    QTRY_COMPARE(s.value(QStringLiteral("thisWeekCard")), QStringLiteral("KES 4200"));
    // The service's 99.6 is rounded to a whole shilling, not cut to 99.
    QTRY_COMPARE(s.value(QStringLiteral("thisMonthCard")), QStringLiteral("KES 100"));
    QTRY_COMPARE(s.value(QStringLiteral("outstandingCreditCard")), QStringLiteral("KES 0"));  // though customers owe
    QCOMPARE(s.h.fake.count("GET", "/groups/g1/dashboard"), 1);
  }

  // An empty product list counts as healthy stock, since nothing in it is low or out. The chart
  // still needs a scale without sales: it falls back to 10,000, and its first label, 2K, is a
  // fifth of that.
  void withoutSalesTheBreakdownAndTopProductsStayAway() {
    Harness s(QSize(1280, 900), Json{{"sales", Json::array()}}, Json{{"products", Json::array()}});
    s.open();
    s.settle();
    QVERIFY(!s.shown(QStringLiteral("revenueSummaryCard")));
    QVERIFY(!s.shown(QStringLiteral("topProductsCard")));
    QVERIFY(s.shown(QStringLiteral("noSalesYet")));
    QVERIFY(s.shown(QStringLiteral("healthyStockLine")));
    auto* chart = s.find<SevenDayBarChart>(QStringLiteral("sevenDayBarChart"));
    QCOMPARE(chart->maxY(), 10000.0);
    QCOMPARE(chart->axisLabels().first(), QStringLiteral("KSh 2K"));
  }

  // A dashboard left before its last turn (a tab left at once) builds nothing more and
  // goes whole, at whichever turn it is left.
  void aDashboardLeftWhileItComesTogetherGoesCleanly_data() {
    QTest::addColumn<int>("turns");
    // Zero leaves the page before it has had any turn; the later rows stop it at successive points
    // of its building.
    for (int turns : {0, 1, 2, 3, 4}) QTest::addRow("after %d turns", turns) << turns;
  }
  void aDashboardLeftWhileItComesTogetherGoesCleanly() {
    QFETCH(int, turns);
    Harness s;
    s.window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    QVERIFY(testenv::leftWhileBuilding(*s.window, new DashboardScreen(*s.container), turns));
    // Neither a half-built part nor the screen itself may be left in the window.
    QVERIFY(!s.find<QWidget>(QStringLiteral("figureGrid")));
    QVERIFY(!s.find<QWidget>(QStringLiteral("dashboardScreen")));
  }

  // Widths are taken on both sides of the limits, 1200 against 1199 and 600 against 599, so that a
  // comparison off by one fails a row. At 390 only the number of columns drops, from 2 to 1; bar
  // width and chart height stay as at 599.
  void theLayoutFollowsTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<int>("chartHeight");
    QTest::newRow("desktop 1280") << 1280 << 6 << true << 28 << 260;
    QTest::newRow("desktop 1200") << 1200 << 6 << true << 28 << 260;
    QTest::newRow("1199: tablet") << 1199 << 3 << false << 26 << 240;
    QTest::newRow("tablet 600") << 600 << 3 << false << 26 << 240;
    QTest::newRow("mobile 599") << 599 << 2 << false << 24 << 200;
    QTest::newRow("a grid below 400") << 390 << 1 << false << 24 << 200;
  }
  void theLayoutFollowsTheWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(bool, beside);
    QFETCH(int, barWidth);
    QFETCH(int, chartHeight);
    Harness s(QSize(width, 900));
    DashboardScreen* screen = s.open();
    s.settle();
    QTRY_COMPARE(screen->figureColumns(), columns);
    QCOMPARE(screen->chartBesideAlerts(), beside);
    QCOMPARE(screen->chart()->style().barWidth, barWidth);
    QCOMPARE(screen->chart()->height(), chartHeight);
    // Nothing runs off the right edge.
    auto* scroll = s.find<QScrollArea>(QStringLiteral("dashboardScroll"));
    // The scrolled content may not be wider than the part on view. The loop then checks each large
    // card by itself, mapping its right edge into the content's coordinates, so that a card
    // sticking out is named in the failure.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    for (const char* card : {"revenueSummaryCard", "salesChartCard", "stockAlertsPanel", "recentSalesCard"}) {
      auto* w = s.find<QWidget>(QString::fromLatin1(card));
      QVERIFY2(w->mapTo(scroll->widget(), QPoint(w->width(), 0)).x() <= scroll->viewport()->width(), card);
    }
  }

  // The counts are taken after settle(), so the requests made on opening are already in them, and
  // the click has to add one to each path.
  void refreshAsksEachOfTheFiveSourcesOnce() {
    Harness s;
    s.open();
    s.settle();
    const auto before = [&](const char* path) { return s.h.fake.count("GET", path); };
    const int products = before("/groups/g1/products");
    const int sales = before("/groups/g1/sales");
    const int customers = before("/groups/g1/customers");
    const int expenses = before("/groups/g1/expenses");
    const int summary = before("/groups/g1/dashboard");
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("refreshDashboardButton")), Qt::LeftButton);
    QTRY_COMPARE(s.h.fake.count("GET", "/groups/g1/dashboard"), summary + 1);
    QTRY_COMPARE(s.h.fake.count("GET", "/groups/g1/products"), products + 1);
    QTRY_COMPARE(s.h.fake.count("GET", "/groups/g1/sales"), sales + 1);
    QTRY_COMPARE(s.h.fake.count("GET", "/groups/g1/customers"), customers + 1);
    QTRY_COMPARE(s.h.fake.count("GET", "/groups/g1/expenses"), expenses + 1);
    QCOMPARE(s.find<QToolButton>(QStringLiteral("refreshDashboardButton"))->toolTip(), QStringLiteral("Refresh data"));
  }

  void aRecentSaleOpensItsDetailsAndViewAllTheHistory() {
    Harness s;
    s.open();
    s.settle();
    QStringList opened;
    // With an opener set, a click reports the sale's id here instead of opening its details, so
    // the window's depth is still 1 before the history is pushed.
    DashboardScreen::setSaleOpener([&opened](QWidget*, const Sale& sale) { opened << sale.id; });
    const auto rows = s.window->findChildren<QAbstractButton*>(QStringLiteral("recentSaleRow"));
    QCOMPARE(rows.size(), 4);
    // The rows run from the newest sale, so index 1 is s2, made 30 minutes ago.
    QTest::mouseClick(rows.at(1), Qt::LeftButton);
    QCOMPARE(opened, QStringList{QStringLiteral("s2")});
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("viewAllSalesButton")), Qt::LeftButton);
    QTRY_COMPARE(s.window->depth(), 2);
    QVERIFY(s.find<QWidget>(QStringLiteral("salesHistoryPage")));
  }

  // Ten sales past kWorkerFrom, each of 10 shillings, dated 30 to 79 minutes ago. All of them fall
  // today, so the total is simply ten times their number.
  void largeListsAreSummedOnAWorkerAndOnlyTheNewestCounts() {
    Json sales = Json::array();
    for (int i = 0; i < int(DashboardScreen::kWorkerFrom) + 10; ++i)
      sales.push_back(saleLine("big" + std::to_string(i), "Tea", 10, 1, false, "", 30 + i % 50));
    Harness s(QSize(1280, 900), Json{{"sales", sales}});
    DashboardScreen* screen = s.open();
    s.settle();
    // A long cached list is read and laid over on a worker before the notifier shows it,
    // so the figures come once it is there, not with the screen.
    QTRY_COMPARE(screen->figures().todayLocalTotal, 10.0 * (int(DashboardScreen::kWorkerFrom) + 10));
    // Once the total is on the screen no calculation may still be marked as running.
    QVERIFY(!screen->computing());
    QTRY_COMPARE(s.value(QStringLiteral("todayRevenueCard")),
             QStringLiteral("KES %1").arg(10 * (int(DashboardScreen::kWorkerFrom) + 10)));
  }

  void withMotionOnTheFiguresCountUpAndTheChartGrows() {
    // Made before the harness, so motion is already on when the page is built and stays on until
    // the page has gone.
    Motion::ScopedMotion motion(true);
    Harness s;
    DashboardScreen* screen = s.open();
    s.settle();
    QTRY_COMPARE(s.value(QStringLiteral("todayRevenueCard")), QStringLiteral("KES 175"));
    QTRY_COMPARE(s.value(QStringLiteral("outstandingCreditCard")), QStringLiteral("KES 155"));
    QTRY_VERIFY(!screen->chart()->isAnimating());
    // Bar 3 is the 600 that sets the top of the axis, so when it has finished growing it fills its
    // whole slot.
    QCOMPARE(screen->chart()->barRect(3).height(), screen->chart()->barSlot(3).height());
    testenv::saveShot(s.window.get(), QStringLiteral("dashboard-motion"));
  }

  // The entrance is frozen halfway while the figure goes on counting, and two grabs of the same
  // place are compared. settle() is not called, as the entrance could end during the wait.
  void withMotionOnAFigureCountsUpOnScreenWhileItsCardComesIn() {
    Motion::ScopedMotion motion(true);
    Harness s;
    s.open();
    // The first card starts as it is shown; held in the middle of its entrance.
    auto* figure = s.find<CountUpText>(QStringLiteral("todayRevenueCardValue"));
    auto* item = qobject_cast<AnimatedListItem*>(s.find<QWidget>(QStringLiteral("todayRevenueCard"))->parentWidget());
    QVERIFY(figure && item);
    // Only direct children are searched, so an animation belonging to something inside the card is
    // not taken for the entrance.
    auto* entrance = item->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(entrance);
    // Held at 150 ms, the entrance itself changes nothing between the two grabs, so a difference
    // between them has to come from the figure.
    entrance->pause();
    entrance->setCurrentTime(150);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    // The card is grabbed out of the window, at its place there, so the picture shows what the
    // window draws during the entrance.
    const QRect place(item->mapTo(s.window.get(), QPoint()), item->size());
    // A target this far off makes the count pass through many different texts, which gives the two
    // waits below something to catch.
    figure->setValue(987654);
    QTRY_VERIFY(figure->text() != QStringLiteral("KES 0"));
    const QString before = figure->text();
    const QImage first = s.window->grab(place).toImage();
    QTRY_VERIFY(figure->text() != before);
    // The card is drawn as it is at each frame, not from a picture taken as it came in.
    QVERIFY(s.window->grab(place).toImage() != first);
    // Confirms that the card was still coming in when both pictures were taken; without this the
    // comparison would prove nothing about the entrance.
    QVERIFY(!item->hasFinished());
    QCOMPARE(item->picturesTaken(), 0);
  }

  // Ten-digit figures everywhere: each card, the breakdown and the recent sales show
  // their amounts whole (smaller where need be), never with a digit cut off.
  void largeFiguresAreShownWhole_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (int w : {1280, 420})
      for (bool dark : {false, true})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(w).arg(dark ? "dark" : "light"))) << w << dark;
  }
  void largeFiguresAreShownWhole() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Ten digits, too large for a 32-bit integer. Two such sales make today's revenue
    // 19,753,086,420, one digit longer still.
    constexpr double kHuge = 9'876'543'210.0;
    Json sales{{"sales", Json::array({saleLine("s1", "Milk", kHuge, 1, false, "Alice Wanjiku", 5),
                                      saleLine("s2", "Bread", kHuge, 1, true, "Bob Otieno", 30)})}};
    Json products{{"products", Json::array({product("p1", "Milk", 1, 0, kHuge)})}};
    Harness s(QSize(width, 1400), std::move(sales), std::move(products));
    // The harness has already seeded its own expenses under this key. Seeding again before open()
    // puts this list in their place, so the card shows 9876543210 without the usual 500.
    s.h.seedCache(QStringLiteral("expenses"), QStringLiteral("g1"),
                  Json{{"expenses", Json::array({Json{{"id", "e1"},
                                                      {"name", "Rent"},
                                                      {"category", "Rent"},
                                                      {"price", kHuge},
                                                      {"timestamp", minutesAgo(90)}}})},
                       {"incomes", Json::array()}});
    DashboardScreen* screen = s.open();
    s.settle();
    QVERIFY(testenv::settled(s.window.get()));
    QTRY_COMPARE(s.value(QStringLiteral("totalExpensesCard")), QStringLiteral("KES 9876543210"));
    QCOMPARE(s.value(QStringLiteral("todayRevenueCard")), QStringLiteral("KES 19753086420"));
    QCOMPARE(s.texts(QStringLiteral("recentSaleAmount")).value(0), Formatters::currency(kHuge));
    for (const char* card : {"todayRevenueCard", "todayProfitCard", "thisWeekCard", "thisMonthCard",
                             "totalExpensesCard", "outstandingCreditCard"}) {
      auto* value = s.find<QLabel>(QString::fromLatin1(card) + QStringLiteral("Value"));
      // The check returns a description of what is wrong, empty when the text is whole, and that
      // description becomes the failure message.
      const QString problem = paintedtext::checkLabelWhole(value);
      QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    for (QLabel* amount : s.window->findChildren<QLabel*>(QStringLiteral("recentSaleAmount"))) {
      const QString problem = paintedtext::checkLabelWhole(amount);
      QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // A last sweep over the whole window for amounts that the two loops above do not name.
    const QStringList cut = paintedtext::cutMoneyLabels(s.window.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    testenv::saveShot(screen, QStringLiteral("dashboard-large-%1-%2").arg(width).arg(dark ? "dark" : "light"));
  }

  // The "Total Expenses" card wears the cards' look, as its five neighbours do: the
  // expenses screen's tinted card of the same name keeps its tint to itself.
  void theTotalExpensesCardLooksLikeItsNeighbours_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theTotalExpensesCardLooksLikeItsNeighbours() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(1280, 1000));
    s.open();
    s.settle();
    QVERIFY(testenv::settled(s.window.get()));
    // Samples two pixels at half the card's height: the outermost one on the left for the border,
    // and one 6 pixels in for the background.
    const auto look = [&s](const char* name) {
      const QImage card = s.find<QWidget>(QString::fromLatin1(name))->grab().toImage();
      const int y = card.height() / 2;  // clear of the rounded corners, left of the text
      return std::pair{card.pixelColor(0, y), card.pixelColor(6, y)};
    };
    const auto [border, background] = look("todayRevenueCard");
    // The first card is checked against the theme's surface colour, so the six cannot pass by
    // sharing the same wrong background.
    QCOMPARE(background, AppTheme::current().colors().surface);
    for (const char* other : {"todayProfitCard", "thisWeekCard", "thisMonthCard", "outstandingCreditCard",
                              "totalExpensesCard"}) {
      QCOMPARE(look(other).first, border);
      QCOMPARE(look(other).second, background);
    }
  }

  void looksWideAndNarrowLightAndDark_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (int w : {360, 600, 1200, 1280})
      for (bool dark : {false, true})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(w).arg(dark ? "dark" : "light"))) << w << dark;
  }
  void looksWideAndNarrowLightAndDark() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 1400));
    DashboardScreen* screen = s.open();
    s.settle();
    auto* scroll = s.find<QScrollArea>(QStringLiteral("dashboardScroll"));
    // A scroll bar whose maximum is 0 has nowhere to go, so the page fits its width.
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QVERIFY(testenv::settled(s.window.get()));  // the cards' entrance and count-up end
    testenv::saveShot(screen, QStringLiteral("dashboard-%1-%2").arg(width).arg(dark ? "dark" : "light"));
    // The theme is global, so light is put back for whatever runs next.
    AppTheme::apply(AppTheme::light());
  }
};

VARNOK_TEST_MAIN(DashboardScreenTest)
#include "dashboard_screen_test.moc"

// The dashboard's figures from local lists and the service summary, under a fixed time.
#include "features/dashboard/presentation/screens/dashboard_figures.h"
#include "shared/widgets/seven_day_bar_chart.h"
#include "support/test_main.h"

// Fills a dashboard::Inputs with a few sales, products, customers and expenses and a set now,
// passes it to dashboard::compute and compares the Figures that come back. The product tests skip
// compute: they call salesByProduct on a list of sales, and one hands that grouping on to
// topProducts. The builders fill in the fields a test does not care about, so a test shows just
// the amounts and times it depends on. Each test makes its own inputs, so the tests may run in any
// order. The metatype lets an optional summary be a column of a data table.
Q_DECLARE_METATYPE(std::optional<DashboardData>)

namespace {

// Wednesday 10 January 2024, 14:30 in Nairobi.
const QDateTime kNow(QDate(2024, 1, 10), QTime(14, 30));

// The total is stored as passed and is not summed from the items, so a caller that gives items
// must give a matching total if the test needs one. The cost is used just for the stand-by line;
// given items carry their own costPrice.
Sale sale(double total, SaleType type, QDateTime at, QList<SaleItem> items = {}, double cost = 0) {
  // Without items the sale gets one line of quantity 1 priced at the total, so lines and total
  // agree: a total of 80 with a cost of 30 leaves a profit of 50.
  if (items.isEmpty())
    items = {SaleItem{.productId = "p", .productName = "Milk", .quantity = 1, .unitPrice = total, .costPrice = cost}};
  return Sale{.customerId = std::nullopt,
              .personName = QString(),
              .items = items,
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = type == SaleType::cash ? total : 0,
              .type = type,
              .createdAt = at};
}

// Id and name are the same text. QString::fromLatin1 copies the characters, so a qPrintable
// temporary may be passed in.
SaleItem item(const char* name, qint64 quantity, double price) {
  return SaleItem{.productId = QString::fromLatin1(name),
                  .productName = QString::fromLatin1(name),
                  .quantity = quantity,
                  .unitPrice = price,
                  .costPrice = price / 2};
}

// The buying price feeds the inventory value, so a product that keeps the default adds 10 for each
// unit in stock, or takes 10 off for each unit below zero.
Product product(const char* name, qint64 quantity, qint64 reorder, double buying = 10) {
  return Product{.id = QString::fromLatin1(name),
                 .name = QString::fromLatin1(name),
                 .description = {},
                 .category = {},
                 .code = {},
                 .buyingPrice = buying,
                 .sellingPrice = buying * 2,
                 .wholesalePrice = 0,
                 .specialPrice = 0,
                 .taxRate = 16,
                 .quantity = quantity,
                 .reorderLevel = reorder};
}

Customer owing(double debt) {
  Customer c{.name = "Amina",
             .phone = "0700",
             .email = std::nullopt,
             .address = std::nullopt,
             .creditLimit = 1000,
             .notes = std::nullopt};
  c.totalDebt = debt;
  return c;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for its
// namesake, which then runs once per row. QFETCH finds a column by its name and type, so both must
// match addColumn.
class DashboardFiguresTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theSummaryGivesWhatItHasAndLocalSumsTheRest_data() {
    QTest::addColumn<std::optional<DashboardData>>("summary");
    QTest::addColumn<double>("todayRevenue");
    QTest::addColumn<double>("week");
    QTest::addColumn<double>("month");
    QTest::addColumn<double>("credit");
    // Local: 150 today (100 + 50), 70 yesterday; customers owe 30 + 45.5.
    QTest::newRow("no summary: local today and debts, no week or month")
        << std::optional<DashboardData>() << 150.0 << 0.0 << 0.0 << 75.5;
    // The four values go in as today, week, month and outstanding credit.
    QTest::newRow("the service's today when above 0")
        << std::optional<DashboardData>(DashboardData{900, 2000, 8000, 300}) << 900.0 << 2000.0 << 8000.0 << 300.0;
    QTest::newRow("a service today of 0 falls back to the local total")
        << std::optional<DashboardData>(DashboardData{0, 10, 20, 5}) << 150.0 << 10.0 << 20.0 << 5.0;
    // Rounded to cents, 0.001 becomes 0.00, which is not above 0, so the local 150 is used.
    QTest::newRow("a service today that rounds to 0 is 0")
        << std::optional<DashboardData>(DashboardData{0.001, 10, 20, 5}) << 150.0 << 10.0 << 20.0 << 5.0;
    // Credit follows another rule than today's revenue: a 0 from the service is an answer, and the
    // customers' 75.5 is used just when there is no summary at all.
    QTest::newRow("an outstanding credit of 0 stands though customers owe")
        << std::optional<DashboardData>(DashboardData{0, 0, 0, 0}) << 150.0 << 0.0 << 0.0 << 0.0;
  }
  void theSummaryGivesWhatItHasAndLocalSumsTheRest() {
    QFETCH(std::optional<DashboardData>, summary);
    QFETCH(double, todayRevenue);
    QFETCH(double, week);
    QFETCH(double, month);
    QFETCH(double, credit);
    dashboard::Inputs in;
    in.now = kNow;
    // These fall at 13:30 and 12:30 on the day of kNow and at 14:30 the day before. With the real
    // clock, going back two hours could cross midnight and move a sale out of today.
    in.sales = {sale(100, SaleType::cash, kNow.addSecs(-3600)), sale(50, SaleType::credit, kNow.addSecs(-7200)),
                sale(70, SaleType::cash, kNow.addDays(-1))};
    in.customers = {owing(30), owing(45.5)};
    in.summary = summary;
    const dashboard::Figures f = dashboard::compute(in);
    QCOMPARE(f.todayRevenue, todayRevenue);
    QCOMPARE(f.weekTotal, week);
    QCOMPARE(f.monthTotal, month);
    QCOMPARE(f.outstandingCredit, credit);
    // From here the expected values are the same for every row, since a summary must not alter the
    // local sums: 100 + 50 today, 220 in all, 100 + 70 in cash and 50 on credit.
    QCOMPARE(f.todayLocalTotal, 150.0);
    QCOMPARE(f.salesTotal, 220.0);
    QCOMPARE(f.cashSales, 170.0);
    QCOMPARE(f.creditSales, 50.0);
  }

  void todayIsTheCalendarDayOfNow_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<double>("today");
    const QDateTime lateSale(QDate(2024, 1, 9), QTime(23, 59, 59, 900));
    QTest::newRow("just before midnight it is today's") << QDateTime(QDate(2024, 1, 9), QTime(23, 59, 59, 999)) << 80.0;
    // Now is only 101 ms after the sale, yet the date has changed. A window of the last 24 hours
    // would still count the sale and fail here.
    QTest::newRow("after midnight it has left today") << QDateTime(QDate(2024, 1, 10), QTime(0, 0, 0, 1)) << 0.0;
  }
  void todayIsTheCalendarDayOfNow() {
    QFETCH(QDateTime, now);
    QFETCH(double, today);
    dashboard::Inputs in;
    in.now = now;
    in.sales = {sale(80, SaleType::cash, QDateTime(QDate(2024, 1, 9), QTime(23, 59, 59, 900)), {}, 30)};
    const dashboard::Figures f = dashboard::compute(in);
    QCOMPARE(f.todayLocalTotal, today);
    // The sale's profit is 80 - 30 = 50, and it leaves today together with the sale.
    QCOMPARE(f.todayProfit, today > 0 ? 50.0 : 0.0);
    // Index 6 is the last of the seven bars and stands for the day of now.
    QCOMPARE(f.chart[6].value, today);
  }

  void sumsAreReadRoundedSoCancellingAmountsGiveZero() {
    dashboard::Inputs in;
    in.now = kNow;
    in.sales = {sale(10.10, SaleType::cash, kNow), sale(20.20, SaleType::cash, kNow),
                sale(-30.30, SaleType::cash, kNow)};
    in.expenses = {Expense{.category = "Rent", .description = "", .amount = 0.1},
                   Expense{.category = "Rent", .description = "", .amount = 0.2}};
    const dashboard::Figures f = dashboard::compute(in);
    // QCOMPARE on doubles allows a difference relative to the smaller value, so against 0.0 it
    // allows none: even a tiny remainder of the sum would fail.
    QCOMPARE(f.salesTotal, 0.0);  // not -3.55e-15: the revenue breakdown stays hidden
    QCOMPARE(f.cashSales, 0.0);
    QCOMPARE(f.todayLocalTotal, 0.0);
    QCOMPARE(f.expensesTotal, 0.3);
  }

  void stockAlertsSplitOutOfStockFromLowAndListFive() {
    dashboard::Inputs in;
    in.now = kNow;
    // Even numbers get a stock of -1 and odd ones 0, so four products are below zero and three at
    // it; both kinds count as out of stock.
    for (int i = 0; i < 7; ++i)
      in.products.append(product(qPrintable(QStringLiteral("Gone%1").arg(i)), i % 2 ? 0 : -1, 5));
    in.products.append(product("Salt", 10, 10, 4));  // at its reorder level: low
    in.products.append(product("Rice", 11, 10, 2));  // above it: healthy
    const dashboard::Figures f = dashboard::compute(in);
    QCOMPARE(f.alertCount, 8);
    QCOMPARE(f.outOfStock.title, QStringLiteral("7 Out of Stock"));
    // The title counts all seven while the lines stop at five.
    QCOMPARE(f.outOfStock.lines.size(), 5);
    QCOMPARE(f.outOfStock.lines.first(), QStringLiteral("Gone0 - stock: -1"));
    QCOMPARE(f.lowStock.title, QStringLiteral("1 Low Stock"));
    QCOMPARE(f.lowStock.lines, QStringList{QStringLiteral("Salt - 10/10 (reorder: 10)")});
    // Buying price times stock, as the lists hold it: four at -1 (-40), Salt 40, Rice 22.
    QCOMPARE(f.inventoryValue, 22.0);
  }

  void salesLinesGroupByProductInTheOrderNamesFirstOccur() {
    Sale credit = sale(0, SaleType::credit, kNow, {item("Tea", 1, 30), item("Milk", 2, 60), item("Tea", 3, 30)});
    // The fields are set by hand because the builder leaves a credit sale with nothing paid. Here
    // 100 of 270 is paid, and the entry must still read as unpaid.
    credit.total = 270;
    credit.amountPaid = 100;
    credit.personName = QStringLiteral("Amina");
    credit.customerId = QStringLiteral("c1");
    const Sale cash = sale(55, SaleType::cash, kNow.addSecs(-60), {item("milk", 1, 55)});
    // The cash sale is a minute older but second in the list, and its product comes last, so the
    // order follows the list and not the time.
    const auto byProduct = dashboard::salesByProduct({credit, cash});
    QCOMPARE(byProduct.size(), size_t(3));
    QCOMPARE(byProduct[0].first, QStringLiteral("Tea"));
    QCOMPARE(byProduct[0].second.size(), 2);  // two lines of one sale are two entries
    QCOMPARE(byProduct[1].first, QStringLiteral("Milk"));
    QCOMPARE(byProduct[2].first, QStringLiteral("milk"));  // names compare exactly
    // This is the second Tea line of the credit sale, the one with quantity 3; the person,
    // customer and date come from the sale around it.
    const SaleEntry& e = byProduct[0].second[1];
    QCOMPARE(e.id, QStringLiteral("_"));
    QCOMPARE(e.quantity, 3);
    QCOMPARE(e.personName, QStringLiteral("Amina"));
    QCOMPARE(e.customerId, QStringLiteral("c1"));
    QCOMPARE(e.date, kNow.toMSecsSinceEpoch());
    QVERIFY(!e.paymentStatus);
    QVERIFY(!e.isCashSale);
    QVERIFY(byProduct[2].second[0].paymentStatus);
    // A sale without a customer gives an entry with an empty customerId.
    QCOMPARE(byProduct[2].second[0].customerId, QString());
  }

  void topProductsKeepFiveWithSharesOfAllRevenue() {
    QList<SaleItem> items;
    // P1 to P7 bring in 10 to 70, which adds up to the 280 passed as the sale's total.
    for (int i = 1; i <= 7; ++i) items.append(item(qPrintable(QStringLiteral("P%1").arg(i)), 1, i * 10.0));
    const auto rows = dashboard::topProducts(dashboard::salesByProduct({sale(280, SaleType::cash, kNow, items)}));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.first().name, QStringLiteral("P7"));
    QCOMPARE(rows.last().name, QStringLiteral("P3"));
    // P7's share is 0.25. The five rows kept make 250 of the 280, so their shares add up to about
    // 0.89.
    QCOMPARE(rows.first().share, 70.0 / 280.0);  // of all seven, so the five need not add to 1
    QCOMPARE(rows.first().units, 1);
    const auto none =
        dashboard::topProducts(dashboard::salesByProduct({sale(0, SaleType::cash, kNow, {item("Free", 2, 0)})}));
    QCOMPARE(none.size(), 1);
    // All revenue is 0 here, so a plain division would be 0 / 0 and give NaN. The product keeps
    // its row with a share of 0.
    QCOMPARE(none.first().share, 0.0);
  }

  void withoutSalesTheChartHasSevenEmptyDaysAndNothingRecent() {
    dashboard::Inputs in;
    in.now = kNow;
    const dashboard::Figures f = dashboard::compute(in);
    for (const DayBar& b : f.chart) QCOMPARE(b.value, 0.0);
    // With every bar at 0 the axis still gets a height, so its top is not 0.
    QCOMPARE(chartMaxY(f.chart), 10000.0);
    QVERIFY(f.recentSales.isEmpty());
    QVERIFY(!f.productsSold);
    QCOMPARE(f.alertCount, 0);
  }
};

// The include below brings in the meta-object code for a Q_OBJECT class declared in a source file;
// without it the test would not link.
VARNOK_TEST_MAIN(DashboardFiguresTest)
#include "dashboard_figures_test.moc"

// The figures and cards of the report views as pure functions: the profit and loss
// statement with the rounding case and its ratios, the credit report's collected amount
// and balances, the stock statuses, the debtors, the expense shares and the overview's
// live and local figures.
#include "core/theme/app_colors.h"
#include "core/utils/formatters.h"
#include "features/reports/services/report_figures.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// Stands in for the present moment wherever a period or the overview asks for one, and is the
// default creation time of a sale, so no result depends on the day the tests run.
const QDateTime kNoon(QDate(2024, 12, 16), QTime(12, 0));

// Builds a sale of one line at quantity 1, so its profit is simply total less cost. A negative
// paid means "not given": a cash sale then counts as paid in full and a credit sale as paid
// nothing. Pass 0 or more to set the amount outright.
Sale sale(const QString& id, double total, double cost, SaleType type = SaleType::cash, double paid = -1,
          const QString& person = {}, std::optional<QString> customerId = std::nullopt, QDateTime when = kNoon) {
  return Sale{.id = id,
              .customerId = std::move(customerId),
              .personName = person,
              .items = {SaleItem{.productId = QStringLiteral("p1"),
                                 .productName = QStringLiteral("Sugar"),
                                 .quantity = 1,
                                 .unitPrice = total,
                                 .costPrice = cost}},
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = paid < 0 ? (type == SaleType::cash ? total : 0) : paid,
              .type = type,
              .createdAt = std::move(when)};
}

Customer customer(const QString& id, const QString& name, double debt, double limit = 1000) {
  return Customer{.id = id,
                  .name = name,
                  .phone = QStringLiteral("0700"),
                  .email = std::nullopt,
                  .address = std::nullopt,
                  .creditLimit = limit,
                  .totalDebt = debt,
                  .notes = std::nullopt};
}

// The id joins category and amount, so two entries alike in both would share an id; the tests here
// vary the amount within a category.
Expense expense(const QString& category, double amount) {
  return Expense{
      .id = category + QString::number(amount), .category = category, .description = category, .amount = amount};
}

Income income(const QString& source, double amount) {
  return Income{.id = source, .source = source, .description = source + QStringLiteral(" money"), .amount = amount};
}

// The category argument is the id of a category, not its name. The buying price is fixed at 1, far
// from the selling prices used, so a stock value worked out on the wrong price shows at once.
Product product(const QString& name, qint64 stock, qint64 reorder, double price = 100, const QString& category = {}) {
  return Product{.id = name,
                 .name = name,
                 .description = {},
                 .category = category,
                 .code = {},
                 .buyingPrice = 1,
                 .sellingPrice = price,
                 .wholesalePrice = 0,
                 .specialPrice = 0,
                 .taxRate = 0,
                 .quantity = stock,
                 .reorderLevel = reorder,
                 .imagePath = std::nullopt};
}

// Sets just the fields the group figures need and leaves the date as SaleEntry starts it. The
// line's revenue is price times quantity.
SaleEntry line(const QString& name, double price, qint64 quantity, bool cash) {
  SaleEntry e;
  e.id = name + QString::number(price);
  e.name = name;
  e.unitPrice = price;
  e.quantity = quantity;
  e.isCashSale = cash;
  return e;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot with a partner of the same name ending in _data
// runs once for each row that partner adds, and QFETCH picks the row's values by column name and
// type, so both must change together.
class ReportFiguresTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theStatementRunsFromRevenueToTheNetResult_data() {
    QTest::addColumn<QList<Sale>>("sales");
    QTest::addColumn<QList<Expense>>("expenses");
    QTest::addColumn<QList<Income>>("incomes");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("net");
    QTest::addColumn<bool>("loss");
    QTest::addColumn<QStringList>("ratios");  // gross margin, net margin, expense ratio
    // Gross is 10,000 less 6,000 = 4,000, and net is 4,000 less 3,000 plus 500 = 1,500. All three
    // ratios are taken of the revenue of 10,000: 40%, 15% and 30%.
    QTest::newRow("profit") << QList<Sale>{sale("a", 10000, 6000)} << QList<Expense>{expense("Rent", 3000)}
                            << QList<Income>{income("Grant", 500)} << 4000.0 << 1500.0 << false
                            << QStringList{"40.0%", "15.0%", "30.0%"};
    // Gross 200 less expenses of 700 gives -500, which is -50% of the revenue of 1,000.
    QTest::newRow("loss, the net margin keeps its sign")
        << QList<Sale>{sale("a", 1000, 800)} << QList<Expense>{expense("Rent", 700)} << QList<Income>{} << 200.0
        << -500.0 << true << QStringList{"20.0%", "-50.0%", "70.0%"};
    // In doubles (10.10 + 20.20) - 30.30 is -3.55e-15: a loss of nothing, shown in red.
    QTest::newRow("cents that cancel are no loss")
        << QList<Sale>{sale("a", 10.10, 0), sale("b", 20.20, 0)} << QList<Expense>{expense("Rent", 30.30)}
        << QList<Income>{} << 30.30 << 0.0 << false << QStringList{"100.0%", "0.0%", "100.0%"};
    // Without revenue there is nothing to divide by, so the ratios read N/A rather than 0%. The
    // net result is still worked out: 0 less 300 plus 100 = -200.
    QTest::newRow("no sales: every ratio N/A, the result from expenses and income")
        << QList<Sale>{} << QList<Expense>{expense("Rent", 300)} << QList<Income>{income("Grant", 100)} << 0.0 << -200.0
        << true << QStringList{"N/A", "N/A", "N/A"};
    // Income whose source is "Sales" is left out of the statement, since revenue already comes
    // from the sales. Counting it would raise the net result from 50 to 950.
    QTest::newRow("sales income is not other income")
        << QList<Sale>{sale("a", 100, 50)} << QList<Expense>{} << QList<Income>{income("Sales", 900)} << 50.0 << 50.0
        << false << QStringList{"50.0%", "50.0%", "0.0%"};
  }
  void theStatementRunsFromRevenueToTheNetResult() {
    QFETCH(QList<Sale>, sales);
    QFETCH(QList<Expense>, expenses);
    QFETCH(QList<Income>, incomes);
    QFETCH(double, gross);
    QFETCH(double, net);
    QFETCH(bool, loss);
    QFETCH(QStringList, ratios);
    const ProfitFigures f = reportfigures::profit(sales, expenses, incomes);
    QCOMPARE(f.grossProfit, gross);
    // QCOMPARE allows doubles a tolerance relative to their size, which shrinks to nothing against
    // zero. The row of cancelling cents therefore passes only if the tiny remainder has been
    // rounded away before it gets here.
    QCOMPARE(f.net, net);
    QCOMPARE(f.isLoss(), loss);
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE((QStringList{reportfigures::ratioText(f.grossMargin), reportfigures::ratioText(f.netMargin),
                          reportfigures::ratioText(f.expenseRatio)}),
             ratios);
  }

  void theSalesTilesSumThePeriodAndACardShowsItsProfit() {
    // The third sale lies 40 days back, outside the 30 days asked for below. Were it counted, the
    // revenue would be 1,615 instead of 616.
    const QList<Sale> sales{sale("a", 116, 80, SaleType::cash, -1, QStringLiteral("Ann")),
                            sale("b", 500, 300, SaleType::credit),
                            sale("old", 999, 0, SaleType::cash, -1, {}, std::nullopt, kNoon.addDays(-40))};
    const SalesFigures f = reportfigures::sales(sales, *dateperiod::preset(QStringLiteral("30days"), kNoon));
    QCOMPARE(f.count, 2);
    QCOMPARE(f.revenue, 616.0);
    // The profit is (116 - 80) + (500 - 300) = 236. The credit sale counts in full although
    // nothing has been paid on it.
    QCOMPARE(f.profit, 236.0);
    QCOMPARE(f.cash, 116.0);
    QCOMPARE(f.credit, 500.0);
    const ReportCardList cards = reportfigures::salesCards(f);
    QCOMPARE(cards[0].title, QStringLiteral("Ann"));
    QCOMPARE(cards[0].subtitle, QStringLiteral("1 items - 16 Dec 2024, 12:00 - cash"));
    // The expected amount goes through the same formatter as the card, so this checks the figure,
    // 116 less 80, and not the currency style.
    QCOMPARE(cards[0].trailingCaption, QStringLiteral("Profit: ") + Formatters::currency(36));
    // The second sale has no person name, and the card falls back on a fixed title.
    QCOMPARE(cards[1].title, QStringLiteral("Walk-in"));
    QCOMPARE(cards[1].tone, AppColors::orange);
    // A period without sales still gives one card that carries the message, so an empty result
    // can't be told from the size of the card list.
    const ReportCardList none =
        reportfigures::salesCards(reportfigures::sales(sales, dateperiod::range(QDate(2020, 1, 1), QDate(2020, 1, 2))));
    QCOMPARE(none.size(), 1);
    QCOMPARE(none[0].title, QStringLiteral("No sales in selected period"));
  }

  void amountCollectedIsHeldBetweenZeroAndTheCreditTotal_data() {
    QTest::addColumn<double>("owed");
    QTest::addColumn<double>("collected");
    QTest::newRow("owing 300 of 1,000") << 300.0 << 700.0;
    // 1,000 sold on credit less 1,500 owed would be -500; the amount is held at 0.
    QTest::newRow("owing more than was sold on credit") << 1500.0 << 0.0;
    QTest::newRow("owing nothing") << 0.0 << 1000.0;
  }
  void amountCollectedIsHeldBetweenZeroAndTheCreditTotal() {
    QFETCH(double, owed);
    QFETCH(double, collected);
    // The credit total is 600 + 400. The cash sale of 250 is there to show that it stays out.
    const QList<Sale> sales{sale("a", 600, 0, SaleType::credit), sale("b", 400, 0, SaleType::credit),
                            sale("c", 250, 0, SaleType::cash)};
    // The debt is split over two customers to show that the outstanding amount is their sum. What
    // was collected follows from these debts: the sales themselves record no payment, yet 300 owed
    // of 1,000 gives 700.
    const CreditFigures f =
        reportfigures::credit(sales, {customer("x", "X", owed * 0.5), customer("y", "Y", owed * 0.5)}, {});
    QCOMPARE(f.creditTotal, 1000.0);
    QCOMPARE(f.outstanding, owed);
    QCOMPARE(f.collected, collected);
  }

  void aCreditCardShowsItsCustomersWholeDebtOrWhatIsLeftOfTheSale() {
    const QList<Customer> customers{customer("c1", "Bob Otieno", 1200), customer("c2", "Carol", 40)};
    // One sale for each way to find a balance: by customer id even though the name differs, by
    // name without regard to case and outer blanks when the id is blank, and two without a
    // matching customer, where total less amount paid counts.
    const QList<Sale> sales{
        sale("byId", 100, 0, SaleType::credit, 0, QStringLiteral("Someone"), QStringLiteral("c1"), kNoon.addDays(-3)),
        sale("byName", 100, 0, SaleType::credit, 0, QStringLiteral("  carol "), QStringLiteral("  "), kNoon),
        sale("unknown", 500, 0, SaleType::credit, 200, QStringLiteral("Dan"), std::nullopt, kNoon.addDays(-1)),
        sale("paid", 500, 0, SaleType::credit, 500, QString(), std::nullopt, kNoon.addDays(-2))};
    const CreditFigures f = reportfigures::credit(sales, customers, {});
    QStringList order;
    for (const Sale& s : f.sales) order << s.id;
    QCOMPARE(order, (QStringList{"byName", "unknown", "paid", "byId"}));  // newest first
    // The balances run parallel to the sorted sales, so position i in one belongs to position i in
    // the other. The last is Bob's whole debt of 1,200 although his sale was 100; the second is
    // 500 less 200.
    QCOMPARE(f.balances, (QList<double>{40, 300, 0, 1200}));
    const ReportCardList cards = reportfigures::creditCards(f);
    QCOMPARE(cards[1].trailing, Formatters::currency(300));
    // A balance still open is red and a settled one green, as the next card shows.
    QCOMPARE(cards[1].trailingTone, AppColors::red);
    QCOMPARE(cards[2].trailingTone, AppColors::green);
    QCOMPARE(cards[2].title, QStringLiteral("Walk-in"));
    QCOMPARE(cards[1].subtitleAccent, QStringLiteral("Paid: ") + Formatters::currency(200));
  }

  void aProductsStatusComesFromItsStockAndReorderLevel_data() {
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<qint64>("reorder");
    QTest::addColumn<QString>("word");
    // Stock of zero or less is OUT, whatever the reorder level.
    QTest::newRow("none") << qint64(0) << qint64(5) << "OUT";
    QTest::newRow("negative") << qint64(-2) << qint64(0) << "OUT";
    // The reorder level itself counts as LOW; the status turns to OK one unit above it.
    QTest::newRow("at the reorder level") << qint64(5) << qint64(5) << "LOW";
    QTest::newRow("one above") << qint64(6) << qint64(5) << "OK";
    // With a reorder level of 0, any stock above zero is already past the level, so such a product
    // goes straight from OK to OUT.
    QTest::newRow("no reorder level") << qint64(3) << qint64(0) << "OK";
  }
  void aProductsStatusComesFromItsStockAndReorderLevel() {
    QFETCH(qint64, stock);
    QFETCH(qint64, reorder);
    QFETCH(QString, word);
    QCOMPARE(reportfigures::stockStatusWord(reportfigures::stockStatus(product(QStringLiteral("p"), stock, reorder))),
             word);
  }

  void theStockValueIsAtSellingPricesAndAnUnknownCategoryReadsUnknown() {
    const QList<Product> products{product("Tea", 3, 0, 100, "c1"), product("Salt", 0, 0, 50, "gone")};
    const StockFigures f = reportfigures::stock(products);
    // Tea gives 3 times 100 and Salt nothing. At buying prices the value would be 3.
    QCOMPARE(f.value, 300.0);
    QCOMPARE(f.inStock, 1);
    QCOMPARE(f.outOfStock, 1);
    // The card looks its category name up by id. Salt's id "gone" is not in the list, which must
    // not drop the card.
    const ReportCardList cards =
        reportfigures::stockCards(products, {Category{.id = QStringLiteral("c1"), .name = QStringLiteral("Drinks")}});
    QCOMPARE(cards[0].subtitle, QStringLiteral("Drinks - 3 pcs"));
    QCOMPARE(cards[1].subtitle, QStringLiteral("Unknown - 0 pcs"));
    QCOMPARE(cards[1].tone, AppColors::red);
  }

  void debtorsAreThoseOwingLargestFirstInRedOnlyAboveTheirLimit() {
    // Bo owes nothing, and the last debt of 1e-9 is a rounding remainder that must count as
    // nothing too, leaving two debtors.
    const DebtsFigures f = reportfigures::debts({customer("a", "ann", 1000, 1000), customer("b", "Bo", 0),
                                                 customer("c", "Cy", 1200, 1000), customer("d", "", 1e-9)});
    QCOMPARE(f.owed, 2200.0);
    QCOMPARE(f.debtors.size(), 2);
    const ReportCardList cards = reportfigures::debtorCards(f);
    QCOMPARE(cards[0].title, QStringLiteral("Cy"));
    QCOMPARE(cards[0].trailingTone, AppColors::red);
    QCOMPARE(cards[1].badgeLetter, QStringLiteral("A"));
    // Ann owes exactly her limit of 1,000 and stays orange; Cy, 200 above the same limit, is red.
    QCOMPARE(cards[1].trailingTone, AppColors::orange);
    QCOMPARE(reportfigures::debtorCards(reportfigures::debts({customer("b", "Bo", 0)})).first().title,
             QStringLiteral("No outstanding debts"));
  }

  void expenseSharesAreOfAllExpensesLargestFirstAndOtherIncomeCountsEveryEntry() {
    // Rent comes in two entries that have to be merged: 60 + 240 = 300 of 400 is 75%, and Fuel's
    // 100 is 25%.
    const ExpensesFigures f = reportfigures::expenses({expense("Rent", 60), expense("Fuel", 100), expense("Rent", 240)},
                                                      {income("Sales", 50), income("Grant", 25)});
    QCOMPARE(f.total, 400.0);
    // Here income from "Sales" is counted, 50 + 25, unlike in the profit and loss statement, which
    // leaves it out.
    QCOMPARE(f.otherIncome, 75.0);
    const ReportCardList cards = reportfigures::categoryCards(f);
    QCOMPARE(cards[0].title, QStringLiteral("Rent"));
    QCOMPARE(cards[0].trailingCaption, QStringLiteral("75.0%"));
    QCOMPARE(cards[1].trailingCaption, QStringLiteral("25.0%"));
  }

  void theOverviewIsLiveOnlyWhileTheGroupReportHasSales() {
    const QList<Sale> local{sale("a", 300, 100, SaleType::cash), sale("b", 200, 50, SaleType::credit)};
    const QList<Product> products{product("Tea", 4, 0, 25)};
    GroupSalesReportState group;
    // The group lines come to 2 times 300 plus 3 times 100 = 900, a sum that differs from the
    // local 500, so each figure shows which source it was taken from.
    group.cashSales = {line("Milk", 300, 2, true), line("Bread", 100, 3, true)};
    GroupStockReportState stock;  // no stock received: the local value at selling prices
    OverviewFigures f =
        reportfigures::overview(group, stock, local, products, {customer("c", "C", 75)}, {expense("Rent", 10)}, kNoon);
    QVERIFY(f.live);
    QCOMPARE(f.totalRevenue, 900.0);
    QCOMPARE(f.creditSales, 0.0);
    QCOMPARE(f.grossProfit, 350.0);  // always the local sales
    QCOMPARE(f.unpaidCredit, 75.0);
    QVERIFY(!f.stockLive);
    // Tea's 4 units at the selling price of 25.
    QCOMPARE(f.stockValue, 100.0);
    QCOMPARE(f.topProducts.first().name, QStringLiteral("Milk"));

    // There is a line with a quantity, but it amounts to nothing. What makes the overview live is
    // the sum of the group sales, not the presence of lines.
    GroupSalesReportState zeros;
    zeros.cashSales = {line("Milk", 0, 2, true)};
    f = reportfigures::overview(zeros, stock, local, products, {}, {}, kNoon);
    QVERIFY(!f.live);
    QCOMPARE(f.totalRevenue, 500.0);
    QCOMPARE(f.cashSales, 300.0);
    QVERIFY(f.topProducts.isEmpty());
    // Lines of no amount: the page is local, the trend is the group's and empty.
    QVERIFY(f.trendLive);
    for (const DayBar& bar : f.trend) QCOMPARE(bar.value, 0.0);

    // No group lines at all: the trend is the local sales' own, today's bar last.
    f = reportfigures::overview({}, stock, local, products, {}, {}, kNoon);
    QVERIFY(!f.trendLive);
    // Both local sales were made at kNoon, so 300 + 200 falls in the last of the seven bars and
    // the day before stays empty.
    QCOMPARE(f.trend[6].value, 500.0);
    QCOMPARE(f.trend[5].value, 0.0);

    // A failed stock load marks the overview as failed but does not take it off the live sales
    // figures; the two flags are independent.
    GroupStockReportState failed;
    failed.error = QStringLiteral("Failed to load stock");
    f = reportfigures::overview(group, failed, local, products, {}, {}, kNoon);
    QVERIFY(f.live);
    QVERIFY(f.failed);
  }

  void topProductsAreTheFiveOfLargestRevenue() {
    std::vector<std::pair<QString, QList<SaleEntry>>> byProduct;
    // Revenues rise from 10 to 70 in the order given, so the function has to sort them itself. P7
    // to P3 remain, and P2 and P1 fall away.
    for (int i = 1; i <= 7; ++i)
      byProduct.push_back({QStringLiteral("P%1").arg(i), {line(QStringLiteral("P%1").arg(i), i * 10.0, 1, true)}});
    const QList<TopProduct> top = reportfigures::topProducts(byProduct);
    QCOMPARE(top.size(), 5);
    QCOMPARE(top.first().name, QStringLiteral("P7"));
    QCOMPARE(top.last().name, QStringLiteral("P3"));
  }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included below,
// after the definition it refers to.
VARNOK_TEST_MAIN(ReportFiguresTest)
#include "report_figures_test.moc"

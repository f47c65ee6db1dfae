// The eight report documents read back from their PDFs: the frame on every page, the
// figures each report works out, the status of credit lines, the order of the lists,
// empty lists, and a picture of each report's first page to look at.
#include "features/reports/providers/group_sales_report_state.h"
#include "features/reports/providers/group_stock_report_state.h"
#include "features/reports/services/report_pdf_service.h"
#include "support/pdf_probe.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QRegularExpression>

using testsupport::PdfProbe;

// Lets a SaleEntry travel inside a QVariant, which the test data table needs for its column of
// credit lines. It stands outside the unnamed namespace because it specialises a Qt template.
Q_DECLARE_METATYPE(SaleEntry)

namespace {

// The base date of the records below. Their helpers take an offset in days from it, where a
// negative one means older.
const QDateTime kDay(QDate(2025, 3, 5), QTime(9, 30));

// The id is built from the name before the name is moved into its own field. Braced initialisers
// run in the order written, so this holds only while id stands before name.
SaleEntry entry(QString name, double price, qint64 quantity, bool cash, qint64 dayOffset = 0, QString buyer = {},
                QString customerId = {}, bool paid = true) {
  return SaleEntry{.id = QStringLiteral("e-") + name,
                   .name = std::move(name),
                   .personName = std::move(buyer),
                   .customerId = std::move(customerId),
                   .unitPrice = price,
                   .quantity = quantity,
                   .date = kDay.addDays(dayOffset).toMSecsSinceEpoch(),
                   .paymentStatus = paid,
                   .isCashSale = cash};
}

Customer customer(QString id, QString name, double debt, double limit) {
  return Customer{.id = std::move(id),
                  .name = std::move(name),
                  .phone = QStringLiteral("0700 000 000"),
                  .email = std::nullopt,
                  .address = std::nullopt,
                  .creditLimit = limit,
                  .totalDebt = debt,
                  .notes = std::nullopt};
}

// The amount is repeated in the description, as in "Paid 300", so a test can find this very row in
// the text of a page and compare its position with others.
Expense expense(QString category, double amount, qint64 dayOffset = 0, PaymentMethod method = PaymentMethod::cash) {
  return Expense{.category = std::move(category),
                 .description = QStringLiteral("Paid ") + QString::number(amount),
                 .amount = amount,
                 .date = kDay.addDays(dayOffset),
                 .paymentMethod = method};
}

Income income(QString source, double amount) {
  return Income{.source = std::move(source), .description = QStringLiteral("Received"), .amount = amount, .date = kDay};
}

// A local sale of `total` that cost `cost`.
Sale localSale(double total, double cost) {
  // With one item at quantity 1 the cost of the goods is exactly `cost`, and the gross profit is
  // `total` less `cost`.
  return Sale{.customerId = std::nullopt,
              .personName = {},
              .items = {SaleItem{.productId = QStringLiteral("p"),
                                 .productName = QStringLiteral("Goods"),
                                 .quantity = 1,
                                 .unitPrice = total,
                                 .costPrice = cost}},
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = total,
              .type = SaleType::cash};
}

StockInEntry stockLine(QString name, QString unit, double buying, double selling, qint64 quantity) {
  StockInEntry line;
  // The id takes its copy first; after the next line the name has been moved from and its content
  // can't be relied on.
  line.id = name;
  line.name = std::move(name);
  line.measuringUnit = std::move(unit);
  line.buyingPrice = buying;
  line.unitPrice = selling;
  line.quantity = quantity;
  line.date = kDay.toMSecsSinceEpoch();
  return line;
}

// A viewer reads the gaps between words back as it judges them (a blank before a narrow
// "1" may go missing), so texts are compared without blanks.
QString flat(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s+"))); }
// Both sides lose their blanks, so needles can be written as they look on the page. The match is a
// plain, case-sensitive substring: "KSh 500.00" is also found inside "(KSh 500.00)" and "-KSh
// 500.00", so it does not prove the sign.
bool has(const QString& page, const QString& needle) { return flat(page).contains(flat(needle)); }

// Runs an event loop until the task has finished and hands back its result, so the tests can read
// as plain sequential code.
QByteArray await(QCoro::Task<QByteArray> task) { return QCoro::waitFor(std::move(task)); }

// Counts whole words and minds the case, so "Paid" is not found in "Unpaid". The word goes into
// the pattern unescaped and has to be free of characters that mean something in a regular
// expression.
int countWord(const QString& text, const QString& word) {
  return static_cast<int>(text.count(QRegularExpression(QStringLiteral("\\b") + word + QStringLiteral("\\b"))));
}

// The values go through the data table as int and are cast back in the test, which spares a
// metatype for the enum.
enum Report { overview, sales, credit, stock, debts, expenses, incomes, profit };

// Builds the chosen report from empty lists and zero amounts, for the tests that look at the frame
// or at the empty texts.
QByteArray build(Report report, const QString& group = QStringLiteral("Soko Group"),
                 const QString& role = QStringLiteral("Admin")) {
  switch (report) {
    case overview: return await(ReportPdfService::buildOverviewReport({}, {}, {}, group, role, {}, 0, {}));
    case sales: return await(ReportPdfService::buildSalesReport({}, {}, {}, {}, group, role, 0));
    case credit: return await(ReportPdfService::buildCreditReport({}, {}, {}, group, role, 0));
    // The stock and income builders take group and role first, the others take at least one list
    // before them. Both are strings, so swapping the two would still compile.
    case stock: return await(ReportPdfService::buildStockReport(group, role, {}, {}));
    case debts: return await(ReportPdfService::buildDebtsReport({}, group, role));
    case expenses: return await(ReportPdfService::buildExpensesReport({}, group, role));
    case incomes: return await(ReportPdfService::buildIncomeReport(group, role, {}));
    // Leaves the switch for the return below, so the function ends in a return even for a value
    // outside the enum.
    case profit: break;
  }
  return await(ReportPdfService::buildProfitReport({}, group, role, {}, {}, {}));
}

}  // namespace

// Apart from the first test, which works on the state classes alone, the tests build a PDF in
// memory and read its pages back through PdfProbe. They thus check what a reader gets and not how
// the document was drawn.
class ReportPdfServiceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void groupReportStatesWorkOutTheirFigures() {
    // Product "A" is sold both for cash and on credit, and "a" differs from it in case alone,
    // which the grouping below depends on.
    GroupSalesReportState sales{.cashSales = {entry(QStringLiteral("A"), 100, 2, true), entry(QStringLiteral("B"), 50, 1, true)},
                                .creditSales = {entry(QStringLiteral("A"), 100, 1, false), entry(QStringLiteral("a"), 10, 1, false)}};
    // Cash is 2 times 100 plus 50 = 250, credit is 100 + 10 = 110.
    QCOMPARE(sales.totalCashSales(), 250.0);
    QCOMPARE(sales.totalCreditSales(), 110.0);
    QCOMPARE(sales.totalSales(), 360.0);
    QCOMPARE(sales.allSales().size(), 4);
    const auto byProduct = sales.salesByProduct();
    // Names are compared exactly, so the four lines make three groups and "a" stays apart from
    // "A". Within a group the cash line stands before the credit line.
    QCOMPARE(byProduct.size(), size_t(3));
    QCOMPARE(byProduct[0].first, QStringLiteral("A"));
    QCOMPARE(byProduct[0].second.size(), 2);
    QVERIFY(byProduct[0].second[0].isCashSale && !byProduct[0].second[1].isCashSale);
    QCOMPARE(byProduct[1].first, QStringLiteral("B"));
    QCOMPARE(byProduct[2].first, QStringLiteral("a"));

    // Lists that are not passed are carried over into the copy, but an error is not: the next
    // copyWith that names none clears it. Code that wants to keep an error has to pass it again.
    const GroupSalesReportState failed = sales.copyWith(false, {.error = QStringLiteral("Failed to load sales")});
    QCOMPARE(failed.cashSales.size(), 2);
    QCOMPARE(failed.copyWith(true).error, std::nullopt);

    // The value is taken at buying prices, 3 times 50 = 150; at selling prices it would be 240.
    // The line of quantity 0 adds nothing.
    GroupStockReportState stock{.stockIn = {stockLine(QStringLiteral("x"), {}, 50, 80, 3), stockLine(QStringLiteral("y"), {}, 20, 30, 0)}};
    QCOMPARE(stock.totalStockInValue(), 150.0);
  }

  void everyPageCarriesTheFrameAndItsNumber() {
    QList<SaleEntry> cash;
    // Each line is one day older than the one before, so the order by date leaves no ties and
    // Product 0 has to come first.
    for (int i = 0; i < 55; ++i) cash.append(entry(QStringLiteral("Product %1").arg(i), 100, 1, true, -i));
    const PdfProbe pdf(await(ReportPdfService::buildSalesReport(cash, {}, {}, {}, QStringLiteral("Soko Group"),
                                                                 QStringLiteral("Admin"), 0)));
    // 55 rows fill three pages with the present row height and margins. A change to the layout can
    // alter this number, and the page texts below then change with it.
    QCOMPARE(pdf.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
      const QString page = pdf.text(p);
      // The size of an A4 sheet in points, compared with a small tolerance.
      QVERIFY(qAbs(pdf.pageSize(p).width() - 595.28) < 0.01 && qAbs(pdf.pageSize(p).height() - 841.89) < 0.01);
      QVERIFY(has(page, QStringLiteral("Varnok")));
      QVERIFY(has(page, QStringLiteral("Sales Report")));
      QVERIFY(has(page, QStringLiteral("Generated by Varnok")));
      QVERIFY(has(page, QStringLiteral("Unit Price")));  // the table's head row, repeated
      QVERIFY2(pdf.contains(p, QStringLiteral("Page %1 of 3").arg(p + 1)), qPrintable(page));
    }
    QVERIFY(pdf.contains(0, QStringLiteral("All Sales (55 records)")));
    // Newest first, none lost between pages.
    const QString all = flat(pdf.allText());
    // Starting at -1 lets the first product stand at position 0. A product that is missing gives
    // -1, which is never greater than the last position, so one comparison catches both a lost row
    // and a wrong order.
    qsizetype last = -1;
    for (int i = 0; i < 55; ++i) {
      // The dash that follows the name in the row closes the needle. Without it "Product1" would
      // also match the start of "Product10".
      const qsizetype at = all.indexOf(QStringLiteral("Product%1—").arg(i));
      QVERIFY2(at > last, qPrintable(QString::number(i)));
      last = at;
    }
  }

  void subtitleNamesTheGroupAndRole_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("subtitle");
    // Blanks around the group name are trimmed before it is printed.
    QTest::newRow("both") << " Soko Group " << "Admin" << "Group: Soko Group  •  Role: Admin";
    // A group name of nothing but blanks counts as missing, and the application's own name takes
    // its place.
    QTest::newRow("blank group") << "   " << "Cashier" << "Group: Varnok  •  Role: Cashier";
    // A blank role has no substitute; the role part is dropped together with the bullet before it.
    QTest::newRow("blank role") << "Soko Group" << "  " << "Group: Soko Group";
  }
  void subtitleNamesTheGroupAndRole() {
    QFETCH(QString, group);
    QFETCH(QString, role);
    QFETCH(QString, subtitle);
    const PdfProbe pdf(build(debts, group, role));
    const QString page = pdf.text(0);
    QVERIFY2(pdf.contains(0, subtitle), qPrintable(page));
    // The expected text is also found when more follows it, so the check above would pass with an
    // empty role printed. This one makes sure the label is gone.
    if (role.trimmed().isEmpty()) QVERIFY(!has(page, QStringLiteral("Role:")));
  }

  void emptyListsShowTheirEmptyText_data() {
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("noData");
    // The overview and the profit statement consist of fixed lines that read zero when there is
    // nothing to add up, so neither shows the "No data available" text that the lists of the other
    // six use.
    QTest::newRow("overview") << int(overview) << "Business Overview"
                              << QStringList{"Revenue Breakdown", "0%", "Net Position", "KSh 0.00"} << false;
    QTest::newRow("sales") << int(sales) << "Sales Report" << QStringList{"All Sales (0 records)"} << true;
    QTest::newRow("credit") << int(credit) << "Credit Report" << QStringList{"Credit Sales (0 records)", "0.0%"} << true;
    QTest::newRow("stock") << int(stock) << "Stock Report" << QStringList{"Stock In (0 entries)", "Stock Out (0 entries)"}
                           << true;
    QTest::newRow("debts") << int(debts) << "Debts Report" << QStringList{"Outstanding Debts (0 customers)", "KSh 0.00"}
                           << true;
    // The dash stands where a figure has nothing to name, since no entry means no largest one
    // either.
    QTest::newRow("expenses") << int(expenses) << "Expenses Report" << QStringList{"Expenses (0 entries)", "—"} << true;
    QTest::newRow("income") << int(incomes) << "Income Report" << QStringList{"Income (0 entries)", "Top Source", "—"}
                            << true;
    // Costs are printed in brackets, even when they are zero.
    QTest::newRow("profit") << int(profit) << "Profit & Loss Statement" << QStringList{"P&L Statement", "(KSh 0.00)"}
                            << false;
  }
  void emptyListsShowTheirEmptyText() {
    QFETCH(int, report);
    QFETCH(QString, title);
    QFETCH(QStringList, present);
    QFETCH(bool, noData);
    const PdfProbe pdf(build(Report(report)));
    QCOMPARE(pdf.pageCount(), 1);
    const QString page = pdf.text(0);
    QVERIFY(has(page, title));
    for (const QString& s : present) QVERIFY2(has(page, s), qPrintable(s + " missing from: " + page));
    // Compared both ways: the text has to appear in the reports that list records and has to be
    // absent from the two that don't.
    QCOMPARE(has(page, QStringLiteral("No data available")), noData);
    // The sections that group entries are left out altogether when there is nothing to group, and
    // not shown as empty tables.
    QVERIFY(!has(page, QStringLiteral("By Category")) && !has(page, QStringLiteral("By Source")));
  }

  void profitAndLossAddsUpItsLines() {
    // Revenue 10,000 less goods of 6,000 gives 4,000 gross; less expenses of 2,000 + 1,000 and
    // plus other income of 500, the result is 1,500.
    const PdfProbe pdf(await(ReportPdfService::buildProfitReport(
        {expense(QStringLiteral("Rent"), 2000), expense(QStringLiteral("Transport"), 1000)}, QStringLiteral("Soko"),
        QStringLiteral("Admin"), {}, {income(QStringLiteral("Grants"), 500)}, {localSale(10000, 6000)})));
    const QString page = pdf.text(0);
    for (const char* s : {"Total Revenue", "KSh 10,000.00", "Gross Profit", "KSh 4,000.00", "(KSh 6,000.00)",
                          "(KSh 0.00)", "Rent", "(KSh 2,000.00)", "Transport", "(KSh 1,000.00)", "(KSh 3,000.00)",
                          "Add: Other Income", "KSh 500.00", "NET PROFIT / (LOSS)", "KSh 1,500.00"}) {
      QVERIFY2(has(page, QString::fromUtf8(s)), s);
    }
    // Largest category first.
    QVERIFY(page.indexOf(QStringLiteral("Rent")) < page.indexOf(QStringLiteral("Transport")));
    // The note belongs to the case without local sales, which the next test covers.
    QVERIFY(!has(page, QStringLiteral("Note")));
  }

  void profitWithoutLocalSalesPointsToTheGroupSales() {
    // The two group lines amount to 20 but are no part of the result, because the cost of what
    // they sold is not in them. The loss is the full 2,000 of rent; with them it would be 1,980.
    const PdfProbe pdf(await(ReportPdfService::buildProfitReport(
        {expense(QStringLiteral("Rent"), 2000)}, QStringLiteral("Soko"), QStringLiteral("Admin"),
        {entry(QStringLiteral("A"), 10, 1, true), entry(QStringLiteral("B"), 10, 1, true)}, {}, {})));
    const QString page = pdf.text(0);
    // A negative result carries a minus sign, unlike the costs, which stand in brackets.
    QVERIFY(has(page, QStringLiteral("-KSh 2,000.00")));
    QVERIFY(has(page, QStringLiteral("Note")));
    QVERIFY(has(page, QStringLiteral("Group sales (2 records) are available in the Sales Report.")));
  }

  void creditLineStatus_data() {
    QTest::addColumn<SaleEntry>("line");
    QTest::addColumn<bool>("unpaid");
    // A customer found in the debt maps decides the status, and the line's own flag is ignored.
    // With a debt of 0 the line reads Paid although it is marked unpaid; the next row shows the
    // reverse.
    QTest::newRow("known customer owing nothing, line unpaid")
        << entry(QStringLiteral("A"), 100, 1, false, 0, QStringLiteral("Juma"), QStringLiteral("c-clear"), false) << false;
    QTest::newRow("known customer owing")
        << entry(QStringLiteral("A"), 100, 1, false, 0, QStringLiteral("Juma"), QStringLiteral("c-owes"), true) << true;
    // The line has no customer id, so the name is looked up, trimmed and in lower case. The keys
    // of the name map have to be in that form already, as "wanjiku" below is.
    QTest::newRow("name differing in case and blanks")
        << entry(QStringLiteral("A"), 100, 1, false, 0, QStringLiteral("  WANJIKU "), QString(), true) << true;
    // Neither the id nor the name is in the maps, so the line's own flag is what remains; here and
    // in the next row it decides.
    QTest::newRow("unknown, paid") << entry(QStringLiteral("A"), 100, 1, false, 0, QStringLiteral("Zed"), QStringLiteral("x"), true)
                                   << false;
    QTest::newRow("unknown, unpaid")
        << entry(QStringLiteral("A"), 100, 1, false, 0, QStringLiteral("Zed"), QStringLiteral("x"), false) << true;
  }
  void creditLineStatus() {
    QFETCH(SaleEntry, line);
    QFETCH(bool, unpaid);
    const ReportPdfService::DebtMap byId{{QStringLiteral("c-clear"), 0}, {QStringLiteral("c-owes"), 300}};
    const ReportPdfService::DebtMap byName{{QStringLiteral("wanjiku"), 250}};
    // The credit report's cards say "Paid" and "Unpaid" once each; the rest are badges.
    const QString creditPage =
        PdfProbe(await(ReportPdfService::buildCreditReport({line}, byId, byName, QStringLiteral("Soko"), {}, 0))).text(0);
    // The one taken off is the card's own caption, which leaves the badge of the single line:
    // exactly one of the two words may remain.
    QCOMPARE(countWord(creditPage, QStringLiteral("Unpaid")) - 1, unpaid ? 1 : 0);
    QCOMPARE(countWord(creditPage, QStringLiteral("Paid")) - 1, unpaid ? 0 : 1);
    // The sales report's cards name neither alone.
    const QString salesPage =
        PdfProbe(await(ReportPdfService::buildSalesReport({}, {line}, byId, byName, QStringLiteral("Soko"), {}, 0))).text(0);
    // "Unpaid Credit" contains "Unpaid" as a whole word, so its occurrences are subtracted to
    // leave the badges.
    QCOMPARE(countWord(salesPage, QStringLiteral("Unpaid")) - countWord(salesPage, QStringLiteral("Unpaid Credit")),
             unpaid ? 1 : 0);
  }

  void creditFiguresStayWithinTheTotal() {
    // With no credit at all the paid share would be a division by zero; it has to read 0.0%.
    const QString none =
        PdfProbe(await(ReportPdfService::buildCreditReport({}, {}, {}, QStringLiteral("Soko"), {}, 0))).text(0);
    QVERIFY(none.contains(QStringLiteral("0.0%")));
    // Customers owe more than the report's credit: nothing counts as paid.
    const QString over = PdfProbe(await(ReportPdfService::buildCreditReport(
                                      {entry(QStringLiteral("A"), 100, 2, false, 0, {}, {}, false)}, {}, {},
                                      QStringLiteral("Soko"), {}, 500)))
                             .text(0);
    // The line comes to 2 times 100 = 200 while 500 is owed. The difference of -300 is held at 0,
    // and the share at 0.0%.
    QVERIFY(over.contains(QStringLiteral("KSh 200.00")));
    QVERIFY(over.contains(QStringLiteral("KSh 0.00")));
    QVERIFY(over.contains(QStringLiteral("0.0%")));
    const QString half = PdfProbe(await(ReportPdfService::buildCreditReport(
                                      {entry(QStringLiteral("A"), 100, 4, false, 0, {}, {}, false)}, {}, {},
                                      QStringLiteral("Soko"), {}, 100)))
                             .text(0);
    // 4 times 100 = 400 less 100 owed leaves 300 paid, which is 75% of the credit.
    QVERIFY(half.contains(QStringLiteral("KSh 300.00")));
    QVERIFY(half.contains(QStringLiteral("75.0%")));
  }

  void overviewSharesAndNetPosition() {
    // The group lines give the revenue, 200 cash plus 100 credit. The local sale gives the gross
    // profit, 300 less 180 = 120, as group lines carry no cost. The 50 before the stock list is
    // the unpaid credit.
    const QString page = PdfProbe(await(ReportPdfService::buildOverviewReport(
                                      {entry(QStringLiteral("A"), 100, 2, true)},
                                      {entry(QStringLiteral("B"), 100, 1, false)}, {expense(QStringLiteral("Rent"), 50)},
                                      QStringLiteral("Soko"), QStringLiteral("Admin"), {localSale(300, 180)}, 50,
                                      {stockLine(QStringLiteral("S"), {}, 10, 20, 12345)})))
                             .text(0);
    // Net Position: 300 less 50 unpaid and 50 of expenses.
    for (const char* s : {"KSh 300.00", "66.7%", "16.7%", "KSh 200.00", "KSh 120.00", "KSh 123,450.00", "Net Position",
                          "Total Txns"}) {
      QVERIFY2(has(page, QString::fromUtf8(s)), s);
    }
  }

  void debtorsLargestFirstWithTheirLimits() {
    const QString page = PdfProbe(await(ReportPdfService::buildDebtsReport(
                                      {customer(QStringLiteral("1"), QStringLiteral("Small"), 100, 500),
                                       customer(QStringLiteral("2"), QStringLiteral("Clear"), 0, 500),
                                       customer(QStringLiteral("3"), QStringLiteral("Over"), 900, 0),
                                       customer(QStringLiteral("4"), QStringLiteral("AtLimit"), 400, 400)},
                                      QStringLiteral("Soko"), QStringLiteral("Admin"))))
                             .text(0);
    // A customer who owes nothing is left out of the table and out of the count in its heading.
    QVERIFY(!has(page, QStringLiteral("Clear")));
    QVERIFY(has(page, QStringLiteral("Outstanding Debts (3 customers)")));
    // The line break after "Over" picks the customer's name and not the badge "Over Limit". For
    // that reason the page is searched as it was read, with its blanks.
    QVERIFY(page.indexOf(QStringLiteral("Over\n")) < page.indexOf(QStringLiteral("AtLimit")));
    QVERIFY(page.indexOf(QStringLiteral("AtLimit")) < page.indexOf(QStringLiteral("Small")));
    // The available credit is the limit less the debt, 0 less 900, and may go below zero.
    QVERIFY(has(page, QStringLiteral("-KSh 900.00")));  // available to the one over the limit
    // The sum of the three debts, 100 + 900 + 400.
    QVERIFY(has(page, QStringLiteral("KSh 1,400.00")));
    // Owing exactly the limit is still OK, as AtLimit shows with 400 of 400; the badge turns only
    // above it.
    QCOMPARE(countWord(page, QStringLiteral("Over Limit")), 1);
    QCOMPARE(countWord(page, QStringLiteral("OK")), 2);
  }

  void expensesByCategoryComparedExactly() {
    // "Rent" and "rent" are separate categories. Of 600 in all, "rent" has 300 or 50.0%, Fuel 200,
    // and "Rent" 100 or 16.7%. Merged, the two would show 66.7% instead.
    const QString page = PdfProbe(await(ReportPdfService::buildExpensesReport(
                                      {expense(QStringLiteral("Rent"), 100, -2), expense(QStringLiteral("rent"), 300, 0),
                                       expense(QStringLiteral("Fuel"), 200, -1, PaymentMethod::mobile)},
                                      QStringLiteral("Soko"), QStringLiteral("Admin"))))
                             .text(0);
    QVERIFY(has(page, QStringLiteral("Expenses (3 entries)")));
    // The payment method is printed in capitals.
    QVERIFY(has(page, QStringLiteral("MOBILE")));
    QVERIFY(has(page, QStringLiteral("By Category")));
    QVERIFY(has(page, QStringLiteral("50.0%")));
    QVERIFY(has(page, QStringLiteral("16.7%")));
    // Newest first in the entries, largest first by category: rent, Fuel, Rent both times.
    const qsizetype byCategory = page.indexOf(QStringLiteral("By Category"));
    QVERIFY(page.indexOf(QStringLiteral("Paid 300")) < page.indexOf(QStringLiteral("Paid 200")));
    QVERIFY(page.indexOf(QStringLiteral("Paid 200")) < page.indexOf(QStringLiteral("Paid 100")));
    // The category names stand in the table of entries as well, so the search for their order is
    // confined to the text from the section heading on.
    const QString grouped = page.mid(byCategory);
    QVERIFY(grouped.indexOf(QStringLiteral("rent")) < grouped.indexOf(QStringLiteral("Fuel")));
    QVERIFY(grouped.indexOf(QStringLiteral("Fuel")) < grouped.indexOf(QStringLiteral("Rent")));
  }

  void stockLinesWithoutAUnitReadPcs() {
    // The measuring unit is left unset, which is the case this test is about.
    StockOutEntry out;
    out.name = QStringLiteral("Sugar");
    out.unitPrice = 120;
    out.quantity = 3;
    const QString page = PdfProbe(await(ReportPdfService::buildStockReport(
                                      QStringLiteral("Soko"), QStringLiteral("Admin"),
                                      {stockLine(QStringLiteral("Flour"), QStringLiteral("kg"), 50, 70, 12345)}, {out})))
                             .text(0);
    QVERIFY(has(page, QStringLiteral("12,345")));
    QVERIFY(has(page, QStringLiteral("kg")));
    QVERIFY(has(page, QStringLiteral("pcs")));
    // Stock received is valued at the buying price, 12,345 times 50 = 617,250.
    QVERIFY(has(page, QStringLiteral("KSh 617,250.00")));
    // Stock that went out is counted at its unit price, 3 times 120 = 360.
    QVERIFY(has(page, QStringLiteral("KSh 360.00")));
    QVERIFY(has(page, QStringLiteral("Revenue")));
  }

  // The first page of every report, kept in the test's build folder to be looked at.
  void pictures() {
    // The first name is far longer than a usual one, to show how the table copes with a cell that
    // does not fit on one line.
    QList<SaleEntry> cash{entry(QStringLiteral("Unga wa Ngano Premium Home Baking Flour 2 kg"), 240, 3, true, 0,
                                QStringLiteral("Achieng Otieno")),
                          entry(QStringLiteral("Sugar 1kg"), 150, 2, true, -1)};
    QList<SaleEntry> creditLines{entry(QStringLiteral("Cooking Oil 1L"), 320, 1, false, -2, QStringLiteral("Juma"),
                                       QStringLiteral("c1"), false)};
    const ReportPdfService::DebtMap byId{{QStringLiteral("c1"), 320}};
    // One customer is within the limit and one above it, so the debts picture shows both badges.
    const QList<Customer> customers{customer(QStringLiteral("c1"), QStringLiteral("Juma Mwangi"), 320, 1000),
                                    customer(QStringLiteral("c2"), QStringLiteral("Wanjiku Kamau"), 1500, 1000)};
    const QList<Expense> spent{expense(QStringLiteral("Rent"), 12000, -3, PaymentMethod::bank),
                               expense(QStringLiteral("Transport"), 800, -1, PaymentMethod::mobile)};
    const QList<Income> got{income(QStringLiteral("Grants"), 5000)};
    const QList<StockInEntry> in{stockLine(QStringLiteral("Sugar 1kg"), QStringLiteral("kg"), 120, 150, 50)};
    const QString g = QStringLiteral("Soko Group");
    const QString r = QStringLiteral("Admin");
    // The names become the names of the pictures, so they have to differ from each other.
    const std::vector<std::pair<QString, QByteArray>> reports{
        {QStringLiteral("report_overview"),
         await(ReportPdfService::buildOverviewReport(cash, creditLines, spent, g, r, {localSale(900, 500)}, 320, in))},
        {QStringLiteral("report_sales"), await(ReportPdfService::buildSalesReport(cash, creditLines, byId, {}, g, r, 320))},
        {QStringLiteral("report_credit"), await(ReportPdfService::buildCreditReport(creditLines, byId, {}, g, r, 320))},
        {QStringLiteral("report_stock"), await(ReportPdfService::buildStockReport(g, r, in, {}))},
        {QStringLiteral("report_debts"), await(ReportPdfService::buildDebtsReport(customers, g, r))},
        {QStringLiteral("report_expenses"), await(ReportPdfService::buildExpensesReport(spent, g, r))},
        {QStringLiteral("report_income"), await(ReportPdfService::buildIncomeReport(g, r, got))},
        {QStringLiteral("report_profit"),
         await(ReportPdfService::buildProfitReport(spent, g, r, cash, got, {localSale(900, 500)}))},
    };
    for (const auto& [name, bytes] : reports) {
      const PdfProbe pdf(bytes);
      // These lists are short enough for one page, so the first page shows the whole report.
      QCOMPARE(pdf.pageCount(), 1);
      const QRectF text = pdf.textBounds(0);
      // Text has to keep at least 31.5 points from both sides of the page. A column too wide, or a
      // long name that runs out of its cell at the edge, fails here with the name of the report.
      QVERIFY2(text.left() >= 31.5 && text.right() <= 595.28 - 31.5, qPrintable(name));
      // The result is checked, so a picture that can't be written fails the test.
      QVERIFY(pdf.savePng(0, name));
    }
  }
};

VARNOK_TEST_MAIN(ReportPdfServiceTest)
#include "report_pdf_service_test.moc"

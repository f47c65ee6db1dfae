// Which document each report key asks for and with what: the builder, the lists it is
// handed, the debts by id and by name (a later customer wins), the outstanding credit
// and the profit document's income without sales income.
#include "features/reports/services/report_request.h"
#include "support/test_main.h"

#include <QTest>

namespace {

using B = ReportRequest::Builder;

SaleEntry line(const char* id, bool cash) {
  SaleEntry e;
  e.id = QString::fromLatin1(id);
  e.name = QStringLiteral("Milk");
  e.unitPrice = 60;
  e.quantity = 1;
  e.isCashSale = cash;
  return e;
}

Customer customer(const char* id, const char* name, double debt) {
  return Customer{.id = QString::fromLatin1(id),
                  .name = QString::fromLatin1(name),
                  .phone = {},
                  .email = std::nullopt,
                  .address = std::nullopt,
                  .creditLimit = 0,
                  .totalDebt = debt,
                  .notes = std::nullopt};
}

// Builds the whole input afresh on each call. One cash line against two credit lines, and one
// stock-in against two stock-out, mean that a builder handed the wrong list of a pair shows up in
// the sizes.
ReportInputs inputs() {
  ReportInputs in;
  in.groupSales.cashSales = {line("c1", true)};
  in.groupSales.creditSales = {line("k1", false), line("k2", false)};
  in.groupStock.stockIn = {StockInEntry{}};
  in.groupStock.stockOut = {StockOutEntry{}, StockOutEntry{}};
  in.localSales = {Sale{.id = QStringLiteral("s"),
                        .customerId = std::nullopt,
                        .personName = {},
                        .items = {},
                        .subtotal = 1,
                        .taxAmount = 0,
                        .total = 1,
                        .amountPaid = 1,
                        .type = SaleType::cash}};
  in.expenses = {
      Expense{.id = QStringLiteral("e"), .category = QStringLiteral("Rent"), .description = {}, .amount = 5}};
  // Two incomes differing in source: the profit request must drop the one from "Sales" and keep
  // the one from "Grant".
  in.incomes = {Income{.id = QStringLiteral("i1"), .source = QStringLiteral("Sales"), .description = {}, .amount = 9},
                Income{.id = QStringLiteral("i2"), .source = QStringLiteral("Grant"), .description = {}, .amount = 3}};
  // The first two names both become "ann" once trimmed and lower-cased, and the first and third
  // share the id "a", so each debt map meets one duplicate.
  in.customers = {customer("a", "  Ann ", 10.10), customer("b", "ANN", 20.20), customer("a", "Zed", 0.05)};
  in.groupName = QStringLiteral("Duka");
  in.groupRole = QStringLiteral("Admin");
  return in;
}

}  // namespace

// Lets a QVariant hold the builder, which is how addColumn() and QFETCH carry it. It has to stand
// at global scope, ahead of the first use below.
Q_DECLARE_METATYPE(ReportRequest::Builder)

class ReportRequestTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void eachKeyGoesToItsBuilderWithItsLists_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<ReportRequest::Builder>("builder");
    // Sizes of: cash, credit, group lines, stock in, stock out, expenses, incomes, customers, local sales.
    QTest::addColumn<QList<int>>("sizes");
    // The inputs hold two stock-out entries, two incomes and three customers, yet the overview is
    // handed none of them, so the zeros here are checked results and not missing data.
    QTest::newRow("overview") << "overview" << B::overview << QList<int>{1, 2, 0, 1, 0, 1, 0, 0, 1};
    QTest::newRow("a key of no report") << "yearly" << B::overview << QList<int>{1, 2, 0, 1, 0, 1, 0, 0, 1};
    QTest::newRow("sales") << "sales" << B::sales << QList<int>{1, 2, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("credit") << "credit" << B::credit << QList<int>{0, 2, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("stock") << "stock" << B::stock << QList<int>{0, 0, 0, 1, 2, 0, 0, 0, 0};
    QTest::newRow("debts") << "debts" << B::debts << QList<int>{0, 0, 0, 0, 0, 0, 0, 3, 0};
    QTest::newRow("expenses") << "expenses" << B::expenses << QList<int>{0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Profit takes the cash and credit lines joined in one list, 1 + 2 = 3, and leaves the two
    // separate lists empty. One of the two incomes remains.
    QTest::newRow("profit: other income only") << "profit" << B::profit << QList<int>{0, 0, 3, 0, 0, 1, 1, 0, 1};
  }
  void eachKeyGoesToItsBuilderWithItsLists() {
    QFETCH(QString, key);
    QFETCH(ReportRequest::Builder, builder);
    QFETCH(QList<int>, sizes);
    const ReportRequest r = reportrequest::forKey(key, inputs());
    QCOMPARE(r.builder, builder);
    // The order must match the sizes column. The casts are needed because braces refuse a
    // narrowing conversion from a wider size type to int.
    const QList<int> got{int(r.cashSales.size()), int(r.creditSales.size()), int(r.groupSales.size()),
                         int(r.stockIn.size()),   int(r.stockOut.size()),    int(r.expenses.size()),
                         int(r.incomes.size()),   int(r.customers.size()),   int(r.localSales.size())};
    QCOMPARE(got, sizes);
    QCOMPARE(r.groupName, QStringLiteral("Duka"));
    QCOMPARE(r.groupRole, QStringLiteral("Admin"));
    // The size alone can't tell which income was kept. The comparison of sizes above returns on
    // failure, so first() is reached only with one income in the list.
    if (builder == B::profit) QCOMPARE(r.incomes.first().id, QStringLiteral("i2"));
  }

  void theDebtsAreByIdAndByTrimmedLowerCaseNameTheLaterCustomerWinning() {
    // The sales request carries no customers, so this key also shows that the debts are worked out
    // from the inputs and not from the list handed on.
    const ReportRequest r = reportrequest::forKey(QStringLiteral("sales"), inputs());
    QCOMPARE(r.customerDebtById.value(QStringLiteral("a")), 0.05);
    QCOMPARE(r.customerDebtById.value(QStringLiteral("b")), 20.20);
    QCOMPARE(r.customerDebtByName.value(QStringLiteral("ann")), 20.20);
    // Three customers leave two names, "ann" and "zed".
    QCOMPARE(r.customerDebtByName.size(), 2);
    // The credit sums all three customers, duplicates included: 10.10 + 20.20 + 0.05 = 30.35.
    // Summing the map by id would give 20.25.
    QCOMPARE(r.outstandingCredit, 30.35);
  }

  void theTitlesNameEachReport() {
    QCOMPARE(reportrequest::title(QStringLiteral("profit")), QStringLiteral("Profit & Loss Statement"));
    QCOMPARE(reportrequest::title(QStringLiteral("credit")), QStringLiteral("Credit Report"));
    QCOMPARE(reportrequest::title(QStringLiteral("expenses")), QStringLiteral("Expenses Report"));
    QCOMPARE(reportrequest::title(QStringLiteral("overview")), QStringLiteral("Business Overview Report"));
  }
};

VARNOK_TEST_MAIN(ReportRequestTest)
#include "report_request_test.moc"

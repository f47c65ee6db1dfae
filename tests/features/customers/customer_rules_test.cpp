// What the customer screens show by, on plain lists: debt status and the tabs, the
// search, the summary, the credit usage, open amounts, and the statement's lines; and
// the payment as it leaves for the service.
#include "core/utils/clock.h"
#include "features/customers/providers/customer_rules.h"
#include "features/customers/services/customer_payments_api.h"
#include "support/test_main.h"

#include <QTest>

namespace {

Customer customer(const char* id, const char* name, double debt, double limit, const char* phone = "0700") {
  Customer c{.id = QString::fromLatin1(id), .name = QString::fromUtf8(name), .phone = QString::fromLatin1(phone),
             .email = std::nullopt, .address = std::nullopt, .creditLimit = limit, .totalDebt = debt,
             .notes = std::nullopt};
  return c;
}

// Keeps the list's order, so comparing the result checks sorting as well as membership.
QStringList idsOf(const QList<Customer>& list) {
  QStringList ids;
  for (const Customer& c : list) ids << c.id;
  return ids;
}

// A null customerId gives a sale without a customer. Total and paid are set independently of the
// items, whose unit price is always 1, so quantities affect only counts and titles. Time runs back
// from noon on 1 December 2026: 30 minutes ago is 11:30, and a larger number means an older sale.
Sale sale(const char* id, const char* customerId, SaleType type, double total, double paid, QList<qint64> quantities,
          qint64 minutesAgo) {
  QList<SaleItem> items;
  for (qint64 q : quantities) items.append(SaleItem{.productId = "p", .productName = "P", .quantity = q, .unitPrice = 1});
  return Sale{.id = QString::fromLatin1(id),
              .customerId = customerId ? std::optional<QString>(QString::fromLatin1(customerId)) : std::nullopt,
              .personName = QStringLiteral("X"),
              .items = items,
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = paid,
              .type = type,
              .createdAt = QDateTime(QDate(2026, 12, 1), QTime(12, 0)).addSecs(-60 * minutesAgo)};
}

}  // namespace

// Every test builds its own values and calls the rule functions directly, with no store, outbox or
// network. Where a function has a _data partner, Qt Test runs it once per row.
class CustomerRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The status travels as an int column, so the enum needs no registration with Qt's meta-type
  // system.
  void debtAndLimitGiveTheStatusAndTheTabs_data() {
    QTest::addColumn<double>("debt");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("debtor");
    QTest::addColumn<bool>("over");
    QTest::newRow("no debt") << 0.0 << 1000.0 << int(customers::DebtStatus::NoDebt) << false << false;
    // A limit of 0 means no credit at all, not unlimited credit: 100 > 0 is already over.
    QTest::newRow("a limit of 0 and a debt of 100 is over")
        << 100.0 << 0.0 << int(customers::DebtStatus::OverLimit) << true << true;
    QTest::newRow("owing within the limit") << 500.0 << 1000.0 << int(customers::DebtStatus::Owing) << true << false;
    // Over the limit is a strict comparison, so 1000 against 1000 is still only owing.
    QTest::newRow("exactly at the limit owes") << 1000.0 << 1000.0 << int(customers::DebtStatus::Owing) << true << false;
    QTest::newRow("a limit of 0 without debt") << 0.0 << 0.0 << int(customers::DebtStatus::NoDebt) << false << false;
  }
  void debtAndLimitGiveTheStatusAndTheTabs() {
    QFETCH(double, debt);
    QFETCH(double, limit);
    QFETCH(int, status);
    QFETCH(bool, debtor);
    QFETCH(bool, over);
    const Customer c = customer("c", "C", debt, limit);
    QCOMPARE(int(customers::debtStatus(c)), status);
    // A list of one turns each tab's filter into a yes or no: size 1 if the customer is kept, 0 if
    // not.
    QCOMPARE(customers::debtors({c}).size(), debtor ? 1 : 0);
    QCOMPARE(customers::overLimit({c}).size(), over ? 1 : 0);
  }

  void theSearchMatchesNamesInAnyCaseAndPhonesAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("empty keeps all in order") << "" << QStringList{"a", "b", "c"};
    QTest::newRow("lower case finds capitals") << "alice" << QStringList{"a"};
    // Both 0712345678 and 0734567 contain 345 somewhere inside; 07-12 does not. A match need not
    // start the number.
    QTest::newRow("digits in order") << "345" << QStringList{"a", "c"};
    // The dash counts: 07-12 contains 07-1, but 0712345678 does not, as neither the text nor the
    // phone is stripped of punctuation.
    QTest::newRow("a phone is matched as typed") << "07-1" << QStringList{"b"};
    // The trailing space is part of the search, and "Cate" has none, so nothing is kept.
    QTest::newRow("no trimming") << "cate " << QStringList{};
  }
  void theSearchMatchesNamesInAnyCaseAndPhonesAsTyped() {
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    const QList<Customer> all{customer("a", "ALICE Wambui", 0, 0, "0712345678"), customer("b", "Brian", 0, 0, "07-12"),
                              customer("c", "Cate", 0, 0, "0734567")};
    QCOMPARE(idsOf(customers::searched(all, text)), kept);
  }

  void debtorsComeHighestFirstAndTheSummaryCountsEveryone() {
    const QList<Customer> all{customer("a", "A", 100, 1000), customer("b", "B", 0, 1000), customer("c", "C", 2750, 2000),
                              customer("d", "D", 300, 1000)};
    // Sorted by debt, 2750, 300, 100; "b" owes nothing and is left out.
    QCOMPARE(idsOf(customers::debtors(all)), (QStringList{"c", "d", "a"}));
    QCOMPARE(idsOf(customers::overLimit(all)), QStringList{"c"});
    const auto s = customers::summaryOf(all);
    QCOMPARE(s.customers, 4);
    // 100 + 0 + 2750 + 300 = 3150. The customer count includes "b", the debtor count does not.
    QCOMPARE(s.totalDebt, 3150.0);
    QCOMPARE(s.activeDebtors, 3);
  }

  void creditUsageAndItsToneFollowTheLimit_data() {
    QTest::addColumn<double>("debt");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("usage");
    QTest::addColumn<int>("tone");
    // With a limit of 0 there is nothing to divide by, so usage is 0; the tone must still be red,
    // so it can't be derived from usage alone.
    QTest::newRow("limit 0 with a debt: empty and red") << 50.0 << 0.0 << 0.0 << int(customers::UsageTone::Red);
    QTest::newRow("800 of 1000: orange") << 800.0 << 1000.0 << 0.8 << int(customers::UsageTone::Orange);
    QTest::newRow("750 of 1000: green") << 750.0 << 1000.0 << 0.75 << int(customers::UsageTone::Green);
    // 1500 / 1000 is reported as 1.5, not capped at 1, so whoever draws it as a bar has to allow
    // for values above full.
    QTest::newRow("over: red, beyond full") << 1500.0 << 1000.0 << 1.5 << int(customers::UsageTone::Red);
  }
  void creditUsageAndItsToneFollowTheLimit() {
    QFETCH(double, debt);
    QFETCH(double, limit);
    QFETCH(double, usage);
    QFETCH(int, tone);
    const Customer c = customer("c", "C", debt, limit);
    QCOMPARE(customers::creditUsage(c), usage);
    QCOMPARE(int(customers::usageTone(c)), tone);
  }

  void anOpenAmountIsHeldWithinTheCustomersWholeDebt() {
    const Sale s = sale("s", "c", SaleType::credit, 1000, 400, {1}, 0);
    // The sale has 1000 - 400 = 600 open, but the customer owes only 300 in all, so the smaller
    // figure wins. Against a debt of 5000, the sale's own 600 does.
    QCOMPARE(customers::openAmount(s, 300), 300.0);
    QCOMPARE(customers::openAmount(s, 5000), 600.0);
    QCOMPARE(customers::openAmount(s, 0), 0.0);
    // Overpaid by 50: 100 - 150 is negative, and the open amount stops at zero.
    QCOMPARE(customers::openAmount(sale("p", "c", SaleType::credit, 100, 150, {1}, 0), 50), 0.0);
    // Paid in two parts (1.04 then 25.63): what is left is a hair of a cent, which owes
    // nothing (the detail shows a balance for any amount above zero).
    for (const double paid : {1.04 + 25.63, 26.669999999999995}) {
      // Plain subtraction of 26.669999999999995 from 26.67 leaves a tiny amount above zero, which
      // the rule has to treat as settled.
      const double open = customers::openAmount(sale("t", "c", SaleType::credit, 26.67, paid, {1}, 0), 100);
      // Seventeen significant digits are enough to tell any two doubles apart, so a failure shows
      // the remainder instead of a rounded 0.
      QVERIFY2(!(open > 0), qPrintable(QString::number(open, 'g', 17)));
    }
  }

  void aCreditSaleIsTitledByItsUnitsInTheSingularOnlyForOne_data() {
    QTest::addColumn<QList<qint64>>("quantities");
    QTest::addColumn<QString>("title");
    QTest::newRow("one of one") << QList<qint64>{1} << QStringLiteral("1 item \u2022 KSh 10.00");
    QTest::newRow("one line of three") << QList<qint64>{3} << QStringLiteral("3 items \u2022 KSh 10.00");
    // Quantities are summed, 1 + 1 = 2, so the plural depends on units and not on the number of
    // lines.
    QTest::newRow("two lines of one") << QList<qint64>{1, 1} << QStringLiteral("2 items \u2022 KSh 10.00");
  }
  void aCreditSaleIsTitledByItsUnitsInTheSingularOnlyForOne() {
    QFETCH(QList<qint64>, quantities);
    QFETCH(QString, title);
    QCOMPARE(customers::creditSaleTitle(sale("s", "c", SaleType::credit, 10, 0, quantities, 0)), title);
  }

  void theStatementListsSalesAndPaymentsNewestFirst() {
    const QList<Sale> sales{sale("cash", "c", SaleType::cash, 500, 500, {1}, 30),
                            sale("credit", "c", SaleType::credit, 120, 0, {2, 1}, 10),
                            sale("other", "x", SaleType::credit, 99, 0, {1}, 5)};
    // The payments lie on both sides of the sales in time, at 12:00 the same day and 09:00 the day
    // before, so sales and payments must be merged by date rather than listed one after the other.
    CustomerPayment plain(QStringLiteral("c"), std::nullopt, 200);
    plain.date = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
    CustomerPayment noted(QStringLiteral("c"), QStringLiteral("M-Pesa QK12"), 50);
    noted.date = QDateTime(QDate(2026, 11, 30), QTime(9, 0));
    CustomerPayment elsewhere(QStringLiteral("x"), std::nullopt, 1);

    const auto lines = customers::statementEntries(QStringLiteral("c"), sales, {plain, noted, elsewhere});
    QStringList got;
    for (const StatementEntry& e : lines) got << QStringLiteral("%1|%2|%3").arg(e.type, e.description).arg(e.amount);
    // Payments count as negative and sales as their full total, even the cash sale already paid.
    // Items here are lines, not units: the credit sale of 2 and 1 units reads "2 items", where
    // creditSaleTitle would count 3.
    QCOMPARE(got, (QStringList{"Payment|Payment Received|-200", "Sale|Sale - 2 items|120", "Sale|Sale - 1 items|500",
                               "Payment|Payment Received: M-Pesa QK12|-50"}));
    QVERIFY(customers::statementEntries(QStringLiteral("nobody"), sales, {plain}).isEmpty());
  }

  void aPaymentLeavesWithItsAmountMethodNameAndANoteOrNothing() {
    // The space in the customer id is there for the path, where it must come out as %20.
    CustomerPayment p(QStringLiteral("c 1"), std::nullopt, 70);
    QCOMPARE(QString::fromStdString(customerpayments::paymentBody(70, PaymentMethod::cash, std::nullopt).dump()),
             QStringLiteral(R"({"amount":70.0,"method":"cash","notes":""})"));
    QCOMPARE(QString::fromStdString(customerpayments::paymentBody(5.5, PaymentMethod::mobile, QStringLiteral("ref")).dump()),
             QStringLiteral(R"({"amount":5.5,"method":"mobile","notes":"ref"})"));
    const OutboxRecord r = customerpayments::outboxRecord(p, PaymentMethod::bank, QStringLiteral("g"), QStringLiteral("u"));
    QCOMPARE(r.id, p.id);
    QCOMPARE(r.kind, QStringLiteral("customerPayment"));
    QCOMPARE(r.path, QStringLiteral("/groups/g/customers/c%201/payments"));
    QCOMPARE(json::toQString(r.body["method"]), QStringLiteral("bank"));
    // The record's local snapshot has to be enough to rebuild the payment, including its id and
    // customer.
    const auto back = customerpayments::fromSnapshot(r.local);
    QVERIFY(back);
    QCOMPARE(back->id, p.id);
    QCOMPARE(back->customerId, p.customerId);
    QCOMPARE(back->amount, 70.0);
    // The body sends a missing note as an empty string, but the snapshot must bring it back as no
    // note.
    QCOMPARE(back->notes, std::optional<QString>());
    // Compared as milliseconds since the epoch, so the same instant passes whatever time zone the
    // date comes back in.
    QCOMPARE(back->date.toMSecsSinceEpoch(), p.date.toMSecsSinceEpoch());
    // A snapshot with a numeric id and no other fields gives an empty result instead of an
    // exception.
    QVERIFY(!customerpayments::fromSnapshot(Json{{"id", 1}}));
  }

  void anEmptyNameShowsAQuestionMark() {
    // An empty name has no first character to take, so a placeholder stands in for it.
    QCOMPARE(customers::initialOf(QString()), QStringLiteral("?"));
    QCOMPARE(customers::initialOf(QStringLiteral("alice")), QStringLiteral("A"));
  }
};

VARNOK_TEST_MAIN(CustomerRulesTest)
#include "customer_rules_test.moc"

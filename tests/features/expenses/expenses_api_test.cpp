// The expenses and income wire: what an element of the service's lists becomes, which
// answers cannot be read at all, what a create sends, and the rows the outbox gets.
#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/utils/clock.h"
#include "features/expenses/providers/is_sales_income.h"
#include "features/expenses/services/expenses_api.h"
#include "features/expenses/services/income_api.h"
#include "support/test_main.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Compares JSON as text, so that a failed QCOMPARE prints both bodies in full.
QString asText(const Json& value) { return QString::fromStdString(value.dump()); }
Json parsed(const char* text) { return Json::parse(text); }

// 1 March 2024, 10:15 in Nairobi.
QDateTime firstOfMarch() { return QDateTime(QDate(2024, 3, 1), QTime(10, 15)); }

}  // namespace

// The functions under test are static and turn JSON into records or records into JSON, so no
// service, window or event loop is needed. The tests first cover reading (single elements, then
// lists, then bodies that must be refused) and then writing (create bodies and outbox rows), and
// end with the rule that tells sales income from other income.
class ExpensesApiTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void anIncomeSourceIsTheFirstOfSourceCategoryAndTheSalesFlag_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("source");
    QTest::newRow("source wins") << R"({"name":"x","source":"Services","category":"Rent","isSalesIncome":true})"
                                 << "Services";
    // A null source counts as missing, so the category is used next.
    QTest::newRow("null source, a category") << R"({"name":"x","source":null,"category":"Rent"})" << "Rent";
    QTest::newRow("only the flag, true") << R"({"name":"x","isSalesIncome":true})" << "Sales";
    // A false flag gives the same "Other" as no flag at all; only true gives "Sales".
    QTest::newRow("only the flag, false") << R"({"name":"x","isSalesIncome":false})" << "Other";
    QTest::newRow("none of them") << R"({"name":"x"})" << "Other";
  }
  // The elements carry no payment method or notes, so the income gets cash and no notes.
  void anIncomeSourceIsTheFirstOfSourceCategoryAndTheSalesFlag() {
    QFETCH(QString, element);
    QFETCH(QString, source);
    const auto income = IncomeApi::incomeFromMap(Json::parse(element.toStdString()));
    QVERIFY(income);
    QCOMPARE(income->source, source);
    QCOMPARE(income->paymentMethod, PaymentMethod::cash);
    QVERIFY(!income->notes);
  }

  // The element's category is ignored for an expense, which becomes "Other" although "Rent" was
  // sent; for an income the same key would have become the source. The fraction .7 is dropped:
  // rounding would have given 1709277301000.
  void anExpenseReadsItsFourFactsAndIsOtherAndCash() {
    const auto e = ExpensesApi::expenseFromMap(
        parsed(R"({"id":"e1","name":"Water bill","price":850,"timestamp":1709277300999.7,"category":"Rent"})"));
    QVERIFY(e);
    QCOMPARE(e->id, QStringLiteral("e1"));
    QCOMPARE(e->description, QStringLiteral("Water bill"));
    QCOMPARE(e->amount, 850.0);
    QCOMPARE(e->date.toMSecsSinceEpoch(), 1709277300999);  // the fraction cut off
    QCOMPARE(e->category, QStringLiteral("Other"));
    QCOMPARE(e->paymentMethod, PaymentMethod::cash);
  }

  // Of the five elements, one has no name and three are not objects; they are skipped without
  // failing the list. The one that is left has no id and is given one of 36 characters, the length
  // of a UUID with its hyphens. It is made anew at each decode, so the same element read twice has
  // two ids.
  void elementsWithoutANameOrNotObjectsAreLeftOutAndAMissingIdIsMadeAfresh() {
    const Json body = parsed(R"({"expenses":[{"id":"a","price":1},7,"text",{"name":"kept","price":2.5},null]})");
    const auto first = ExpensesApi::decodeExpenses(body);
    const auto second = ExpensesApi::decodeExpenses(body);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.at(0).description, QStringLiteral("kept"));
    QCOMPARE(first.at(0).id.size(), 36);
    QVERIFY(first.at(0).id != second.at(0).id);
  }

  void theListIsNewestFirstAndAnUndatedElementIsDatedNowSoOnTop() {
    // Fixes "now" in 2026, later than both dated elements, so that whatever is dated now has to
    // sort above them.
    const clock_::ScopedFixedClock clock(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
    const auto list = IncomeApi::decodeIncome(parsed(
        R"({"incomes":[{"id":"old","name":"a","timestamp":1709277300000},{"id":"zero","name":"b","timestamp":0},
                       {"id":"new","name":"c","timestamp":1709363700000},{"id":"none","name":"d"}]})"));
    QStringList ids;
    for (const Income& i : list) ids << i.id;
    // "new" is 86,400,000 ms, one day, later than "old".
    QCOMPARE(ids.mid(2), QStringList({QStringLiteral("new"), QStringLiteral("old")}));
    // A timestamp of 0 is treated like a missing one. Both elements get the same moment, so either
    // may come first and only their place in the top two is checked.
    QVERIFY(ids.mid(0, 2).contains(QStringLiteral("zero")) && ids.mid(0, 2).contains(QStringLiteral("none")));
    QCOMPARE(list.at(0).date, clock.at());
  }

  void aBodyWithoutTheListOrWithNullGivesNone_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("absent") << "{}";
    QTest::newRow("null") << R"({"expenses":null})";
    QTest::newRow("empty") << R"({"expenses":[]})";
  }
  void aBodyWithoutTheListOrWithNullGivesNone() {
    QFETCH(QString, body);
    QVERIFY(ExpensesApi::decodeExpenses(Json::parse(body.toStdString())).isEmpty());
  }

  // Unlike a nameless element, which is merely skipped, a value of the wrong kind rejects the body
  // as a whole.
  void aValueOfTheWrongKindOrOutOfRangeFailsTheWholeAnswer_data() {
    QTest::addColumn<QString>("body");
    // The sound element in front does not save the answer. The next row gives the same number as
    // an integer, so both ways of writing it are refused.
    QTest::newRow("timestamp 9e15") << R"({"incomes":[{"name":"ok"},{"name":"x","timestamp":9e15}]})";
    QTest::newRow("timestamp 9000000000000000") << R"({"incomes":[{"name":"x","timestamp":9000000000000000}]})";
    QTest::newRow("name a number") << R"({"incomes":[{"name":5}]})";
    QTest::newRow("price as text") << R"({"incomes":[{"name":"x","price":"250"}]})";
    QTest::newRow("sales flag as text") << R"({"incomes":[{"name":"x","isSalesIncome":"true"}]})";
    // This element would be skipped for having no name, yet its text price still fails the answer.
    QTest::newRow("wrong kind in a nameless element") << R"({"incomes":[{"price":"1"}]})";
    QTest::newRow("list not a list") << R"({"incomes":{"name":"x"}})";
  }
  void aValueOfTheWrongKindOrOutOfRangeFailsTheWholeAnswer() {
    QFETCH(QString, body);
    QVERIFY_THROWS_EXCEPTION(TypeError, IncomeApi::decodeIncome(Json::parse(body.toStdString())));
  }

  void aCreateSendsTheFourFactsWithTheMomentInMilliseconds() {
    Expense e{.id = QStringLiteral("e-1"),
              .category = QStringLiteral("Transport"),
              .description = QStringLiteral("Fare"),
              .amount = 99.99,
              .date = firstOfMarch(),
              .notes = QStringLiteral("to town"),
              .paymentMethod = PaymentMethod::mobile};
    // Category, notes and payment method are set on the expense but are not sent. The timestamp is
    // 07:15 UTC, so the expected text holds only while the local zone is three hours ahead, as
    // Nairobi's is.
    QCOMPARE(QString::fromUtf8(json::dump(ExpensesApi::expenseBody(e))),
             QStringLiteral(R"({"id":"e-1","name":"Fare","price":99.99,"timestamp":1709277300000})"));
    e.amount = 250;
    // A whole amount keeps its decimal point on the wire, "250.0" and not "250".
    QCOMPARE(QString::fromUtf8(json::dump(ExpensesApi::expenseBody(e)["price"])), QStringLiteral("250.0"));
    const Income i{.id = QStringLiteral("i-1"), .source = QStringLiteral("Services"),
                   .description = QStringLiteral("Repair"), .amount = 300, .date = firstOfMarch()};
    QCOMPARE(QString::fromUtf8(json::dump(IncomeApi::incomeBody(i))),
             QStringLiteral(R"({"id":"i-1","name":"Repair","price":300.0,"timestamp":1709277300000})"));
  }

  void theOutboxRowsPostTheBodyAndDeleteTheEntryKeyedApart() {
    const Expense e{.id = QStringLiteral("e-1"), .category = QStringLiteral("Transport"),
                    .description = QStringLiteral("Fare"), .amount = 120, .date = firstOfMarch(),
                    .notes = QStringLiteral("to town"), .paymentMethod = PaymentMethod::mobile};
    const OutboxRecord create = ExpensesApi::createRecord(e, QStringLiteral("g1"), QStringLiteral("u1"));
    // The row takes the id of the expense, the same id that its body sends.
    QCOMPARE(create.id, e.id);
    QCOMPARE(create.method, QStringLiteral("POST"));
    QCOMPARE(create.path, ApiConstants::expenses(QStringLiteral("g1")));
    QCOMPARE(asText(create.body), asText(ExpensesApi::expenseBody(e)));
    // The local snapshot keeps what the body leaves out, so category, notes and payment method
    // come back from it unchanged.
    const auto back = ExpensesApi::fromSnapshot(create.local);
    QVERIFY(back);
    QCOMPARE(back->category, QStringLiteral("Transport"));
    QCOMPARE(back->notes, std::optional<QString>(QStringLiteral("to town")));
    QCOMPARE(back->paymentMethod, PaymentMethod::mobile);
    QCOMPARE(back->date, e.date);

    const OutboxRecord removal = IncomeApi::deleteRecord(QStringLiteral("i-1"), QStringLiteral("g1"), QStringLiteral("u1"));
    QCOMPARE(removal.method, QStringLiteral("DELETE"));
    QCOMPARE(removal.path, ApiConstants::incomeEntry(QStringLiteral("g1"), QStringLiteral("i-1")));
    // The removal has an id of its own, so it cannot be mistaken for the row that creates the same
    // entry.
    QVERIFY(removal.id != QStringLiteral("i-1"));
    QCOMPARE(removal.kind, QString::fromLatin1(IncomeApi::kDeleteKind));
  }

  void salesIncomeIsTheSalesSourceOrADescriptionTheTillWrites_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("sales");
    QTest::newRow("is sold") << "Other" << "Bread is sold to walk-in" << true;
    QTest::newRow("Sold at the start") << "Other" << "Sold 3 items" << true;
    // The source is compared without regard to case or surrounding blanks.
    QTest::newRow("SALES with blanks") << "  SALES " << "Till" << true;
    QTest::newRow("multi-product sale") << "Other" << "Multi-product sale #12" << true;
    // "sold" inside another word does not count, and in the next row a source that merely starts
    // with "Sales" does not either.
    QTest::newRow("Resold") << "Other" << "Resold goods" << false;
    QTest::newRow("Sales Commission") << "Sales Commission" << "Agent" << false;
  }
  void salesIncomeIsTheSalesSourceOrADescriptionTheTillWrites() {
    QFETCH(QString, source);
    QFETCH(QString, description);
    QFETCH(bool, sales);
    QCOMPARE(isSalesIncome(Income{.source = source, .description = description, .amount = 1}), sales);
  }
};

// A Q_OBJECT class declared in a .cpp needs the .moc include that follows, or its meta-object
// would be undefined when the test is linked.
VARNOK_TEST_MAIN(ExpensesApiTest)
#include "expenses_api_test.moc"

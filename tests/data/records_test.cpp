/*
 * Checks the shop's data records: the defaults they fill in, the figures they derive, the copies
 * they make and how strictly they read JSON. Small builders make records with known prices and
 * quantities, which the test slots compare with results worked out by hand. Tests that expect a
 * default date pin the clock before they make a record, because that date comes from the clock.
 * JSON bodies pass through json::parse and then a record's fromJson, so malformed text ends in
 * FormatError and well-formed JSON of the wrong kind in TypeError. Expected dates assume a local
 * zone three hours ahead of UTC.
 */
#include "core/services/api_errors.h"
#include "core/utils/clock.h"
#include "data/models/business_group.h"
#include "data/models/category.h"
#include "data/models/chat_message.h"
#include "data/models/customer.h"
#include "data/models/customer_payment.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/product.h"
#include "data/models/sale.h"
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"
#include "data/models/user_model.h"
#include "support/test_main.h"

#include <QUuid>

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <map>

// Records are found and replaced by id; an operator== would invite comparing by fields.
static_assert(!std::equality_comparable<Product>);
// These checks run in the compiler, so adding an operator== to one of these types stops the build
// instead of failing a test. Tests below therefore compare field by field.
static_assert(!std::equality_comparable<Category>);
static_assert(!std::equality_comparable<Sale>);
static_assert(!std::equality_comparable<SaleItem>);
static_assert(!std::equality_comparable<Customer>);
static_assert(!std::equality_comparable<CustomerPayment>);
static_assert(!std::equality_comparable<Expense>);
static_assert(!std::equality_comparable<Income>);
static_assert(!std::equality_comparable<StockInEntry>);
static_assert(!std::equality_comparable<StockOutEntry>);

namespace {

// The id is fixed, so two products from here share "p1". The fields left out, among them unit,
// barcode, isActive and createdAt, take the record's own defaults, and the defaults test relies on
// that.
Product product(qint64 quantity, qint64 reorderLevel, double buying = 80, double selling = 100) {
  return Product{.id = QStringLiteral("p1"),
                 .name = QStringLiteral("Sugar 1kg"),
                 .description = {},
                 .category = {},
                 .code = QStringLiteral("SG1"),
                 .buyingPrice = buying,
                 .sellingPrice = selling,
                 .wholesalePrice = 90,
                 .specialPrice = 85,
                 .taxRate = 16,
                 .quantity = quantity,
                 .reorderLevel = reorderLevel,
                 .imagePath = std::nullopt};
}

// Sets no id of its own, so the line gets the one SaleItem makes by default; a test below checks
// that it is a UUID.
SaleItem line(qint64 quantity, double unitPrice, double costPrice) {
  return SaleItem{.productId = QStringLiteral("p1"),
                  .productName = QStringLiteral("Sugar 1kg"),
                  .quantity = quantity,
                  .unitPrice = unitPrice,
                  .costPrice = costPrice};
}

// Works the subtotal out from the lines and treats the rest of the total as tax: one line of 2 x
// 100 with a total of 232 gives subtotal 200 and tax 32. The loop has to run before the items are
// moved into the record. A cash sale counts as fully paid, a credit sale starts with nothing paid.
Sale sale(QList<SaleItem> items, double total, SaleType type = SaleType::cash) {
  double subtotal = 0;
  for (const SaleItem& i : items) subtotal += i.amount();
  return Sale{.customerId = std::nullopt,
              .personName = QStringLiteral("Walk-in Customer"),
              .items = std::move(items),
              .subtotal = subtotal,
              .taxAmount = total - subtotal,
              .total = total,
              .amountPaid = type == SaleType::cash ? total : 0,
              .type = type};
}

// Leaves id, totalDebt and isActive unset so that tests can see their defaults.
Customer customer() {
  return Customer{.name = QStringLiteral("Amina"),
                  .phone = QStringLiteral("0712345678"),
                  .email = std::nullopt,
                  .address = std::nullopt,
                  .creditLimit = 500,
                  .notes = std::nullopt};
}

// QUuid also parses the form with braces, which is 38 characters long, so the length check is what
// insists on the bare 36-character form. Text that cannot be parsed gives a null QUuid and is
// refused by isNull.
bool isUuidV4(const QString& id) {
  const QUuid u(id);
  return id.size() == 36 && !u.isNull() && u.version() == QUuid::Random && u.variant() == QUuid::DCE;
}

// Given without a zone, so it is local time. With local time three hours ahead, 14:30 here is the
// same moment as 11:30 UTC in the JSON bodies below.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 30));

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and its
// namesake then runs once for each row. A value streamed into a row must have exactly the column's
// type, which is why whole numbers are wrapped in qint64.
class RecordsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The two states exclude each other: stock at or below zero is out, and stock from one up to the
  // reorder level is low.
  void productStockStateFollowsQuantityAndReorderLevel_data() {
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("reorderLevel");
    QTest::addColumn<bool>("outOfStock");
    QTest::addColumn<bool>("lowStock");
    // Zero is below the level of 10 too, yet it must not be reported as low, so the out-of-stock
    // state takes precedence.
    QTest::newRow("no stock is out, not low") << qint64(0) << qint64(10) << true << false;
    QTest::newRow("negative stock is out") << qint64(-3) << qint64(10) << true << false;
    QTest::newRow("one unit under the level is low") << qint64(1) << qint64(10) << false << true;
    QTest::newRow("exactly the level is low") << qint64(10) << qint64(10) << false << true;
    QTest::newRow("one over the level is neither") << qint64(11) << qint64(10) << false << false;
    // With level 0, a quantity of 1 is already above the level, and 0 would count as out, so no
    // quantity is left that could be low.
    QTest::newRow("level zero is never low") << qint64(1) << qint64(0) << false << false;
  }
  void productStockStateFollowsQuantityAndReorderLevel() {
    QFETCH(qint64, quantity);
    QFETCH(qint64, reorderLevel);
    const Product p = product(quantity, reorderLevel);
    // QTEST compares the value with the named column of the current row, so the expected columns
    // need no QFETCH.
    QTEST(p.isOutOfStock(), "outOfStock");
    QTEST(p.isLowStock(), "lowStock");
  }

  // Margin is the gain divided by the buying price, times 100: from 80 to 100 the gain is 20, and
  // 20 / 80 gives 25. Selling below cost gives a negative margin, not zero.
  void marginIsPercentOverCostAndZeroWithoutCost_data() {
    QTest::addColumn<double>("buying");
    QTest::addColumn<double>("selling");
    QTest::addColumn<double>("margin");
    QTest::newRow("80 to 100") << 80.0 << 100.0 << 25.0;
    QTest::newRow("sold below cost") << 100.0 << 50.0 << -50.0;
    // A gain of 1 on a cost of 3 is 33.33 percent with no rounding. Qt compares doubles with a
    // small tolerance, so the order of multiplying and dividing does not matter here.
    QTest::newRow("unrounded") << 3.0 << 4.0 << 100.0 / 3.0;
    QTest::newRow("no cost") << 0.0 << 100.0 << 0.0;
    QTest::newRow("negative cost") << -5.0 << 100.0 << 0.0;
    // Every ordered comparison with NaN is false, so a guard written as "cost <= 0" would let it
    // through and the margin would be NaN. The guard has to ask for a cost above zero.
    QTest::newRow("cost not a number") << std::nan("") << 100.0 << 0.0;
  }
  void marginIsPercentOverCostAndZeroWithoutCost() {
    QFETCH(double, buying);
    QFETCH(double, selling);
    QTEST(product(1, 1, buying, selling).margin(), "margin");
  }

  // Count and cost are sums over the lines, while profit is the sale's total minus that cost.
  void saleFiguresAddUpItsLines_data() {
    QTest::addColumn<QList<SaleItem>>("items");
    QTest::addColumn<double>("total");
    QTest::addColumn<qint64>("itemCount");
    QTest::addColumn<double>("totalCost");
    QTest::addColumn<double>("totalProfit");
    QTest::newRow("no lines") << QList<SaleItem>{} << 0.0 << qint64(0) << 0.0 << 0.0;
    // 2 x 100 with 16 % tax: the profit keeps the tax in it.
    QTest::newRow("taxed cash sale") << QList<SaleItem>{line(2, 100, 60)} << 232.0 << qint64(2) << 120.0 << 112.0;
    // Units are 3 + 1 = 4, not the number of lines. Cost is 3 x 30 + 1 x 25.5 = 115.5, and the
    // total of 170 leaves 54.5, although the second line alone sells below its cost.
    QTest::newRow("several lines") << QList<SaleItem>{line(3, 50, 30), line(1, 20, 25.5)} << 170.0 << qint64(4) << 115.5
                                   << 54.5;
  }
  void saleFiguresAddUpItsLines() {
    QFETCH(QList<SaleItem>, items);
    QFETCH(double, total);
    const Sale s = sale(items, total);
    QTEST(s.itemCount(), "itemCount");
    QTEST(s.totalCost(), "totalCost");
    QTEST(s.totalProfit(), "totalProfit");
  }

  void lineAmountIsPriceTimesQuantity() { QCOMPARE(line(3, 12.5, 10).amount(), 37.5); }

  // Covers what a record fills in when its maker leaves fields out. Two sales built from equal
  // input must still differ in id, since records are found by it.
  void recordsMadeHereGetFreshUuidsAndTheirDefaults() {
    // Has to exist before the first record is made: createdAt is taken from this clock at
    // construction and is compared with kNow below.
    clock_::ScopedFixedClock clock(kNow);
    const Sale a = sale({line(1, 10, 5)}, 11.6, SaleType::credit);
    const Sale b = sale({line(1, 10, 5)}, 11.6);
    QVERIFY(isUuidV4(a.id));
    QVERIFY(isUuidV4(b.id));
    QVERIFY(a.id != b.id);
    // A sale holds its tax rate as a fraction, 0.16, whereas the product builder above gives the
    // product 16. Code that passes a rate from one to the other has to mind the scale.
    QCOMPARE(a.taxRate, 0.16);
    QCOMPARE(a.discount, 0.0);
    QCOMPARE(a.status, SaleStatus::completed);
    QCOMPARE(a.createdAt, kNow);
    // The payment method of a sale is optional and stays unset, unlike that of an expense or an
    // income, which starts as cash.
    QVERIFY(!a.paymentMethod);

    const Product p = product(1, 1);
    QCOMPARE(p.unit, QStringLiteral("pcs"));
    QVERIFY(p.isActive);
    QVERIFY(!p.barcode);
    QCOMPARE(p.createdAt, kNow);

    const Customer c = customer();
    QVERIFY(isUuidV4(c.id));
    QCOMPARE(c.totalDebt, 0.0);
    QVERIFY(c.isActive);

    const Expense e{.category = QStringLiteral("Rent"), .description = QStringLiteral("March"), .amount = 100};
    QVERIFY(isUuidV4(e.id));
    QCOMPARE(e.paymentMethod, PaymentMethod::cash);
    QCOMPARE(e.date, kNow);
    const Income i{.source = QStringLiteral("Services"), .description = QStringLiteral("Repair"), .amount = 40};
    QVERIFY(isUuidV4(i.id));
    QCOMPARE(i.paymentMethod, PaymentMethod::cash);

    QVERIFY(isUuidV4(Category{.name = QStringLiteral("Drinks")}.id));
    QVERIFY(isUuidV4(line(1, 1, 1).id));
  }

  // The three arguments are the customer's id, the notes and the amount. Id and date are not
  // passed in, so two payments for the same customer and amount remain separate records.
  void customerPaymentAlwaysMakesItsOwnIdAndDate() {
    clock_::ScopedFixedClock clock(kNow);
    const CustomerPayment p(QStringLiteral("c1"), QStringLiteral("part payment"), 250);
    QCOMPARE(p.customerId, QStringLiteral("c1"));
    QCOMPARE(p.notes, std::optional<QString>(QStringLiteral("part payment")));
    QCOMPARE(p.amount, 250.0);
    QCOMPARE(p.date, kNow);
    QVERIFY(isUuidV4(p.id));
    QVERIFY(CustomerPayment(QStringLiteral("c1"), std::nullopt, 250).id != p.id);
  }

  // A copy stands for the same record in a new state: it keeps id and creation time, and the
  // source is left as it was.
  void copiesChangeOnlyTheirOneField() {
    clock_::ScopedFixedClock clock(kNow);
    const Product p = product(5, 2);
    const Product restocked = p.copyWith(9);
    QCOMPARE(restocked.quantity, qint64(9));
    QCOMPARE(restocked.id, p.id);
    QCOMPARE(restocked.sellingPrice, p.sellingPrice);
    QCOMPARE(p.quantity, qint64(5));

    // A total of 108 on a line of 100 fits the rate of 0.08 set next. That rate and the payment
    // method differ from the defaults on purpose, so a copy that dropped them would show 0.16 and
    // no method.
    Sale credit = sale({line(1, 100, 60)}, 108, SaleType::credit);
    credit.taxRate = 0.08;
    credit.paymentMethod = QStringLiteral("mpesa");
    // Moves the clock to 14:31 before copying. Without this step a copy that wrongly took a new
    // creation time would still equal kNow and pass.
    clock.advanceMs(60'000);
    const Sale paid = credit.copyWith(108);
    // The source is checked after the copy to show that paying 108 did not write through to the
    // original.
    QCOMPARE(credit.amountPaid, 0.0);
    QCOMPARE(paid.amountPaid, 108.0);
    QCOMPARE(paid.id, credit.id);
    QCOMPARE(paid.taxRate, 0.08);
    QCOMPARE(paid.paymentMethod, credit.paymentMethod);
    QCOMPARE(paid.createdAt, kNow);

    const Category c{.name = QStringLiteral("Drinks")};
    const Category renamed = c.copyWith(QStringLiteral("Beverages"));
    QCOMPARE(renamed.name, QStringLiteral("Beverages"));
    QCOMPARE(renamed.id, c.id);
    QCOMPARE(renamed.createdAt, c.createdAt);

    const SaleItem item = line(1, 10, 5);
    QCOMPARE(item.copyWith(4).id, item.id);
    QCOMPARE(item.copyWith(4).quantity, qint64(4));

    const Customer amina = customer();
    QCOMPARE(amina.copyWith(75).totalDebt, 75.0);
    QCOMPARE(amina.copyWith(75).id, amina.id);
  }

  // The expected texts are literals, so a changed spelling fails here even though the enumerators
  // still compile.
  void enumNamesAreTheServiceSpelling() {
    QCOMPARE(saleTypeName(SaleType::cash), QStringLiteral("cash"));
    QCOMPARE(saleTypeName(SaleType::credit), QStringLiteral("credit"));
    QCOMPARE(paymentMethodName(PaymentMethod::cash), QStringLiteral("cash"));
    QCOMPARE(paymentMethodName(PaymentMethod::bank), QStringLiteral("bank"));
    QCOMPARE(paymentMethodName(PaymentMethod::mobile), QStringLiteral("mobile"));
  }

  // The first name is the first word, the last name is everything after it, and the initials are
  // the upper-case first letters of the first and the last word. The names themselves keep their
  // case.
  void profileNameSplitsIntoFirstLastAndInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("initials");
    QTest::newRow("one word") << "amina"
                              << "amina"
                              << ""
                              << "A";
    // Blanks at the ends and doubled blanks between words must not yield empty words. The middle
    // word belongs to the last name but not to the initials, so the result is AO and not AW.
    QTest::newRow("three words, loose blanks") << "  amina  wanjiru otieno "
                                               << "amina"
                                               << "wanjiru otieno"
                                               << "AO";
    // With no word to take a letter from, the initials fall back to a question mark, so they are
    // not empty.
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "?";
    QTest::newRow("only blanks") << "   "
                                 << ""
                                 << ""
                                 << "?";
    QTest::newRow("accented") << "élodie durand"
                              << "élodie"
                              << "durand"
                              << "ÉD";
    // This letter takes two QChar units in UTF-16. Taking one unit as the initial would leave half
    // a surrogate pair, so the whole code point has to be taken.
    QTest::newRow("a letter outside the basic plane") << "\U0001D400x y"
                                                      << "\U0001D400x"
                                                      << "y"
                                                      << "\U0001D400Y";
  }
  void profileNameSplitsIntoFirstLastAndInitials() {
    QFETCH(QString, name);
    UserModel m;
    m.name = name;
    QTEST(m.firstName(), "first");
    QTEST(m.lastName(), "last");
    QTEST(m.initials(), "initials");
  }

  // Reads a full profile, writes it back and expects the same JSON, except for a key the record
  // does not know.
  void profileRoundTripsThroughItsJsonAndDropsUnknownKeys() {
    const Json full = json::parse(
        R"({"id":"u1","name":"Amina Otieno","email":"amina@shop.test","phoneNum":"254712345678",)"
        R"("countryCode":"+254","gender":"female","image":"https://i/a.png","photoUrl":"https://i/p.png",)"
        R"("role":"member","accountNumber":"AC-7","isSelected":true,"reviews":{"r1":{"stars":5}},)"
        R"("averageRating":4.5,"totalReviews":3,"isKYCVerified":true,"kycStatus":"verified",)"
        R"("termsAccepted":true,"termsAcceptedTimestamp":1709638200000,"termsVersion":"2.1",)"
        R"("timestamp":1709638200001,"borrowerRating":3.75,"borrowerRatingLevel":"good","totalLoans":4,)"
        R"("completedLoans":3,"defaultedLoans":1,"onTimeRepaymentRate":0.75,"currentFCMToken":"tok",)"
        R"("isGuarantor":true,"guarantorRating":2.5,"createdAt":"2024-03-05T11:30:00.000Z",)"
        R"("updatedAt":"2024-03-06T08:00:00.250Z"})");
    Json withExtra = full;
    // The extra key is added to a copy, so full stays the expected output and a password that came
    // along in an answer would show up in the comparison.
    withExtra["password"] = "pbkdf2$hash";
    const UserModel m = UserModel::fromJson(withExtra);
    QCOMPARE(m.createdAt, QDateTime(QDate(2024, 3, 5), QTime(14, 30)));  // read as local time
    // QDateTime equality compares moments, so the line above would also pass for a value kept in
    // UTC. The time spec needs its own check.
    QCOMPARE(m.createdAt.timeSpec(), Qt::LocalTime);
    // Comparing the dumped text also catches a number that changes its form, such as a count
    // written as 3.0 instead of 3, and a lost fraction such as the .250 seconds of updatedAt.
    QCOMPARE(QString::fromStdString(m.toJson().dump()), QString::fromStdString(full.dump()));
  }

  // A missing key and an explicit null must lead to the same profile, so one set of expectations
  // is run over both bodies.
  void profileReaderDefaultsWhatIsAbsentOrNull() {
    clock_::ScopedFixedClock clock(kNow);
    for (const char* body :
         {"{}", R"({"id":null,"kycStatus":null,"reviews":null,"createdAt":null,"totalLoans":null})"}) {
      const UserModel m = UserModel::fromJson(json::parse(body));
      QCOMPARE(m.id, QString());
      // The status has a default word of its own, while other missing texts such as id and
      // termsVersion become empty strings.
      QCOMPARE(m.kycStatus, QStringLiteral("none"));
      QCOMPARE(m.termsVersion, QString());
      // These fields are optional and stay unset, so callers can tell "not given" from an empty
      // value.
      QVERIFY(!m.reviews && !m.image && !m.phoneNum);
      QCOMPARE(m.totalLoans, qint64(0));
      QCOMPARE(m.averageRating, 0.0);
      QVERIFY(!m.isKYCVerified);
      // Missing dates become the current time, which can be compared exactly only because the
      // clock is pinned.
      QCOMPARE(m.createdAt, kNow);
      QCOMPARE(m.updatedAt, kNow);
      QVERIFY(!m.isMadeFromSession());
      QCOMPARE(m.toJson()["image"].is_null(), true);
    }
  }

  // Ratings accept an integer, and loan counts accept a fraction that is cut toward zero: 3.9
  // becomes 3, and -2.5 becomes -2, where rounding down would give -3.
  void profileReaderTakesAnyNumberWhereTheFieldAllows() {
    const UserModel m = UserModel::fromJson(json::parse(
        R"({"averageRating":4,"totalLoans":3.9,"completedLoans":-2.5,"defaultedLoans":1,"guarantorRating":1})"));
    QCOMPARE(m.averageRating, 4.0);
    QCOMPARE(m.totalLoans, qint64(3));
    QCOMPARE(m.completedLoans, qint64(-2));
    QCOMPARE(m.defaultedLoans, qint64(1));
    QCOMPARE(m.guarantorRating, 1.0);
  }

  // Nothing is converted between kinds: text holding digits is not a number, and 1 is not true.
  void profileReaderRejectsValuesOfTheWrongKind_data() {
    QTest::addColumn<QByteArray>("body");
    // 4.0 has a whole value but is written as a decimal, and this field goes by the written form.
    // The loan counts above are looser and accept 3.9.
    QTest::newRow("decimal review count") << QByteArray(R"({"totalReviews":4.0})");
    QTest::newRow("decimal time stamp") << QByteArray(R"({"timestamp":1.5})");
    QTest::newRow("time stamp as text") << QByteArray(R"({"termsAcceptedTimestamp":"1709638200000"})");
    QTest::newRow("flag as text") << QByteArray(R"({"isSelected":"yes"})");
    QTest::newRow("flag as number") << QByteArray(R"({"isKYCVerified":1})");
    QTest::newRow("name as number") << QByteArray(R"({"name":5})");
    QTest::newRow("phone as number") << QByteArray(R"({"phoneNum":254712345678})");
    QTest::newRow("rating as text") << QByteArray(R"({"averageRating":"4.5"})");
    QTest::newRow("loan count as text") << QByteArray(R"({"totalLoans":"3"})");
    QTest::newRow("reviews as a list") << QByteArray(R"({"reviews":[1]})");
    // The kind is right here, since dates are text, but text that cannot be read as a date is
    // refused with the same error.
    QTest::newRow("date that is not ISO 8601") << QByteArray(R"({"createdAt":"yesterday"})");
    QTest::newRow("date as milliseconds") << QByteArray(R"({"updatedAt":1709638200000})");
    QTest::newRow("not an object") << QByteArray(R"(["u1"])");
  }
  void profileReaderRejectsValuesOfTheWrongKind() {
    QFETCH(QByteArray, body);
    // All the bodies are well-formed JSON, so the error comes from the record's reader and not
    // from the parser.
    QVERIFY_THROWS_EXCEPTION(TypeError, UserModel::fromJson(json::parse(body)));
  }

  // Whatever the parser objects to, callers see the one failure they handle.
  void anAnswerThatIsNotJsonIsAFormatError_data() {
    QTest::addColumn<QByteArray>("body");
    // The largest double is about 1.8e308, so this number is correct JSON grammar but has no value
    // that could hold it.
    QTest::newRow("number beyond a double") << QByteArray(R"({"n":1e400})");
    QTest::newRow("cut off") << QByteArray(R"({"n":)");
    // An ordinary literal is needed because a raw one would not turn \xff into a byte. That byte
    // cannot occur in valid UTF-8.
    QTest::newRow("broken UTF-8") << QByteArray("{\"n\":\"\xff\"}");
  }
  void anAnswerThatIsNotJsonIsAFormatError() {
    QFETCH(QByteArray, body);
    QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(body));
  }

  // An argument that is nullopt or left out means "keep", so this call cannot be used to clear a
  // field. Here name and phone are replaced, and the skipped email stays.
  void profileCopyReplacesOnlyWhatIsGivenAndKeepsTheSessionMark() {
    const UserModel m = UserModel::fromJson(Json{{"id", "u1"},
                                                 {"name", "Amina"},
                                                 {"email", "a@shop.test"},
                                                 {"phoneNum", "2547"},
                                                 {"gender", "female"},
                                                 {"image", "https://i/a.png"}});
    const UserModel renamed = m.copyWith(QStringLiteral("Amina Otieno"), std::nullopt, QStringLiteral("2548"));
    QCOMPARE(renamed.name, QStringLiteral("Amina Otieno"));
    QCOMPARE(renamed.email, QStringLiteral("a@shop.test"));
    QCOMPARE(renamed.phoneNum, std::optional<QString>(QStringLiteral("2548")));
    QCOMPARE(renamed.gender, std::optional<QString>(QStringLiteral("female")));
    QCOMPARE(renamed.image, std::optional<QString>(QStringLiteral("https://i/a.png")));
    QVERIFY(!renamed.isMadeFromSession());

    const UserModel standIn = UserModel::madeFromSession(QStringLiteral("u1"), QStringLiteral("Amina"), QString());
    QVERIFY(standIn.copyWith(QStringLiteral("Other")).isMadeFromSession());
  }

  // Covers the number rules of stock lines: fractions are cut toward zero, absent and null mean
  // the same, and the unit defaults to 1 while the other numbers default to 0.
  void stockLineReadsItsNumbers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("buyingPrice");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("unit");
    QTest::addColumn<qint64>("date");
    QTest::newRow("fraction, integer price")
        << QByteArray(R"({"quantity":5.9,"unit":3,"buying_price":3,"unit_price":4.5,"date":1709638200000})") << 3.0
        << 4.5 << qint64(5) << qint64(3) << qint64(1709638200000);
    QTest::newRow("all absent") << QByteArray("{}") << 0.0 << 0.0 << qint64(0) << qint64(1) << qint64(0);
    QTest::newRow("all null")
        << QByteArray(R"({"quantity":null,"unit":null,"buying_price":null,"unit_price":null,"date":null})") << 0.0
        << 0.0 << qint64(0) << qint64(1) << qint64(0);
    // The date 1.5e3 is parsed as a floating-point number, so whole-number fields here must accept
    // that form as well; it reads as 1500.
    QTest::newRow("a fraction truncates toward zero")
        << QByteArray(R"({"quantity":2.7,"unit":2.9,"date":1.5e3})") << 0.0 << 0.0 << qint64(2) << qint64(2)
        << qint64(1500);
    // The value is 2^64 - 1, which fits only an unsigned 64-bit integer. A plain cast to qint64
    // would turn it into -1, so the reader stops at the largest qint64.
    QTest::newRow("a unit beyond the integer range holds at its end")
        << QByteArray(R"({"unit":18446744073709551615})") << 0.0 << 0.0 << qint64(0)
        << std::numeric_limits<qint64>::max() << qint64(0);
  }
  void stockLineReadsItsNumbers() {
    QFETCH(QByteArray, body);
    const Json object = json::parse(body);
    // Both readers get the same parsed object, so the expected columns checked on the stock-in
    // line also hold for the fields compared with the stock-out line.
    const StockInEntry in = StockInEntry::fromJson(object);
    QTEST(in.buyingPrice, "buyingPrice");
    QTEST(in.unitPrice, "unitPrice");
    QTEST(in.quantity, "quantity");
    QTEST(in.unit, "unit");
    QTEST(in.date, "date");
    // Stock out lines come in the same shape and read the same way.
    const StockOutEntry out = StockOutEntry::fromJson(object);
    QCOMPARE(out.quantity, in.quantity);
    QCOMPARE(out.unit, in.unit);
    QCOMPARE(out.buyingPrice, in.buyingPrice);
  }

  // Keys with underscores map to the record's own names, as measuring_unit does to measuringUnit,
  // and the date in milliseconds becomes local time.
  void stockLineKeepsItsTexts() {
    const auto e = StockOutEntry::fromJson(
        json::parse(R"({"id":"s1","product_id":"p1","name":"Sugar","measuring_unit":"kg","date":1709638200000})"));
    QCOMPARE(e.id, QStringLiteral("s1"));
    QCOMPARE(e.name, QStringLiteral("Sugar"));
    QCOMPARE(e.measuringUnit, QStringLiteral("kg"));
    QCOMPARE(e.dateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 30)));  // Nairobi time
    QCOMPARE(e.dateTime().timeSpec(), Qt::LocalTime);
    // For texts, null and absent both become an empty string: name is null here, and
    // measuring_unit is missing.
    const auto blank = StockInEntry::fromJson(json::parse(R"({"id":null,"name":null})"));
    QCOMPARE(blank.id, QString());
    QCOMPARE(blank.measuringUnit, QString());
  }

  // In most rows a single key has the wrong kind beside a good id, which shows that one bad key
  // fails the whole line and is not replaced by its default.
  void stockLineWithAFieldOfAnotherKindCannotBeRead_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("numeric id") << QByteArray(R"({"id":42,"name":"Sugar"})");
    QTest::newRow("boolean product id") << QByteArray(R"({"id":"s1","product_id":true})");
    QTest::newRow("list name") << QByteArray(R"({"id":"s1","name":[]})");
    QTest::newRow("object measuring unit") << QByteArray(R"({"id":"s1","measuring_unit":{}})");
    QTest::newRow("price as text") << QByteArray(R"({"id":"s1","buying_price":"3.5"})");
    QTest::newRow("price as a boolean") << QByteArray(R"({"id":"s1","unit_price":true})");
    QTest::newRow("quantity as text") << QByteArray(R"({"id":"s1","quantity":"7"})");
    QTest::newRow("unit as text") << QByteArray(R"({"id":"s1","unit":"3"})");
    QTest::newRow("date as text") << QByteArray(R"({"id":"s1","date":"1"})");
    QTest::newRow("not an object") << QByteArray(R"(["s1"])");
  }
  void stockLineWithAFieldOfAnotherKindCannotBeRead() {
    QFETCH(QByteArray, body);
    // Parsed outside the checks below, so they cover the two readers alone.
    const Json object = json::parse(body);
    QVERIFY_THROWS_EXCEPTION(TypeError, StockInEntry::fromJson(object));
    QVERIFY_THROWS_EXCEPTION(TypeError, StockOutEntry::fromJson(object));
  }

  // Whatever the record, a key of another kind fails the read with the same error, naming
  // the record and the key, so every answer that holds it is refused alike.
  void aKeyOfAnotherKindFailsEveryRecordAlike_data() {
    // The record column selects the reader in the test's map and is also the first word of the
    // expected message. It is the name used in messages, such as "user" for UserModel, not the
    // type's name.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // Converts the plain literals to the exact column types, which keeps the rows below readable.
    const auto row = [](const char* tag, const char* record, const char* body, const char* error) {
      QTest::newRow(tag) << QString::fromLatin1(record) << QByteArray(body) << QString::fromLatin1(error);
    };
    row("group flag as a number", "BusinessGroup", R"({"isGroup":1})", "BusinessGroup.isGroup is not true or false");
    row("group time stamp as text", "BusinessGroup", R"({"timestamp":"5"})",
        "BusinessGroup.timestamp is not a whole number");
    row("group name as a number", "BusinessGroup", R"({"name":5})", "BusinessGroup.name is not text");
    row("group not an object", "BusinessGroup", "[1]", "BusinessGroup is not an object");
    row("member role as a number", "GroupMember", R"({"role":7})", "GroupMember.role is not text");
    row("user flag as text", "user", R"({"isSelected":"yes"})", "user.isSelected is not true or false");
    row("user rating as text", "user", R"({"averageRating":"4.5"})", "user.averageRating is not a number");
    // The wording follows the rule of the field: strict counts and time stamps say "whole number",
    // while fields that accept fractions say "number".
    row("user review count as a decimal", "user", R"({"totalReviews":4.0})", "user.totalReviews is not a whole number");
    row("user name as a number", "user", R"({"name":5})", "user.name is not text");
    row("user date as a number", "user", R"({"createdAt":1709638200000})", "user.createdAt is not text");
    row("user not an object", "user", "[1]", "user is not an object");
    row("message flag as text", "ChatMessage", R"({"isPoll":"true"})", "ChatMessage.isPoll is not true or false");
    row("message not an object", "ChatMessage", "[1]", "ChatMessage is not an object");
    row("stock line price as text", "stock line", R"({"buying_price":"3.5"})",
        "stock line.buying_price is not a number");
    row("stock line quantity as a boolean", "stock line", R"({"quantity":true})",
        "stock line.quantity is not a number");
    // A stock line's date may be written as a fraction, so it is reported as "not a number",
    // unlike the group's time stamp above.
    row("stock line date as text", "stock line", R"({"date":"1"})", "stock line.date is not a number");
    row("stock line not an object", "stock line", "[1]", "stock line is not an object");
  }
  void aKeyOfAnotherKindFailsEveryRecordAlike() {
    QFETCH(QString, record);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    const Json object = json::parse(body);
    // The lambdas hold object by reference and run before this function ends. The results are
    // discarded because only the error matters.
    const std::map<QString, std::function<void()>> reads{
        {QStringLiteral("BusinessGroup"), [&] { (void)BusinessGroup::fromJson(object); }},
        {QStringLiteral("GroupMember"), [&] { (void)GroupMember::fromJson(object); }},
        {QStringLiteral("user"), [&] { (void)UserModel::fromJson(object); }},
        {QStringLiteral("ChatMessage"), [&] { (void)ChatMessage::fromJson(object); }},
        {QStringLiteral("stock line"), [&] { (void)StockInEntry::fromJson(object); }},
    };
    // Stays empty when a reader throws nothing, so accepting a bad key fails the comparison below
    // instead of passing unnoticed.
    QString thrown;
    try {
      // An unknown record name makes at() throw std::out_of_range, which lands in the second
      // handler and shows up as a mismatch.
      reads.at(record)();
    } catch (const TypeError& e) {
      thrown = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
      // The prefix keeps an error of another type from matching, even if its text were the
      // expected one.
      thrown = QStringLiteral("another error: ") + QString::fromUtf8(e.what());
    }
    QCOMPARE(thrown, error);
  }
};

// Q_OBJECT is used inside a .cpp file, so the generated .moc has to be included after the class.
VARNOK_TEST_MAIN(RecordsTest)
#include "records_test.moc"

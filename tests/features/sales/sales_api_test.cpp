// Reading the service's sale records and writing the sale post, on literals.
#include "core/services/api_errors.h"
#include "core/utils/clock.h"
#include "features/sales/services/sales_api.h"
#include "support/test_main.h"

#include <QTimeZone>

// Pins how the service's sale JSON becomes Sale values and how a Sale becomes the JSON that is
// posted or kept, all on literals. The reading tests start from one complete record, change or
// drop keys through record(), and pass it to saleFromMap for one sale or in a "sales" array to
// decodeSales. The last two tests run the other way, from a Sale to the post's text or to a
// snapshot and back. Tables carry the changes as Json columns, so the type is declared to Qt's
// meta-type system here.
Q_DECLARE_METATYPE(Json)

namespace {

QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// 100,000 seconds after the date in record(), so a sale stamped with this time is newer than one
// that keeps the record's own date.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'765'800'000'000LL, QTimeZone::utc());

// A null in `changes` removes the key and any other value replaces or adds it, so a key that is
// present but null cannot be made here. Unchanged, the record is 2 x 60, which is where the 120 in
// the tests comes from.
Json record(Json changes) {
  Json r{{"id", "r1"},         {"product_id", "p1"}, {"name", "Milk"},
         {"unit_price", 60.0}, {"quantity", 2},      {"date", 1'765'700'000'000LL}};
  for (auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      r.erase(key);
    } else {
      r[key] = value;
    }
  }
  return r;
}

}  // namespace

class SalesApiTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aRecordWithoutIdProductOrNameIsSkipped_data() {
    QTest::addColumn<QString>("missing");
    QTest::newRow("id") << "id";
    QTest::newRow("product_id") << "product_id";
    QTest::newRow("name") << "name";
  }
  void aRecordWithoutIdProductOrNameIsSkipped() {
    QFETCH(QString, missing);
    // The complete second record shows that a missing key costs one record and not the whole
    // answer; checking its id shows that the right one was dropped.
    const Json body{{"sales", Json::array({record({{missing.toStdString(), nullptr}}), record({{"id", "r2"}})})}};
    const auto sales = SalesApi::decodeSales(body);
    QCOMPARE(sales.size(), 1);
    QCOMPARE(sales.at(0).id, QStringLiteral("r2"));
  }

  void paymentStatusAndIsCreditGiveTypeAndAmountPaid_data() {
    QTest::addColumn<Json>("flags");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<double>("paid");
    QTest::newRow("neither: paid cash") << Json::object() << false << 120.0;
    // Without isCredit the payment status decides the type: unpaid reads as credit. The last row
    // shows that an explicit isCredit of false wins over that.
    QTest::newRow("unpaid alone: unpaid credit") << Json{{"paymentStatus", false}} << true << 0.0;
    QTest::newRow("paid credit") << Json{{"paymentStatus", true}, {"isCredit", true}} << true << 120.0;
    QTest::newRow("unpaid cash") << Json{{"paymentStatus", false}, {"isCredit", false}} << false << 0.0;
  }
  void paymentStatusAndIsCreditGiveTypeAndAmountPaid() {
    QFETCH(Json, flags);
    QFETCH(bool, credit);
    QFETCH(double, paid);
    const auto sale = SalesApi::saleFromMap(record(flags));
    QVERIFY(sale);
    QCOMPARE(sale->type == SaleType::credit, credit);
    QCOMPARE(sale->amountPaid, paid);
  }

  // A record of 2 x 60 that says what it owes in all and how much of it is paid.
  void aRecordsDueAndPaidAmountsGiveItsTaxAndAPartPayment_data() {
    QTest::addColumn<Json>("figures");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("paid");
    QTest::newRow("neither: the lines' sum, unpaid") << Json{{"paymentStatus", false}} << 120.0 << 0.0 << 0.0;
    // The tax is what the due amount holds beyond the lines: 139.2 - 120 = 19.2.
    QTest::newRow("its share of 16 % tax, unpaid")
        << Json{{"paymentStatus", false}, {"amountDue", 139.2}, {"amountPaid", 0}} << 139.2 << 19.2 << 0.0;
    QTest::newRow("paid in part") << Json{{"paymentStatus", false}, {"amountDue", 139.2}, {"amountPaid", 50.5}} << 139.2
                                  << 19.2 << 50.5;
    QTest::newRow("paid in part, without its due")
        << Json{{"paymentStatus", false}, {"isCredit", true}, {"amountPaid", 30}} << 120.0 << 0.0 << 30.0;
    QTest::newRow("paid: all of it, whatever is settled")
        << Json{{"paymentStatus", true}, {"amountDue", 139.2}, {"amountPaid", 10}} << 139.2 << 19.2 << 139.2;
    // What is settled is capped at the total: 500 against 120 gives 120.
    QTest::newRow("more settled than due: no more than due")
        << Json{{"paymentStatus", false}, {"amountDue", 120}, {"amountPaid", 500}} << 120.0 << 0.0 << 120.0;
  }
  void aRecordsDueAndPaidAmountsGiveItsTaxAndAPartPayment() {
    QFETCH(Json, figures);
    QFETCH(double, total);
    QFETCH(double, tax);
    QFETCH(double, paid);
    const auto sale = SalesApi::saleFromMap(record(figures));
    QVERIFY(sale);
    QCOMPARE(sale->subtotal, 120.0);
    QCOMPARE(sale->total, total);
    // QCOMPARE allows doubles a tiny relative error, which 139.2 - 120 needs; against 0.0 it
    // allows none.
    QCOMPARE(sale->taxAmount, tax);
    QCOMPARE(sale->amountPaid, paid);
    QVERIFY_THROWS_EXCEPTION(TypeError, SalesApi::saleFromMap(record({{"amountPaid", "30"}})));
  }

  void absentNumbersTakeTheirDefaultsAndALineIsTaxFree() {
    clock_::ScopedFixedClock at(kNow);
    // No quantity reads as 1 and no price as 0, so the total is 0. The 16 % rate is still set
    // although no tax was charged.
    const auto sale = SalesApi::saleFromMap(record({{"quantity", nullptr}, {"unit_price", nullptr}}));
    QCOMPARE(sale->items.size(), 1);
    QCOMPARE(sale->items.at(0).quantity, 1);
    QCOMPARE(sale->total, 0.0);
    QCOMPARE(sale->taxAmount, 0.0);
    QCOMPARE(sale->taxRate, 0.16);
    QVERIFY(!sale->customerId);

    // 3.9 is cut to 3, not rounded to 4, giving 3 x 60 = 180, and an empty customerId reads as no
    // customer. The cost is accepted as buying_price here and as costPrice below.
    const auto priced = SalesApi::saleFromMap(record({{"quantity", 3.9}, {"buying_price", 40}, {"customerId", ""}}));
    QCOMPARE(priced->items.at(0).quantity, 3);
    QCOMPARE(priced->items.at(0).costPrice, 40.0);
    QCOMPARE(priced->subtotal, 180.0);
    QVERIFY(!priced->customerId);
    QCOMPARE(SalesApi::saleFromMap(record({{"costPrice", 41.5}}))->items.at(0).costPrice, 41.5);
  }

  void aMissingZeroOrNegativeDateIsTheTimeOfReadingAndSortsFirst_data() {
    QTest::addColumn<Json>("date");
    // record() turns this null into a missing key, so the row covers absence.
    QTest::newRow("absent") << Json(nullptr);
    QTest::newRow("zero") << Json(0);
    QTest::newRow("negative") << Json(-5);
  }
  void aMissingZeroOrNegativeDateIsTheTimeOfReadingAndSortsFirst() {
    QFETCH(Json, date);
    clock_::ScopedFixedClock at(kNow);
    const Json body{{"sales", Json::array({record({{"id", "dated"}}), record({{"id", "undated"}, {"date", date}})})}};
    const auto sales = SalesApi::decodeSales(body);
    // The undated record comes second in the answer and first in the result, because kNow is later
    // than the other's date.
    QCOMPARE(sales.at(0).id, QStringLiteral("undated"));
    QCOMPARE(sales.at(0).createdAt, kNow);
  }

  void aValueOfTheWrongKindFailsTheWholeAnswer_data() {
    QTest::addColumn<Json>("bad");
    QTest::newRow("id as number") << Json{{"id", 42}};
    QTest::newRow("quantity as text") << Json{{"quantity", "2"}};
    QTest::newRow("paymentStatus as number") << Json{{"paymentStatus", 1}};
    QTest::newRow("customerId as number") << Json{{"customerId", 7}};
  }
  void aValueOfTheWrongKindFailsTheWholeAnswer() {
    QFETCH(Json, bad);
    // One sound record beside the bad one: unlike a missing key, a value of the wrong kind throws
    // for both instead of skipping one. Text "2" is not parsed and 1 is not taken as true.
    const Json body{{"sales", Json::array({record({{"id", "fine"}}), record(bad)})}};
    QVERIFY_THROWS_EXCEPTION(TypeError, SalesApi::decodeSales(body));
  }

  void anAnswerWithoutSalesIsEmptyAndNonObjectsAreIgnored() {
    QVERIFY(SalesApi::decodeSales(Json::object()).isEmpty());
    QCOMPARE(SalesApi::decodeSales(Json{{"sales", Json::array({1, "x", record({})})}}).size(), 1);
    QVERIFY_THROWS_EXCEPTION(TypeError, SalesApi::decodeSales(Json{{"sales", "none"}}));
  }

  void thePostBodyHasItsKeysInOrderAndTheFiguresWithTaxLast() {
    const Sale sale{.customerId = QStringLiteral("c1"),
                    .personName = QStringLiteral("Alice"),
                    .items = {SaleItem{.productId = QStringLiteral("p1"),
                                       .productName = QStringLiteral("Milk"),
                                       .quantity = 2,
                                       .unitPrice = 60,
                                       .costPrice = 45},
                              SaleItem{.productId = QStringLiteral("gone"),
                                       .productName = QStringLiteral("Old"),
                                       .quantity = 1,
                                       .unitPrice = 10,
                                       .costPrice = 5}},
                    .subtotal = 130,
                    .taxAmount = 20.8,
                    .total = 150.8,
                    .amountPaid = 0,
                    .type = SaleType::credit,
                    .paymentMethod = QStringLiteral("mpesa")};
    // The stock map knows p1 alone, so the line of "gone" is written with a null remainingStock.
    // amountPaid is not in the body.
    const Json body = SalesApi::saleBody(sale, {{QStringLiteral("p1"), 8}});
    // Compared as one text because the order of the keys and the form of the numbers are part of
    // what is tested: quantity is whole, prices carry a decimal.
    QCOMPARE(QString::fromStdString(body.dump()),
             QStringLiteral(
                 R"({"items":[{"productId":"p1","productName":"Milk","unitPrice":60.0,"costPrice":45.0,)"
                 R"("quantity":2,"remainingStock":8},{"productId":"gone","productName":"Old","unitPrice":10.0,)"
                 R"("costPrice":5.0,"quantity":1,"remainingStock":null}],"isCredit":true,"customerId":"c1",)"
                 R"("personName":"Alice","paymentMethod":"mpesa","subtotal":130.0,"taxAmount":20.8,"total":150.8})"));

    Sale walkIn = sale;
    walkIn.customerId.reset();
    walkIn.personName.clear();
    walkIn.paymentMethod.reset();
    walkIn.type = SaleType::cash;
    // A missing customer is sent as an empty text and a missing name as the walk-in label, but a
    // missing payment method leaves its key out.
    const Json plain = SalesApi::saleBody(walkIn, {});
    QCOMPARE(asText(plain["customerId"]), asText(Json("")));
    QCOMPARE(asText(plain["personName"]), asText(Json("Walk-in Customer")));
    QCOMPARE(asText(plain["isCredit"]), asText(Json(false)));
    QVERIFY(!plain.contains("paymentMethod"));
  }

  void aSnapshotReadsBackAsTheSameSale() {
    const Sale sale{.customerId = std::nullopt,
                    .personName = QStringLiteral("Walk-in Customer"),
                    .items = {SaleItem{.productId = QStringLiteral("p1"),
                                       .productName = QStringLiteral("Milk"),
                                       .quantity = 3,
                                       .unitPrice = 0.1,
                                       .costPrice = 0.05}},
                    .subtotal = 0.3,
                    .taxRate = 0.075,
                    .taxAmount = 0.02,
                    .total = 0.32,
                    .amountPaid = 0.32,
                    .type = SaleType::cash,
                    .createdAt = kNow.toLocalTime()};
    const auto back = SalesApi::fromSnapshot(SalesApi::snapshot(sale));
    QVERIFY(back);
    // Figures such as 0.1 and 0.3 have no exact binary form, so equal texts show that nothing is
    // lost on the way. A field the snapshot left out would not show here, which is why the item's
    // id is checked directly.
    QCOMPARE(asText(SalesApi::snapshot(*back)), asText(SalesApi::snapshot(sale)));
    QCOMPARE(back->items.at(0).id, sale.items.at(0).id);
    // An id of the wrong kind gives no sale rather than an exception, unlike decodeSales.
    QVERIFY(!SalesApi::fromSnapshot(Json{{"id", 5}}));
  }
};

VARNOK_TEST_MAIN(SalesApiTest)
#include "sales_api_test.moc"

// The strict field readers every area's records go through: absent and null are none, a
// key of another JSON kind fails with the record and the key named.
#include "core/services/api_errors.h"
#include "core/utils/json.h"
#include "core/utils/json_fields.h"
#include "support/test_main.h"

#include <limits>

// Qt Test calls each private slot as a test and skips those ending in _data, which fill the table
// for the slot of the same name. That slot then runs once per row and reads its columns with
// QFETCH, so a column's name and type must match in both.
class JsonFieldsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One key holds null and the other is not in the record. The readers give optionals, so ! asks
  // whether there is a value at all: a reader that answered 0 for null would fail here.
  void absentAndNullAreNoneForEveryKind() {
    const Json record = Json::parse(R"({"n": null})");
    for (const char* key : {"n", "missing"}) {
      QVERIFY(!jsonfield::text(record, key, "sale"));
      QVERIFY(!jsonfield::number(record, key, "sale"));
      QVERIFY(!jsonfield::flag(record, key, "sale"));
      QVERIFY(!jsonfield::wholeClamped(record, key, "sale"));
    }
  }

  void aKeyOfAnotherKindNamesTheRecordAndTheKey_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("reader");  // 0 text, 1 number, 2 flag, 3 whole
    QTest::addColumn<QString>("message");
    QTest::newRow("a number for text") << R"({"k": 7})" << 0 << "sale.k is not text";
    QTest::newRow("text for a number") << R"({"k": "7"})" << 1 << "sale.k is not a number";
    // A flag is not read from a number, so 1 does not pass for true.
    QTest::newRow("1 for a flag") << R"({"k": 1})" << 2 << "sale.k is not true or false";
    QTest::newRow("a list for a whole number") << R"({"k": []})" << 3 << "sale.k is not a number";
  }
  void aKeyOfAnotherKindNamesTheRecordAndTheKey() {
    QFETCH(QString, body);
    QFETCH(int, reader);
    QFETCH(QString, message);
    const Json record = Json::parse(body.toStdString());
    try {
      // The row's reader number picks the call, and whatever is not 0, 1 or 2 goes to the
      // whole-number reader.
      switch (reader) {
        case 0: (void)jsonfield::text(record, "k", "sale"); break;
        case 1: (void)jsonfield::number(record, "k", "sale"); break;
        case 2: (void)jsonfield::flag(record, "k", "sale"); break;
        default: (void)jsonfield::wholeClamped(record, "k", "sale"); break;
      }
      // Reached only when the reader returned instead of throwing.
      QFAIL("no TypeError");
    } catch (const TypeError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), message);
    }
  }

  // The cut goes toward zero, so -7.9 gives -7 and not -8. A qint64 ends near 9.22e18, so 1e19 is
  // held at the largest value.
  void aWholeNumberCutsTheFractionAndHoldsAtTheRangeEnds_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("7.9") << R"({"k": 7.9})" << qint64(7);
    QTest::newRow("-7.9") << R"({"k": -7.9})" << qint64(-7);
    QTest::newRow("an integer") << R"({"k": 12})" << qint64(12);
    QTest::newRow("1e19") << R"({"k": 1e19})" << std::numeric_limits<qint64>::max();
    QTest::newRow("-1e19") << R"({"k": -1e19})" << std::numeric_limits<qint64>::min();
    // Converted straight to qint64, this value would wrap to -1, so the row tells holding at the
    // end from wrapping.
    QTest::newRow("2^64 - 1") << R"({"k": 18446744073709551615})" << std::numeric_limits<qint64>::max();
  }
  void aWholeNumberCutsTheFractionAndHoldsAtTheRangeEnds() {
    QFETCH(QString, body);
    QFETCH(qint64, expected);
    QCOMPARE(jsonfield::wholeClamped(Json::parse(body.toStdString()), "k", "sale"), std::optional<qint64>(expected));
  }

  // The bounds the service keeps: 0 to 10^12 for money, 0 to 10^9 units, and as far below
  // 0 for a figure that may be negative. NaN and the infinities are outside every bound.
  void amountsAndCountsHoldToTheServicesBounds_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("mayBeNegative");
    QTest::addColumn<bool>("amount");  // read as an amount
    QTest::addColumn<bool>("count");   // read as a count
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0") << 0.0 << false << true << true;
    QTest::newRow("12.5") << 12.5 << false << true << true;
    QTest::newRow("10^9") << 1e9 << false << true << true;
    QTest::newRow("10^9 + 1") << 1e9 + 1 << false << true << false;
    QTest::newRow("10^12") << 1e12 << false << true << false;
    // Doubles near 10^12 lie about 0.0001 apart, so the added 0.01 is not rounded away and the
    // value really is past the bound.
    QTest::newRow("10^12 + 0.01") << 1e12 + 0.01 << false << false << false;
    QTest::newRow("1e21") << 1e21 << false << false << false;
    QTest::newRow("1e308") << 1e308 << false << false << false;
    QTest::newRow("NaN") << nan << false << false << false;
    QTest::newRow("infinity") << inf << false << false << false;
    QTest::newRow("-5") << -5.0 << false << false << false;
    // Cutting the fraction first would give 0, which is within bounds, so a count has to be
    // checked before it is cut.
    QTest::newRow("-0.5") << -0.5 << false << false << false;
    QTest::newRow("-5 where it may be negative") << -5.0 << true << true << true;
    QTest::newRow("-10^12 where it may be negative") << -1e12 << true << true << false;
    QTest::newRow("-1e21 where it may be negative") << -1e21 << true << false << false;
    QTest::newRow("-infinity where it may be negative") << -inf << true << false << false;
    // Every ordered comparison with NaN is false, so a check that only asks whether the value is
    // below or above a bound would let it through.
    QTest::newRow("NaN where it may be negative") << nan << true << false << false;
  }
  void amountsAndCountsHoldToTheServicesBounds() {
    QFETCH(double, value);
    QFETCH(bool, mayBeNegative);
    QFETCH(bool, amount);
    QFETCH(bool, count);
    const auto sign = mayBeNegative ? jsonfield::Sign::Either : jsonfield::Sign::NotNegative;
    // Built from the double itself, since JSON text has no way to write NaN or an infinity.
    const Json record{{"k", value}};
    QCOMPARE(jsonfield::isAmount(value, sign), amount);
    // Makes a yes or no of a reader: true when it gives a value, false on a TypeError or an empty
    // result. Any other exception passes through and fails the test.
    const auto reads = [](const auto& read) {
      try {
        return read().has_value();
      } catch (const TypeError&) {
        return false;
      }
    };
    QCOMPARE(reads([&] { return jsonfield::amount(record, "k", "sale", sign); }), amount);
    QCOMPARE(reads([&] { return jsonfield::quantity(record, "k", "sale", sign); }), count);
  }

  // No sign is passed, so this also holds the default to refusing negatives. The message spells
  // the upper bound out in digits, not as 1e+12.
  void aFigureOutOfBoundsNamesTheRecordAndTheKey() {
    try {
      (void)jsonfield::amount(Json{{"unit_price", -5}}, "unit_price", "sale");
      QFAIL("no TypeError");
    } catch (const TypeError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("sale.unit_price is not an amount from 0 to 1000000000000"));
    }
  }

  void aCountCutsTheFractionAndTakesWholeNumbersOfEveryKind_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("7.9") << R"({"k": 7.9})" << qint64(7);
    QTest::newRow("an integer") << R"({"k": 12})" << qint64(12);
    // The upper bound itself is still a count.
    QTest::newRow("10^9") << R"({"k": 1000000000})" << qint64(1000000000);
  }
  void aCountCutsTheFractionAndTakesWholeNumbersOfEveryKind() {
    QFETCH(QString, body);
    QFETCH(qint64, expected);
    QCOMPARE(jsonfield::quantity(Json::parse(body.toStdString()), "k", "sale"), std::optional<qint64>(expected));
    // wholeClamped holds this same number at the largest qint64, while a count out of bounds is
    // refused.
    QVERIFY_THROWS_EXCEPTION(TypeError,
                             (void)jsonfield::quantity(Json::parse(R"({"k": 18446744073709551615})"), "k", "sale"));
  }

  // A literal past the range of a double never reaches a reader as infinity: the body
  // fails as a whole, as one that is not JSON does.
  void aLiteralPastTheRangeOfADoubleFailsTheBody() {
    QVERIFY_THROWS_EXCEPTION(FormatError, (void)json::parse(QByteArrayLiteral(R"({"total": 1e999})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, (void)json::parse(QByteArrayLiteral(R"({"total": -1e999})")));
    // Just under the largest double, about 1.8e308, so the body parses, though the amount reader
    // would refuse such a figure.
    QCOMPARE(json::parse(QByteArrayLiteral(R"({"total": 1e308})"))["total"].get<double>(), 1e308);
  }
};

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code from there.
VARNOK_TEST_MAIN(JsonFieldsTest)
#include "json_fields_test.moc"

// The strict field readers every area's records go through: absent and null are none, a
// key of another JSON kind fails with the record and the key named.
#include "core/services/api_errors.h"
#include "core/utils/json_fields.h"
#include "support/test_main.h"

#include <limits>

class JsonFieldsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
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
    QTest::newRow("1 for a flag") << R"({"k": 1})" << 2 << "sale.k is not true or false";
    QTest::newRow("a list for a whole number") << R"({"k": []})" << 3 << "sale.k is not a number";
  }
  void aKeyOfAnotherKindNamesTheRecordAndTheKey() {
    QFETCH(QString, body);
    QFETCH(int, reader);
    QFETCH(QString, message);
    const Json record = Json::parse(body.toStdString());
    try {
      switch (reader) {
        case 0: (void)jsonfield::text(record, "k", "sale"); break;
        case 1: (void)jsonfield::number(record, "k", "sale"); break;
        case 2: (void)jsonfield::flag(record, "k", "sale"); break;
        default: (void)jsonfield::wholeClamped(record, "k", "sale"); break;
      }
      QFAIL("no TypeError");
    } catch (const TypeError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), message);
    }
  }

  void aWholeNumberCutsTheFractionAndHoldsAtTheRangeEnds_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("7.9") << R"({"k": 7.9})" << qint64(7);
    QTest::newRow("-7.9") << R"({"k": -7.9})" << qint64(-7);
    QTest::newRow("an integer") << R"({"k": 12})" << qint64(12);
    QTest::newRow("1e19") << R"({"k": 1e19})" << std::numeric_limits<qint64>::max();
    QTest::newRow("-1e19") << R"({"k": -1e19})" << std::numeric_limits<qint64>::min();
    QTest::newRow("2^64 - 1") << R"({"k": 18446744073709551615})" << std::numeric_limits<qint64>::max();
  }
  void aWholeNumberCutsTheFractionAndHoldsAtTheRangeEnds() {
    QFETCH(QString, body);
    QFETCH(qint64, expected);
    QCOMPARE(jsonfield::wholeClamped(Json::parse(body.toStdString()), "k", "sale"), std::optional<qint64>(expected));
  }
};

VARNOK_TEST_MAIN(JsonFieldsTest)
#include "json_fields_test.moc"

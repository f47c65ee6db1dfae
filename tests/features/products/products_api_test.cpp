// The product record on the wire: what the reader keeps, skips and refuses, and what the
// writer sends, read from literal answers.
#include "core/services/api_errors.h"
#include "core/utils/clock.h"
#include "features/products/services/products_api.h"
#include "support/test_main.h"

namespace {

// Feeds literal JSON through ProductsApi and checks both directions of the product record. The
// reading cases parse text and pass it to readProducts, which either gives a list sorted by name
// or throws TypeError for the whole answer. The writing cases compare the dumped text with a
// literal string, so key order and number form count as well as values. A round trip then joins
// the two directions, and a fixed clock stands in for the time a record without a usable date
// receives.
Json answer(const char* text) { return Json::parse(text); }

// Reduces a list to its names in list order, so a single comparison checks which records were kept
// and how they were sorted.
QStringList names(const QList<Product>& products) {
  QStringList out;
  for (const Product& p : products) out << p.name;
  return out;
}

}  // namespace

class ProductsApiTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theReaderKeepsSkipsOrRefusesAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");  // names in order
    QTest::addColumn<bool>("fails");

    // Tea comes before Milk in the body and after it in the expected list, because the reader
    // sorts by name. The two records between them drop out, one for want of a name, the other for
    // want of an id.
    QTest::newRow("records without a name or an id are skipped")
        << QByteArray(R"({"products":[{"id":"1","name":"Tea"},{"id":"2"},{"name":"No id"},{"id":"3","name":"Milk"}]})")
        << QStringList{"Milk", "Tea"} << false;
    QTest::newRow("elements that are not objects are skipped")
        << QByteArray(R"({"products":[7,"x",null,{"id":"1","name":"Tea"}]})") << QStringList{"Tea"} << false;
    // The well-formed Tea record is lost along with the bad one: a wrong type gives an exception,
    // not a shorter list.
    QTest::newRow("a numeric id fails the whole answer")
        << QByteArray(R"({"products":[{"id":"1","name":"Tea"},{"id":2,"name":"Milk"}]})") << QStringList{} << true;
    QTest::newRow("a price as text fails the whole answer")
        << QByteArray(R"({"products":[{"id":"1","name":"Tea","unit_price":"60"}]})") << QStringList{} << true;
    QTest::newRow("isActive as text fails the whole answer")
        << QByteArray(R"({"products":[{"id":"1","name":"Tea","isActive":"yes"}]})") << QStringList{} << true;
    // A missing name alone would mean a quiet skip, so this row shows that types are checked even
    // in records that would not be kept.
    QTest::newRow("a wrong type fails even in a record without a name")
        << QByteArray(R"({"products":[{"id":"1","code":5}]})") << QStringList{} << true;
    QTest::newRow("products that is not a list fails") << QByteArray(R"({"products":{}})") << QStringList{} << true;
    QTest::newRow("an empty list is empty") << QByteArray(R"({"products":[]})") << QStringList{} << false;
    QTest::newRow("absent products is empty") << QByteArray(R"({})") << QStringList{} << false;
    QTest::newRow("null products is empty") << QByteArray(R"({"products":null})") << QStringList{} << false;
    // Code unit order puts "Z" (0x5A) before "a" (0x61), so Zucchini leads although a dictionary
    // would put it last.
    QTest::newRow("names sort by code unit, capitals first")
        << QByteArray(R"({"products":[{"id":"1","name":"beans"},{"id":"2","name":"Zucchini"},{"id":"3","name":"apple"}]})")
        << QStringList{"Zucchini", "apple", "beans"} << false;
  }
  void theReaderKeepsSkipsOrRefusesAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);
    // A failing row has no list to compare, so it returns here. Its expected column is just a
    // filler.
    if (fails) {
      QVERIFY_THROWS_EXCEPTION(TypeError, ProductsApi::readProducts(Json::parse(body.toStdString())));
      return;
    }
    QCOMPARE(names(ProductsApi::readProducts(Json::parse(body.toStdString()))), expected);
  }

  void absentKeysTakeTheirDefaultsAndNumbersAreReadLoosely() {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
    // The clock has to stay fixed while readProducts runs, because a record without a date takes
    // the current time and the checks below compare it with now exactly.
    clock_::ScopedFixedClock clock(now);
    const auto products = ProductsApi::readProducts(answer(
        R"({"products":[{"id":"a","name":"Bare"},
                        {"id":"b","name":"Full","desc":"d","barcode":"123","code":"C1","image":"https:\/\/x\/y.png",
                         "buying_price":80,"unit_price":100.5,"wholesale_price":90,"special_price":85,
                         "tax_rate":8,"available_stock":7.9,"reorder_level":3.2,"measuring_unit":"kg",
                         "category":"cat","isActive":false,"date":1600000000000},
                        {"id":"c","name":"Real date","date":1600000000000.5}]})"));
    // Sorting by name gives Bare, Full, Real date, and the indexes 0, 1 and 2 below rely on that
    // order.
    QCOMPARE(products.size(), 3);
    const Product& bare = products.at(0);
    QCOMPARE(bare.description, QString());
    // An absent barcode or image is read as no value, unlike the description and category, which
    // become empty strings.
    QVERIFY(!bare.barcode);
    QVERIFY(!bare.imagePath);
    QCOMPARE(bare.buyingPrice, 0.0);
    QCOMPARE(bare.taxRate, 16.0);
    QCOMPARE(bare.quantity, qint64(0));
    QCOMPARE(bare.reorderLevel, qint64(10));
    QCOMPARE(bare.unit, QStringLiteral("pcs"));
    QCOMPARE(bare.category, QString());
    QVERIFY(bare.isActive);
    QCOMPARE(bare.createdAt, now);

    const Product& full = products.at(1);
    QCOMPARE(full.description, QStringLiteral("d"));
    QCOMPARE(full.barcode, std::optional<QString>(QStringLiteral("123")));
    QCOMPARE(full.code, QStringLiteral("C1"));
    QCOMPARE(full.buyingPrice, 80.0);
    QCOMPARE(full.sellingPrice, 100.5);
    QCOMPARE(full.quantity, qint64(7));  // 7.9 truncates
    QCOMPARE(full.reorderLevel, qint64(3));
    QCOMPARE(full.unit, QStringLiteral("kg"));
    QVERIFY(!full.isActive);
    QCOMPARE(full.createdAt, QDateTime::fromMSecsSinceEpoch(1600000000000));

    QCOMPARE(products.at(2).createdAt, now);  // a real-number date is no date
  }

  void theWriterSendsEveryKeyInOrderWithRealPrices() {
    // Barcode, unit and isActive are not set here, so the expected text also fixes what Product
    // starts with: no barcode, "pcs" and active.
    const Product p{.id = "p1", .name = "Tea", .description = "", .category = "c1", .code = "", .buyingPrice = 100,
                    .sellingPrice = 150, .wholesalePrice = 0, .specialPrice = 0, .taxRate = 16, .quantity = 4,
                    .reorderLevel = 10, .imagePath = std::nullopt,
                    .createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123)};
    // Prices and the tax rate keep a decimal point even when whole (100 is sent as 100.0), while
    // stock, reorder level and date stay integers. A missing barcode or image goes out as an empty
    // string, not as null or an absent key.
    QCOMPARE(QString::fromStdString(ProductsApi::writeProduct(p).dump()),
             QStringLiteral(R"({"id":"p1","name":"Tea","desc":"","barcode":"","code":"","image":"",)"
                            R"("buying_price":100.0,"unit_price":150.0,"wholesale_price":0.0,"special_price":0.0,)"
                            R"("tax_rate":16.0,"available_stock":4,"reorder_level":10,"measuring_unit":"pcs",)"
                            R"("category":"c1","isActive":true,"date":1700000000123})"));
  }

  void aWrittenProductReadsBackTheSame() {
    const Product p{.id = "p1", .name = "Tea", .description = "Loose", .barcode = "555", .category = "c1",
                    .code = "T-1", .buyingPrice = 12.5, .sellingPrice = 20, .wholesalePrice = 18, .specialPrice = 17,
                    .taxRate = 8, .quantity = 999999, .reorderLevel = 2, .unit = "kg",
                    .imagePath = "https://img/t.png", .isActive = false,
                    .createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000)};
    const auto back = ProductsApi::readProduct(ProductsApi::writeProduct(p));
    QVERIFY(back);
    // Comparing the two written forms covers every key the writer sends in one step. A field the
    // writer did not send would not be noticed here.
    QCOMPARE(ProductsApi::writeProduct(*back).dump(), ProductsApi::writeProduct(p).dump());
  }

  void theStockBodyCarriesTheDeltaAsAskedFor() {
    QCOMPARE(ProductsApi::adjustStockBody(-5).dump(), std::string(R"({"delta":-5})"));
  }
};

VARNOK_TEST_MAIN(ProductsApiTest)
#include "products_api_test.moc"

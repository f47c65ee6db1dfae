// The group sales and stock reports: reading the service's lines on literals, the
// figures the reports compute, and the notifiers' load, failure and disposal.
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/secret_store.h"
#include "data/repositories/record_notifier.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/reports/services/group_reports_api.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>

// Lets QTest::addColumn and QFETCH carry Json values. It has to stand at global scope, ahead of
// the first use of such a column.
Q_DECLARE_METATYPE(Json)

namespace {

// The cash flag also sets paymentStatus, so a cash line is paid and a credit line is not. The date
// is left at its default.
SaleEntry line(const char* id, const char* name, double price, qint64 quantity, bool cash = true) {
  SaleEntry e;
  e.id = QString::fromLatin1(id);
  e.name = QString::fromLatin1(name);
  e.unitPrice = price;
  e.quantity = quantity;
  e.isCashSale = cash;
  e.paymentStatus = cash;
  return e;
}

QStringList idsOf(const QList<SaleEntry>& lines) {
  QStringList ids;
  for (const SaleEntry& e : lines) ids << e.id;
  return ids;
}

// Gives a good line worth 60 * 2 = 120. The keys in extra are written last and replace the
// defaults, so a test can spoil one value, as with {"quantity", "2"}, and keep the rest good.
Json entry(const char* id, qint64 date, Json extra = Json::object()) {
  Json e{{"id", id}, {"name", "Milk"}, {"unit_price", 60.0}, {"quantity", 2}, {"date", date}};
  for (auto& [key, value] : extra.items()) e[key] = value;
  return e;
}

// The unit price is fixed at 1.0 and the buying price is passed in, so a total worked out from the
// wrong one of the two shows up.
Json stockLine(const char* id, double buying, qint64 quantity, qint64 date) {
  return Json{{"id", id}, {"name", "Sugar"}, {"measuring_unit", "kg"}, {"buying_price", buying},
              {"unit_price", 1.0}, {"quantity", quantity}, {"date", date}};
}

// A reading's outcome as text: every field of every line, or the failure's kind and
// message, so two readers can be compared whole.
template <class Read>
QString outcomeOf(Read read) {
  // Only the two error types a reading may end in are caught; anything else leaves the helper and
  // fails the test. The kind is put in front of the message so that two errors with the same words
  // still differ, and the row's fails flag is checked against that prefix.
  try {
    return read();
  } catch (const FormatError& e) {
    return QStringLiteral("FormatError: ") + QString::fromUtf8(e.what());
  } catch (const TypeError& e) {
    return QStringLiteral("TypeError: ") + QString::fromUtf8(e.what());
  }
}

// The values must be given in the order of the pattern, since each single arg fills the lowest
// marker left. A paid cash line reads like "a|Milk|Ann|c1|60|2|5|1|1". A field added to SaleEntry
// is compared only once it is added here.
QString describe(const QList<SaleEntry>& lines) {
  QStringList out;
  for (const SaleEntry& e : lines)
    out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(e.id, e.name, e.personName, e.customerId)
               .arg(e.unitPrice)
               .arg(e.quantity)
               .arg(e.date)
               .arg(e.paymentStatus)
               .arg(e.isCashSale);
  return out.join(QLatin1Char(';'));
}

// Serves both lists of a stock report. For a list of SaleEntry the plain overload above is chosen
// over this template, which would not compile for it because it asks for stock fields.
template <class E>
QString describe(const QList<E>& lines) {
  QStringList out;
  for (const E& e : lines)
    out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
               .arg(e.id, e.name, e.measuringUnit)
               .arg(e.buyingPrice)
               .arg(e.unitPrice)
               .arg(e.quantity)
               .arg(e.unit)
               .arg(e.date);
  return out.join(QLatin1Char(';'));
}

// The slash parts the two lists, so a line that lands in the wrong one changes the text even when
// its fields are right.
QString describe(const SalesReport& r) { return describe(r.cashSales) + QStringLiteral(" / ") + describe(r.creditSales); }
QString describe(const StockReport& r) { return describe(r.stockIn) + QStringLiteral(" / ") + describe(r.stockOut); }

// The answer read as one parse tree, as the client once did.
Json wholeTree(const QByteArray& text) {
  // A text that is not JSON throws here, and outcomeOf turns that into the failure to compare
  // with.
  Json body = json::parse(text);
  // The wording is part of the comparison: for an answer that is an array, the line reader must
  // give exactly this message.
  if (!body.is_object()) throw TypeError("the report answer is not an object");
  return body;
}

}  // namespace

// The fake service and the client are shared by all the tests. Answers are taken in the order they
// were queued, so a test that leaves one unused hands it to the next test's first request.
class GroupReportsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Must run before any notifier is made with a group, as making one sends a request at once.
  void initTestCase() { testenv::pointEnvironmentAt(m_fake.baseUrl()); }

  void aLineIsCashOrCreditPaidOrNotByItsListAndKeys_data() {
    QTest::addColumn<Json>("body");
    QTest::addColumn<QStringList>("cash");
    QTest::addColumn<QStringList>("credit");
    QTest::addColumn<QList<bool>>("paid");  // cash lines then credit lines
    QTest::newRow("both lists win over sales; isCredit under cashSales is still cash")
        << Json{{"cashSales", Json::array({entry("a", 1, {{"isCredit", true}})})},
                {"creditSales", Json::array({entry("b", 2)})},
                {"sales", Json::array({entry("ignored", 3)})}}
        << QStringList{"a"} << QStringList{"b"} << QList<bool>{true, false};
    // The line "credit" goes to the credit list through isCredit but stays paid, because its
    // paymentStatus is true. "unpaid" has no isCredit, and its false status makes it credit.
    // "plain" has neither key and becomes paid cash. Read cash first, the paid flags are true,
    // true, false.
    QTest::newRow("sales only: isCredit decides, then paymentStatus false, else paid cash")
        << Json{{"sales", Json::array({entry("credit", 3, {{"isCredit", true}, {"paymentStatus", true}}),
                                       entry("unpaid", 2, {{"paymentStatus", false}}), entry("plain", 1)})}}
        << QStringList{"plain"} << QStringList{"credit", "unpaid"} << QList<bool>{true, true, false};
    // The split lists count only when both keys are there. With creditSales missing, the line "x"
    // is not used at all.
    QTest::newRow("one of the two lists alone takes the sales path")
        << Json{{"cashSales", Json::array({entry("x", 1)})}, {"sales", Json::array({entry("s", 1)})}}
        << QStringList{"s"} << QStringList{} << QList<bool>{true};
    // A null list counts as there and empty, so cashSales is still used. The missing id, the empty
    // id and the number 7 drop out, and the dates 9 and 1 put "new" before "old".
    QTest::newRow("lines without an id and non-objects are left out; newest first")
        << Json{{"cashSales", Json::array({entry("old", 1), Json{{"name", "no id"}}, entry("", 5), 7, entry("new", 9)})},
                {"creditSales", nullptr}}
        << QStringList{"new", "old"} << QStringList{} << QList<bool>{true, true};
  }
  void aLineIsCashOrCreditPaidOrNotByItsListAndKeys() {
    QFETCH(Json, body);
    QFETCH(QStringList, cash);
    QFETCH(QStringList, credit);
    QFETCH(QList<bool>, paid);
    const SalesReport report = GroupReportsApi::decodeSalesReport(body);
    QCOMPARE(idsOf(report.cashSales), cash);
    QCOMPARE(idsOf(report.creditSales), credit);
    QList<bool> gotPaid;
    // The flags are gathered cash first and then credit, the order the rows list them in.
    for (const SaleEntry& e : report.cashSales + report.creditSales) gotPaid << e.paymentStatus;
    QCOMPARE(gotPaid, paid);
  }

  // 2.7 becomes 2, cut and not rounded to 3. A missing price gives 0, so the amount is 2 * 0 = 0.
  void numbersAreCutToWholeAndMissingOnesAreZero() {
    const auto e = GroupReportsApi::mapSaleEntry(Json{{"id", "q"}, {"quantity", 2.7}}, true);
    QVERIFY(e);
    QCOMPARE(e->quantity, 2);
    QCOMPARE(e->unitPrice, 0.0);
    QCOMPARE(e->date, 0);
    QCOMPARE(e->name, QString());
    QCOMPARE(e->amount(), 0.0);
  }

  // These bodies must throw rather than lose a line. A missing value has a default, but a value of
  // the wrong kind makes the whole report unreadable.
  void aValueOfTheWrongKindFailsTheWholeReport_data() {
    QTest::addColumn<Json>("body");
    QTest::newRow("number id") << Json{{"sales", Json::array({Json{{"id", 42}}})}};
    QTest::newRow("text quantity") << Json{{"sales", Json::array({entry("a", 1, {{"quantity", "2"}})})}};
    QTest::newRow("text isCredit") << Json{{"sales", Json::array({entry("a", 1, {{"isCredit", "yes"}})})}};
    // The values are checked before a line is dropped for having no id, so a bad price fails the
    // report even on a line that would not be kept.
    QTest::newRow("even on a line without an id") << Json{{"sales", Json::array({Json{{"unit_price", "1"}}})}};
    QTest::newRow("sales not a list") << Json{{"sales", "none"}};
    // Unlike the sales lists, which can fall back to "sales", a stock report needs both of its
    // lists.
    QTest::newRow("stock without stockOut") << Json{{"stockIn", Json::array({stockLine("i", 1, 1, 1)})}};
    // A sales list skips elements that are not objects; a stock list fails on them.
    QTest::newRow("stock element not an object") << Json{{"stockIn", Json::array({1})}, {"stockOut", Json::array()}};
  }
  void aValueOfTheWrongKindFailsTheWholeReport() {
    QFETCH(Json, body);
    // The decoder is chosen by the stockIn key, so a stock row must have that key even when the
    // rest of its body is wrong.
    const bool stock = body.contains("stockIn");
    // The two decoders return different types. The casts to void give both branches of the
    // conditional one type.
    QVERIFY_THROWS_EXCEPTION(TypeError, stock ? (void)GroupReportsApi::decodeStockReport(body)
                                              : (void)GroupReportsApi::decodeSalesReport(body));
  }

  // Read line by line from the text, a report is the one the whole parse tree gives, and
  // a line that does not read fails it the same way, wherever it stands in the answer.
  void aReportReadLineByLineIsTheOneTheWholeTreeGives_data() {
    QTest::addColumn<bool>("stock");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fails");
    // The four lines differ in the keys they have: only this one has a person and a customer, only
    // b has isCredit, and of the stock lines only s has a unit. Values present and values left to
    // their defaults are thus both compared.
    const QByteArray a = R"({"id":"a","name":"Milk","personName":"Ann","customerId":"c1","unit_price":60,"quantity":2,"date":5})";
    const QByteArray b = R"({"id":"b","name":"Tea","unit_price":12.5,"quantity":3,"date":9,"isCredit":true})";
    const QByteArray s = R"({"id":"s","name":"Sugar","measuring_unit":"kg","buying_price":2.5,"unit_price":3,"quantity":4,"unit":2,"date":7})";
    const QByteArray t = R"({"id":"t","name":"Salt","measuring_unit":"g","buying_price":1,"unit_price":2,"quantity":1,"date":8})";
    const auto row = [](const char* name, bool stock, const QByteArray& text, bool fails) {
      QTest::newRow(name) << stock << text << fails;
    };
    // The cashSales inside "total" is not at the top level and must not be taken for the report's
    // own. The number id under "sales" would fail the reading, but both split lists are there, so
    // that list does not count.
    row("both lists, other keys kept", false,
        R"({"total":{"cashSales":[)" + a + R"(]},"cashSales":[)" + a + "," + b + R"(],"creditSales":[)" + b +
            R"(],"sales":[{"id":1}]})",
        false);
    // Everything between the two good lines is left out, including an array that holds a good line
    // and an object whose good line is nested. Only direct elements of the list are lines.
    row("sales alone, non-objects and nested lists left out", false,
        R"({"sales":[)" + a + R"(,7,"x",null,[)" + a + R"(],{"nested":[)" + b + R"(]},)" + b + "]}", false);
    // The faulty cashSales comes first in the text, and only later is it clear that creditSales is
    // missing and the list does not count. The line reader may not fail at once; it has to hold
    // the fault back until it knows which lists are used.
    row("one of the two lists alone takes the sales path", false, R"({"cashSales":[{"id":1}],"sales":[)" + a + "]}",
        false);
    // The fault in the first "sales" goes away with that list when the second one replaces it.
    row("a repeated key: the later list wins", false, R"({"sales":[)" + a + R"(,{"id":1}],"sales":[)" + b + "]}",
        false);
    row("null lists", false, R"({"cashSales":null,"creditSales":[)" + b + "]}", false);
    // stockOut comes before stockIn here, so the reader cannot count on the order of the keys.
    row("stock", true, R"({"stockOut":[)" + t + "," + s + R"(],"stockIn":[)" + s + R"(],"note":[[1]]})", false);
    row("number id", false, R"({"sales":[)" + a + R"(,{"id":42}]})", true);
    // A number of the right kind still fails when it is out of bounds.
    row("amount past the bounds", false, R"({"sales":[{"id":"x","unit_price":1e13}]})", true);
    row("text quantity on a line without an id", false, R"({"sales":[{"quantity":"2"},)" + a + "]}", true);
    // Three lines are faulty and one failure is reported. It has to be the one the tree reader
    // meets first, as the messages are compared too.
    row("the first of two faults", false, R"({"cashSales":[{"id":1},{"quantity":"2"}],"creditSales":[{"date":"x"}]})",
        true);
    // With two faults of different kinds, the line reader must report the one the tree reader
    // does, and not simply the first it comes across in the text.
    row("a list that is no list after a faulty one", false, R"({"cashSales":[{"id":1}],"creditSales":{}})", true);
    row("sales not a list", false, R"({"sales":"none"})", true);
    row("stock element not an object", true, R"({"stockIn":[)" + s + R"(,[1]],"stockOut":[]})", true);
    row("stock price past the bounds", true, R"({"stockIn":[],"stockOut":[{"id":"o","buying_price":-1}]})", true);
    row("stock without stockOut", true, R"({"stockIn":[)" + s + "]}", true);
    row("stockIn faulty, stockOut missing", true, R"({"stockIn":[{"name":3}]})", true);
    row("not an object", false, "[" + a + "]", true);
    // The text breaks off after a good line. The line already read must not be given as a report.
    row("not JSON", false, R"({"sales":[)" + a + ",", true);
  }
  void aReportReadLineByLineIsTheOneTheWholeTreeGives() {
    QFETCH(bool, stock);
    QFETCH(QByteArray, text);
    QFETCH(bool, fails);
    const QString tree = outcomeOf([&] {
      return stock ? describe(GroupReportsApi::decodeStockReport(wholeTree(text)))
                   : describe(GroupReportsApi::decodeSalesReport(wholeTree(text)));
    });
    const QString lines = outcomeOf([&] {
      return stock ? describe(GroupReportsApi::readStockReport(text)) : describe(GroupReportsApi::readSalesReport(text));
    });
    // Compares whole outcomes: on success every field of every line, on failure the kind and the
    // message.
    QCOMPARE(lines, tree);
    // Two readers that fail alike would pass the comparison above, so the outcome is also held
    // against what the row expects.
    QCOMPARE(tree.startsWith(QStringLiteral("TypeError")) || tree.startsWith(QStringLiteral("FormatError")), fails);
  }

  void theReportsFiguresComeFromItsLines() {
    GroupSalesReportState s;
    s.cashSales = {line("c1", "A", 10, 2), line("c2", "B", 5, 1)};
    s.creditSales = {line("k1", "A", 100, 1), line("k2", "a ", 1, 3)};
    // The helper makes cash lines by default, so the credit ones are marked here. Their
    // paymentStatus stays true.
    for (auto& l : s.creditSales) l.isCashSale = false;
    QCOMPARE(idsOf(s.allSales()), (QStringList{"c1", "c2", "k1", "k2"}));
    const auto byProduct = s.salesByProduct();
    // Names are grouped exactly as written, with no trimming or folding, and across both lists:
    // "A" gathers the cash line c1 and the credit line k1.
    QCOMPARE(byProduct.size(), size_t(3));  // "A", "B" and "a " are three products
    QCOMPARE(byProduct[0].first, QStringLiteral("A"));
    QCOMPARE(idsOf(byProduct[0].second), (QStringList{"c1", "k1"}));
    QCOMPARE(byProduct[1].first, QStringLiteral("B"));
    // Cash is 10 * 2 + 5 * 1 = 25 and credit 100 * 1 + 1 * 3 = 103, together 128.
    QCOMPARE(s.totalCashSales(), 25.0);
    QCOMPARE(s.totalCreditSales(), 103.0);
    QCOMPARE(s.totalSales(), 128.0);
    QCOMPARE(GroupSalesReportState{}.totalSales(), 0.0);

    GroupStockReportState stock;
    stock.stockIn = GroupReportsApi::decodeStockReport(
                        Json{{"stockIn", Json::array({stockLine("i1", 50, 3, 1), stockLine("i2", 20, 0, 2)})},
                             {"stockOut", Json::array()}})
                        .stockIn;
    // The decoder has sorted the lines newest first, so i2 with date 2 stands before i1.
    QCOMPARE(idsOf2(stock.stockIn), (QStringList{"i2", "i1"}));
    // The value is buying price times quantity: 50 * 3 + 20 * 0 = 150. With the unit price of 1.0
    // it would be 3.
    QCOMPARE(stock.totalStockInValue(), 150.0);
  }

  // No group can be given as nullopt or as an empty string, and both must keep the notifier from
  // asking. The requests are compared with a count taken first, because the fake service also
  // holds those of earlier tests.
  void withoutAGroupNothingIsAskedAndTheStateStaysEmpty() {
    const int before = int(m_fake.requests().size());
    GroupSalesReportNotifier sales(&m_api, std::nullopt);
    GroupStockReportNotifier stock(&m_api, QString());
    QCoro::waitFor(sales.refresh());
    QCOMPARE(int(m_fake.requests().size()), before);
    QCOMPARE(sales.state().isLoading, false);
    QVERIFY(!sales.state().error);
    QVERIFY(stock.state().stockIn.isEmpty());
  }

  // One notifier goes through a good load, a refused one, an unreadable one and a good one again,
  // so each step starts from the state the last one left.
  void aFailedLoadKeepsTheGoodListsAndTheNextGoodLoadClearsTheError() {
    m_fake.enqueue(FakeHttpService::json(200, Json{{"cashSales", Json::array({entry("a", 1)})},
                                                   {"creditSales", Json::array()}}));
    // Making the notifier starts the load, which is why the answer is queued first and isLoading
    // is already true on the next line. The space in the id shows that it is encoded in the path,
    // as "g%201".
    GroupSalesReportNotifier report(&m_api, QStringLiteral("g 1"));
    QVERIFY(report.state().isLoading);
    QTRY_VERIFY(!report.state().isLoading);
    QCOMPARE(idsOf(report.state().cashSales), QStringList{"a"});
    QCOMPARE(m_fake.requests().last().path, QByteArray("/groups/g%201/reports/sales"));
    QCOMPARE(m_fake.requests().last().query, QByteArray("canonical=true"));

    m_fake.enqueue(FakeHttpService::json(500, Json{{"error", "down"}}));
    QCoro::waitFor(report.refresh());
    // The user gets a fixed text and not the service's "down". The line from the first load stays
    // in place beside the error.
    QCOMPARE(report.state().error, std::optional<QString>(QStringLiteral("Failed to load sales")));
    QCOMPARE(idsOf(report.state().cashSales), QStringList{"a"});

    // A 200 with a line that does not read ends in the same error as the 500.
    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array({entry("text", 1, {{"quantity", "x"}})})}}));
    QCoro::waitFor(report.refresh());
    QCOMPARE(report.state().error, std::optional<QString>(QStringLiteral("Failed to load sales")));

    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array({entry("b", 2, {{"isCredit", true}})})}}));
    QCoro::waitFor(report.refresh());
    QVERIFY(!report.state().error);
    // A good load replaces both lists: the cash line "a" is gone though the answer says nothing
    // about it.
    QCOMPARE(idsOf(report.state().cashSales), QStringList{});
    QCOMPARE(idsOf(report.state().creditSales), QStringList{"b"});
  }

  // The decoder's demand for both lists reaches the notifier as an ordinary failed load, not as an
  // exception.
  void aStockBodyWithoutStockOutFailsTheLoad() {
    m_fake.enqueue(FakeHttpService::json(200, Json{{"stockIn", Json::array({stockLine("i", 1, 1, 1)})}}));
    GroupStockReportNotifier report(&m_api, QStringLiteral("g1"));
    QTRY_VERIFY(!report.state().isLoading);
    QCOMPARE(report.state().error, std::optional<QString>(QStringLiteral("Failed to load stock")));
    QCOMPARE(m_fake.requests().last().path, QByteArray("/groups/g1/reports/stock"));
  }

  void aLargeReportIsReadAsASmallOneAndFailsAsOne() {
    // Past the size read on a worker: the same lines, and a line of the wrong kind still
    // fails the whole load.
    Json in = Json::array(), out = Json::array(), sales = Json::array();
    for (int i = 0; i < 3000; ++i) {
      const std::string id = "line-" + std::to_string(i);
      in.push_back(stockLine(id.c_str(), 2.5, 1, i));
      out.push_back(stockLine(id.c_str(), 2.5, 2, i));
      sales.push_back(entry(id.c_str(), i, {{"personName", "A buyer with a long enough name"}}));
    }
    const Json stockBody{{"stockIn", in}, {"stockOut", out}};
    // Makes sure the body is large enough for the worker path. If the threshold is raised past it,
    // the test stops here instead of passing on the path for small answers.
    QVERIFY(qsizetype(stockBody.dump().size()) >= records::kWorkerReadBytes);
    m_fake.enqueue(FakeHttpService::json(200, stockBody));
    GroupStockReportNotifier stock(&m_api, QStringLiteral("g1"));
    QTRY_VERIFY(!stock.state().isLoading);
    QVERIFY(!stock.state().error);
    // The same body is decoded directly as the reference, so order and completeness are checked
    // for all the lines and not just a few.
    const StockReport plain = GroupReportsApi::decodeStockReport(stockBody);
    QCOMPARE(idsOf2(stock.state().stockIn), idsOf2(plain.stockIn));
    QCOMPARE(stock.state().stockOut.size(), 3000);
    QCOMPARE(stock.state().stockOut.first().name, QStringLiteral("Sugar"));
    QCOMPARE(stock.state().stockOut.first().measuringUnit, QStringLiteral("kg"));

    // The bad line comes after 3000 good ones, and none of those may reach the state. It is the
    // last element, so the erase below removes it and the same lines then load.
    sales.push_back(entry("bad", 1, {{"quantity", "two"}}));
    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", sales}}));
    GroupSalesReportNotifier report(&m_api, QStringLiteral("g1"));
    QTRY_VERIFY(!report.state().isLoading);
    QCOMPARE(report.state().error, std::optional<QString>(QStringLiteral("Failed to load sales")));
    sales.erase(sales.size() - 1);
    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", sales}}));
    QCoro::waitFor(report.refresh());
    QVERIFY(!report.state().error);
    QCOMPARE(report.state().cashSales.size(), 3000);
    QCOMPARE(idsOf(report.state().cashSales), idsOf(GroupReportsApi::decodeSalesReport(Json{{"sales", sales}}).cashSales));
    // The newest line comes first, so the last is "line-0", the oldest. Its name shows that the
    // text fields are still whole at the far end.
    QCOMPARE(report.state().cashSales.last().personName, QStringLiteral("A buyer with a long enough name"));
  }

  // The reports are left and shown again: the notifier made again shows the last whole
  // answer before any answer comes and asks with its tag; an unchanged report is a 304
  // that keeps those figures, a changed one replaces them (and is what the next starts
  // from).
  void aReportShownAgainStartsFromTheLastWholeAnswerAndAsksWithItsTag() {
    // Declared before the cache, the directory is removed after it.
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    const auto tagSent = [this] { return m_fake.requests().last().header("If-None-Match"); };
    // Sales and stock answers are queued together and handed out in order, so the sales load has
    // to finish before the stock notifier is made.
    m_fake.enqueue(FakeHttpService::json(200, Json{{"cashSales", Json::array({entry("a", 1)})},
                                                   {"creditSales", Json::array({entry("c", 2)})}})
                       .withHeader("ETag", "\"r1\""));
    m_fake.enqueue(FakeHttpService::json(200, Json{{"stockIn", Json::array({stockLine("i", 2, 3, 1)})},
                                                   {"stockOut", Json::array()}})
                       .withHeader("ETag", "\"s1\""));
    {
      // Each notifier lives in a block of its own and is gone before the next is made, so figures
      // that show up later can only have come through the cache.
      GroupSalesReportNotifier sales(&m_api, QStringLiteral("g1"), &cache);
      QTRY_VERIFY(!sales.state().isLoading);
      QVERIFY(tagSent().isEmpty());
      GroupStockReportNotifier stock(&m_api, QStringLiteral("g1"), &cache);
      QTRY_VERIFY(!stock.state().isLoading);
    }

    // The answer is held back, so what the new notifier shows before its release comes from the
    // cache alone.
    m_fake.enqueue(FakeHttpService::text(304, {}).withHeader("ETag", "\"r1\"").held());
    {
      GroupSalesReportNotifier again(&m_api, QStringLiteral("g1"), &cache);
      // Read without waiting: the cached lists must be in the state as soon as the constructor
      // returns.
      QCOMPARE(idsOf(again.state().cashSales), QStringList{"a"});
      QCOMPARE(idsOf(again.state().creditSales), QStringList{"c"});
      QTRY_COMPARE(m_fake.heldCount(), 1);
      QCOMPARE(tagSent(), QByteArray("\"r1\""));
      QVERIFY(m_fake.release());
      QTRY_VERIFY(!again.state().isLoading);
      QVERIFY(!again.state().error);
      QCOMPARE(idsOf(again.state().cashSales), QStringList{"a"});
      // Both lines are kept after the 304, which has no body: 120 for "a" and 120 for "c".
      QCOMPARE(again.state().totalSales(), 240.0);
    }
    m_fake.enqueue(FakeHttpService::text(304, {}).withHeader("ETag", "\"s1\""));
    {
      GroupStockReportNotifier again(&m_api, QStringLiteral("g1"), &cache);
      QCOMPARE(idsOf2(again.state().stockIn), QStringList{"i"});
      QTRY_VERIFY(!again.state().isLoading);
      // Each report keeps its own tag. The sales requests in between must not change the one sent
      // for stock.
      QCOMPARE(tagSent(), QByteArray("\"s1\""));
      QCOMPARE(again.state().totalStockInValue(), 6.0);
    }

    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array({entry("b", 3)})}})
                       .withHeader("ETag", "\"r2\""));
    {
      GroupSalesReportNotifier changed(&m_api, QStringLiteral("g1"), &cache);
      QTRY_VERIFY(!changed.state().isLoading);
      // The 304 left the stored tag at r1, so that is still what is sent. The answer then replaces
      // both the lists and the tag, and the last notifier below asks with r2.
      QCOMPARE(tagSent(), QByteArray("\"r1\""));
      QCOMPARE(idsOf(changed.state().cashSales), QStringList{"b"});
      QVERIFY(changed.state().creditSales.isEmpty());
    }
    m_fake.enqueue(FakeHttpService::text(304, {}).withHeader("ETag", "\"r2\"").held());
    GroupSalesReportNotifier next(&m_api, QStringLiteral("g1"), &cache);
    QCOMPARE(idsOf(next.state().cashSales), QStringList{"b"});
    QTRY_COMPARE(m_fake.heldCount(), 1);
    QCOMPARE(tagSent(), QByteArray("\"r2\""));
    // Lets the held 304 go, so that no request is still waiting when the next test uses the same
    // service.
    QVERIFY(m_fake.release());
    QTRY_VERIFY(!next.state().isLoading);
  }

  void anAnswerAfterDisposalChangesNothing() {
    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array({entry("late", 1)})}}).held());
    GroupSalesReportNotifier report(&m_api, QStringLiteral("g1"));
    // Waits until the request has reached the service, so that dispose falls between the question
    // and the answer.
    QTRY_COMPARE(m_fake.heldCount(), 1);
    report.dispose();
    QVERIFY(m_fake.release());
    // A load sent after the release completes after the late answer has been read.
    m_fake.enqueue(FakeHttpService::json(200, Json{{"sales", Json::array()}}));
    GroupSalesReportNotifier next(&m_api, QStringLiteral("g2"));
    QTRY_VERIFY(!next.state().isLoading);
    // The late answer held the line "late". An empty list and no error show that neither its lines
    // nor a failure were written after dispose.
    QVERIFY(report.state().cashSales.isEmpty());
    QVERIFY(!report.state().error);
  }

 private:
  // Named apart from idsOf because a member of that name would hide the free function inside this
  // class.
  static QStringList idsOf2(const QList<StockInEntry>& lines) {
    QStringList ids;
    for (const auto& e : lines) ids << e.id;
    return ids;
  }

  // Declared before the client, so it is made first and outlives it.
  FakeHttpService m_fake;
  // Built before initTestCase sets the environment, so the client has to look up the base address
  // when it sends a request and not when it is made.
  ApiService m_api{std::make_unique<MemorySecretStore>()};
};

VARNOK_TEST_MAIN(GroupReportsTest)
#include "group_reports_test.moc"

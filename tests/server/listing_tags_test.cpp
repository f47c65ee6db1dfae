// What a listing's ETag follows: the service answers a poll that names the current tag
// with 304 before it builds the listing, and a listing's tag moves with every accepted
// write to its group's data, and only with those (and with writes outside any group).
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// The value keeps its quotes, so it can go back unchanged in If-None-Match.
QByteArray tagOf(const ServiceAnswer& answer) { return answer.header("ETag"); }

}  // namespace

// The sale and the customer that the tests add stay in the shop. That does no harm because each
// test fetches the tags it compares itself and counts from what it finds, never from a fixed
// number.
class ListingTagsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    const ServiceAnswer groups = m_client->send("GET", QStringLiteral("/groups?canonical=true"), nullptr, m_token);
    // Any group of the demo user other than the shop will do as the one a shop write must not
    // touch; with several, the last one listed is kept.
    for (const Json& group : groups.json["groups"]) {
      const QString id = json::toQString(group["id"]);
      if (id != m_shop) m_savings = id;
    }
    QVERIFY(!m_shop.isEmpty());
    QVERIFY(!m_savings.isEmpty());
  }

  // The rows can use m_shop because Qt Test calls initTestCase() before it asks for the data.
  void everyPolledListingAnswers304ToItsOwnTag_data() {
    QTest::addColumn<QString>("path");
    for (const char* resource : {"products", "stock/in", "stock/out", "customers", "sales", "expenses", "income",
                                 "reports/sales", "reports/stock"})
      QTest::newRow(resource) << QStringLiteral("/groups/%1/%2?canonical=true").arg(m_shop, QLatin1String(resource));
    QTest::newRow("groups") << QStringLiteral("/groups?canonical=true");
    QTest::newRow("groups summary") << QStringLiteral("/groups");
    QTest::newRow("group details") << QStringLiteral("/groups/%1").arg(m_shop);
  }
  void everyPolledListingAnswers304ToItsOwnTag() {
    QFETCH(QString, path);
    const ServiceAnswer first = get(path);
    QCOMPARE(first.status, 200);
    // A strong tag begins with the quote itself, whereas a weak one begins with W/ and would fail
    // here.
    QVERIFY(tagOf(first).startsWith('"'));
    // Sending the tag straight back must give a 304 with no body that still names the tag, so a
    // client can go on polling with it. A tag the service never gave out must bring the full 200
    // again.
    const ServiceAnswer again = get(path, tagOf(first));
    QCOMPARE(again.status, 304);
    QVERIFY(again.raw.isEmpty());
    QCOMPARE(tagOf(again), tagOf(first));
    QCOMPARE(get(path, "\"other\"").status, 200);
  }

  // The reports are written as they are read: what a 200 carries is the whole report,
  // and a sale moves its tag.
  void aReportIsWholeAndASaleMovesItsTag() {
    const QString path = QStringLiteral("/groups/%1/reports/sales?canonical=true").arg(m_shop);
    const ServiceAnswer before = get(path);
    QCOMPARE(before.status, 200);
    // Writing the parsed JSON out again must give the very bytes received. A report cut short or
    // with anything added would not match, and neither would a change in spacing or key order.
    QCOMPARE(QByteArray(before.json.dump().c_str()), before.raw);
    // Both lists are counted together; the sale below has isCredit false, so its line is then
    // looked for in cashSales.
    const qsizetype lines = before.json["cashSales"].size() + before.json["creditSales"].size();
    const Json sale{{"items", Json::array({Json{{"productId", "p-tag"},
                                                {"productName", "Tag"},
                                                {"unitPrice", 10.0},
                                                {"costPrice", 8.0},
                                                {"quantity", 1}}})},
                    {"isCredit", false},
                    {"customerId", ""},
                    {"personName", "Walk-in Customer"}};
    QCOMPARE(m_client->send("POST", QStringLiteral("/groups/%1/sales").arg(m_shop), sale, m_token).status, 201);
    // Polls with the tag from before the sale: a 304 here would leave a client showing the old
    // report.
    const ServiceAnswer after = get(path, tagOf(before));
    QCOMPARE(after.status, 200);
    QVERIFY(tagOf(after) != tagOf(before));
    QCOMPARE(qsizetype(after.json["cashSales"].size() + after.json["creditSales"].size()), lines + 1);
    // The newest sale is expected at the front of the list, ahead of those that were there before.
    QVERIFY(after.json["cashSales"][0]["name"] == "Tag");
  }

  // The four tags have to be taken before the write, as each is then polled again to see whether
  // it moved.
  void aWriteMovesTheTagsOfItsGroupAndOfTheGroupsListingOnly() {
    const QString products = QStringLiteral("/groups/%1/products?canonical=true").arg(m_shop);
    const QString shopDetails = QStringLiteral("/groups/%1").arg(m_shop);
    const QString savingsDetails = QStringLiteral("/groups/%1").arg(m_savings);
    const QString listing = QStringLiteral("/groups?canonical=true");
    const QByteArray productsTag = tagOf(get(products));
    const QByteArray shopTag = tagOf(get(shopDetails));
    const QByteArray savingsTag = tagOf(get(savingsDetails));
    const QByteArray listingTag = tagOf(get(listing));

    const ServiceAnswer added = m_client->send("POST", QStringLiteral("/groups/%1/customers").arg(m_shop),
                                               Json{{"id", "c-tag-mover"}, {"name", "Tag Mover"},
                                                    {"phone", "0700000001"}, {"email", nullptr},
                                                    {"address", nullptr}, {"balance", 0.0},
                                                    {"creditLimit", 1000.0}, {"notes", nullptr},
                                                    {"isActive", true}},
                                               m_token);
    QCOMPARE(added.status, 201);

    // The write added a customer, yet the products listing answers 200 too: a tag follows its
    // group's data as a whole, not the one resource that changed. The savings group, where nothing
    // was written, still answers 304.
    QCOMPARE(get(products, productsTag).status, 200);
    QCOMPARE(get(shopDetails, shopTag).status, 200);
    QCOMPARE(get(listing, listingTag).status, 200);
    QCOMPARE(get(savingsDetails, savingsTag).status, 304);

    // A refused write changes nothing.
    const QByteArray after = tagOf(get(products));
    // A name given as a number is refused with 400. The tag was fetched anew just before, since
    // productsTag went stale with the customer added above and could not show whether this request
    // moved anything.
    QCOMPARE(m_client->send("POST", QStringLiteral("/groups/%1/customers").arg(m_shop), Json{{"name", 7}}, m_token)
                 .status,
             400);
    QCOMPARE(get(products, after).status, 304);
  }

  // Both callers are members of the shop and ask for the same path, but the demo user's tag must
  // not match for the Sale member, who gets a full answer with a different tag.
  void aTagIsTheCallersOwn() {
    const QString path = QStringLiteral("/groups/%1/products?canonical=true").arg(m_shop);
    const QByteArray mine = tagOf(get(path));
    const QString cashier = m_client->token(ServiceFixture::memberEmail(QStringLiteral("Sale")));
    const ServiceAnswer theirs = m_client->send("GET", path, nullptr, cashier, {{"If-None-Match", mine}});
    QCOMPARE(theirs.status, 200);
    QVERIFY(tagOf(theirs) != mine);
  }

  // In HTTP "*" matches whatever the current tag is, so it would bring a 304 if the tag were
  // looked at before membership. The 403 shows that membership is decided first.
  void anOutsiderGetsNo304() {
    const QString path = QStringLiteral("/groups/%1/products?canonical=true").arg(m_shop);
    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(m_client->send("GET", path, nullptr, outsider, {{"If-None-Match", "*"}}).status, 403);
  }

 private:
  // Reads as the demo user. With no tag the header is left out altogether, which makes it a plain
  // read.
  ServiceAnswer get(const QString& path, const QByteArray& tag = {}) {
    ServiceClient::Headers headers;
    if (!tag.isEmpty()) headers.append({"If-None-Match", tag});
    return m_client->send("GET", path, nullptr, m_token, headers);
  }

  // The service is declared first so that it outlives the client built on it.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
  QString m_savings;
};

VARNOK_TEST_MAIN(ListingTagsTest)
#include "listing_tags_test.moc"

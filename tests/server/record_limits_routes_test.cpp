// What the service keeps for an optional field left out, and the records it refuses
// rather than store: prices and rates out of range, a stock figure past the limit (never
// quietly clamped), a negative customer balance, and prompts for money pushed by members
// who do not sell.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>
#include <QUuid>

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Json product(const QString& id, const Json& extra = Json::object()) {
  Json p{{"id", id.toStdString()}, {"name", ("Limit test " + id).toStdString()},
         {"unit_price", 100},      {"buying_price", 80},
         {"tax_rate", 16},         {"available_stock", 10},
         {"reorder_level", 5}};
  for (const auto& [key, value] : extra.items()) p[key] = value;
  return p;
}

}  // namespace

class RecordLimitsRoutesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    QVERIFY(!m_shop.isEmpty());
  }

  void optionalFieldsLeftOutAreStoredAsEmptyText() {
    const QString id = newId();
    const auto added = m_client->send("POST", "/groups/" + m_shop + "/customers",
                                      Json{{"id", id.toStdString()}, {"name", "No Phone"}}, m_token);
    QCOMPARE(added.status, 201);
    QVERIFY(added.json["customer"]["phone"] == "");
    const auto changed = m_client->send("PUT", "/groups/" + m_shop + "/customers/" + id,
                                        Json{{"name", "Still No Phone"}, {"phone", nullptr}}, m_token);
    QCOMPARE(changed.status, 200);
    QVERIFY(changed.json["customer"]["phone"] == "");

    const auto paid = m_client->send("POST", "/groups/" + m_shop + "/customers/" + id + "/payments",
                                     Json{{"amount", 50}, {"method", "cash"}}, m_token);
    QCOMPARE(paid.status, 201);
    QVERIFY(paid.json["payment"]["notes"] == "");
  }

  void aCustomerBalanceBelowZeroIsRefused() {
    const auto answer =
        m_client->send("POST", "/groups/" + m_shop + "/customers",
                       Json{{"id", newId().toStdString()}, {"name", "In Credit"}, {"balance", -1}}, m_token);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), QStringLiteral("\"balance\" must not be negative"));
  }

  void productFiguresOutOfRangeAreRefused_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("status");
    QTest::newRow("negative price") << QByteArray("unit_price") << QByteArray("-1") << 400;
    QTest::newRow("price of 1e300") << QByteArray("unit_price") << QByteArray("1e300") << 400;
    QTest::newRow("cost past the money limit") << QByteArray("buying_price") << QByteArray("1000000000001") << 400;
    QTest::newRow("negative wholesale price") << QByteArray("wholesale_price") << QByteArray("-0.01") << 400;
    QTest::newRow("negative special price") << QByteArray("special_price") << QByteArray("-5") << 400;
    QTest::newRow("negative tax rate") << QByteArray("tax_rate") << QByteArray("-16") << 400;
    QTest::newRow("tax rate over 100") << QByteArray("tax_rate") << QByteArray("101") << 400;
    QTest::newRow("negative reorder level") << QByteArray("reorder_level") << QByteArray("-1") << 400;
    QTest::newRow("stock past the limit") << QByteArray("available_stock") << QByteArray("1000000") << 400;
    QTest::newRow("negative stock") << QByteArray("available_stock") << QByteArray("-3") << 400;
    QTest::newRow("price at the money limit") << QByteArray("unit_price") << QByteArray("1000000000000") << 201;
    QTest::newRow("stock at the limit") << QByteArray("available_stock") << QByteArray("999999") << 201;
  }
  void productFiguresOutOfRangeAreRefused() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, value);
    QFETCH(int, status);
    const QString id = newId();
    const Json body = product(id, Json{{field.toStdString(), Json::parse(value.toStdString())}});
    const auto added = m_client->send("POST", "/groups/" + m_shop + "/products", body, m_token);
    QCOMPARE(added.status, status);
    if (status != 201) {
      QVERIFY(added.error().contains(QString::fromLatin1(field)));
      // A change of a product already there is held to the same limits.
      QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/products", product(id), m_token).status, 201);
      QCOMPARE(m_client->send("PUT", "/groups/" + m_shop + "/products/" + id, body, m_token).status, 400);
    }
  }

  void aStockInThatWouldPassTheLimitIsRefusedAndNothingMoves() {
    const QString id = newId();
    QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/products", product(id), m_token).status, 201);
    const auto linesBefore = stockInLines();
    const auto refused = m_client->send("POST", "/groups/" + m_shop + "/stock/in",
                                        Json{{"productId", id.toStdString()}, {"quantity", 999999}}, m_token);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.error(), QStringLiteral("The stock of a product cannot pass 999999"));
    QCOMPARE(stockOf(id), 10);
    QCOMPARE(stockInLines(), linesBefore);

    // Up to the limit, the line and the stock move together.
    const auto taken = m_client->send("POST", "/groups/" + m_shop + "/stock/in",
                                      Json{{"productId", id.toStdString()}, {"quantity", 999989}}, m_token);
    QCOMPARE(taken.status, 201);
    QCOMPARE(stockOf(id), 999999);
    QCOMPARE(stockInLines(), linesBefore + 1);
    QCOMPARE(m_client
                 ->send("POST", "/groups/" + m_shop + "/stock/in",
                        Json{{"productId", id.toStdString()}, {"quantity", 1}}, m_token)
                 .status,
             400);
    QCOMPARE(stockOf(id), 999999);
  }

  void onlyMembersWhoSellPushAPaymentPrompt_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("status");
    QTest::newRow("Sale") << "Sale" << 200;
    QTest::newRow("Products Manager") << "Products Manager" << 200;
    QTest::newRow("Stock") << "Stock" << 403;
    QTest::newRow("Expenses") << "Expenses" << 403;
    QTest::newRow("Edit Group") << "Edit Group" << 403;
    QTest::newRow("No Role") << "No Role" << 403;
  }
  void onlyMembersWhoSellPushAPaymentPrompt() {
    QFETCH(QString, role);
    QFETCH(int, status);
    const Json push{{"groupId", m_shop.toStdString()}, {"phone", "0712345678"}, {"amount", 100}, {"reference", "POS1"}};
    const auto answer = m_client->send("POST", QStringLiteral("/mpesa/stk-push"), push,
                                       m_client->token(ServiceFixture::memberEmail(role)));
    QCOMPARE(answer.status, status);
  }

 private:
  qint64 stockOf(const QString& productId) {
    const auto listed = m_client->send("GET", "/groups/" + m_shop + "/products", nullptr, m_token);
    for (const Json& p : listed.json["products"])
      if (p["id"] == productId.toStdString()) return p["available_stock"].get<qint64>();
    return -1;
  }
  qsizetype stockInLines() {
    return m_client->send("GET", "/groups/" + m_shop + "/stock/in", nullptr, m_token).json["stockIn"].size();
  }

  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
};

VARNOK_TEST_MAIN(RecordLimitsRoutesTest)
#include "record_limits_routes_test.moc"

// What the service keeps for an optional field left out, and the records it refuses
// rather than store: prices and rates out of range, a stock figure past the limit (never
// quietly clamped), a negative customer balance, a credit sale nobody of the group owes
// or that takes a balance past the largest amount, a sale whose line or sum passes it or
// of more lines than any till rings up, prompts for money pushed by members
// who do not sell or past a group's share of a minute; and customer ids, which are each
// group's own.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace {

// A random UUID, without braces so it can go into a URL path as it stands. The tests here share
// one service, and fresh ids keep the records of one from clashing with those of another.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A product the service accepts as it stands, with 10 in stock. The stock figures in the tests are
// worked out from that 10. `extra` is laid over the defaults to make one figure wrong or larger.
Json product(const QString& id, const Json& extra = Json::object()) {
  Json p{{"id", id.toStdString()}, {"name", ("Limit test " + id).toStdString()},
         {"unit_price", 100},      {"buying_price", 80},
         {"tax_rate", 16},         {"available_stock", 10},
         {"reorder_level", 5}};
  // A field already there is replaced and a new one added: {"tax_rate": 101} takes the place of
  // 16, while "wholesale_price" joins the fields above.
  for (const auto& [key, value] : extra.items()) p[key] = value;
  return p;
}

// One line of 1 x 100 on credit, with no total in the body, so the expected debt is 100 and the
// stock goes from 10 to 9. Tests that need other lines replace "items" in the result.
Json creditSale(const QString& productId, const QString& customerId) {
  return Json{{"items", Json::array({{{"productId", productId.toStdString()},
                                      {"productName", "Limit test"},
                                      {"unitPrice", 100},
                                      {"costPrice", 80},
                                      {"quantity", 1}}})},
              {"isCredit", true},
              {"customerId", customerId.toStdString()},
              {"personName", "Debtor"}};
}

// A balance above 0 makes a customer who already owes, which is how a test gets close to the
// largest amount without ringing up sales.
Json customer(const QString& id, const char* name, double balance = 0) {
  return Json{{"id", id.toStdString()}, {"name", name}, {"balance", balance}};
}

// Looks the group up among those listed for the holder of `token`. Gives an empty string when none
// has the name, so a caller that builds paths from the result should check it first.
QString groupNamed(ServiceClient& client, const QString& token, const QString& name) {
  const auto listing = client.send("GET", QStringLiteral("/groups"), nullptr, token);
  for (const Json& g : listing.json["groups"])
    if (json::toQString(g["name"]) == name) return json::toQString(g["id"]);
  return {};
}

}  // namespace

// The tests drive the service over HTTP as the demo user, who works in two groups: the shop, where
// the limits are tried, and the savings group, which stands for "another group". One service and
// its stored records last for the whole run, so a test makes its own products and customers and
// compares listing sizes with a count taken beforehand. The two tests that restart the service or
// change its options start one of their own.
class RecordLimitsRoutesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this once before the tests, and a failure here keeps them from running at all.
  // The service has to be up before the client can ask for a token, and the token is needed to
  // look up the groups.
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    m_savings = groupNamed(*m_client, m_token, ServiceFixture::savingsGroupName());
    // An empty id would give paths such as "/groups//customers", and each later test would then
    // fail for a reason that has nothing to do with limits.
    QVERIFY(!m_shop.isEmpty() && !m_savings.isEmpty());
  }

  // Covers both ways of giving no value, a field that is missing (the POST, and the payment's
  // notes) and one that is null (the PUT). Each must come back as "" and not as null.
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

  // Values are kept as JSON text, so that each row decides how its number is written and whether
  // it is whole or a fraction. The last two rows sit exactly on the limits, 1000000000000 for
  // money and 999999 for stock, and must be stored. The rows "cost past the money limit" and
  // "stock past the limit" are one above them.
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
    // The row's text is parsed into a JSON number here. Sent as a string, it could be refused for
    // its type and the range would go untested.
    const Json body = product(id, Json{{field.toStdString(), Json::parse(value.toStdString())}});
    const auto added = m_client->send("POST", "/groups/" + m_shop + "/products", body, m_token);
    QCOMPARE(added.status, status);
    if (status != 201) {
      // The answer has to name the offending field, which also shows that the refusal is about
      // this row's figure and not about something else in the body.
      QVERIFY(added.error().contains(QString::fromLatin1(field)));
      // A change of a product already there is held to the same limits.
      QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/products", product(id), m_token).status, 201);
      // The plain product was just stored under the id of the refused one, so the refusal left no
      // record behind. Changing it with the row's body must now fail as adding did.
      QCOMPARE(m_client->send("PUT", "/groups/" + m_shop + "/products/" + id, body, m_token).status, 400);
    }
  }

  // The product starts with 10. Taking in 999999 would make 1000009 and is refused, 999989 makes
  // exactly 999999 and is taken, and after that a single unit more is refused.
  void aStockInThatWouldPassTheLimitIsRefusedAndNothingMoves() {
    const QString id = newId();
    QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/products", product(id), m_token).status, 201);
    // Other tests may have taken stock in for the same shop, so only the difference from this
    // count means anything.
    const auto linesBefore = stockInLines();
    const auto refused = m_client->send("POST", "/groups/" + m_shop + "/stock/in",
                                        Json{{"productId", id.toStdString()}, {"quantity", 999999}}, m_token);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.error(), QStringLiteral("The stock of a product cannot pass 999999"));
    QCOMPARE(stockOf(id), 10);
    // The stock figure and the stock-in listing are checked separately, since a refusal that came
    // between writing the two would leave a line for goods that never arrived.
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

  // `debtor` names a case and is mostly not an id: the test turns "unknown", "other group", "near
  // the limit" and "known" into fresh ids. "walk-in" and the empty string are sent as they are.
  void aCreditSaleNeedsADebtorOfThisGroupWithinTheLargestAmount_data() {
    QTest::addColumn<QString>("debtor");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("walk-in") << "walk-in" << 400 << "A credit sale needs a customer";
    QTest::newRow("no customer") << "" << 400 << "A credit sale needs a customer";
    QTest::newRow("unknown") << "unknown" << 400 << "The customer of this credit sale does not exist";
    // The same words as for an unknown id, so the answer does not give away that the id exists in
    // another group.
    QTest::newRow("another group's") << "other group" << 400 << "The customer of this credit sale does not exist";
    QTest::newRow("past the largest amount")
        << "near the limit" << 400 << "This credit sale would take the customer's balance past the largest amount";
    QTest::newRow("a customer of the group") << "known" << 201 << "";
  }
  // Each row gets a new product and, where the case needs one, a new customer, then posts the same
  // sale of 100 to the shop. What is left afterwards is read back from the listings and not taken
  // from the answer alone.
  void aCreditSaleNeedsADebtorOfThisGroupWithinTheLargestAmount() {
    QFETCH(QString, debtor);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString productId = newId();
    QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/products", product(productId), m_token).status, 201);
    QString customerId = debtor;
    double balance = 0;
    if (debtor == "unknown") customerId = newId();
    if (debtor == "other group") {
      // The customer really exists, but in the savings group, while the sale goes to the shop.
      // Without this record the case would be no different from "unknown".
      customerId = newId();
      QCOMPARE(
          m_client->send("POST", "/groups/" + m_savings + "/customers", customer(customerId, "Saver"), m_token).status,
          201);
    }
    if (debtor == "near the limit" || debtor == "known") {
      customerId = newId();
      // The starting balance is itself within the limit, so the customer can be stored. The sale
      // of 100 would then take it to 1e12 + 50.
      balance = debtor == "known" ? 0 : 1e12 - 50;
      QCOMPARE(
          m_client->send("POST", "/groups/" + m_shop + "/customers", customer(customerId, "Debtor", balance), m_token)
              .status,
          201);
    }

    const auto sold =
        m_client->send("POST", "/groups/" + m_shop + "/sales", creditSale(productId, customerId), m_token);
    QCOMPARE(sold.status, status);
    if (status == 201) {
      QCOMPARE(balanceOf(m_shop, customerId), 100.0);
      QCOMPARE(stockOf(productId), 9);
      return;
    }
    QCOMPARE(sold.error(), error);
    // Nothing of the refused sale stays: neither the stock nor a debt moved.
    QCOMPARE(stockOf(productId), 10);
    if (debtor == "near the limit") QCOMPARE(balanceOf(m_shop, customerId), balance);
    // The debtor of the other group must not be charged either, which a lookup by id alone,
    // without the group, would do.
    if (debtor == "other group") QCOMPARE(balanceOf(m_savings, customerId), 0.0);
  }

  // Each price and quantity is within its limit, but not what they make.
  void aSaleWhoseLineOrSumPassesTheLargestAmountStoresNothing_data() {
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("a line of 1e12 times 1e9")
        << QByteArray(R"([{"unitPrice":1e12,"costPrice":1,"quantity":1000000000}])") << 400
        << "The amount of item 1 passes the largest amount";
    // The second line comes to 2 x 500000000000.01 = 1000000000000.02. The first one is harmless
    // and is there to show that the error counts items from 1 and names the right one.
    QTest::newRow("a line just past")
        << QByteArray(R"([{"unitPrice":1,"costPrice":1,"quantity":1},{"unitPrice":500000000000.01,"costPrice":1,"quantity":2}])")
        << 400 << "The amount of item 2 passes the largest amount";
    // Sold for only 2 in all, but the cost of the line is 2 x 1e12, so the cost is held to the
    // limit just as the price is.
    QTest::newRow("a line's cost past")
        << QByteArray(R"([{"unitPrice":1,"costPrice":1e12,"quantity":2}])") << 400
        << "The amount of item 1 passes the largest amount";
    // Each line of 6e11 passes on its own and only the 1.2e12 of both is too much, hence an error
    // that names the sale and no item.
    QTest::newRow("the sum past")
        << QByteArray(R"([{"unitPrice":6e11,"costPrice":1,"quantity":1},{"unitPrice":6e11,"costPrice":1,"quantity":1}])")
        << 400 << "The amount of the sale passes the largest amount";
    QTest::newRow("the sum at the largest amount")
        << QByteArray(R"([{"unitPrice":5e11,"costPrice":1,"quantity":1},{"unitPrice":2.5e11,"costPrice":1,"quantity":2}])")
        << 201 << "";
  }
  // Posts the row's lines as a credit sale to a customer who owes nothing, so a stored sale shows
  // in both the stock and the debt. A refused one must leave both alone and must not use up its
  // Idempotency-Key.
  void aSaleWhoseLineOrSumPassesTheLargestAmountStoresNothing() {
    QFETCH(QByteArray, items);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString productId = newId();
    const QString customerId = newId();
    QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/products", product(productId), m_token).status, 201);
    QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/customers", customer(customerId, "Debtor"), m_token).status,
             201);
    Json sale = creditSale(productId, customerId);
    sale["items"] = Json::parse(items.toStdString());
    // All lines sell the one product, so its stock falls by the sum of their quantities. The loop
    // takes items by reference, as the ids have to land in the body that is sent.
    for (Json& item : sale["items"]) {
      item["productId"] = productId.toStdString();
      item["productName"] = "Limit test";
    }
    // Kept in a variable because the refused sale and the corrected one must carry the same key.
    // The two bodies differ, so a key remembered from the refused sale would stand in the way of
    // the second.
    const ServiceClient::Headers key{{"Idempotency-Key", newId().toUtf8()}};
    const auto sold = m_client->send("POST", "/groups/" + m_shop + "/sales", sale, m_token, key);
    QCOMPARE(sold.status, status);
    if (status == 201) {
      QCOMPARE(balanceOf(m_shop, customerId), 1e12);
      // Quantities 1 and 2 off the 10 in stock.
      QCOMPARE(stockOf(productId), 7);
      return;
    }
    QCOMPARE(sold.error(), error);
    QCOMPARE(stockOf(productId), 10);
    QCOMPARE(balanceOf(m_shop, customerId), 0.0);
    // Nor was the key kept: the sale put right under the same key is a new one.
    const auto mended = m_client->send("POST", "/groups/" + m_shop + "/sales", creditSale(productId, customerId),
                                       m_token, key);
    QCOMPARE(mended.status, 201);
    QCOMPARE(stockOf(productId), 9);
    QCOMPARE(balanceOf(m_shop, customerId), 100.0);
  }

  // Tries both sides of the limit: 1001 lines are refused with nothing stored, 1000 are taken
  // whole. A stock of 5000 covers either sale, so running out of goods cannot be the reason for
  // the refusal.
  void aSaleOfMoreLinesThanAnyTillRingsUpStoresNothing() {
    const QString productId = newId();
    QCOMPARE(m_client
                 ->send("POST", "/groups/" + m_shop + "/products", product(productId, Json{{"available_stock", 5000}}),
                        m_token)
                 .status,
             201);
    const auto saleOf = [&](int lines) {
      // "walk-in" is no debtor, so the sale must also be switched from credit to cash, or it would
      // be refused for want of a customer.
      Json sale = creditSale(productId, QStringLiteral("walk-in"));
      sale["isCredit"] = false;
      // A copy, not a reference: the next line empties the array it comes from.
      const Json line = sale["items"][0];
      sale["items"] = Json::array();
      for (int i = 0; i < lines; ++i) sale["items"].push_back(line);
      return sale;
    };
    const qsizetype linesBefore = saleLines();
    const auto refused = m_client->send("POST", "/groups/" + m_shop + "/sales", saleOf(1001), m_token);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.error(), QStringLiteral("A sale takes at most 1000 items"));
    QCOMPARE(stockOf(productId), 5000);
    QCOMPARE(saleLines(), linesBefore);

    const auto taken = m_client->send("POST", "/groups/" + m_shop + "/sales", saleOf(1000), m_token);
    QCOMPARE(taken.status, 201);
    // A sale is stored and answered as one record per line, even when all lines are of the same
    // product.
    QCOMPARE(qsizetype(taken.json["sales"].size()), 1000);
    QCOMPARE(stockOf(productId), 4000);
    QCOMPARE(saleLines(), linesBefore + 1000);
  }

  // One id is used in two groups with different balances, 0 in savings and 40 in the shop, so a
  // mix-up between the two records would show in the figures.
  void aCustomerIdIsTheGroupsOwnAndSaysNothingOfOtherGroups() {
    const QString id = newId();
    QCOMPARE(m_client->send("POST", "/groups/" + m_savings + "/customers", customer(id, "Saver"), m_token).status, 201);
    // The id is taken in another group: here it is free, and nothing says otherwise.
    QCOMPARE(m_client->send("POST", "/groups/" + m_shop + "/customers", customer(id, "Shopper", 40), m_token).status,
             201);
    // Within the one group the id is taken. This body has a balance of 0, so the 40 read next
    // shows that the refused customer did not overwrite the first.
    const auto again = m_client->send("POST", "/groups/" + m_shop + "/customers", customer(id, "Shopper"), m_token);
    QCOMPARE(again.status, 409);
    QCOMPARE(balanceOf(m_shop, id), 40.0);
    QCOMPARE(balanceOf(m_savings, id), 0.0);
    QCOMPARE(m_client->send("DELETE", "/groups/" + m_shop + "/customers/" + id, nullptr, m_token).status, 200);
    // balanceOf gives -1 for a customer who is not listed, so 0 here means the savings customer
    // outlived the deletion in the shop.
    QCOMPARE(balanceOf(m_savings, id), 0.0);
  }

  // Starts its own service, since it stops it and rewrites its database file. A customer is
  // stored, the table is put back into the shape with ids unique across groups, and the service is
  // started again on that file. It must then list the customer with the 25 owed and accept the
  // same id in a second group.
  void aDatabaseFromBeforeKeepsItsCustomersAndTakesPerGroupIds() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString shop = client.shopId(token);
    const QString savings = groupNamed(client, token, ServiceFixture::savingsGroupName());
    const QString id = newId();
    QCOMPARE(client.send("POST", "/groups/" + shop + "/customers", customer(id, "Old Debtor", 25), token).status, 201);
    // The file is changed from outside next, so the service must have let go of it.
    service.stop();
    {
      // The customers table as files of the earlier shape hold it: ids unique across groups.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier-shape"));
      db.setDatabaseName(service.databasePath());
      QVERIFY(db.open());
      QSqlQuery q(db);
      // The order matters: rows are copied before the old table is dropped, and the name
      // "customers" is free only after that.
      for (const char* statement :
           {"CREATE TABLE customers_earlier (id TEXT PRIMARY KEY, group_id TEXT NOT NULL REFERENCES "
            "business_groups(id) ON DELETE CASCADE, name TEXT NOT NULL, phone TEXT NOT NULL DEFAULT '', email TEXT, "
            "address TEXT, balance REAL NOT NULL DEFAULT 0, credit_limit REAL NOT NULL DEFAULT 0, notes TEXT, "
            "is_active INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL)",
            "INSERT INTO customers_earlier SELECT id, group_id, name, phone, email, address, balance, credit_limit, "
            "notes, is_active, created_at FROM customers",
            "DROP TABLE customers", "ALTER TABLE customers_earlier RENAME TO customers"})
        QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
      db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection left when it is removed, which is why
    // `db` and `q` live in the block that has just ended.
    QSqlDatabase::removeDatabase(QStringLiteral("earlier-shape"));
    QVERIFY2(service.start(), qPrintable(service.errorString()));

    const auto listed = client.send("GET", "/groups/" + shop + "/customers", nullptr, token);
    QCOMPARE(listed.status, 200);
    // Stays false when the customer is missing and also when the balance is no longer 25.
    bool kept = false;
    for (const Json& c : listed.json["customers"])
      if (c["id"] == id.toStdString()) kept = c["balance"].get<double>() == 25.0;
    QVERIFY(kept);
    // With the id alone as primary key this insert would break the key, so a 201 shows that the
    // table no longer has the earlier shape.
    QCOMPARE(client.send("POST", "/groups/" + savings + "/customers", customer(id, "Saver"), token).status, 201);
  }

  // Runs a service of its own with the limit set to 3, so a few requests reach it and the pushes
  // of other tests do not count towards it. The fourth push by the shop gets 429, while the first
  // by the savings group still goes through.
  void aGroupPushesOnlySoManyPromptsAMinute() {
    ServiceFixture service({QStringLiteral("--mpesa-pushes-per-minute"), QStringLiteral("3")});
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString shop = client.shopId(token);
    const QString savings = groupNamed(client, token, ServiceFixture::savingsGroupName());
    const auto push = [&](const QString& group) {
      return client.send(
          "POST", QStringLiteral("/mpesa/stk-push"),
          Json{{"groupId", group.toStdString()}, {"phone", "0712345678"}, {"amount", 100}, {"reference", "POS1"}},
          token);
    };
    for (int i = 0; i < 3; ++i) QCOMPARE(push(shop).status, 200);
    const auto fourth = push(shop);
    QCOMPARE(fourth.status, 429);
    QCOMPARE(fourth.error(), QStringLiteral("Too many payment prompts in the last minute. Please wait and try again."));
    // The share is each group's own.
    QCOMPARE(push(savings).status, 200);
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
  // The body is the same for every row and only the sender's role changes, so a 403 can only come
  // from the role.
  void onlyMembersWhoSellPushAPaymentPrompt() {
    QFETCH(QString, role);
    QFETCH(int, status);
    const Json push{{"groupId", m_shop.toStdString()}, {"phone", "0712345678"}, {"amount", 100}, {"reference", "POS1"}};
    const auto answer = m_client->send("POST", QStringLiteral("/mpesa/stk-push"), push,
                                       m_client->token(ServiceFixture::memberEmail(role)));
    QCOMPARE(answer.status, status);
  }

 private:
  // Reads the balance from the customers listing of the shared service. -1 means the customer is
  // not listed; it cannot be mistaken for a balance, as the service refuses negative ones.
  double balanceOf(const QString& group, const QString& customerId) {
    const auto listed = m_client->send("GET", "/groups/" + group + "/customers", nullptr, m_token);
    for (const Json& c : listed.json["customers"])
      if (c["id"] == customerId.toStdString()) return c["balance"].get<double>();
    return -1;
  }
  // Looks only in the shop's products, with -1 for one that is not listed, a figure the service
  // refuses as stock.
  qint64 stockOf(const QString& productId) {
    const auto listed = m_client->send("GET", "/groups/" + m_shop + "/products", nullptr, m_token);
    for (const Json& p : listed.json["products"])
      if (p["id"] == productId.toStdString()) return p["available_stock"].get<qint64>();
    return -1;
  }
  qsizetype saleLines() {
    return m_client->send("GET", "/groups/" + m_shop + "/sales", nullptr, m_token).json["sales"].size();
  }
  qsizetype stockInLines() {
    return m_client->send("GET", "/groups/" + m_shop + "/stock/in", nullptr, m_token).json["stockIn"].size();
  }

  // The client is made from the fixture, so the fixture is declared first: members are destroyed
  // in reverse order, and the client goes before the service it talks to.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
  QString m_savings;
};

VARNOK_TEST_MAIN(RecordLimitsRoutesTest)
#include "record_limits_routes_test.moc"

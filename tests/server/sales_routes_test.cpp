// The service's sales and customers routes over HTTP: what a posted sale becomes, what a
// repeated Idempotency-Key does, who may sell or keep customers, and what is refused.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// A sale of two lines, 2 x 60 and 1 x 55.5, together 175.5, unless `items` gives others. Each
// default sale therefore adds two records to the listing. It carries no subtotal, tax or total, so
// a test that needs them adds them.
Json saleBody(bool credit, const QString& customerId, Json items = nullptr) {
  if (items.is_null()) {
    items = Json::array({Json{{"productId", "p-milk"},
                              {"productName", "Milk"},
                              {"unitPrice", 60.0},
                              {"costPrice", 45.0},
                              {"quantity", 2},
                              {"remainingStock", 8}},
                         Json{{"productId", "p-bread"},
                              {"productName", "Bread"},
                              {"unitPrice", 55.5},
                              {"costPrice", 40.0},
                              {"quantity", 1},
                              {"remainingStock", nullptr}}});
  }
  return Json{{"items", items},
              {"isCredit", credit},
              {"customerId", customerId.toStdString()},
              {"personName", credit ? "Alice Wambui" : "Walk-in Customer"}};
}

// Comparing the text is stricter than comparing values: 2 and 2.0 differ, and so do the same
// fields in another order. A failed QCOMPARE also prints both sides in full.
QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

// The tests share one service and its demo shop, and Qt Test runs them in the order they are
// declared. That order counts: the demo customers are looked at before a sale changes them, and
// the first credit sale test needs Catherine Njeri to owe nothing, while the one after it takes
// her balance as it finds it. Sales are counted before and after a post, since earlier tests leave
// theirs behind.
class SalesRoutesTest : public QObject {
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

  // Before any sale of these tests changes a balance.
  void theDemoCustomersHoldOneOverItsLimitAndOneWithoutDebt() {
    const auto list = m_client->send(
        "GET", QStringLiteral("/groups/") + m_shop + QStringLiteral("/customers?canonical=true"), nullptr, m_token);
    QCOMPARE(list.status, 200);
    bool over = false;
    bool clear = false;
    for (const Json& c : list.json["customers"]) {
      // The names are compared as an ordered list, so a field that is missing, added or moved
      // fails the test for whichever customer has it.
      QCOMPARE(asText(keys(c)), asText(Json::array({"id", "name", "phone", "email", "address", "balance", "creditLimit",
                                                    "notes", "isActive"})));
      if (c["balance"].get<double>() > c["creditLimit"].get<double>()) over = true;
      if (c["balance"].get<double>() == 0.0) clear = true;
    }
    QVERIFY(over);
    QVERIFY(clear);
  }

  // Posts the two default lines as a cash sale and checks the records in the answer: two of them,
  // with ids that differ, marked paid, and dated by the service, as the body holds neither ids nor
  // a date.
  void aPostedSaleBecomesOneRecordPerLineWithTheServicesIdsAndTime() {
    // Taken before the post, so a date set while the sale is handled cannot be earlier.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto posted = m_client->send("POST", salesPath(), saleBody(false, QStringLiteral("walk-in")), m_token,
                                       {{"Idempotency-Key", "sale-one-per-line"}});
    QCOMPARE(posted.status, 201);
    const Json& records = posted.json["sales"];
    QCOMPARE(int(records.size()), 2);
    const Json& milk = records[0];
    // For a cash sale there is no "customerId" among the fields, although the body sent "walk-in".
    QCOMPARE(asText(Json::array({"id", "product_id", "name", "unit_price", "buying_price", "quantity", "date",
                                 "paymentStatus", "isCredit", "personName", "amountDue", "amountPaid"})),
             asText(keys(milk)));
    QCOMPARE(asText(milk["name"]), asText(Json("Milk")));
    QCOMPARE(asText(milk["quantity"]), asText(Json(2)));
    QCOMPARE(asText(milk["paymentStatus"]), asText(Json(true)));
    QCOMPARE(asText(milk["isCredit"]), asText(Json(false)));
    QVERIFY(milk["date"].get<qint64>() >= before);
    QVERIFY(milk["id"] != records[1]["id"]);

    const auto list = m_client->send("GET", salesPath() + QStringLiteral("?canonical=true"), nullptr, m_token);
    QCOMPARE(list.status, 200);
    // Not exactly 2, because the listing holds the group's other sales as well.
    QVERIFY(list.json["sales"].size() >= 2);
  }

  // Sends the same body under one key three times, the third time as another user, and expects the
  // first answer each time with only the first sale's two records stored. The same key with a
  // different body is an error and not a repeat.
  void aRepeatedKeyGetsTheFirstAnswerAndStoresNothingNew() {
    const int before = countSales();
    const ServiceClient::Headers key{{"Idempotency-Key", "sale-repeat"}};
    const auto first = m_client->send("POST", salesPath(), saleBody(false, QString()), m_token, key);
    const auto second = m_client->send("POST", salesPath(), saleBody(false, QString()), m_token, key);
    QCOMPARE(first.status, 201);
    QCOMPARE(second.status, 201);
    // The whole answers are compared, ids and dates included, so a second sale with the same
    // contents would not pass for the first.
    QCOMPARE(asText(second.json), asText(first.json));
    QCOMPARE(countSales(), before + 2);
    // The key names the sale for the group, whoever sends it: a till whose user changed
    // while the post was under way sends it again under another user.
    const QString cashier = m_client->token(ServiceFixture::memberEmail(QStringLiteral("Sale")));
    const auto third = m_client->send("POST", salesPath(), saleBody(false, QString()), cashier, key);
    QCOMPARE(third.status, 201);
    QCOMPARE(asText(third.json), asText(first.json));
    QCOMPARE(countSales(), before + 2);

    // Only "isCredit" differs from the first body. A credit sale without a customer would be
    // refused with 400 on its own account, so the 422 shows that the key is checked before that.
    const auto reused = m_client->send("POST", salesPath(), saleBody(true, QString()), m_token, key);
    QCOMPARE(reused.status, 422);
    QCOMPARE(countSales(), before + 2);
  }

  // The body has no total, so the debt is the sum of the lines, 2 x 60 + 55.5 = 175.5. Marking the
  // milk line paid takes off its 120 and leaves 55.5 for the bread.
  void aCreditSaleWithoutATotalRaisesTheKnownCustomersBalanceByTheLinesSum() {
    const Json customer = customerNamed(QStringLiteral("Catherine Njeri"));
    // The figures below are absolute, so the test holds only while she owes nothing at the start.
    QCOMPARE(customer["balance"].get<double>(), 0.0);
    const QString id = json::toQString(customer["id"]);
    // Sent without an Idempotency-Key, which the service accepts.
    const auto posted = m_client->send("POST", salesPath(), saleBody(true, id), m_token);
    QCOMPARE(posted.status, 201);
    QCOMPARE(asText(posted.json["sales"][0]["paymentStatus"]), asText(Json(false)));
    QCOMPARE(asText(posted.json["sales"][0]["customerId"]), asText(json::fromQString(id)));
    QCOMPARE(customerNamed(QStringLiteral("Catherine Njeri"))["balance"].get<double>(), 175.5);

    // Marking a line paid takes what it owed off the balance, once.
    const QString line = json::toQString(posted.json["sales"][0]["id"]);
    const QString path = salesPath() + u'/' + line + QStringLiteral("/mark-paid");
    const auto paid = m_client->send("PUT", path, Json::object(), m_token);
    QCOMPARE(paid.status, 200);
    QCOMPARE(asText(paid.json["sale"]["paymentStatus"]), asText(Json(true)));
    QCOMPARE(customerNamed(QStringLiteral("Catherine Njeri"))["balance"].get<double>(), 55.5);
    // Marking the line again succeeds but must not take another 120 off, so a till may repeat the
    // request when it is unsure whether the first arrived.
    QCOMPARE(m_client->send("PUT", path, Json::object(), m_token).status, 200);
    QCOMPARE(customerNamed(QStringLiteral("Catherine Njeri"))["balance"].get<double>(), 55.5);
    const auto missing =
        m_client->send("PUT", salesPath() + QStringLiteral("/nope/mark-paid"), Json::object(), m_token);
    QCOMPARE(missing.status, 404);
  }

  // Three lines of 100 at 16 %: the debt is the receipt's 348, each line owes a third of
  // it, and a payment that covers a line in part leaves only the rest of that line to take
  // off when it is marked paid.
  void aCreditSaleWithTaxOwesItsTotalAndEachLineItsShare() {
    const Json customer = customerNamed(QStringLiteral("Catherine Njeri"));
    const QString id = json::toQString(customer["id"]);
    // Whatever the tests before left owing. The checks are written relative to it, and the payment
    // below is sized to clear it.
    const double before = customer["balance"].get<double>();
    Json items = Json::array();
    for (const char* product : {"p-a", "p-b", "p-c"})
      items.push_back(Json{{"productId", product},
                           {"productName", "Tray"},
                           {"unitPrice", 100.0},
                           {"costPrice", 80.0},
                           {"quantity", 1},
                           {"remainingStock", nullptr}});
    // The tax is given only for the sale as a whole, so the service has to divide it among the
    // lines: 348 / 3 = 116 each.
    Json body = saleBody(true, id, items);
    body["subtotal"] = 300.0;
    body["taxAmount"] = 48.0;
    body["total"] = 348.0;
    const auto posted = m_client->send("POST", salesPath(), body, m_token);
    QCOMPARE(posted.status, 201);
    QCOMPARE(customerNamed(QStringLiteral("Catherine Njeri"))["balance"].get<double>(), before + 348.0);

    // What was owed before is settled first (older lines), then 50 of this sale's first line.
    const auto payment = m_client->send("POST", QStringLiteral("/groups/%1/customers/%2/payments").arg(m_shop, id),
                                        Json{{"amount", before + 50.0}, {"method", "cash"}, {"notes", ""}}, m_token);
    QCOMPARE(payment.status, 201);
    // The debt was before + 348 and the payment before + 50, so 298 remains whatever `before` was.
    QCOMPARE(customerNamed(QStringLiteral("Catherine Njeri"))["balance"].get<double>(), 298.0);
    const Json& lines = posted.json["sales"];
    // Each line tells what it owes, tax included, and how much of that is paid.
    const auto listed = m_client->send("GET", salesPath(), nullptr, m_token);
    // The outer loop goes over the posted lines, so the figures come out in the order of the sale,
    // however the listing is sorted.
    QStringList figures;
    for (const Json& mine : lines)
      for (const Json& r : listed.json["sales"])
        if (r["id"] == mine["id"])
          figures << QStringLiteral("%1/%2").arg(r["amountPaid"].get<double>()).arg(r["amountDue"].get<double>());
    // The 50 went to the first line alone and was not spread over the three.
    QCOMPARE(figures, (QStringList{"50/116", "0/116", "0/116"}));
    double expected = 298.0;
    for (int i = 0; i < 3; ++i) {
      const QString line = json::toQString(lines[i]["id"]);
      QCOMPARE(m_client->send("PUT", salesPath() + u'/' + line + QStringLiteral("/mark-paid"), Json::object(), m_token)
                   .status,
               200);
      // The first line has 50 paid already and takes off only 66, the others their full 116: 298,
      // 232, 116, 0.
      expected -= i == 0 ? 116.0 - 50.0 : 116.0;
      QCOMPARE(customerNamed(QStringLiteral("Catherine Njeri"))["balance"].get<double>(), expected);
    }
    // Checks the test's own sums: the steps must add up to the whole debt.
    QCOMPARE(expected, 0.0);
  }

  // The total is the number 348 written as text. It must be refused with the field's name and not
  // read as a number.
  void aSaleFigureThatIsNotAnAmountIsRefused() {
    Json body = saleBody(false, QString());
    body["total"] = "348";
    const auto answer = m_client->send("POST", salesPath(), body, m_token);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), QStringLiteral("\"total\" of the sale must be an amount of 0 or more"));
  }

  // The roles with 201 are the counterpart to the refused ones: they show that the body itself is
  // acceptable and that a 403 comes from the role.
  void rolesWithoutTheRightToSellAreRefused_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("status");
    QTest::newRow("Sale") << QStringLiteral("Sale") << 201;
    QTest::newRow("Products Manager") << QStringLiteral("Products Manager") << 201;
    QTest::newRow("OWNER") << QStringLiteral("OWNER") << 201;
    QTest::newRow("Stock") << QStringLiteral("Stock") << 403;
    QTest::newRow("Expenses") << QStringLiteral("Expenses") << 403;
    QTest::newRow("Edit Group") << QStringLiteral("Edit Group") << 403;
    QTest::newRow("No Role") << QStringLiteral("No Role") << 403;
  }
  void rolesWithoutTheRightToSellAreRefused() {
    QFETCH(QString, role);
    QFETCH(int, status);
    const QString token = m_client->token(ServiceFixture::memberEmail(role));
    const int before = countSales();
    QCOMPARE(m_client->send("POST", salesPath(), saleBody(false, QString()), token).status, status);
    // An accepted sale adds its two lines and a refused one none. The count is read with the demo
    // user's token, so it does not depend on what the role under test may see.
    QCOMPARE(countSales(), before + (status == 201 ? 2 : 0));
  }

  // Bodies are whole JSON texts, so a row can leave a field out or give it the wrong type. Apart
  // from the empty list, each differs from a valid sale in one point, and the message has to name
  // that point, counting items from 1.
  void badSaleBodiesAreRefusedWithTheirReason_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("no items") << R"({"items":[],"isCredit":false,"customerId":"","personName":"x"})"
                              << "A sale needs at least one item";
    QTest::newRow("quantity 0")
        << R"({"items":[{"productId":"p","productName":"P","unitPrice":1.0,"costPrice":1.0,"quantity":0}],"isCredit":false,"customerId":"","personName":"x"})"
        << "\"quantity\" of item 1 must be a whole number of 1 or more";
    QTest::newRow("price as text")
        << R"({"items":[{"productId":"p","productName":"P","unitPrice":"1","costPrice":1.0,"quantity":1}],"isCredit":false,"customerId":"","personName":"x"})"
        << "\"unitPrice\" of item 1 must be an amount of 0 or more";
    // A missing "isCredit" is refused and not taken as false, which would record a credit sale as
    // paid.
    QTest::newRow("no isCredit")
        << R"({"items":[{"productId":"p","productName":"P","unitPrice":1.0,"costPrice":1.0,"quantity":1}],"customerId":"","personName":"x"})"
        << "the sale needs \"isCredit\"";
  }
  void badSaleBodiesAreRefusedWithTheirReason() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    const int before = countSales();
    const auto answer = m_client->send("POST", salesPath(), Json::parse(body.toStdString()), m_token);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), error);
    QCOMPARE(countSales(), before);
  }

  // Follows one customer from adding to removal. The steps build on each other: the second add
  // conflicts because the first was stored, and the second removal finds nothing because the first
  // took effect.
  void customersCanBeAddedChangedAndRemovedByThoseWhoKeepThem() {
    const QString path = QStringLiteral("/groups/") + m_shop + QStringLiteral("/customers");
    const Json body{{"id", "c-new"},         {"name", "Zawadi Achieng"}, {"phone", "0700111222"},
                    {"email", nullptr},      {"address", nullptr},       {"balance", 0.0},
                    {"creditLimit", 1500.0}, {"notes", nullptr},         {"isActive", true}};
    // The Stock role is tried first with the same body. The 201 that follows shows that its
    // refusal left no customer behind under that id.
    const QString stock = m_client->token(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    QCOMPARE(m_client->send("POST", path, body, stock).status, 403);

    const auto added = m_client->send("POST", path, body, m_token);
    QCOMPARE(added.status, 201);
    // The answer must repeat the body exactly, with null fields still null and the fields in the
    // same order.
    QCOMPARE(asText(added.json["customer"]), asText(body));
    QCOMPARE(m_client->send("POST", path, body, m_token).status, 409);

    Json changed = body;
    changed["creditLimit"] = 2500.0;
    const auto updated = m_client->send("PUT", path + QStringLiteral("/c-new"), changed, m_token);
    QCOMPARE(updated.status, 200);
    QCOMPARE(updated.json["customer"]["creditLimit"].get<double>(), 2500.0);
    QCOMPARE(m_client->send("PUT", path + QStringLiteral("/c-none"), changed, m_token).status, 404);

    QCOMPARE(m_client->send("DELETE", path + QStringLiteral("/c-new"), nullptr, m_token).status, 200);
    QCOMPARE(m_client->send("DELETE", path + QStringLiteral("/c-new"), nullptr, m_token).status, 404);
  }

  // The savings group's admin holds a valid token but is no member of the shop, so the answer is
  // 403 for both listings.
  void outsidersSeeNeitherSalesNorCustomers() {
    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(m_client->send("GET", salesPath(), nullptr, outsider).status, 403);
    QCOMPARE(
        m_client->send("GET", QStringLiteral("/groups/") + m_shop + QStringLiteral("/customers"), nullptr, outsider)
            .status,
        403);
  }

 private:
  [[nodiscard]] QString salesPath() const { return QStringLiteral("/groups/") + m_shop + QStringLiteral("/sales"); }

  // Counts the records in the listing, which are lines and not sales: one default sale raises it
  // by 2.
  int countSales() {
    return int(
        m_client->send("GET", salesPath() + QStringLiteral("?canonical=true"), nullptr, m_token).json["sales"].size());
  }

  // Fetches the listing anew on each call, so a balance read through it is the current one. Gives
  // null when nobody has the name, and reading a balance out of that throws, so a missing customer
  // is not taken for one who owes 0.
  Json customerNamed(const QString& name) {
    const auto list =
        m_client->send("GET", QStringLiteral("/groups/") + m_shop + QStringLiteral("/customers"), nullptr, m_token);
    for (const Json& c : list.json["customers"]) {
      if (json::toQString(c["name"]) == name) return c;
    }
    return nullptr;
  }

  // Lists the field names in the order the object holds them, for comparison as text with the
  // expected list.
  static Json keys(const Json& object) {
    Json k = Json::array();
    for (const auto& [key, value] : object.items()) k.push_back(key);
    return k;
  }

  // The fixture comes before the client made from it, so that on destruction, which runs in
  // reverse, the client goes first.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
};

VARNOK_TEST_MAIN(SalesRoutesTest)
#include "sales_routes_test.moc"

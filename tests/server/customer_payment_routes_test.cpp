// The service's customer payment and group report routes over HTTP: what a payment does
// to the balance and to the customer's open credit records, what a repeated key does,
// what is refused, and how the sales report splits the group's records.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// Comparing the dumped text lets a failing QCOMPARE print both JSON values, and it is stricter
// than comparing the values: 5 and 5.0 are equal as numbers but differ as text.
QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// The typed parameters can only build a well-formed body. The rows of bad payments therefore carry
// raw JSON text, which can hold a text amount or leave a key out.
Json payment(double amount, const char* method = "cash", const char* notes = "") {
  return Json{{"amount", amount}, {"method", method}, {"notes", notes}};
}

}  // namespace

class CustomerPaymentRoutesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this once before the other slots, and none of them runs if a check here fails.
  // All tests share the one running service and its data, so each makes its own customer and looks
  // up its own records instead of counting on an empty shop. The fixture has to exist before the
  // client, which is built from it.
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    // Every path below is built from this id. With an empty one the requests would go to
    // "/groups//..." and fail for a reason that has nothing to do with payments.
    QVERIFY(!m_shop.isEmpty());
  }

  // Debts of 60 and 40 make 100. The payment of 70 fills the older record with 60 and puts the
  // remaining 10 on the newer one, which leaves 30 owed. The second payment of 30 brings the newer
  // record to 10 + 30 = 40 and the balance to 0.
  void aPaymentSettlesTheOldestOpenCreditRecordsFirstAndLowersTheBalance() {
    const QString c = newCustomer("c-oldest-first");
    const QString older = creditSale(c, 60.0);
    const QString newer = creditSale(c, 40.0);
    QCOMPARE(balanceOf(c), 100.0);

    const auto paid = m_client->send("POST", paymentsPath(c), payment(70.0), m_token);
    QCOMPARE(paid.status, 201);
    QCOMPARE(paid.json["balance"].get<double>(), 30.0);
    // Just the records that a payment completes are named here. The newer one got 10 of its 40
    // from the same payment and must be absent.
    QCOMPARE(asText(paid.json["settledSales"]), asText(Json::array({older.toStdString()})));
    QCOMPARE(balanceOf(c), 30.0);
    QCOMPARE(isPaid(older), true);
    QCOMPARE(isPaid(newer), false);  // 10 of its 40 received
    // The list tells what each record owes and how much of that is paid.
    QCOMPARE(figures(older), (QPair<double, double>(60, 60)));
    QCOMPARE(figures(newer), (QPair<double, double>(40, 10)));

    // The next payment goes on from what the newer record received.
    QCOMPARE(m_client->send("POST", paymentsPath(c), payment(30.0, "mobile"), m_token).status, 201);
    // This proves that the earlier 10 was kept: with 30 of 40 received the record would still be
    // open, although the balance had reached 0.
    QCOMPARE(isPaid(newer), true);
    // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing against 0.0, so the
    // balance must be exactly zero.
    QCOMPARE(balanceOf(c), 0.0);
  }

  // Paying 700 on a debt of 500 must give a balance of 0, not -200. Both the payment's own answer
  // and the customer list are checked for it.
  void aPaymentLargerThanTheDebtLeavesNoDebtAndNoNegativeBalance() {
    const QString c = newCustomer("c-overpaid");
    const QString sale = creditSale(c, 500.0);
    const auto paid = m_client->send("POST", paymentsPath(c), payment(700.0, "bank", "all of it"), m_token);
    QCOMPARE(paid.status, 201);
    QCOMPARE(paid.json["balance"].get<double>(), 0.0);
    QCOMPARE(asText(paid.json["payment"]["notes"]), asText(Json("all of it")));
    QCOMPARE(isPaid(sale), true);
    QCOMPARE(balanceOf(c), 0.0);
  }

  // One payment of 25 on a debt of 100 leaves 75. A repeat that was recorded again would leave 50,
  // so the balance shows what the matching answers alone could not.
  void aRepeatedKeyGetsTheFirstAnswerAndMovesNoMoneyTwice() {
    const QString c = newCustomer("c-repeat");
    (void)creditSale(c, 100.0);
    const ServiceClient::Headers key{{"Idempotency-Key", "payment-repeat"}};
    const auto first = m_client->send("POST", paymentsPath(c), payment(25.0), m_token, key);
    const auto second = m_client->send("POST", paymentsPath(c), payment(25.0), m_token, key);
    QCOMPARE(first.status, 201);
    QCOMPARE(asText(second.json), asText(first.json));
    QCOMPARE(balanceOf(c), 75.0);
    // The same key with another amount is neither answered like the first request nor recorded as
    // a new payment. Recording it would take the balance from 75 to 45.
    QCOMPARE(m_client->send("POST", paymentsPath(c), payment(30.0), m_token, key).status, 422);
    QCOMPARE(balanceOf(c), 75.0);
  }

  // Each row is a request body and the exact error text expected for it. A row breaks one field
  // and keeps the others valid, so the message can be traced to that field.
  void badPaymentsAreRefusedAndChangeNothing_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("zero") << R"({"amount":0,"method":"cash","notes":""})"
                          << "\"amount\" must be a number greater than 0";
    QTest::newRow("negative") << R"({"amount":-5.0,"method":"cash","notes":""})"
                              << "\"amount\" must be a number greater than 0";
    QTest::newRow("text amount") << R"({"amount":"70","method":"cash","notes":""})"
                                 << "\"amount\" must be a number greater than 0";
    QTest::newRow("no amount") << R"({"method":"cash","notes":""})"
                               << "\"amount\" must be a number greater than 0";
    QTest::newRow("unknown method") << R"({"amount":5.0,"method":"card","notes":""})"
                                    << "\"method\" must be \"cash\", \"bank\" or \"mobile\"";
    QTest::newRow("notes as number") << R"({"amount":5.0,"method":"cash","notes":5})"
                                     << "\"notes\" must be text";
  }
  void badPaymentsAreRefusedAndChangeNothing() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    // The test runs once for each row, and each run gets a new customer owing 50. A row accepted
    // by mistake cannot disturb the next one.
    const QString c = customerWithDebt();
    const double before = balanceOf(c);
    const auto answer = m_client->send("POST", paymentsPath(c), Json::parse(body.toStdString()), m_token);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), error);
    QCOMPARE(balanceOf(c), before);
  }

  // Three refusals are tried against a customer who really owes money: a member of the group with
  // another role, an administrator from outside the group, and the right person naming an unknown
  // customer. The balance is read again at the end because a refusal status alone does not prove
  // that nothing was stored.
  void onlyThoseWhoKeepCustomersOfThisGroupMayRecordAPayment() {
    const QString c = customerWithDebt();
    const double before = balanceOf(c);
    const QString stock = m_client->token(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    QCOMPARE(m_client->send("POST", paymentsPath(c), payment(5.0), stock).status, 403);
    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(m_client->send("POST", paymentsPath(c), payment(5.0), outsider).status, 403);
    // This token may record payments, so the 404 speaks of the customer and not of the caller's
    // rights.
    QCOMPARE(m_client->send("POST", paymentsPath(QStringLiteral("c-nobody")), payment(5.0), m_token).status, 404);
    QCOMPARE(balanceOf(c), before);
  }

  void theSalesReportSplitsTheGroupsRecordsIntoCashAndCreditLines() {
    const QString c = newCustomer("c-report");
    const QString credit = creditSale(c, 12.5);
    const auto cash = m_client->send("POST", salesPath(), saleBody(false, QString(), 7.0), m_token);
    QCOMPARE(cash.status, 201);
    const auto report = m_client->send(
        "GET", QStringLiteral("/groups/") + m_shop + QStringLiteral("/reports/sales?canonical=true"), nullptr, m_token);
    QCOMPARE(report.status, 200);
    QVERIFY(report.json["cashSales"].is_array());
    QVERIFY(report.json["creditSales"].is_array());
    // The report covers the whole group, including sales posted by other tests. So the flag is
    // checked on every line, and this test's own records are found by id and not by position or
    // count.
    bool foundCredit = false;
    for (const Json& line : report.json["creditSales"]) {
      QCOMPARE(asText(line["isCredit"]), asText(Json(true)));
      if (json::toQString(line["id"]) == credit) foundCredit = true;
    }
    QVERIFY(foundCredit);
    bool foundCash = false;
    for (const Json& line : report.json["cashSales"]) {
      QCOMPARE(asText(line["isCredit"]), asText(Json(false)));
      if (line["id"] == cash.json["sales"][0]["id"]) foundCash = true;
    }
    QVERIFY(foundCash);

    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(
        m_client->send("GET", QStringLiteral("/groups/") + m_shop + QStringLiteral("/reports/sales"), nullptr, outsider)
            .status,
        403);
  }

  // The test posts its own sugar sale first, so that a line must be there even when this test is
  // run alone.
  void theStockReportHoldsTheGroupsStockInAndTheLinesSalesTookOut() {
    const auto cash = m_client->send("POST", salesPath(), saleBody(false, QString(), 7.0), m_token);
    QCOMPARE(cash.status, 201);
    const QString path = QStringLiteral("/groups/") + m_shop + QStringLiteral("/reports/stock");
    const auto report = m_client->send("GET", path + QStringLiteral("?canonical=true"), nullptr, m_token);
    QCOMPARE(report.status, 200);
    QVERIFY(report.json["stockIn"].is_array());
    QVERIFY(report.json["stockOut"].is_array());
    bool soldSugar = false;
    for (const Json& line : report.json["stockOut"])
      if (line.value("product_id", std::string()) == "p-sugar" && line.contains("quantity")) soldSugar = true;
    QVERIFY(soldSugar);
    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(m_client->send("GET", path, nullptr, outsider).status, 403);
  }

 private:
  [[nodiscard]] QString salesPath() const { return QStringLiteral("/groups/") + m_shop + QStringLiteral("/sales"); }
  [[nodiscard]] QString customersPath() const {
    return QStringLiteral("/groups/") + m_shop + QStringLiteral("/customers");
  }
  // The id goes into the path as it stands, without percent-encoding, so test customers need ids
  // made of plain characters such as "c-repeat".
  [[nodiscard]] QString paymentsPath(const QString& customerId) const {
    return customersPath() + u'/' + customerId + QStringLiteral("/payments");
  }

  // The quantity is fixed at 1 and no totals are sent, so the price is the whole amount of the
  // sale: creditSale(c, 60.0) is expected to add 60 to the balance.
  static Json saleBody(bool credit, const QString& customerId, double price) {
    return Json{{"items", Json::array({Json{{"productId", "p-sugar"},
                                            {"productName", "Sugar"},
                                            {"unitPrice", price},
                                            {"costPrice", 1.0},
                                            {"quantity", 1}}})},
                {"isCredit", credit},
                {"customerId", customerId.toStdString()},
                {"personName", "Someone"}};
  }

  // The customer starts with no debt and a credit limit of 1000, above the largest debt made here,
  // 500. Ids must differ between tests because the service keeps its customers for the whole run.
  // If adding fails, this only logs a warning and still returns the id, and the caller's later
  // checks then fail.
  QString newCustomer(const char* id) {
    const Json body{{"id", id},           {"name", id},     {"phone", "0700000000"}, {"email", nullptr},
                    {"address", nullptr}, {"balance", 0.0}, {"creditLimit", 1000.0}, {"notes", nullptr},
                    {"isActive", true}};
    const auto added = m_client->send("POST", customersPath(), body, m_token);
    if (added.status != 201) qWarning() << "customer not added:" << added.status << added.raw;
    return QString::fromLatin1(id);
  }

  QString customerWithDebt() {
    static int n = 0;
    // The counter gives a new id on each call: c-debt-1, then c-debt-2. The temporary byte array
    // lives until the whole statement ends, so the pointer stays valid during the call to
    // newCustomer.
    const QString c = newCustomer(QStringLiteral("c-debt-%1").arg(++n).toLatin1().constData());
    (void)creditSale(c, 50.0);
    return c;
  }

  // Returns the id of the record made for the single item in the body, or an empty string when the
  // sale was refused. The lookups by id then find nothing and the caller's checks fail.
  QString creditSale(const QString& customerId, double price) {
    const auto posted = m_client->send("POST", salesPath(), saleBody(true, customerId, price), m_token);
    if (posted.status != 201) return {};
    return json::toQString(posted.json["sales"][0]["id"]);
  }

  // Reads the balance from the customer list, independently of what a payment answered. An
  // unlisted customer gives -1, which no test expects, so it cannot pass for a settled debt of 0.
  double balanceOf(const QString& customerId) {
    const auto list = m_client->send("GET", customersPath(), nullptr, m_token);
    for (const Json& c : list.json["customers"])
      if (json::toQString(c["id"]) == customerId) return c["balance"].get<double>();
    return -1;
  }

  // A record's "amountDue" and "amountPaid" as the sales list gives them.
  QPair<double, double> figures(const QString& saleId) {
    const auto list = m_client->send("GET", salesPath(), nullptr, m_token);
    for (const Json& s : list.json["sales"])
      if (json::toQString(s["id"]) == saleId) return {s["amountDue"].get<double>(), s["amountPaid"].get<double>()};
    return {-1, -1};
  }

  // A record missing from the list also counts as unpaid. A test that expects false should
  // therefore check figures() as well, which gives -1 and -1 for a missing record.
  bool isPaid(const QString& saleId) {
    const auto list = m_client->send("GET", salesPath(), nullptr, m_token);
    for (const Json& s : list.json["sales"])
      if (json::toQString(s["id"]) == saleId) return s["paymentStatus"].get<bool>();
    return false;
  }

  // Declared before the client so that it is destroyed after it: members are destroyed in reverse
  // order.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
};

VARNOK_TEST_MAIN(CustomerPaymentRoutesTest)
#include "customer_payment_routes_test.moc"

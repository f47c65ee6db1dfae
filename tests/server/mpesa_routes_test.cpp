// The service's M-Pesa simulator over HTTP: what a push takes, how its status follows the
// scripted outcome, Pay Bill payments found by reference and amount, who may ask, and
// the control routes that only the service key on this machine opens.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

namespace {

// The amount is a Json value and not a number, so that a row can send 2499.5 or the text "100"
// just as written. The phone is copied into the result, so the pointer need only last for the
// call.
Json push(const QString& group, const char* phone = "0712 345 678", Json amount = 2500) {
  return Json{{"phone", phone}, {"amount", amount}, {"reference", "POS-1"}, {"groupId", group.toStdString()}};
}

// The group goes along with the id because the route checks both: whether the caller belongs to
// the group, and whether the push was made for it.
Json query(const QString& id, const QString& group) {
  return Json{{"checkoutRequestId", id.toStdString()}, {"groupId", group.toStdString()}};
}

}  // namespace

// The tests share one simulator. An outcome set through the control route waits there for the next
// push, whichever test makes it, so a test that sets one has to use it up itself.
class MpesaRoutesTest : public QObject {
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

  // The amount column holds JSON text that the test parses, which lets one column carry whole
  // numbers, a decimal and a quoted string.
  void aPushTakesTheSheetsPhoneRuleAndAWholePositiveAmount_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("amount");  // as JSON
    QTest::addColumn<int>("status");
    QTest::newRow("spaced") << "0712 345 678" << "2500" << 200;
    // Numbers that start with 01 are taken as well as those with 07, and 1 is a large enough
    // amount.
    QTest::newRow("hyphens") << "0112-345-678" << "1" << 200;
    QTest::newRow("254") << "254712345678" << "10" << 200;
    QTest::newRow("+254 spaced") << "+254 712 345 678" << "10" << 200;
    // The nine digits alone are refused, though the same digits pass after 254 in the rows above.
    QTest::newRow("no prefix") << "712345678" << "10" << 400;
    QTest::newRow("8 after 0") << "0812345678" << "10" << 400;
    QTest::newRow("decimal amount") << "0712345678" << "2499.5" << 400;
    QTest::newRow("zero") << "0712345678" << "0" << 400;
    // Parses to the JSON string "100", which is refused although its digits would make a good
    // amount.
    QTest::newRow("text amount") << "0712345678" << "\"100\"" << 400;
  }
  void aPushTakesTheSheetsPhoneRuleAndAWholePositiveAmount() {
    QFETCH(QString, phone);
    QFETCH(QString, amount);
    QFETCH(int, status);
    // The temporary that toUtf8() makes lives until the end of this whole statement, so the
    // pointer passed to push() stays valid while it is used.
    const auto answer = m_client->send("POST", QStringLiteral("/mpesa/stk-push"),
                                       push(m_shop, phone.toUtf8().constData(), Json::parse(amount.toStdString())),
                                       m_token);
    QCOMPARE(answer.status, status);
    if (status == 200) {
      QVERIFY(answer.json["checkoutRequestId"].is_string());
      QVERIFY(answer.json["merchantRequestId"].is_string());
    } else {
      QVERIFY(answer.json["error"].is_string());
    }
  }

  // Queries one and two find the push pending and the third finds it paid. The id must then be of
  // no use to anybody outside its group.
  void byDefaultAPushIsConfirmedOnTheThirdQueryAndOnlyToItsGroup() {
    const auto pushed = m_client->send("POST", QStringLiteral("/mpesa/stk-push"), push(m_shop), m_token);
    QCOMPARE(pushed.status, 200);
    const QString id = QString::fromStdString(pushed.json["checkoutRequestId"].get<std::string>());
    // Pending means both flags false and a null resultCode. The null matters: 0 is the code of a
    // paid push, so a reader must not treat the two alike.
    for (int i = 1; i <= 2; ++i) {
      const auto pending = m_client->send("POST", QStringLiteral("/mpesa/stk-query"), query(id, m_shop), m_token);
      QCOMPARE(pending.status, 200);
      QVERIFY(pending.json["verified"] == false);
      QVERIFY(pending.json["cancelled"] == false);
      QVERIFY(pending.json["resultCode"].is_null());
    }
    const auto paid = m_client->send("POST", QStringLiteral("/mpesa/stk-query"), query(id, m_shop), m_token);
    QVERIFY(paid.json["verified"] == true);
    QVERIFY(paid.json["resultCode"] == 0);

    // A member of another group, asking about it under that group or this one.
    const QString saver = m_client->token(ServiceFixture::savingsAdminEmail());
    const QString savings = QString::fromStdString(
        m_client->send("GET", QStringLiteral("/groups"), nullptr, saver).json["groups"][0]["id"].get<std::string>());
    // The saver is not a member of the shop, so naming it gives 403 for a query and for a push
    // alike, even with a real checkout id.
    QCOMPARE(m_client->send("POST", QStringLiteral("/mpesa/stk-query"), query(id, m_shop), saver).status, 403);
    QCOMPARE(m_client->send("POST", QStringLiteral("/mpesa/stk-push"), push(m_shop), saver).status, 403);
    // Under the saver's own group the membership check passes, but the push belongs to the shop,
    // so the answer is 404, as if there were no such push. The condition is there because 404 is
    // only right for a different group.
    if (savings != m_shop)
      QCOMPARE(m_client->send("POST", QStringLiteral("/mpesa/stk-query"), query(id, savings), saver).status, 404);
    // Sent without a user token. The client still adds the service key, so the 401 shows that the
    // key alone does not open this route.
    QCOMPARE(m_client->send("POST", QStringLiteral("/mpesa/stk-query"), query(id, m_shop)).status, 401);
  }

  // The outcome names what happens and on which query: "confirm:1" settles on the first,
  // "cancel:2" on the second. A failed push is neither verified nor cancelled, so only its result
  // code tells it from a pending one.
  void theNextPushFollowsTheOutcomeTheControlRouteSet_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("onQuery");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("code");
    QTest::newRow("confirmed at once") << "confirm:1" << 1 << true << false << 0;
    QTest::newRow("cancelled on the second") << "cancel:2" << 2 << false << true << 1032;
    QTest::newRow("failed with 1") << "fail:1:1" << 1 << false << false << 1;
  }
  void theNextPushFollowsTheOutcomeTheControlRouteSet() {
    QFETCH(QString, outcome);
    QFETCH(int, onQuery);
    QFETCH(bool, verified);
    QFETCH(bool, cancelled);
    QFETCH(int, code);
    // No user token is passed: the control route goes by the service key, which the client adds.
    QCOMPARE(m_client->send("POST", QStringLiteral("/mpesa/simulator/next-push"), Json{{"outcome", outcome.toStdString()}})
                 .status,
             200);
    const auto pushed = m_client->send("POST", QStringLiteral("/mpesa/stk-push"), push(m_shop), m_token);
    const QString id = QString::fromStdString(pushed.json["checkoutRequestId"].get<std::string>());
    ServiceAnswer last;
    // Only the answer to the last query is kept. For "cancel:2" the loop asks twice, and the
    // checks below look at the second answer.
    for (int i = 1; i <= onQuery; ++i)
      last = m_client->send("POST", QStringLiteral("/mpesa/stk-query"), query(id, m_shop), m_token);
    QCOMPARE(last.json["verified"].get<bool>(), verified);
    QCOMPARE(last.json["cancelled"].get<bool>(), cancelled);
    QCOMPARE(last.json["resultCode"].get<int>(), code);

    // Only the next push: the one after it has the default again (pending on its first query).
    const auto after = m_client->send("POST", QStringLiteral("/mpesa/stk-push"), push(m_shop), m_token);
    const auto first = m_client->send(
        "POST", QStringLiteral("/mpesa/stk-query"),
        query(QString::fromStdString(after.json["checkoutRequestId"].get<std::string>()), m_shop), m_token);
    QVERIFY(first.json["verified"] == false);
    QVERIFY(first.json["resultCode"].is_null());
  }

  // Asks three times for one reference: before any payment, after one of the same amount, and with
  // another amount.
  void aPaybillPaymentIsFoundByReferenceAndItsExactAmount() {
    const Json ask{{"reference", "POS48213"}, {"amount", 2499.5}, {"groupId", m_shop.toStdString()}};
    // With nothing registered the answer is a 200 with both flags false, which tells "no payment
    // yet" apart from "paid, but a different amount".
    const auto none = m_client->send("POST", QStringLiteral("/mpesa/paybill-query"), ask, m_token);
    QCOMPARE(none.status, 200);
    QVERIFY(none.json["verified"] == false);
    QVERIFY(none.json["amountMismatch"] == false);

    const auto registered = m_client->send(
        "POST", QStringLiteral("/mpesa/simulator/paybill"),
        Json{{"groupId", m_shop.toStdString()}, {"reference", "POS48213"}, {"amount", 2499.5}, {"customer", "JANE W"}});
    QCOMPARE(registered.status, 200);
    // The same question as before now succeeds, so an earlier empty answer does not stick. Half
    // shillings are fine here, while a push refuses 2499.5.
    const auto found = m_client->send("POST", QStringLiteral("/mpesa/paybill-query"), ask, m_token);
    QVERIFY(found.json["verified"] == true);
    QCOMPARE(found.json["amountPaid"].get<double>(), 2499.5);
    QVERIFY(found.json["customer"] == "JANE W");
    QVERIFY(found.json["receipt"].is_string());

    // The difference is only 0.5, yet the payment is not accepted; amountMismatch says that the
    // reference was found.
    Json other = ask;
    other["amount"] = 2500;
    const auto mismatch = m_client->send("POST", QStringLiteral("/mpesa/paybill-query"), other, m_token);
    QVERIFY(mismatch.json["verified"] == false);
    QVERIFY(mismatch.json["amountMismatch"] == true);
  }

  void theControlRoutesTakeTheServiceKeyAndAKnownOutcome() {
    // The client sends the key, so the 400 can only be about the unknown outcome.
    const auto bad = m_client->send("POST", QStringLiteral("/mpesa/simulator/next-push"), Json{{"outcome", "maybe"}});
    QCOMPARE(bad.status, 400);
    // Without the key: the client always sends it, so ask by hand.
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(m_service->baseUrl() + QStringLiteral("/mpesa/simulator/next-push")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The outcome is a good one, so the 401 has to come from the missing key.
    QNetworkReply* reply = net.post(request, QByteArrayLiteral("{\"outcome\":\"confirm:1\"}"));
    // The request runs asynchronously; QTRY_VERIFY keeps the event loop going until the reply is
    // finished, and without that the status could not be read yet.
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    reply->deleteLater();
  }

 private:
  // The client is built on the service and is declared after it, so it is destroyed first.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
};

VARNOK_TEST_MAIN(MpesaRoutesTest)
#include "mpesa_routes_test.moc"

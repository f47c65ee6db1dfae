// The M-Pesa client: the three request bodies as they go on the wire, and every answer
// (good, refused, malformed, or none at all) folded into a result without a throw.
#include "core/services/api_service.h"
#include "core/services/mpesa_service.h"
#include "core/services/secret_store.h"
#include "core/utils/log.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QTcpServer>

namespace {

ApiResponse answer(int status, const char* body) { return ApiResponse{status, QByteArray(body)}; }

// Lets a table column hold both a text and its absence. An empty text stays different from an
// unset one.
QString opt(const std::optional<QString>& s) { return s.value_or(QStringLiteral("<none>")); }

}  // namespace

// Most tests call the static body builders and answer readers directly, with no network. The last
// one sends requests through an ApiService, first to a FakeHttpService and then to a port where
// nothing listens.
class MpesaServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // One amount feeds both bodies: the push rounds it up to a whole number, while the paybill query
  // sends it as it is.
  void theBodiesGoInTheirOrderWithAWholePushAndAnExactPaybillAmount_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QByteArray>("push");
    QTest::addColumn<QByteArray>("paybill");
    QTest::newRow("a half") << 2499.5
                            << QByteArray(R"({"phone":"0712 345 678","amount":2500,"reference":"POS-1","groupId":"g1"})")
                            << QByteArray(R"({"reference":"POS48213","amount":2499.5,"groupId":"g1"})");
    // This row tells rounding up from rounding to the nearest: 1499.25 must become 1500, where the
    // nearest whole number is 1499.
    QTest::newRow("a quarter") << 1499.25
                               << QByteArray(R"({"phone":"0712 345 678","amount":1500,"reference":"POS-1","groupId":"g1"})")
                               << QByteArray(R"({"reference":"POS48213","amount":1499.25,"groupId":"g1"})");
    // The push amount is an integer and prints as 1500; the paybill amount stays a double and
    // prints as 1500.0.
    QTest::newRow("whole") << 1500.0
                           << QByteArray(R"({"phone":"0712 345 678","amount":1500,"reference":"POS-1","groupId":"g1"})")
                           << QByteArray(R"({"reference":"POS48213","amount":1500.0,"groupId":"g1"})");
    // A sum in floating point a hair above the cents: still 52, not 53.
    QTest::newRow("float noise") << 52.00000000000001
                                 << QByteArray(R"({"phone":"0712 345 678","amount":52,"reference":"POS-1","groupId":"g1"})")
                                 << QByteArray(R"({"reference":"POS48213","amount":52.00000000000001,"groupId":"g1"})");
  }
  void theBodiesGoInTheirOrderWithAWholePushAndAnExactPaybillAmount() {
    QFETCH(double, amount);
    QFETCH(QByteArray, push);
    QFETCH(QByteArray, paybill);
    // Compared as dumped text, so the order of the keys and the form of the numbers count, not
    // just the values.
    QCOMPARE(json::dump(MpesaService::pushBody("g1", "0712 345 678", "POS-1", amount)), push);
    QCOMPARE(json::dump(MpesaService::paybillBody("g1", "POS48213", amount)), paybill);
    QCOMPARE(json::dump(MpesaService::statusBody("ws_CO_1", "g1")), QByteArray(R"({"checkoutRequestId":"ws_CO_1","groupId":"g1"})"));
  }

  void aPushAnswerGivesTheIdsOrOneOfItsSentences_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("checkout");
    QTest::addColumn<QString>("error");
    QTest::newRow("accepted") << 200 << QByteArray(R"({"merchantRequestId":"m1","checkoutRequestId":"c1"})") << "c1"
                              << "<none>";
    // Success without an id is neither accepted nor an error: both fields stay unset.
    QTest::newRow("200 without id") << 200 << QByteArray("{}") << "<none>" << "<none>";
    QTest::newRow("400 with error") << 400 << QByteArray(R"({"error":"Invalid phone number"})") << "<none>"
                                    << "Invalid phone number";
    // An object whose error is missing or null gives the sentence without the status. A body that
    // is no object, or an error that is not text, gives the one with the status in brackets.
    QTest::newRow("400 empty object") << 400 << QByteArray("{}") << "<none>" << "Failed to initiate payment";
    QTest::newRow("400 null error") << 400 << QByteArray(R"({"error":null})") << "<none>"
                                    << "Failed to initiate payment";
    QTest::newRow("502 not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "<none>"
                                  << "Failed to initiate payment (502)";
    QTest::newRow("400 error not text") << 400 << QByteArray(R"({"error":7})") << "<none>"
                                        << "Failed to initiate payment (400)";
    QTest::newRow("400 array") << 400 << QByteArray("[]") << "<none>" << "Failed to initiate payment (400)";
  }
  void aPushAnswerGivesTheIdsOrOneOfItsSentences() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, checkout);
    QFETCH(QString, error);
    const MpesaInitResult r = MpesaService::readPush(ApiResponse{status, body});
    QCOMPARE(opt(r.checkoutRequestId), checkout);
    QCOMPARE(opt(r.error), error);
    // Acceptance follows the checkout id, not the status: the 200 without an id must not count as
    // accepted.
    QCOMPARE(r.accepted(), checkout != u"<none>");
  }

  void aStatusAnswerGivesItsFourValues_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << 200
                               << QByteArray(R"({"verified":false,"cancelled":true,"resultCode":1032,"message":"Request cancelled by user"})")
                               << false << true << 1032 << "Request cancelled by user";
    // A code written as a decimal is still read as the integer 0.
    QTest::newRow("code as decimal") << 200 << QByteArray(R"({"resultCode":0.0})") << false << false << 0 << "<none>";
    // A missing code becomes -1, so it cannot be mistaken for the 0 that comes with a verified
    // payment below.
    QTest::newRow("empty object") << 200 << QByteArray("{}") << false << false << -1 << "<none>";
    // Nulls count as missing fields and not as wrong types, so the result is the same as for the
    // empty object.
    QTest::newRow("nulls") << 200 << QByteArray(R"({"verified":null,"cancelled":null,"resultCode":null,"message":null})")
                           << false << false << -1 << "<none>";
    QTest::newRow("verified") << 200 << QByteArray(R"({"verified":true,"resultCode":0})") << true << false << 0
                              << "<none>";
    // The body claims verified, but with a status of 500 it is not believed and the defaults come
    // back.
    QTest::newRow("500") << 500 << QByteArray(R"({"verified":true})") << false << false << -1 << "<none>";
  }
  void aStatusAnswerGivesItsFourValues() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, verified);
    QFETCH(bool, cancelled);
    QFETCH(int, code);
    QFETCH(QString, message);
    const MpesaStatusResult r = MpesaService::readStatus(ApiResponse{status, body});
    QCOMPARE(r.verified, verified);
    QCOMPARE(r.cancelled, cancelled);
    QCOMPARE(r.resultCode, code);
    QCOMPARE(opt(r.message), message);
  }

  void aPaybillAnswerGivesItsValues() {
    const PaybillVerifyResult r = MpesaService::readPaybill(
        answer(200, R"({"verified":true,"pending":false,"receipt":"QK12AB","amountPaid":1500,"customer":"JANE"})"));
    QVERIFY(r.verified);
    // The answer has no such field, and its absence reads as false.
    QVERIFY(!r.amountMismatch);
    QCOMPARE(opt(r.receipt), QStringLiteral("QK12AB"));
    // The whole number 1500 in the answer is read as a double. The fallback of -1 makes a missing
    // amount fail the comparison.
    QCOMPARE(r.amountPaid.value_or(-1), 1500.0);
    QCOMPARE(opt(r.customer), QStringLiteral("JANE"));
    const PaybillVerifyResult refused = MpesaService::readPaybill(answer(503, "{}"));
    QVERIFY(!refused.verified);
    // A refused check leaves the payment unverified with a message that promises another try, so
    // it does not read as a final no.
    QCOMPARE(opt(refused.message), QStringLiteral("Status check failed — will retry"));
  }

  // Over the wire: the wrong JSON types and no connection give the empty results with
  // one log line each; a refused query logs nothing.
  void failuresBecomeTheEmptyResultsWithOneLogLine() {
    FakeHttpService fake;
    // Points the environment at the fake service before the client is built and sends anything.
    testenv::pointEnvironmentAt(fake.baseUrl());
    ApiService api(std::make_unique<MemorySecretStore>());
    MpesaService mpesa(&api);
    devlog::Capture log;

    // A text where a boolean belongs. With status 200 the answer is read, the wrong type is caught
    // and logged, and the caller gets the defaults.
    fake.enqueue(FakeHttpService::json(200, Json{{"verified", "yes"}}));
    const MpesaStatusResult status = QCoro::waitFor(mpesa.queryStkStatus("c1", "g1"));
    QVERIFY(!status.verified && !status.cancelled && status.resultCode == -1 && !status.message);
    QCOMPARE(log.count(QStringLiteral("STK query error: ")), 1);

    // Here verified is well formed and only pending has the wrong type; one bad field spoils the
    // whole answer.
    fake.enqueue(FakeHttpService::json(200, Json{{"verified", false}, {"pending", "no"}}));
    const PaybillVerifyResult paybill = QCoro::waitFor(mpesa.queryPaybillPayment("g1", "POS48213", 10));
    QCOMPARE(opt(paybill.message), QStringLiteral("Status check failed — will retry"));
    QCOMPARE(log.count(QStringLiteral("Paybill query error: ")), 1);

    fake.enqueue(FakeHttpService::json(200, Json{{"checkoutRequestId", 12}}));
    const MpesaInitResult typed = QCoro::waitFor(mpesa.initiateStkPush("g1", "0712345678", "POS-1", 10));
    // An id that is a number ends in the same sentence as a lost connection, so the caller has one
    // case to handle.
    QCOMPARE(opt(typed.error), QStringLiteral("Network error. Please try again."));
    QCOMPARE(log.count(QStringLiteral("STK push error: ")), 1);

    fake.enqueue(FakeHttpService::json(500, Json::object()));
    (void)QCoro::waitFor(mpesa.queryStkStatus("c1", "g1"));
    // Still 1, the line from the first query: a refusal with status 500 adds none.
    QCOMPARE(log.count(QStringLiteral("STK query error: ")), 1);
    // The fake records requests in the order they came, so the index follows the calls above.
    QCOMPARE(fake.requests().at(0).path, QByteArray("/mpesa/stk-query"));
    QCOMPARE(fake.requests().at(1).path, QByteArray("/mpesa/paybill-query"));
    QCOMPARE(fake.requests().at(2).path, QByteArray("/mpesa/stk-push"));

    // No service on the port at all.
    QTcpServer closed;
    // No port is given, so the system picks a free one. Closing the server again leaves a port
    // number where a connection should be refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The fake service is still running, so the environment has to be pointed away from it.
    testenv::pointEnvironmentAt(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const MpesaInitResult offline = QCoro::waitFor(mpesa.initiateStkPush("g1", "0712345678", "POS-1", 10));
    QCOMPARE(opt(offline.error), QStringLiteral("Network error. Please try again."));
    QVERIFY(!offline.checkoutRequestId);
    // One line from the answer with the numeric id and one from this failed connection.
    QCOMPARE(log.count(QStringLiteral("STK push error: ")), 2);
  }
};

VARNOK_TEST_MAIN(MpesaServiceTest)
#include "mpesa_service_test.moc"

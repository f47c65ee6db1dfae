// The service's expenses and income routes over HTTP: what it keeps of a posted entry,
// what a repeated Idempotency-Key does, who may add and remove entries, and what is
// refused.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QTest>

namespace {

QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// The names keep the object's own iteration order, so comparing them as text also fixes the order
// in which the service writes an entry's fields.
Json keys(const Json& object) {
  Json names = Json::array();
  for (const auto& [key, value] : object.items()) names.push_back(key);
  return names;
}

// The order of these keys matters, because a stored entry is compared with this one as text. The
// timestamp is fixed, so building the same entry twice gives identical bodies, which the
// repeated-key test needs.
Json entry(const char* id, double price = 120.5) {
  return Json{{"id", id}, {"name", "Boda boda fare"}, {"price", price}, {"timestamp", 1709277300000LL}};
}

// The result points into the given list, or is null when no entry has the id. The list must
// outlive it, which is why the callers keep the whole answer in a named variable and do not search
// a temporary.
const Json* find(const Json& list, const char* id) {
  for (const Json& e : list)
    if (e["id"] == id) return &e;
  return nullptr;
}

}  // namespace

class ExpensesRoutesTest : public QObject {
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

  // The path and the key of the list differ for income: "income" is requested and "incomes" is
  // read. Qt Test runs the slots in the order they are declared, and this one has to stay ahead of
  // those that post entries: their fixed timestamp lies outside the 31 days checked here.
  void theDemoShopHasAMonthOfExpensesAndIncomeNewestFirst_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("listKey");
    QTest::newRow("expenses") << "expenses" << "expenses";
    QTest::newRow("income") << "income" << "incomes";
  }
  void theDemoShopHasAMonthOfExpensesAndIncomeNewestFirst() {
    QFETCH(QString, resource);
    QFETCH(QString, listKey);
    const auto answer = get(resource);
    QCOMPARE(answer.status, 200);
    const Json& list = answer.json[listKey.toStdString()];
    QVERIFY(list.size() >= 8);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Starting from the present moment makes the first comparison reject an entry dated in the
    // future. After that each entry may be as old as the one before it or older.
    qint64 previous = now;
    for (const Json& e : list) {
      const qint64 t = e["timestamp"].get<qint64>();
      QVERIFY(t <= previous);
      // The LL suffix makes the product 64-bit: 31 days are 2,678,400,000 milliseconds, more than
      // a 32-bit int can hold.
      QVERIFY(t > now - 31LL * 24 * 3600 * 1000);
      previous = t;
    }
    if (resource == QLatin1String("income")) {
      QCOMPARE(asText(keys(list[0])), asText(Json::array({"id", "name", "price", "timestamp", "source", "isSalesIncome"})));
    } else {
      QCOMPARE(asText(keys(list[0])), asText(Json::array({"id", "name", "price", "timestamp"})));
    }
  }

  // The three extra fields are accepted without an error but not stored. The text comparison would
  // show any that came back, since the expected entry has just the four keys. A posted income also
  // gets two fields that the request did not send, a null source and a false sales flag.
  void aPostedEntryKeepsOnlyItsFourFacts() {
    Json body = entry("kept-four");
    body["category"] = "Transport";
    body["notes"] = "to town";
    body["paymentMethod"] = "mobile";
    const auto posted = post("expenses", body, "kept-four");
    QCOMPARE(posted.status, 201);
    const ServiceAnswer expenses = get("expenses");
    const Json* e = find(expenses.json["expenses"], "kept-four");
    QVERIFY(e);
    QCOMPARE(asText(*e), asText(entry("kept-four")));

    QCOMPARE(post("income", entry("income-four"), "income-four").status, 201);
    const ServiceAnswer incomes = get("income");
    const Json* i = find(incomes.json["incomes"], "income-four");
    QVERIFY(i);
    QCOMPARE(asText((*i)["source"]), QStringLiteral("null"));
    QCOMPARE(asText((*i)["isSalesIncome"]), QStringLiteral("false"));
  }

  // The same key and body get the first answer again, including its 201, and the list is then
  // counted to show that one entry was stored. With a new key the request is treated as a new one,
  // and the id already taken makes it fail with 409.
  void aRepeatedKeyGetsTheFirstAnswerAndStoresNothingNew() {
    const auto first = post("expenses", entry("twice"), "twice");
    const auto again = post("expenses", entry("twice"), "twice");
    QCOMPARE(first.status, 201);
    QCOMPARE(again.status, 201);
    QCOMPARE(asText(again.json), asText(first.json));
    int copies = 0;
    const ServiceAnswer listed = get("expenses");
    for (const Json& e : listed.json["expenses"]) copies += e["id"] == "twice" ? 1 : 0;
    QCOMPARE(copies, 1);
    // The same id under another key is a second record with that id: refused.
    QCOMPARE(post("expenses", entry("twice"), "another-key").status, 409);
  }

  // An id that was never there is answered with 200, just like a real removal, so a client can
  // repeat a delete without having to handle an error.
  void aDeleteRemovesTheEntryAndAnEntryAlreadyGoneAnswersTheSame() {
    QCOMPARE(post("income", entry("to-delete"), "to-delete").status, 201);
    // The delete has its own key because "to-delete" was already used for posting the entry.
    const auto gone = m_client->send("DELETE", path("income") + QStringLiteral("/to-delete"), nullptr, m_token,
                                     {{"Idempotency-Key", "delete:to-delete"}});
    QCOMPARE(gone.status, 200);
    const ServiceAnswer left = get("income");
    QVERIFY(!find(left.json["incomes"], "to-delete"));
    const auto never = m_client->send("DELETE", path("income") + QStringLiteral("/never-there"), nullptr, m_token);
    QCOMPARE(never.status, 200);
  }

  // Each row breaks one field. An empty error text means that only the status is checked for that
  // row.
  void badEntriesAreRefusedWithAReason_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("zero") << R"({"id":"b1","name":"x","price":0,"timestamp":1})"
                          << "\"price\" must be an amount greater than 0";
    QTest::newRow("negative") << R"({"id":"b2","name":"x","price":-5.0,"timestamp":1})"
                              << "\"price\" must be an amount greater than 0";
    QTest::newRow("price as text") << R"({"id":"b3","name":"x","price":"5","timestamp":1})"
                                   << "\"price\" must be an amount greater than 0";
    // The name is two spaces, so a name made only of blanks is refused as if there were none.
    QTest::newRow("no name") << R"({"id":"b4","name":"  ","price":5.0,"timestamp":1})"
                             << "An expense needs a description";
    QTest::newRow("no id") << R"({"name":"x","price":5.0,"timestamp":1})" << "";
    // 9e15 milliseconds is roughly 285,000 years, and the exponent also makes it parse as a
    // floating-point number.
    QTest::newRow("far future") << R"({"id":"b6","name":"x","price":5.0,"timestamp":9e15})"
                                << "\"timestamp\" must be milliseconds since the epoch";
  }
  void badEntriesAreRefusedWithAReason() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    const auto answer = m_client->send("POST", path("expenses"), Json::parse(body.toStdString()), m_token);
    QCOMPARE(answer.status, 400);
    if (!error.isEmpty()) QCOMPARE(answer.error(), error);
  }

  // The seller and the keeper both belong to the group, so their different answers come from their
  // roles. Someone from outside the group may not even read.
  void membersWithoutTheExpensesRightReadButMayNotWrite() {
    const QString seller = m_client->token(ServiceFixture::memberEmail(QStringLiteral("Sale")));
    QCOMPARE(m_client->send("GET", path("expenses"), nullptr, seller).status, 200);
    QCOMPARE(m_client->send("POST", path("expenses"), entry("by-seller"), seller).status, 403);
    // There is no entry "x", yet the answer is 403 and not the 200 that a missing entry gives to
    // someone with the right. The refusal does not depend on the entry existing.
    QCOMPARE(m_client->send("DELETE", path("income") + QStringLiteral("/x"), nullptr, seller).status, 403);
    const QString keeper = m_client->token(ServiceFixture::memberEmail(QStringLiteral("Expenses")));
    QCOMPARE(m_client->send("POST", path("expenses"), entry("by-keeper"), keeper).status, 201);

    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(m_client->send("GET", path("income"), nullptr, outsider).status, 403);
  }

 private:
  QString path(const QString& resource) const { return QStringLiteral("/groups/") + m_shop + u'/' + resource; }
  // Returns the whole answer by value; callers that keep a pointer or reference into its JSON must
  // store it first.
  ServiceAnswer get(const QString& resource) {
    return m_client->send("GET", path(resource) + QStringLiteral("?canonical=true"), nullptr, m_token);
  }
  // The key is a required argument, so each test has to choose whether its request repeats an
  // earlier one or is new.
  ServiceAnswer post(const QString& resource, const Json& body, const char* key) {
    return m_client->send("POST", path(resource), body, m_token, {{"Idempotency-Key", key}});
  }

  // Declared first so that the service outlives the client, which is destroyed before it.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
};

VARNOK_TEST_MAIN(ExpensesRoutesTest)
#include "expenses_routes_test.moc"

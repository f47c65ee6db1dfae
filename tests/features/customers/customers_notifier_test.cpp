// The customers state: reading the service's records, the body it is sent, and the local
// writes (a debt from a credit sale, an addition, an edit of an unknown customer).
#include "core/services/api_errors.h"
#include "features/customers/providers/customers_provider.h"
#include "features/customers/services/customers_api.h"
#include "support/record_harness.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Json)

namespace {

QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

Customer customer(const char* id, const char* name, double debt = 0) {
  return Customer{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name), .phone = QStringLiteral("0712"),
                  .email = std::nullopt, .address = QStringLiteral("Nairobi"), .creditLimit = 1000, .totalDebt = debt,
                  .notes = std::nullopt};
}

}  // namespace

class CustomersNotifierTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void recordsWithoutIdOrNameAreLeftOutAndBalanceWinsOverTotalDebt() {
    const Json body{{"customers", Json::array({Json{{"id", "a"}, {"name", "zed"}, {"balance", 0}, {"totalDebt", 50}},
                                               Json{{"name", "No id"}},
                                               Json{{"id", "b"}, {"name", "Zed"}, {"totalDebt", 50}},
                                               Json{{"id", "c"}, {"name", "Amy"}},
                                               "not an object"})}};
    const auto list = CustomersApi::decodeCustomers(body);
    QCOMPARE(list.size(), 3);
    // By character code: upper case first.
    QCOMPARE(list.at(0).name, QStringLiteral("Amy"));
    QCOMPARE(list.at(1).name, QStringLiteral("Zed"));
    QCOMPARE(list.at(1).totalDebt, 50.0);
    QCOMPARE(list.at(2).totalDebt, 0.0);
    QCOMPARE(list.at(0).totalDebt, 0.0);
    QCOMPARE(list.at(0).email.value_or(QStringLiteral("none")), QString());
    QVERIFY(CustomersApi::decodeCustomers(Json::object()).isEmpty());
    QVERIFY(CustomersApi::decodeCustomers(Json{{"customers", nullptr}}).isEmpty());
  }

  void aValueOfTheWrongKindFailsTheWholeAnswer_data() {
    QTest::addColumn<Json>("record");
    QTest::newRow("id as number") << Json{{"id", 42}, {"name", "A"}};
    QTest::newRow("balance as text") << Json{{"id", "a"}, {"name", "A"}, {"balance", "10"}};
    QTest::newRow("isActive as text") << Json{{"id", "a"}, {"name", "A"}, {"isActive", "yes"}};
  }
  void aValueOfTheWrongKindFailsTheWholeAnswer() {
    QFETCH(Json, record);
    QVERIFY_THROWS_EXCEPTION(TypeError, CustomersApi::decodeCustomers(Json{{"customers", Json::array({record})}}));
  }

  void theBodyHasItsKeysInOrderWithNullForNone() {
    QCOMPARE(asText(CustomersApi::customerBody(customer("c1", "Alice", 12.5))),
             QStringLiteral(R"({"id":"c1","name":"Alice","phone":"0712","email":null,"address":"Nairobi",)"
                            R"("balance":12.5,"creditLimit":1000.0,"notes":null,"isActive":true})"));
  }

  void writesChangeTheListAtOnceAndStillTellTheService() {
    RecordHarness h;
    h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"),
                Json{{"customers", Json::array({Json{{"id", "b"}, {"name", "Bob"}, {"balance", 10}}})}});
    CustomersNotifier n(&h.store, QStringLiteral("g1"), h.services(), 1h);
    QCOMPARE(n.state().size(), 1);

    h.fake.enqueue(FakeHttpService::json(201, Json::object()));
    QCoro::waitFor(n.add(customer("a", "Alice")));
    QCOMPARE(n.state().last().name, QStringLiteral("Alice"));  // at the end until a fetch sorts
    QCOMPARE(h.fake.requests().last().method, QByteArray("POST"));

    h.fake.enqueue(FakeHttpService::json(404, {{"error", "No such customer in this group"}}));
    QCoro::waitFor(n.update(customer("ghost", "Ghost")));
    QCOMPARE(n.state().size(), 2);
    QCOMPARE(h.fake.requests().last().path, QByteArray("/groups/g1/customers/ghost"));

    n.addDebt(QStringLiteral("b"), 0.1 + 0.2);
    QCOMPARE(n.find(QStringLiteral("b"))->totalDebt, 10.3);
    n.addDebt(QStringLiteral("nobody"), 5);
    QCOMPARE(n.state().size(), 2);

    h.fake.enqueue(FakeHttpService::json(200, Json::object()));
    QCoro::waitFor(n.deleteCustomer(QStringLiteral("a")));
    QCOMPARE(n.state().size(), 1);
    QCOMPARE(h.fake.requests().last().method, QByteArray("DELETE"));
    QCOMPARE(h.store.customersByGroup.value(QStringLiteral("g1")).size(), 1);
  }
};

VARNOK_TEST_MAIN(CustomersNotifierTest)
#include "customers_notifier_test.moc"

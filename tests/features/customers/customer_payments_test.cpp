// Recording a customer payment on this device: the debt it lowers, what the allocation
// is handed, the outbox row that carries it to the service, and what nothing happens for.
#include "core/services/record_outbox.h"
#include "data/repositories/data_store.h"
#include "features/customers/providers/customer_payments.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The id serves as the name too, and the limit stays at 1000, so a test varies nothing but who
// owes and how much.
Customer customer(const char* id, double debt) {
  return Customer{.id = QString::fromLatin1(id), .name = QString::fromLatin1(id), .phone = QString(),
                  .email = std::nullopt, .address = std::nullopt, .creditLimit = 1000, .totalDebt = debt,
                  .notes = std::nullopt};
}

// Filled by the two callbacks that with() builds. The pairs keep call order and the amount exactly
// as it was passed, so a second call or a clamped amount would show.
struct Recorded {
  QList<QPair<QString, double>> allocations;
  int reportRefreshes = 0;
};

}  // namespace

// Each test passes a Recording from with() to customerpayments::record, then reads the result in
// three places: the store, the outbox, and what the callbacks noted in m_seen.
class CustomerPaymentsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this before each test function, so no payment or outbox row carries over. The
  // directory has to exist before the outbox is given its path.
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_outbox = std::make_unique<RecordOutbox>(m_dir->path());
    m_store = std::make_unique<DataStore>();
    m_store->customers = {customer("a", 500), customer("b", 100)};
    // The group's list is a separate value from the main one, so a payment has to lower the debt
    // in both. The first test checks each.
    m_store->customersByGroup.insert(QStringLiteral("g"), m_store->customers);
    m_seen = Recorded{};
  }

  void aPaymentLargerThanTheDebtLeavesZeroAndHandsTheWholeAmountOn() {
    const auto payment = customerpayments::record(with(QStringLiteral("g")), QStringLiteral("a"), PaymentMethod::cash,
                                                  std::nullopt, 700);
    QVERIFY(payment);
    // 500 - 700 would be -200; the debt stops at zero, while the allocation and the kept payment
    // below still carry 700.
    QCOMPARE(m_store->customers.at(0).totalDebt, 0.0);
    QCOMPARE(m_store->customersByGroup.value(QStringLiteral("g")).at(0).totalDebt, 0.0);
    QCOMPARE(m_store->customers.at(1).totalDebt, 100.0);
    QCOMPARE(m_seen.allocations, (QList<QPair<QString, double>>{{QStringLiteral("a"), 700.0}}));
    QCOMPARE(m_seen.reportRefreshes, 1);
    QCOMPARE(m_store->customerPayments.size(), 1);
    QCOMPARE(m_store->customerPayments.at(0).amount, 700.0);
    QCOMPARE(m_store->customerPayments.at(0).notes, std::optional<QString>());
  }

  void thePostWaitsInTheOutboxWithThePaymentsIdAsItsKey() {
    const auto payment = customerpayments::record(with(QStringLiteral("g")), QStringLiteral("b"), PaymentMethod::cash,
                                                  std::nullopt, 70);
    QVERIFY(payment);
    const auto pending = m_outbox->pending(QStringLiteral("u1"), QStringLiteral("g"));
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.at(0).record.id, payment->id);
    QCOMPARE(pending.at(0).record.path, QStringLiteral("/groups/g/customers/b/payments"));
    // A missing note is sent as an empty string, not as null, and the amount is written as a
    // double, hence 70.0.
    QCOMPARE(QString::fromStdString(pending.at(0).record.body.dump()),
             QStringLiteral(R"({"amount":70.0,"method":"cash","notes":""})"));
  }

  void anUnknownCustomerChangesAndSendsNothing() {
    QVERIFY(!customerpayments::record(with(QStringLiteral("g")), QStringLiteral("nobody"), PaymentMethod::bank,
                                      QStringLiteral("x"), 50));
    QCOMPARE(m_store->customers.at(0).totalDebt, 500.0);
    QVERIFY(m_store->customerPayments.isEmpty());
    QVERIFY(m_seen.allocations.isEmpty());
    QCOMPARE(m_seen.reportRefreshes, 0);
    QVERIFY(m_outbox->pending(QStringLiteral("u1"), QStringLiteral("g")).isEmpty());
  }

  void withoutAGroupThePaymentIsKeptAndAllocatedButNotPosted() {
    QVERIFY(customerpayments::record(with(std::nullopt), QStringLiteral("a"), PaymentMethod::mobile,
                                     QStringLiteral("M-Pesa"), 200));
    // 500 - 200 = 300: the local part of recording doesn't depend on having a group.
    QCOMPARE(m_store->customers.at(0).totalDebt, 300.0);
    QCOMPARE(m_store->customerPayments.at(0).notes, std::optional<QString>(QStringLiteral("M-Pesa")));
    QCOMPARE(m_seen.allocations.size(), 1);
    // There is no group to ask pending() about, so the check is that the user has no group with
    // waiting rows.
    QVERIFY(m_outbox->pendingGroups(QStringLiteral("u1")).isEmpty());
  }

 private:
  // The pointers and the captured this are borrowed from the fixture, so a Recording must not be
  // kept past its test: the next init() replaces what it points to.
  customerpayments::Recording with(std::optional<QString> group) {
    return customerpayments::Recording{
        .store = m_store.get(),
        .groupId = std::move(group),
        .outbox = m_outbox.get(),
        .userId = QStringLiteral("u1"),
        .allocate = [this](const QString& id, double amount) { m_seen.allocations.append({id, amount}); },
        .refreshReport = [this] { ++m_seen.reportRefreshes; }};
  }

  // Members are destroyed in reverse order, so the outbox goes before the directory it was opened
  // on.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<RecordOutbox> m_outbox;
  std::unique_ptr<DataStore> m_store;
  Recorded m_seen;
};

VARNOK_TEST_MAIN(CustomerPaymentsTest)
#include "customer_payments_test.moc"

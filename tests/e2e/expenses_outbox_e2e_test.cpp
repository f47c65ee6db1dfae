// Expenses and income through the outbox against the real varnok-service: an entry made
// while the service is down, and an entry deleted right after it was added. What counts
// is what the service holds at the end.
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "features/expenses/services/expenses_api.h"
#include "features/expenses/services/income_api.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// The application's side: its client signed in as the demo owner, the outbox and the
// sender.
struct Till {
  // The order matters. The environment is set before the client is made, since the client is given
  // no address of its own. Signing in needs an answer, so a Till has to be built while the service
  // is running; the tests stop the service afterwards.
  Till(const ServiceFixture& service, const QString& folder) {
    testenv::pointEnvironmentAt(service.baseUrl(), service.apiKey());
    api = std::make_unique<ApiService>(std::make_unique<MemorySecretStore>());
    // signIn gives back a failure text, and no value when it succeeded.
    const auto failed = QCoro::waitFor(api->signIn(ServiceFixture::demoEmail(), service.demoPassword()));
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    box = std::make_unique<RecordOutbox>(folder);
    // Both times are an hour, far beyond the 20-second waits, so neither can set off a send during
    // a test.
    sender = std::make_unique<OutboxSender>(box.get(), api.get(), &lifecycle, OutboxSender::Options{1h, 1h});
  }

  // Waits for the end of one round, whether or not the rows were delivered; callers read the state
  // of the row themselves.
  void sendNow() {
    QSignalSpy idle(sender.get(), &OutboxSender::idle);
    sender->kick();
    QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0 && !sender->isSending(), 20000);
  }

  // The sender holds plain pointers to the three members above it. Members are destroyed in
  // reverse order, so it has to stay last to be gone before them.
  FakeLifecycleSource lifecycle;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<RecordOutbox> box;
  std::unique_ptr<OutboxSender> sender;
};

}  // namespace

class ExpensesOutboxE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this before each test, so each gets a service of its own and finds no entries
  // left by another.
  void init() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_user = m_client->userId(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    QVERIFY(!m_shop.isEmpty());
  }
  // The client goes first because it was made from the service.
  void cleanup() {
    m_client.reset();
    m_service.reset();
  }

  void anExpenseAddedWhileTheServiceIsDownArrivesLaterOnce() {
    QTemporaryDir files;
    Till till(*m_service, files.path());
    m_service->stop();
    const Expense e{.category = QStringLiteral("Transport"), .description = QStringLiteral("Fare to the wholesaler"),
                    .amount = 99.99};
    till.box->add(ExpensesApi::createRecord(e, m_shop, m_user));
    till.sendNow();
    // A failed attempt leaves the row waiting; it is neither dropped nor marked as refused.
    QCOMPARE(till.box->entry(e.id)->state, OutboxState::Pending);

    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    // Coming back to the foreground has to start the send by itself: sendNow is not called between
    // the restart and the check for Sent.
    till.lifecycle.set(AppLifecycle::Hidden);
    till.lifecycle.set(AppLifecycle::Resumed);
    QTRY_COMPARE_WITH_TIMEOUT(till.box->entry(e.id)->state, OutboxState::Sent, 20000);
    till.sendNow();  // nothing left: the row is not posted again
    QCOMPARE(copiesOf("expenses", "expenses", e.id), 1);
    const auto fetched = QCoro::waitFor(ExpensesApi(till.api.get()).fetchExpenses(m_shop));
    bool found = false;
    for (const Expense& back : ExpensesApi::decodeExpenses(fetched)) {
      // The shop may hold other expenses, so only the one added here is compared. The found flag
      // fails the test if the loop never met it.
      if (back.id != e.id) continue;
      found = true;
      QCOMPARE(back.amount, 99.99);
      QCOMPARE(back.date.toMSecsSinceEpoch(), e.date.toMSecsSinceEpoch());
      // The category is not expected back as entered: Transport goes in and Other is read.
      QCOMPARE(back.category, QStringLiteral("Other"));
    }
    QVERIFY(found);
  }

  void anEntryDeletedRightAfterItWasAddedIsGoneFromTheServiceInTheEnd() {
    QTemporaryDir files;
    Till till(*m_service, files.path());
    m_service->stop();
    const Income i{.source = QStringLiteral("Services"), .description = QStringLiteral("Phone repair"), .amount = 450};
    // Two separate rows, added in this order while the service is down. They have to be sent in
    // the same order: a deletion that arrived first would find nothing, and the later addition
    // would leave the entry in place.
    till.box->add(IncomeApi::createRecord(i, m_shop, m_user));
    till.box->add(IncomeApi::deleteRecord(i.id, m_shop, m_user));
    till.sendNow();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    till.sendNow();
    // Builds the deletion again just to learn its id. This relies on deleteRecord giving the same
    // id for the same entry, shop and user.
    const OutboxRecord removal = IncomeApi::deleteRecord(i.id, m_shop, m_user);
    QCOMPARE(till.box->entry(i.id)->state, OutboxState::Sent);
    QCOMPARE(till.box->entry(removal.id)->state, OutboxState::Sent);
    QCOMPARE(copiesOf("income", "incomes", i.id), 0);
  }

 private:
  // Counts matches instead of stopping at the first, so an entry posted twice shows as 2. The path
  // and the key in the answer are passed separately because they can differ, as with income and
  // incomes. A failed request gives -1, so it cannot pass for an entry that is gone.
  int copiesOf(const char* resource, const char* listKey, const QString& id) {
    const auto answer = m_client->send(
        "GET", QStringLiteral("/groups/") + m_shop + u'/' + QLatin1String(resource) + QStringLiteral("?canonical=true"),
        nullptr, m_token);
    if (answer.status != 200) return -1;
    int n = 0;
    for (const Json& e : answer.json[listKey]) n += e["id"] == id.toStdString() ? 1 : 0;
    return n;
  }

  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_user;
  QString m_shop;
};

VARNOK_TEST_MAIN(ExpensesOutboxE2eTest)
#include "expenses_outbox_e2e_test.moc"

/*
 * Checks that when no keyring can be reached the system secret store still reads, writes and
 * removes values, holding them in memory, and logs the change once.
 */
#include "core/services/secret_store.h"
#include "core/utils/log.h"
#include "support/test_main.h"

#include <QCoroTask>

class SecretStoreTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // QtTest runs this before the tests, so the address is in place before a store is made.
  void initTestCase() {
    // No session bus here, so no keyring can answer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/varnok-test-bus");
  }

  void withoutKeyringSecretsLiveInMemoryAndTheLogSaysSoOnce() {
    devlog::Capture log;
    auto store = makeSystemSecretStore();
    QCOMPARE(QCoro::waitFor(store->read("access_token")), std::nullopt);
    QCoro::waitFor(store->write("access_token", "a1"));
    QCoro::waitFor(store->write("refresh_token", "r1"));
    QCOMPARE(QCoro::waitFor(store->read("access_token")), std::optional<QString>("a1"));
    QCOMPARE(QCoro::waitFor(store->read("access_token")), std::optional<QString>("a1"));
    QCoro::waitFor(store->remove("access_token"));
    QCOMPARE(QCoro::waitFor(store->read("access_token")), std::nullopt);
    QCOMPARE(QCoro::waitFor(store->read("refresh_token")), std::optional<QString>("r1"));
    // Eight calls went through the store, yet the message appears once.
    QCOMPARE(log.count("Secret store unavailable, keeping the session in memory for this run: "), 1);
  }
};

VARNOK_TEST_MAIN(SecretStoreTest)
#include "secret_store_test.moc"

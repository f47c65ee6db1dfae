#include "core/services/secret_store.h"

#include "core/utils/log.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <stdexcept>

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString name) {
  if (m_failing) throw std::runtime_error("The credential store could not be read");
  const auto it = m_entries.find(name);
  if (it == m_entries.end()) co_return std::nullopt;
  // A copy on purpose: QCoro 0.8 moves from an lvalue given to co_return when it
  // has to convert it, which would empty the stored entry.
  co_return std::optional<QString>(it->second);
}

QCoro::Task<void> MemorySecretStore::write(QString name, QString value) {
  if (m_failing) throw std::runtime_error("The credential store could not be written");
  m_entries[name] = value;
  co_return;
}

QCoro::Task<void> MemorySecretStore::remove(QString name) {
  if (m_failing) throw std::runtime_error("The credential store could not be changed");
  m_entries.erase(name);
  co_return;
}

namespace {

constexpr auto kServiceName = "Varnok";

// The system keyring through qtkeychain. The first time the keyring does not answer
// (no Secret Service on the bus, access refused, ...) we log it once and keep the
// secrets in memory for the rest of the run: a session that does not survive a restart
// is better than tokens in a plain file.
class KeychainSecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString name) override {
    if (m_fallback) co_return co_await m_memory.read(name);
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kServiceName));
    job.setKey(name);
    co_await run(job);
    if (job.error() == QKeychain::NoError) co_return job.textData();
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    fallBack(job);
    co_return co_await m_memory.read(name);
  }

  QCoro::Task<void> write(QString name, QString value) override {
    if (m_fallback) co_return co_await m_memory.write(name, value);
    QKeychain::WritePasswordJob job(QString::fromLatin1(kServiceName));
    job.setKey(name);
    job.setTextData(value);
    co_await run(job);
    if (job.error() == QKeychain::NoError) co_return;
    fallBack(job);
    co_await m_memory.write(name, value);
  }

  // Until the keyring first fails to answer, what is written is meant to last.
  [[nodiscard]] bool survivesRestart() const override { return !m_fallback; }

  QCoro::Task<void> remove(QString name) override {
    if (m_fallback) co_return co_await m_memory.remove(name);
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kServiceName));
    job.setKey(name);
    co_await run(job);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) co_return;
    fallBack(job);
    co_await m_memory.remove(name);
  }

 private:
  static QCoro::Task<void> run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    // Some backends finish inside start(); the flag catches that.
    bool done = false;
    const auto connection = QObject::connect(&job, &QKeychain::Job::finished, &job, [&done] { done = true; });
    job.start();
    if (!done) co_await qCoro(&job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
  }

  void fallBack(const QKeychain::Job& job) {
    if (m_fallback) return;
    m_fallback = true;
    devlog::write(QStringLiteral("Secret store unavailable, keeping the session in memory for this run: ") +
                  job.errorString());
  }

  bool m_fallback = false;
  MemorySecretStore m_memory{/*survivesRestart=*/false};
};

}  // namespace

std::unique_ptr<SecretStore> makeSystemSecretStore() { return std::make_unique<KeychainSecretStore>(); }

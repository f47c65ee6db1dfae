#pragma once
// Protected credential storage for the session tokens: the system keyring through
// qtkeychain, or memory in tests. Failures throw std::runtime_error.
#include <QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
  [[nodiscard]] virtual QCoro::Task<void> write(QString name, QString value) = 0;
  [[nodiscard]] virtual QCoro::Task<void> remove(QString name) = 0;
};

// Keeps secrets in memory only; for tests, and for a machine without a keyring.
class MemorySecretStore : public SecretStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString name) override;
  QCoro::Task<void> write(QString name, QString value) override;
  QCoro::Task<void> remove(QString name) override;

  // Tests: make the next operations fail.
  void setFailing(bool failing) { m_failing = failing; }
  [[nodiscard]] const std::map<QString, QString>& entries() const { return m_entries; }

 private:
  std::map<QString, QString> m_entries;
  bool m_failing = false;
};

// The system keyring (Secret Service on Linux, Credential Manager on Windows). When no
// keyring answers it says so once in the log and keeps the secrets in memory for this
// run; it never falls back to a file.
[[nodiscard]] std::unique_ptr<SecretStore> makeSystemSecretStore();

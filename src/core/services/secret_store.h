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
  // Whether what was written is still there after a restart. The client stores the user
  // record beside the tokens only then: a user remembered without tokens would look
  // signed in while the service refuses everything. A store that keeps its entries in
  // memory only says so.
  [[nodiscard]] virtual bool survivesRestart() const { return true; }
};

// Keeps secrets in memory only; for tests, and for a machine without a keyring. In tests
// it stands for a keyring (one store handed from "run" to "run") unless told it does not
// survive a restart.
class MemorySecretStore : public SecretStore {
 public:
  explicit MemorySecretStore(bool survivesRestart = true) : m_survivesRestart(survivesRestart) {}

  QCoro::Task<std::optional<QString>> read(QString name) override;
  QCoro::Task<void> write(QString name, QString value) override;
  QCoro::Task<void> remove(QString name) override;
  [[nodiscard]] bool survivesRestart() const override { return m_survivesRestart; }

  // Tests: make the next operations fail.
  void setFailing(bool failing) { m_failing = failing; }
  [[nodiscard]] const std::map<QString, QString>& entries() const { return m_entries; }

 private:
  std::map<QString, QString> m_entries;
  bool m_failing = false;
  bool m_survivesRestart;
};

// The system keyring (Secret Service on Linux, Credential Manager on Windows). When no
// keyring answers it says so once in the log and keeps the secrets in memory for this
// run; it never falls back to a file.
[[nodiscard]] std::unique_ptr<SecretStore> makeSystemSecretStore();

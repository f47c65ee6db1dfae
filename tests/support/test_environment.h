#pragma once
// Set-up most client tests share: an environment file that points the client at a test
// service, a clean preference file, and a way to see that a task failed.
#include <QCoroTask>
#include <QString>

class QTemporaryDir;

namespace testenv {

// A folder that lives as long as the test process.
QTemporaryDir& scratch();

// Writes an environment file naming `baseUrl` and `apiKey` (and any `moreLines`, such as
// "UPDATE_MANIFEST_URL=...\n") into `scratch()` and loads it as the application loads its own.
void pointEnvironmentAt(const QString& baseUrl, const QString& apiKey = QStringLiteral("test-key-0000"),
                        const QByteArray& moreLines = {});

// Loads an empty environment file: no base URL and no key.
void unloadEnvironment();

// Clears the preference file and writes the clearing through, so that a test starts clean.
void forgetPreferences();

// While it lives, the preference file is a folder, so every write to the preference
// store fails (even for root, whom file modes do not stop). Reads find nothing.
class UnwritablePreferences {
 public:
  UnwritablePreferences();
  ~UnwritablePreferences();
  UnwritablePreferences(const UnwritablePreferences&) = delete;
  UnwritablePreferences& operator=(const UnwritablePreferences&) = delete;

 private:
  QString m_path;
};

// QCoro::waitFor never returns from a task that throws, so the failure is caught first.
QCoro::Task<bool> throws(QCoro::Task<void> task);

}  // namespace testenv

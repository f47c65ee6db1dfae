/*
 * Prepares the files that client tests read their settings from. Environment files are written
 * into one scratch folder per process and loaded through ApiConstants, and a failure to write or
 * load a test service's file ends the process. Preferences are cleared on disk, or blocked by
 * putting a folder in the file's place.
 */
#include "support/test_environment.h"

#include "core/constants/api_constants.h"
#include "core/services/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testenv {

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

namespace {

// Truncation means a second call with the same name replaces the earlier content.
QString writeEnvironment(const QString& name, const QByteArray& content) {
  const QString path = scratch().filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the environment file");
  file.write(content);
  file.close();
  return path;
}

}  // namespace

void pointEnvironmentAt(const QString& baseUrl, const QString& apiKey, const QByteArray& moreLines) {
  const QString path = writeEnvironment(
      QStringLiteral("test.env"), "BASE_URL=" + baseUrl.toUtf8() + "\nAPI_KEY=" + apiKey.toUtf8() + "\n" + moreLines);
  if (!ApiConstants::loadEnvironmentFrom(path)) qFatal("environment not loaded");
}

void unloadEnvironment() { ApiConstants::loadEnvironmentFrom(writeEnvironment(QStringLiteral("empty.env"), {})); }

void forgetPreferences() {
  auto settings = prefs::open();
  settings->clear();
  settings->sync();
}

UnwritablePreferences::UnwritablePreferences() : m_path(prefs::filePath()) {
  forgetPreferences();
  if (!QFile::remove(m_path) || !QDir().mkpath(m_path)) qFatal("cannot make the preference file unwritable");
}

// The folder has to go first, since the settings cannot be written while it holds their path.
UnwritablePreferences::~UnwritablePreferences() {
  QDir(m_path).removeRecursively();
  forgetPreferences();  // a fresh, empty file again
}

// Any exception becomes a normal result of true, whatever its type; a task that completes gives
// false.
QCoro::Task<bool> throws(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    co_return true;
  }
  co_return false;
}

}  // namespace testenv

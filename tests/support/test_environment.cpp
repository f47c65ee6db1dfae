#include "support/test_environment.h"

#include "core/constants/api_constants.h"
#include "core/services/preferences.h"

#include <QFile>
#include <QTemporaryDir>

namespace testenv {

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

namespace {

QString writeEnvironment(const QString& name, const QByteArray& content) {
  const QString path = scratch().filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the environment file");
  file.write(content);
  file.close();
  return path;
}

}  // namespace

void pointEnvironmentAt(const QString& baseUrl, const QString& apiKey) {
  const QString path = writeEnvironment(QStringLiteral("test.env"),
                                        "BASE_URL=" + baseUrl.toUtf8() + "\nAPI_KEY=" + apiKey.toUtf8() + "\n");
  if (!ApiConstants::loadEnvironmentFrom(path)) qFatal("environment not loaded");
}

void unloadEnvironment() { ApiConstants::loadEnvironmentFrom(writeEnvironment(QStringLiteral("empty.env"), {})); }

void forgetPreferences() {
  auto settings = prefs::open();
  settings->clear();
  settings->sync();
}

QCoro::Task<bool> throws(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    co_return true;
  }
  co_return false;
}

}  // namespace testenv

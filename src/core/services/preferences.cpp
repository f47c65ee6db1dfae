#include "core/services/preferences.h"

#include <QDir>
#include <QStandardPaths>

namespace prefs {

QString filePath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  QDir().mkpath(dir);
  return dir + QStringLiteral("/preferences.ini");
}

std::unique_ptr<QSettings> open() { return std::make_unique<QSettings>(filePath(), QSettings::IniFormat); }

}  // namespace prefs

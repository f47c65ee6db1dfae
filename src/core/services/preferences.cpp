#include "core/services/preferences.h"

#include "core/utils/private_files.h"

#include <QStandardPaths>

namespace prefs {

QString filePath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  privatefiles::makeFolder(dir);
  QString path = dir + QStringLiteral("/preferences.ini");
  // QSettings replaces the file on every save and keeps the mode it finds.
  privatefiles::makeFile(path);
  return path;
}

std::unique_ptr<QSettings> open() { return std::make_unique<QSettings>(filePath(), QSettings::IniFormat); }

}  // namespace prefs

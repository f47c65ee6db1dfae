#include "core/utils/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace privatefiles {

QString tempFolder() {
  // QTemporaryDir makes its folder readable by its owner only.
  static std::unique_ptr<QTemporaryDir> folder;
  if (!folder || !folder->isValid()) {
    folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("varnok-XXXXXX")));
    if (!folder->isValid())
      throw std::runtime_error(("Could not make a private temporary folder: " + folder->errorString()).toStdString());
  }
  return folder->path();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath()))
    throw std::runtime_error(("Could not create the folder " + info.absolutePath()).toStdString());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
}

}  // namespace privatefiles

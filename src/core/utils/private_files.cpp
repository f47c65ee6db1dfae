/*
 * Creates folders and files with owner-only modes, writes whole files atomically and sets damaged
 * databases aside. makeFolder and makeFile report failure by returning false, while the other
 * functions throw std::runtime_error. The only state kept between calls is the temporary folder.
 */
#include "core/utils/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace privatefiles {

namespace {

constexpr auto kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kFileMode = QFile::ReadOwner | QFile::WriteOwner;

}  // namespace

bool makeFolder(const QString& path) {
  if (path.isEmpty()) return false;
  // The folders this call creates, outermost first; ones that exist are not ours to
  // change, except the folder asked for.
  QStringList missing;
  // Climbs until an existing ancestor is found: for /a/b/c with only /a present, the list becomes
  // /a/b, /a/b/c, the order in which mkdir needs them.
  for (QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(at);
       at = QFileInfo(at).absolutePath()) {
    missing.prepend(at);
    // A root is its own parent, so without this stop a missing root would loop forever.
    if (QFileInfo(at).absolutePath() == at) break;
  }
  // A failed mkdir is accepted if the folder is there by now, for instance because another process
  // made it first.
  for (const QString& folder : missing) {
    // Made with its mode at once, never briefly open to others.
    if (!QDir().mkdir(folder, kFolderMode) && !QFileInfo(folder).isDir()) return false;
  }
  if (!QFileInfo(path).isDir()) return false;
  // Runs for a folder that already existed too, which is how an older, more open one gets
  // tightened.
  return QFile::setPermissions(path, kFolderMode);
}

bool makeFile(const QString& path) {
  QFile file(path);
  // NewOnly refuses to open an existing file, so content that appears after the exists() check is
  // not truncated.
  if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode)) return file.exists();
  file.close();
  return QFile::setPermissions(path, kFileMode);
}

QString tempFolder() {
  // QTemporaryDir makes its folder readable by its owner only.
  static std::unique_ptr<QTemporaryDir> folder;
  // A failed attempt leaves an invalid object behind, so the next call tries again instead of
  // returning a bad path.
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
  // The target changes only in commit(); after a short write the temporary file is discarded and
  // the old content stays.
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
}

QString moveAside(const QString& path) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString aside = path + QStringLiteral(".damaged-") + stamp;
  // A second move within the same second gets "-2" after the stamp, the next "-3", so an earlier
  // copy is not overwritten.
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
  if (!QFile::rename(path, aside)) throw std::runtime_error(("cannot move the damaged file " + path).toStdString());
  // SQLite finds these files by the database's name plus suffix, so they take the new name to stay
  // paired with it.
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString journal = path + QLatin1String(suffix);
    if (QFileInfo::exists(journal)) QFile::rename(journal, aside + QLatin1String(suffix));
  }
  return aside;
}

}  // namespace privatefiles

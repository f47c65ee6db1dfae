// The application's folders and files hold members' personal data: other local users
// may not read them, whether they are new or left more open by an older build.
#include "core/services/local_cache_service.h"
#include "core/services/network_image_loader.h"
#include "core/services/preferences.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Execute on a folder is the right to enter it, so the owner needs it here, while a plain file
// does without.
constexpr auto kFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kFile = QFile::ReadOwner | QFile::WriteOwner;
// Mode 0644, with no execute bit; the test adds that for the folder, making 0755.
constexpr auto kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Only the bits a mode holds; Qt adds the "User" twins of the owner's.
QFile::Permissions modeOf(const QString& path) {
  // A 0600 file comes back as 0x6600, owner bits and user bits together; the mask leaves 0x6000,
  // which equals kFile. Without it no comparison here would hold.
  return QFileInfo(path).permissions() &
         ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

}  // namespace

class PrivateFilesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void thePreferenceFileAndItsFolderAreTheUsersAlone_data() {
    QTest::addColumn<bool>("leftOpenBefore");
    QTest::newRow("new") << false;
    QTest::newRow("left open by an older build") << true;
  }
  void thePreferenceFileAndItsFolderAreTheUsersAlone() {
    QFETCH(bool, leftOpenBefore);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Both data rows share this folder, so each starts by removing what the one before it left.
    QDir(folder).removeRecursively();
    if (leftOpenBefore) {
      QVERIFY(QDir().mkpath(folder));
      QFile::setPermissions(folder, kOpen | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
      QFile old(folder + QStringLiteral("/preferences.ini"));
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("[general]\nx=1\n");
      old.close();
      QFile::setPermissions(old.fileName(), kOpen);
    }
    {
      auto settings = prefs::open();
      settings->setValue(QStringLiteral("user/email"), QStringLiteral("a@example.com"));
      settings->sync();  // replaces the file
      QCOMPARE(settings->status(), QSettings::NoError);
    }
    // The modes are read after the sync, since a tightened mode on the old file would say nothing
    // about the file that took its place.
    QCOMPARE(modeOf(folder), kFolder);
    QCOMPARE(modeOf(prefs::filePath()), kFile);
    QCOMPARE(prefs::open()->value(QStringLiteral("user/email")).toString(), QStringLiteral("a@example.com"));
  }

  void theCacheFileItsJournalsAndItsFolderAreTheUsersAlone() {
    QTemporaryDir dir;
    // Neither level exists yet, and both are checked below: a parent made along the way needs the
    // same mode as the folder asked for.
    const QString folder = dir.filePath(QStringLiteral("support/Varnok"));
    LocalCacheService cache(folder);
    QCoro::waitFor(cache.init());
    QVERIFY(cache.isOpen());
    QCoro::waitFor(cache.writePayload(QStringLiteral("products"), Json{{"phone", "0700"}}, QStringLiteral("g1")));
    QCOMPARE(modeOf(folder), kFolder);
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("support"))), kFolder);
    const QString file = QDir(folder).filePath(LocalCacheService::fileName());
    QCOMPARE(modeOf(file), kFile);
    // Looked at while the cache is still open, because SQLite deletes the log when the last
    // connection closes.
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));
    QCOMPARE(modeOf(file + QStringLiteral("-wal")), kFile);
  }

  void theImageCacheFolderIsTheUsersAlone() {
    // No image is asked for: the modes must hold as soon as a loader has been constructed.
    NetworkImageLoader loader;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QCOMPARE(modeOf(folder), kFolder);
    QCOMPARE(modeOf(folder + QStringLiteral("/images")), kFolder);
  }
};

VARNOK_TEST_MAIN(PrivateFilesTest)
#include "private_files_test.moc"

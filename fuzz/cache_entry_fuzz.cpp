// A payload cache entry as it may be found on disk: any text stored under a key is read
// back as the cache reads it.
#include "core/services/local_cache_service.h"
#include "fuzz_support.h"

#include <QCoroTask>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::app();
  static QTemporaryDir dir;
  static LocalCacheService* cache = [] {
    auto* opened = new LocalCacheService(dir.path());
    QCoro::waitFor(opened->init());
    return opened;
  }();
  static QSqlDatabase raw = [] {
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz_raw"));
    db.setDatabaseName(QDir(dir.path()).filePath(LocalCacheService::fileName()));
    db.open();
    return db;
  }();
  QSqlQuery q(raw);
  q.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)"));
  q.addBindValue(LocalCacheService::keyFor(QStringLiteral("groups"), QStringLiteral("g1")));
  q.addBindValue(QString::fromUtf8(fuzzsupport::bytes(data, size)));
  if (!q.exec()) return 0;
  fuzzsupport::refusalsAllowed([] {
    (void)cache->readPayload(QStringLiteral("groups"), QStringLiteral("g1"));
    (void)cache->isFresh(QStringLiteral("groups"), std::chrono::minutes(5), QStringLiteral("g1"));
  });
  return 0;
}

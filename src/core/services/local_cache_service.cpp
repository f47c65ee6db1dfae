#include "core/services/local_cache_service.h"

#include "core/utils/attempt.h"
#include "core/utils/clock.h"
#include "core/utils/heap.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <future>
#include <stdexcept>

const state::Provider<LocalCacheService*> localCacheProvider{
    "localCache", [](state::Ref&) -> LocalCacheService* { return &LocalCacheService::instance(); }};

namespace {

std::runtime_error sqlFailure(const QString& what, const QSqlError& error) {
  return std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

// The writer thread's own connection `connection` to the file, opened at its first use.
QSqlDatabase writerDatabase(const QString& path, const QString& connection) {
  QSqlDatabase db = QSqlDatabase::contains(connection)
                        ? QSqlDatabase::database(connection, false)
                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
  if (!db.isValid()) throw std::runtime_error("the SQLite driver is not available");
  if (!db.isOpen() || db.databaseName() != path) {
    db.close();
    db.setDatabaseName(path);
    // A read on the event loop's connection may hold the file for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) throw sqlFailure(QStringLiteral("cannot open the cache file for writing"), db.lastError());
  }
  return db;
}

// Runs on the writer thread, whose connection `connection` is its own. The entry is
// stored as its UTF-8 bytes: a text value would be widened to UTF-16 on the way in and
// narrowed again by SQLite, three copies of a listing of tens of megabytes.
void writeEntry(const QString& path, const QString& connection, const QString& key, const QByteArray& entryText) {
  QSqlDatabase db = writerDatabase(path, connection);
  QSqlQuery q(db);
  q.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)"));
  q.addBindValue(key);
  q.addBindValue(entryText);
  if (!q.exec()) throw sqlFailure(QStringLiteral("cache write failed"), q.lastError());
  q.finish();
  q = QSqlQuery();
  heap::releaseFreedWhenQuiet();  // the text of a listing of many megabytes
}

// The entry's row on connection `db`, its query run; throws when it cannot run.
QSqlQuery selectValue(const QSqlDatabase& db, const QString& key) {
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT value FROM entries WHERE key = ?"));
  q.addBindValue(key);
  if (!q.exec()) throw sqlFailure(QStringLiteral("cache read failed"), q.lastError());
  return q;
}

// Runs on the writer thread, as writeEntry() does: the entry's text, none without one.
std::optional<QByteArray> readEntryText(const QString& path, const QString& connection, const QString& key) {
  QSqlQuery q = selectValue(writerDatabase(path, connection), key);
  if (!q.next()) return std::nullopt;
  QByteArray text = q.value(0).toByteArray();
  q.finish();
  return text;
}

}  // namespace

LocalCacheService::LocalCacheService(QString folder)
    : m_folder(std::move(folder)), m_writer(std::make_unique<QThreadPool>()) {
  static std::atomic<int> s_next{0};
  m_connectionName = QStringLiteral("varnok_local_cache_%1").arg(++s_next);
  m_writer->setMaxThreadCount(1);
  // The thread lives as long as the cache, so its connection never outlives it.
  m_writer->setExpiryTimeout(-1);
}

LocalCacheService::~LocalCacheService() {
  closeWriter();
  if (QSqlDatabase::contains(m_connectionName)) {
    {
      auto db = QSqlDatabase::database(m_connectionName, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
  }
}

LocalCacheService& LocalCacheService::instance() {
  // Never destroyed: it must outlive everything that may still write at exit, and Qt
  // closes the SQLite connection itself.
  static auto* s_instance = new LocalCacheService();
  return *s_instance;
}

QString LocalCacheService::keyFor(const QString& name, const std::optional<QString>& groupId) {
  const QString group = groupId && !groupId->isEmpty() ? *groupId : QStringLiteral("global");
  return name + QStringLiteral("::") + group;
}

QCoro::Task<void> LocalCacheService::init() {
  open();
  co_return;
}

void LocalCacheService::open() {
  if (m_open) return;
  m_tried = true;
  QString folder = m_folder;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  try {
    if (folder.isEmpty()) throw std::runtime_error("no application-support folder");
    if (!privatefiles::makeFolder(folder)) throw std::runtime_error(("cannot create " + folder).toStdString());
    const QString path = QDir(folder).filePath(fileName());
    try {
      openFile(path);
    } catch (const std::exception& e) {
      if (!QFileInfo::exists(path)) throw;
      // The file holds only copies of service data: a damaged one is kept aside for a
      // look and a fresh one started, rather than running without cache for good.
      const QString aside = setAside(path);
      devlog::write(QStringLiteral("LocalCacheService moved a damaged cache file to %1 (%2)")
                        .arg(aside, QString::fromUtf8(e.what())));
      openFile(path);
    }
    m_path = path;
    m_open = true;
  } catch (const std::exception&) {
    close();
    async::logFailure(QStringLiteral("LocalCacheService unavailable, running without cache: "),
                      std::current_exception());
  }
}

void LocalCacheService::openFile(const QString& path) {
  auto db = QSqlDatabase::contains(m_connectionName)
                ? QSqlDatabase::database(m_connectionName, false)
                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
  if (!db.isValid()) throw std::runtime_error("the SQLite driver is not available");
  // Created 0600 before SQLite sees it; its journals take the same mode.
  privatefiles::makeFile(path);
  db.setDatabaseName(path);
  if (!db.open()) throw sqlFailure(QStringLiteral("cannot open the cache file"), db.lastError());

  QSqlQuery q(db);
  // Readers never wait for the writer, and a crash mid-write leaves the old entry.
  if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
    throw sqlFailure(QStringLiteral("journal mode"), q.lastError());
  if (!q.exec(
          QStringLiteral("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"))) {
    throw sqlFailure(QStringLiteral("cannot prepare the cache"), q.lastError());
  }
  // A file that opens but whose pages are damaged fails here rather than on a later read.
  if (!q.exec(QStringLiteral("SELECT count(*) FROM entries")) || !q.next())
    throw sqlFailure(QStringLiteral("cannot read the cache"), q.lastError());
}

void LocalCacheService::close() {
  closeWriter();
  if (QSqlDatabase::contains(m_connectionName)) QSqlDatabase::database(m_connectionName, false).close();
}

void LocalCacheService::closeWriter() {
  const QString connection = m_connectionName + QStringLiteral("-writer");
  // Queued behind the writes still waiting, and waited for through a promise: a QFuture's
  // wait may run the task on this thread instead, ahead of them and off the connection's
  // own thread.
  std::promise<void> closed;
  std::future<void> done = closed.get_future();
  m_writer->start([connection, &closed] {
    if (QSqlDatabase::contains(connection)) {
      QSqlDatabase::database(connection, false).close();
      QSqlDatabase::removeDatabase(connection);
    }
    closed.set_value();
  });
  done.wait();
}

QString LocalCacheService::setAside(const QString& path) {
  close();
  m_memory->clear();
  return privatefiles::moveAside(path);
}

QCoro::Task<void> LocalCacheService::writePayload(QString name, Json payload, std::optional<QString> groupId,
                                                  QByteArray etag, std::any reading) {
  openAtFirstUse();
  if (!m_open) co_return;
  const QString key = keyFor(name, groupId);
  const qint64 stamp = clock_::nowMs();
  Json entry = Json::object();
  entry["payload"] = std::move(payload);
  entry["cachedAt"] = stamp;
  if (!etag.isEmpty()) entry["etag"] = etag.toStdString();
  beginWrite(key, stamp, std::move(reading), etag);
  co_await storeEntry(key, json::dump(entry), {});
}

QCoro::Task<void> LocalCacheService::writePayloadText(QString name, QByteArray objectText,
                                                      std::optional<QString> groupId, QByteArray etag,
                                                      std::any reading) {
  openAtFirstUse();
  if (!m_open) co_return;
  const QString key = keyFor(name, groupId);
  const qint64 stamp = clock_::nowMs();
  // The same entry writePayload() makes, put together around the text as it is.
  Json tailObject = Json::object();
  tailObject["cachedAt"] = stamp;
  if (!etag.isEmpty()) tailObject["etag"] = etag.toStdString();
  beginWrite(key, stamp, std::move(reading), etag);
  // Put together on the writer thread: a copy of tens of megabytes is no work for the
  // event loop.
  co_await storeEntry(key, std::move(objectText), json::dump(tailObject));
}

void LocalCacheService::beginWrite(const QString& key, qint64 stamp, std::any reading, const QByteArray& etag) {
  Known& known = (*m_memory)[key];
  ++known.version;
  ++known.writing;
  known.stampKnown = true;
  known.stamp = stamp;
  if (reading.has_value())
    known.kept = Kept{std::move(reading), etag};
  else
    known.kept.reset();
}

QCoro::Task<void> LocalCacheService::storeEntry(QString key, QByteArray text, QByteArray tail) {
  std::shared_ptr<Memory> memory = m_memory;
  QFuture<void> written =
      QtConcurrent::run(m_writer.get(), [path = m_path, connection = m_connectionName + QStringLiteral("-writer"), key,
                                         text = std::move(text), tail = std::move(tail)]() mutable {
        if (tail.isEmpty()) {
          writeEntry(path, connection, key, text);
          return;
        }
        QByteArray entry;
        entry.reserve(text.size() + tail.size() + 16);
        entry.append("{\"payload\":").append(text).append(',').append(QByteArrayView(tail).sliced(1));
        text = QByteArray();  // the answer's bytes are in `entry` now
        writeEntry(path, connection, key, entry);
      });
  std::exception_ptr failure;
  try {
    co_await written;
  } catch (...) {
    failure = std::current_exception();
  }
  if (const auto it = memory->find(key); it != memory->end()) {
    --it->writing;
    if (failure) {
      // The file holds the entry as it was, or none: it is read from there again.
      ++it->version;
      it->stampKnown = false;
      it->kept.reset();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

QSqlQuery LocalCacheService::selectEntry(const QString& key) {
  return selectValue(QSqlDatabase::database(m_connectionName, false), key);
}

std::optional<Json> LocalCacheService::readEntry(const QString& key) {
  openAtFirstUse();
  if (!m_open) return std::nullopt;
  QSqlQuery q = selectEntry(key);
  Known& known = (*m_memory)[key];
  // What the file holds now is known, unless a write of the entry is still on its way.
  const bool settled = known.writing == 0;
  if (settled) {
    known.stampKnown = true;
    known.stamp.reset();
  }
  if (!q.next()) return std::nullopt;
  // Text that no longer parses is as good as no entry. Stored as bytes (or as text, by
  // an older build); read as the UTF-8 bytes either way.
  const QByteArray text = q.value(0).toByteArray();
  q.finish();
  Json entry = Json::parse(text.cbegin(), text.cend(), nullptr, false);
  if (entry.is_discarded() || !entry.is_object()) return std::nullopt;
  // Compared with the clock by isFresh, so only an integer counts.
  if (const auto it = entry.find("cachedAt"); settled && it != entry.end() && it->is_number_integer())
    known.stamp = it->get<qint64>();
  return entry;
}

std::optional<Json> LocalCacheService::readPayload(QString name, std::optional<QString> groupId) {
  std::optional<Cached> cached = readCached(std::move(name), std::move(groupId));
  if (!cached) return std::nullopt;
  return std::move(cached->payload);
}

std::optional<LocalCacheService::Cached> LocalCacheService::readCached(QString name, std::optional<QString> groupId) {
  const QString key = keyFor(name, groupId);
  auto entry = readEntry(key);
  if (!entry) return std::nullopt;
  auto it = entry->find("payload");
  if (it == entry->end() || !it->is_object()) return std::nullopt;
  Cached cached;
  cached.payload = std::move(*it);
  if (const auto tag = entry->find("etag"); tag != entry->end() && tag->is_string())
    cached.etag = QByteArray::fromStdString(tag->get<std::string>());
  const Known& known = (*m_memory)[key];
  cached.version = known.writing == 0 ? known.version : 0;
  return cached;
}

std::optional<LocalCacheService::CachedText> LocalCacheService::readCachedText(QString name,
                                                                               std::optional<QString> groupId) {
  openAtFirstUse();
  if (!m_open) return std::nullopt;
  const QString key = keyFor(name, groupId);
  QSqlQuery q = selectEntry(key);
  Known& known = (*m_memory)[key];
  // What the file holds now is known, unless a write of the entry is still on its way.
  const bool settled = known.writing == 0;
  if (!q.next()) {
    if (settled) known.knownAbsent();
    return std::nullopt;
  }
  CachedText cached{q.value(0).toByteArray(), settled ? known.version : 0};
  q.finish();
  return cached;
}

std::optional<qint64> LocalCacheService::entryLength(QString name, std::optional<QString> groupId) {
  openAtFirstUse();
  if (!m_open) return std::nullopt;
  const QString key = keyFor(name, groupId);
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  // SQLite gives a stored value's length in bytes from its header, without its pages.
  q.prepare(QStringLiteral("SELECT length(value) FROM entries WHERE key = ?"));
  q.addBindValue(key);
  if (!q.exec()) throw sqlFailure(QStringLiteral("cache read failed"), q.lastError());
  if (!q.next()) {
    Known& known = (*m_memory)[key];
    // As readCachedText() notes it: no entry, so no write time.
    if (known.writing == 0) known.knownAbsent();
    return std::nullopt;
  }
  return q.value(0).toLongLong();
}

QCoro::Task<std::optional<LocalCacheService::CachedText>> LocalCacheService::readCachedTextInTurn(
    QString name, std::optional<QString> groupId) {
  openAtFirstUse();
  if (!m_open) co_return std::nullopt;
  const QString key = keyFor(name, groupId);
  std::shared_ptr<Memory> memory = m_memory;
  const Known& known = (*memory)[key];
  // As readCachedText() gives it: of this state of the entry unless a write was on its way.
  const quint64 version = known.writing == 0 ? known.version : 0;
  // Queued on the writer thread, so it runs after the writes queued before it.
  QFuture<std::optional<QByteArray>> read =
      QtConcurrent::run(m_writer.get(), [path = m_path, connection = m_connectionName + QStringLiteral("-writer"),
                                         key] { return readEntryText(path, connection, key); });
  std::optional<QByteArray> text = co_await read;
  // The cache may be gone by now; what it knows of its entries is not.
  const auto it = memory->find(key);
  const bool same = version != 0 && it != memory->end() && it->version == version && it->writing == 0;
  if (!text) {
    if (same) it->knownAbsent();
    co_return std::nullopt;
  }
  co_return CachedText{std::move(*text), same ? version : 0};
}

LocalCacheService::ParsedText LocalCacheService::parseCachedText(const CachedText& text) {
  ParsedText parsed;
  // As readEntry() and readCached() read it.
  Json entry = Json::parse(text.text.cbegin(), text.text.cend(), nullptr, false);
  if (entry.is_discarded() || !entry.is_object()) return parsed;
  if (const auto it = entry.find("cachedAt"); it != entry.end() && it->is_number_integer())
    parsed.stamp = it->get<qint64>();
  auto it = entry.find("payload");
  if (it == entry.end() || !it->is_object()) return parsed;
  Cached cached;
  cached.payload = std::move(*it);
  if (const auto tag = entry.find("etag"); tag != entry.end() && tag->is_string())
    cached.etag = QByteArray::fromStdString(tag->get<std::string>());
  cached.version = text.version;
  parsed.cached = std::move(cached);
  return parsed;
}

void LocalCacheService::noteRead(const QString& name, const std::optional<QString>& groupId, const CachedText& text,
                                 std::optional<qint64> stamp) {
  if (!m_open || text.version == 0) return;
  const auto it = m_memory->find(keyFor(name, groupId));
  if (it == m_memory->end() || it->version != text.version || it->writing != 0) return;
  it->stampKnown = true;
  it->stamp = stamp;
}

void LocalCacheService::keep(const QString& name, const std::optional<QString>& groupId, std::any reading,
                             const Cached& read) {
  if (!m_open || read.version == 0) return;
  const auto it = m_memory->find(keyFor(name, groupId));
  if (it == m_memory->end() || it->version != read.version || it->writing != 0) return;
  it->kept = Kept{std::move(reading), read.etag};
}

std::optional<LocalCacheService::Kept> LocalCacheService::kept(const QString& name,
                                                               const std::optional<QString>& groupId) const {
  if (!m_open) return std::nullopt;
  const auto it = m_memory->constFind(keyFor(name, groupId));
  if (it == m_memory->cend()) return std::nullopt;
  return it->kept;
}

bool LocalCacheService::isFresh(QString name, std::chrono::milliseconds maxAge, std::optional<QString> groupId) {
  openAtFirstUse();
  if (!m_open) return false;
  const QString key = keyFor(name, groupId);
  std::optional<qint64> stamp;
  if (const auto it = m_memory->constFind(key); it != m_memory->cend() && it->stampKnown) {
    stamp = it->stamp;
  } else {
    auto entry = readEntry(key);
    if (!entry) return false;
    auto at = entry->find("cachedAt");
    if (at != entry->end() && at->is_number_integer()) stamp = at->get<qint64>();
  }
  if (!stamp) return false;
  // Compared this way round, no stored time can overflow the subtraction.
  return *stamp >= clock_::nowMs() - maxAge.count();
}

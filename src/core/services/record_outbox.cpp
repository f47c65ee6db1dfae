/*
 * Keeps records waiting to be sent in an SQLite file and follows each one through its states. A
 * row enters as pending; the mark methods move it to sent or refused, and settle moves sent rows
 * to settled. Each sent row takes a rising acknowledgement number, which lists compare with a mark
 * to tell what they have not seen yet. Methods that use the tables go through requireOpen, so the
 * file is opened on first use and a failed opening is tried again on the next call. A damaged file
 * is moved aside and its readable rows are copied into a new one.
 */
#include "core/services/record_outbox.h"

#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <atomic>
#include <cstring>

const state::Provider<RecordOutbox*> recordOutboxProvider{
    "recordOutbox", [](state::Ref&) -> RecordOutbox* { return &RecordOutbox::instance(); }};

namespace {

// seq gives the queue its order, and the UNIQUE id lets write ignore a record added twice. ack
// stays NULL until the row is marked sent.
const char* const kSchema = R"(CREATE TABLE IF NOT EXISTS outbox (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL,
    path TEXT NOT NULL,
    body TEXT NOT NULL,
    user_id TEXT NOT NULL,
    group_id TEXT NOT NULL,
    local TEXT NOT NULL,
    state TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    error TEXT NOT NULL DEFAULT '',
    ack INTEGER,
    method TEXT NOT NULL DEFAULT 'POST'))";

// What each list that lays unsent rows over the service's records last read.
const char* const kReaderSchema = R"(CREATE TABLE IF NOT EXISTS reader_marks (
    reader TEXT NOT NULL,
    group_id TEXT NOT NULL,
    mark INTEGER NOT NULL,
    PRIMARY KEY (reader, group_id)))";

// The order matters: select reads these columns by position, 0 to 12, so a name added or moved
// here needs the same change there. ack is left out because the queries that need it compare it
// inside SQL.
const char* const kColumns =
    "id, kind, path, body, user_id, group_id, local, state, created_at, attempts, status, error, method";
// Every column a row keeps but its place in the queue, for copying rows out of a damaged file.
const char* const kKeptColumns =
    "id, kind, path, body, user_id, group_id, local, state, created_at, attempts, status, error, ack, method";
// Must equal the number of names in kKeptColumns. It sets how many values readRows takes and how
// many placeholders startAfresh writes; with a different count the INSERT would not match its
// column list and no row would be restored.
constexpr int kKeptColumnCount = 14;

// An unknown state reads as Pending, so such a row appears as still waiting rather than as done.
OutboxState stateFrom(const QString& name) {
  if (name == QLatin1String("sent")) return OutboxState::Sent;
  if (name == QLatin1String("refused")) return OutboxState::Refused;
  if (name == QLatin1String("settled")) return OutboxState::Settled;
  return OutboxState::Pending;
}

// SQLite's primary result codes, from the driver's native code.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

// The driver gives the code as text, and it may be an extended code whose low byte is the primary
// one: 267 & 0xff is 11, corrupt. Text that is not a number gives 0, which matches none of the
// codes above.
int sqliteCode(const QSqlError& error) {
  bool ok = false;
  const int code = error.nativeErrorCode().toInt(&ok);
  return ok ? code & 0xff : 0;
}

// A file whose own pages are wrong: set aside rather than failed on for good.
struct DamagedFile : OutboxError {
  using OutboxError::OutboxError;
};

// The type thrown decides what happens next: open catches DamagedFile and starts a new file, while
// elsewhere it passes as an ordinary OutboxError. A full disk gets the general sentence here,
// since the kind of record is not known; add puts in the fitting one.
[[noreturn]] void throwSqlFailure(const QString& what, const QSqlError& error) {
  const QString text = what + QStringLiteral(": ") + error.text();
  const int code = sqliteCode(error);
  if (code == kSqliteCorrupt || code == kSqliteNotADatabase) throw DamagedFile(text.toStdString());
  OutboxError failure(text.toStdString());
  if (code == kSqliteFull) failure.setSentence(RecordOutbox::diskFullSentence(QString()));
  throw failure;
}

// With exceptions switched off, bad JSON comes back as a discarded value, so one unreadable text
// gives the fallback instead of failing the whole list in select.
Json parsedOr(const QString& text, Json fallback) {
  Json value = Json::parse(text.toStdString(), nullptr, false);
  return value.is_discarded() ? fallback : value;
}

// ---- reading what is left of a damaged file ----

// A write-ahead log: a 32-byte header, then frames of a 24-byte header and one page.
constexpr qint64 kWalHeaderSize = 32;
constexpr qsizetype kFrameHeaderSize = 24;

struct KeptRows {
  QList<QVariantList> rows;   // kKeptColumns, in queue order
  QList<QVariantList> marks;  // reader, group_id, mark
};

// The database as its log would have left it: `base` with the pages of every transaction
// the log holds whole (its checksums and salts agree) written over it, cut to the size of
// the last one. Empty when the log holds no whole transaction or the first page is had
// from neither.
QByteArray replayedLog(QByteArray base, const QByteArray& log) {
  if (log.size() < kWalHeaderSize) return {};
  const char* bytes = log.constData();
  // The fields of the log are big-endian on every machine. Only the words fed to the checksum vary
  // in byte order, as the lowest bit of the magic number tells.
  const auto word = [bytes](qsizetype at) { return qFromBigEndian<quint32>(bytes + at); };
  const quint32 magic = word(0);
  if ((magic & ~1u) != 0x377f0682u) return {};
  const bool bigEndianSums = magic & 1u;
  const quint32 pageSize = word(8);
  // The last test lets only powers of two through: 4096 & 4095 is 0, while 5000 & 4999 is not. A
  // wrong size would put every later frame at the wrong offset.
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return {};
  quint32 s0 = 0;
  quint32 s1 = 0;
  // The sums are chained: s0 and s1 run on from the header through every frame, so a frame can
  // only agree when all before it did. The unsigned additions are meant to wrap.
  const auto sum = [&](const char* data, qsizetype length) {
    for (qsizetype i = 0; i + 8 <= length; i += 8) {
      const quint32 x0 = bigEndianSums ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
      const quint32 x1 = bigEndianSums ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
      s0 += x0 + s1;
      s1 += x1 + s0;
    }
  };
  sum(bytes, 24);
  if (s0 != word(24) || s1 != word(28)) return {};
  QMap<quint32, qsizetype> uncommitted;
  QMap<quint32, qsizetype> committed;
  quint32 pages = 0;
  // With pages of 4096 bytes the frames begin at 32, 4152, 8272 and so on. The condition leaves
  // out a last frame that was cut short.
  for (qsizetype at = kWalHeaderSize; at + kFrameHeaderSize + pageSize <= log.size(); at += kFrameHeaderSize + pageSize) {
    if (word(at + 8) != word(16) || word(at + 12) != word(20)) break;  // a frame of an earlier round
    // Only the page number and the size field of the frame header are summed, then the page
    // itself; the salts and the stored sums are not part of the checksum.
    sum(bytes + at, 8);
    sum(bytes + at + kFrameHeaderSize, pageSize);
    if (s0 != word(at + 16) || s1 != word(at + 20)) break;  // torn or never written whole
    uncommitted.insert(word(at), at + kFrameHeaderSize);
    // A size other than 0 marks the last frame of a transaction. Only then do the pages gathered
    // so far count, a newer copy of a page replacing the older offset. Pages after the last such
    // frame stay in uncommitted and are dropped.
    if (const quint32 size = word(at + 4); size != 0) {
      committed.insert(uncommitted);
      uncommitted.clear();
      pages = size;
    }
  }
  // Page 1 holds the database header, without which SQLite cannot read the file, so it must come
  // from the log or from the old file.
  if (pages == 0 || (!committed.contains(1) && base.size() < qsizetype(pageSize))) return {};
  const qsizetype had = base.size();
  base.resize(qsizetype(pages) * pageSize);
  // resize leaves added bytes uninitialised. An empty base grown to 5 pages of 4096 gets 20480
  // zero bytes, so a page found in neither source reads as zeros rather than as stray memory.
  if (base.size() > had) std::memset(base.data() + had, 0, base.size() - had);
  // Page numbers start at 1, so page 3 of 4096 bytes goes to offset 8192. A page beyond the final
  // size was cut off by a later transaction, and copying it would write past the end of the
  // buffer.
  for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
    if (it.key() >= 1 && it.key() <= pages)
      std::memcpy(base.data() + qsizetype(it.key() - 1) * pageSize, bytes + it.value(), pageSize);
  }
  return base;
}

// Every row that can still be read from the database at `path`, up to the first that
// cannot. Never throws.
KeptRows readRows(const QString& path, const QString& connection) {
  KeptRows kept;
  {
    // The inner block ends the life of db and q before removeDatabase, which needs every handle to
    // the connection gone.
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("SELECT ") + QLatin1String(kKeptColumns) + QStringLiteral(" FROM outbox ORDER BY seq"))) {
        // next gives false at a read error as well as at the end, so a bad page ends the loop and
        // the rows read before it are kept.
        while (q.next()) {
          QVariantList row;
          for (int i = 0; i < kKeptColumnCount; ++i) row << q.value(i);
          kept.rows << row;
        }
      }
      if (q.exec(QStringLiteral("SELECT reader, group_id, mark FROM reader_marks"))) {
        while (q.next()) kept.marks << QVariantList{q.value(0), q.value(1), q.value(2)};
      }
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(connection);
  return kept;
}

// A missing or unreadable file gives an empty array, which replayedLog takes as a base without
// pages.
QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What can be read from a damaged file set aside at `aside` (and its log beside it),
// read from copies so the set-aside file stays as it was found: the file with its log,
// as SQLite reads it; failing that, the file rebuilt from its log, which SQLite deletes
// beside an empty file.
KeptRows readKept(const QString& aside, const QString& connectionBase) {
  // Failing to get a working folder or a copy only means fewer rows recovered: startAfresh still
  // goes on to make a new outbox.
  QString temp;
  try {
    temp = privatefiles::tempFolder();
  } catch (const std::exception&) {
    return {};
  }
  // The copies hold the same records as the outbox, so they go in the private temporary folder and
  // are deleted with this object when the function returns.
  QTemporaryDir work(QDir(temp).filePath(QStringLiteral("outbox-XXXXXX")));
  if (!work.isValid()) return {};
  const QString log = aside + QStringLiteral("-wal");
  KeptRows kept;
  if (QFileInfo(aside).size() > 0) {
    const QString copy = work.filePath(QStringLiteral("copy.sqlite"));
    // SQLite finds a log by the database's name, so the copied log must take the name of the copy
    // plus "-wal". If the log cannot be copied, the file is not read without it, as its newest
    // rows may be there.
    if (QFile::copy(aside, copy) && (!QFileInfo::exists(log) || QFile::copy(log, copy + QStringLiteral("-wal"))))
      kept = readRows(copy, connectionBase + QStringLiteral("-copy"));
  }
  if (kept.rows.isEmpty() && QFileInfo::exists(log)) {
    const QByteArray rebuilt = replayedLog(contentsOf(aside), contentsOf(log));
    const QString copy = work.filePath(QStringLiteral("rebuilt.sqlite"));
    QFile out(copy);
    if (!rebuilt.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(rebuilt) == rebuilt.size()) {
      // Closing flushes what is still buffered, so SQLite opens the complete file.
      out.close();
      KeptRows fromLog = readRows(copy, connectionBase + QStringLiteral("-rebuilt"));
      if (fromLog.rows.size() > kept.rows.size()) kept = std::move(fromLog);
    }
  }
  return kept;
}

// Makes a new outbox file at `path` in its log mode, with its tables, through a
// connection of its own on the calling thread. Never throws: the open does the same again
// and tells what fails.
void prepareNewFile(const QString& folder, const QString& path, const QString& connection) {
  // The file is created through privatefiles before SQLite opens it, so it has its restricted
  // access before any row is written.
  if (!privatefiles::makeFolder(folder) || !privatefiles::makeFile(path)) return;
  {
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.exec(QStringLiteral("PRAGMA synchronous=FULL")) &&
          db.transaction()) {
        const bool made = q.exec(QString::fromUtf8(kSchema)) && q.exec(QString::fromUtf8(kReaderSchema));
        if (!made || !db.commit()) db.rollback();
      }
      q.finish();
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(connection);
}

}  // namespace

// Qt's connection names are shared by the whole process, so a counter gives each outbox its own,
// and two of them never share a connection.
RecordOutbox::RecordOutbox(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {
  static std::atomic<int> s_next{0};
  m_connectionName = QStringLiteral("varnok_outbox_%1").arg(++s_next);
}

// The worker is waited for first, so it is not still making the file after the outbox is gone. The
// inner block then drops the db handle before the connection is removed.
RecordOutbox::~RecordOutbox() {
  m_preparing.waitForFinished();
  if (QSqlDatabase::contains(m_connectionName)) {
    {
      auto db = QSqlDatabase::database(m_connectionName, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
  }
}

RecordOutbox& RecordOutbox::instance() {
  // Never destroyed: a sale recorded while the window closes must still reach the disk.
  static auto* s_instance = new RecordOutbox();
  return *s_instance;
}

// The result may be empty when the system offers no location; prepareAhead then does nothing and
// open throws.
QString RecordOutbox::folderPath() const {
  return m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : m_folder;
}

// Tried once at most, and only when neither the file nor its log exists, so the worker never
// touches an outbox already in use.
void RecordOutbox::prepareAhead() {
  if (m_open || m_preparedAhead) return;
  m_preparedAhead = true;
  const QString folder = folderPath();
  if (folder.isEmpty()) return;
  const QString path = QDir(folder).filePath(fileName());
  if (QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-wal"))) return;
  // The worker gets copies of the strings and a connection name of its own, because a Qt database
  // connection may only be used in the thread that created it.
  m_preparing =
      QtConcurrent::run(async::workers(), [folder, path, connection = m_connectionName + QStringLiteral("-ahead")] {
        prepareNewFile(folder, path, connection);
      });
}

// m_open is set only once the file is ready, so after an exception the next call starts over. On
// the two paths for damage startAfresh sets it, which is why they return early.
void RecordOutbox::open() {
  if (m_open) return;
  // A file being made ahead is finished first (or made here, when no worker took it yet).
  m_preparing.waitForFinished();
  const QString folder = folderPath();
  if (folder.isEmpty()) throw OutboxError("no application-support folder for the outbox");
  if (!privatefiles::makeFolder(folder)) throw OutboxError(("cannot create " + folder).toStdString());

  const QString path = QDir(folder).filePath(fileName());
  // An emptied file beside a log that still holds pages: SQLite would open it as a new
  // database and delete the log, and every record waiting in it with it.
  const QFileInfo file(path);
  const QFileInfo log(path + QStringLiteral("-wal"));
  // A log no longer than its 32-byte header holds no frames, so there is nothing in it to rescue
  // and the normal opening goes on.
  if (file.exists() && file.size() == 0 && log.exists() && log.size() > kWalHeaderSize) {
    startAfresh(path, QStringLiteral("the file was empty beside its log"));
    return;
  }
  try {
    openFile(path);
  } catch (const DamagedFile& e) {
    startAfresh(path, QString::fromUtf8(e.what()));
    return;
  }
  m_open = true;
}

// Runs on every opening and again from startAfresh, so each statement must do no harm to a file
// that is already prepared. It does not set m_open; that is left to the callers.
void RecordOutbox::openFile(const QString& path) {
  // Sales and customers' names: readable by this user alone.
  if (!privatefiles::makeFile(path)) throw OutboxError(("cannot create " + path).toStdString());
  // A connection left registered by an earlier try or by closeFile is used again. Passing false
  // stops Qt from opening it before the path is set.
  auto db = QSqlDatabase::contains(m_connectionName)
                ? QSqlDatabase::database(m_connectionName, false)
                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
  if (!db.isValid()) throw OutboxError("the SQLite driver is not available");
  db.setDatabaseName(path);
  if (!db.open()) throwSqlFailure(QStringLiteral("cannot open the outbox"), db.lastError());

  QSqlQuery q(db);
  // The statement is finished before the connection closes, since an unfinished one can keep the
  // file in use. This never returns, as throwSqlFailure always throws.
  const auto fail = [&](const QSqlError& error) {
    q.finish();
    db.close();
    throwSqlFailure(QStringLiteral("cannot prepare the outbox"), error);
  };
  // WAL with a full sync: a commit is on disk when it returns, and a crash mid-write
  // keeps the rows committed before it.
  for (const QString& statement : {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
                                   QString::fromUtf8(kSchema), QString::fromUtf8(kReaderSchema)}) {
    if (!q.exec(statement)) fail(q.lastError());
  }
  // A file made before removals went through the outbox lacks their column.
  bool hasMethod = false;
  if (q.exec(QStringLiteral("PRAGMA table_info(outbox)"))) {
    while (q.next()) hasMethod = hasMethod || q.value(1).toString() == QLatin1String("method");
  }
  // A newly made table already has the column, so this runs only for an older file. The default
  // fills in POST for the rows already there.
  if (!hasMethod && !q.exec(QStringLiteral("ALTER TABLE outbox ADD COLUMN method TEXT NOT NULL DEFAULT 'POST'")))
    fail(q.lastError());
  // Damaged pages show here, before a row is lost on a later read or write.
  if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) fail(q.lastError());
  // A sound file gives the single row "ok"; anything else describes a problem. Throwing
  // DamagedFile sends open on to startAfresh.
  if (const QString verdict = q.value(0).toString(); verdict != QLatin1String("ok")) {
    q.finish();
    db.close();
    throw DamagedFile(("the outbox failed its check: " + verdict).toStdString());
  }
}

// Closes the file but leaves the connection registered, so openFile can use it again for the new
// file.
void RecordOutbox::closeFile() {
  if (!QSqlDatabase::contains(m_connectionName)) return;
  QSqlDatabase::database(m_connectionName, false).close();
}

// The order is fixed: the connection lets go of the file, the file is moved, its rows are read
// from where it now lies, and only then is a new file opened at the old path to take them.
void RecordOutbox::startAfresh(const QString& path, const QString& cause) {
  closeFile();
  QString aside;
  try {
    aside = privatefiles::moveAside(path);
  } catch (const std::exception& e) {
    throw OutboxError(e.what());
  }
  const KeptRows kept = readKept(aside, m_connectionName);
  openFile(path);
  auto db = QSqlDatabase::database(m_connectionName, false);
  // All rows and marks go in as one transaction, so the new file holds the whole rescue or none of
  // it, with one sync to disk instead of one per row.
  db.transaction();
  QSqlQuery q(db);
  QStringList marks;
  for (int i = 0; i < kKeptColumnCount; ++i) marks << QStringLiteral("?");
  q.prepare(QStringLiteral("INSERT OR IGNORE INTO outbox (") + QLatin1String(kKeptColumns) + QStringLiteral(") VALUES (") +
            marks.join(u',') + u')');
  int restored = 0;
  // The rows come in queue order and get new seq values, so the order of sending is kept. One
  // whose id is already there is ignored and affects no rows, so it is not counted as restored.
  for (const QVariantList& row : kept.rows) {
    for (const QVariant& v : row) q.addBindValue(v);
    if (q.exec() && q.numRowsAffected() > 0) ++restored;
  }
  QSqlQuery m(db);
  m.prepare(QStringLiteral("INSERT OR REPLACE INTO reader_marks (reader, group_id, mark) VALUES (?, ?, ?)"));
  for (const QVariantList& row : kept.marks) {
    for (const QVariant& v : row) m.addBindValue(v);
    m.exec();
  }
  if (!db.commit()) {
    const QSqlError error = db.lastError();
    db.rollback();
    throwSqlFailure(QStringLiteral("cannot keep the rows of the damaged outbox"), error);
  }
  m_open = true;
  m_damage = OutboxDamage{.setAside = aside, .cause = cause, .kept = restored};
  devlog::write(QStringLiteral("RecordOutbox moved a damaged outbox to %1 (%2); %3 rows kept")
                    .arg(aside, cause)
                    .arg(restored));
  // Emitted last, when m_open and m_damage are set, so a slot called directly can already use the
  // outbox and read the damage.
  Q_EMIT damaged();
}

// Turns a failed opening into false and a log line, for callers that only need to know whether the
// outbox can be used. m_open stays false, so a later call tries again.
bool RecordOutbox::openNow() {
  try {
    requireOpen();
    return true;
  } catch (const std::exception& e) {
    devlog::write(QStringLiteral("RecordOutbox cannot open: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

QString RecordOutbox::damageNotice(const OutboxDamage& damage) {
  static const QString kCheck = QStringLiteral(" Check today's sales, payments and expenses against the service.");
  // With nothing recovered the notice gives no count. Otherwise the verb follows the number: 1
  // gives "1 of them was recovered", 3 gives "3 of them were recovered".
  if (damage.kept == 0)
    return QStringLiteral("The list of records waiting to be sent was damaged and could not be read: records "
                          "waiting to be sent may be lost.") +
           kCheck;
  return QStringLiteral("The list of records waiting to be sent was damaged: %1 of them %2 recovered, but others "
                        "may be lost.")
             .arg(damage.kept)
             .arg(damage.kept == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
         kCheck;
}

QString RecordOutbox::diskFullSentence(const QString& kind) {
  QString what = QStringLiteral("the record was");
  // Whole names are compared before the suffix, so "expense-delete" is not taken for "expense" and
  // gives "the removal was". An empty or unknown kind keeps "the record was".
  if (kind == QLatin1String("sale")) what = QStringLiteral("the sale was");
  else if (kind == QLatin1String("customerPayment")) what = QStringLiteral("the payment was");
  else if (kind == QLatin1String("expense")) what = QStringLiteral("the expense was");
  else if (kind == QLatin1String("income")) what = QStringLiteral("the income entry was");
  else if (kind.endsWith(QLatin1String("-delete"))) what = QStringLiteral("the removal was");
  return QStringLiteral("This computer's disk is full: ") + what +
         QStringLiteral(" not recorded. Free some space and try again.");
}

void RecordOutbox::requireOpen() {
  if (!m_open) open();
}

void RecordOutbox::add(const OutboxRecord& record) {
  try {
    write(record);
  } catch (OutboxError& e) {
    // A full disk is told in the words of the record it kept out.
    if (!e.sentence().isEmpty()) e.setSentence(diskFullSentence(record.kind));
    throw;
  }
}

// A record whose id is already queued is ignored: the first row keeps its body, state and
// attempts, so adding it again cannot queue it twice. changed is emitted in both cases.
void RecordOutbox::write(const OutboxRecord& record) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(
      QStringLiteral("INSERT OR IGNORE INTO outbox (id, kind, path, body, user_id, group_id, local, state, "
                     "created_at, method) VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?)"));
  q.addBindValue(record.id);
  q.addBindValue(record.kind);
  q.addBindValue(record.path);
  q.addBindValue(QString::fromUtf8(json::dump(record.body)));
  q.addBindValue(record.userId);
  q.addBindValue(record.groupId);
  q.addBindValue(QString::fromUtf8(json::dump(record.local)));
  q.addBindValue(clock_::nowMs());
  q.addBindValue(record.method);
  if (!q.exec()) throwSqlFailure(QStringLiteral("outbox write failed"), q.lastError());
  Q_EMIT changed(record.groupId);
}

// The text of where goes into the statement as it is and also carries the ORDER BY, so it must be
// fixed text from this class. Anything that varies belongs in values, bound to the question marks
// in order.
QList<OutboxEntry> RecordOutbox::select(const QString& where, const QVariantList& values) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM outbox WHERE ") + where);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throwSqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  QList<OutboxEntry> entries;
  while (q.next()) {
    OutboxEntry e;
    e.record.id = q.value(0).toString();
    e.record.kind = q.value(1).toString();
    e.record.path = q.value(2).toString();
    e.record.body = parsedOr(q.value(3).toString(), Json::object());
    e.record.userId = q.value(4).toString();
    e.record.groupId = q.value(5).toString();
    e.record.local = parsedOr(q.value(6).toString(), Json::object());
    e.state = stateFrom(q.value(7).toString());
    e.createdAtMs = q.value(8).toLongLong();
    e.attempts = q.value(9).toInt();
    e.status = q.value(10).toInt();
    e.error = q.value(11).toString();
    e.record.method = q.value(12).toString();
    entries.append(std::move(e));
  }
  return entries;
}

// Oldest first, so records can be sent in the order they were added.
QList<OutboxEntry> RecordOutbox::pending(const QString& userId, const QString& groupId) {
  return select(QStringLiteral("state = 'pending' AND user_id = ? AND group_id = ? ORDER BY seq"), {userId, groupId});
}

// Gives each group once, the one with the oldest waiting row first: rows for B, A, B in queue
// order give B, then A.
QStringList RecordOutbox::pendingGroups(const QString& userId) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(
      QStringLiteral("SELECT group_id FROM outbox WHERE state = 'pending' AND user_id = ? "
                     "GROUP BY group_id ORDER BY MIN(seq)"));
  q.addBindValue(userId);
  if (!q.exec()) throwSqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  QStringList groups;
  while (q.next()) groups << q.value(0).toString();
  return groups;
}

QList<OutboxEntry> RecordOutbox::shown(const QString& kind, const QString& groupId) {
  return select(QStringLiteral("kind = ? AND group_id = ? AND state IN ('pending', 'refused', 'sent') "
                               "ORDER BY seq DESC"),
                {kind, groupId});
}

// With a mark of 5, a sent or settled row with ack 6 is returned and one with ack 5 is not.
// Pending rows are returned whatever the mark, refused ones never.
QList<OutboxEntry> RecordOutbox::unseenSince(const QStringList& kinds, const QString& groupId, qint64 mark) {
  if (kinds.isEmpty()) return {};
  QStringList marks;
  QVariantList values;
  for (const QString& kind : kinds) {
    marks << QStringLiteral("?");
    values << kind;
  }
  // The values must follow the order of the question marks: the kinds, then the group, then the
  // mark.
  values << groupId << mark;
  return select(QStringLiteral("kind IN (") + marks.join(u',') +
                    QStringLiteral(") AND group_id = ? AND (state = 'pending' OR "
                                   "(state IN ('sent', 'settled') AND ack > ?)) ORDER BY seq"),
                values);
}

// No value means that this reader never stored a mark for the group, which is different from a
// stored mark of 0.
std::optional<qint64> RecordOutbox::readerMark(const QString& reader, const QString& groupId) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(QStringLiteral("SELECT mark FROM reader_marks WHERE reader = ? AND group_id = ?"));
  q.addBindValue(reader);
  q.addBindValue(groupId);
  if (!q.exec()) throwSqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  if (!q.next()) return std::nullopt;
  return q.value(0).toLongLong();
}

void RecordOutbox::setReaderMark(const QString& reader, const QString& groupId, qint64 mark) {
  requireOpen();
  auto db = QSqlDatabase::database(m_connectionName, false);
  QSqlQuery sync(db);
  // This commit alone is not waited for on disk; the records' own stay fully synced.
  if (!sync.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
    throwSqlFailure(QStringLiteral("outbox write failed"), sync.lastError());
  QSqlQuery q(db);
  q.prepare(
      QStringLiteral("INSERT INTO reader_marks (reader, group_id, mark) VALUES (?, ?, ?) "
                     "ON CONFLICT(reader, group_id) DO UPDATE SET mark = excluded.mark"));
  q.addBindValue(reader);
  q.addBindValue(groupId);
  q.addBindValue(mark);
  const bool written = q.exec();
  // The outcome is kept and the statement finished before the sync setting is put back, so full
  // syncing returns even when the write failed; only then is the failure thrown.
  const QSqlError error = q.lastError();
  q.finish();
  if (!sync.exec(QStringLiteral("PRAGMA synchronous=FULL")))
    throwSqlFailure(QStringLiteral("outbox write failed"), sync.lastError());
  if (!written) throwSqlFailure(QStringLiteral("outbox write failed"), error);
}

std::optional<OutboxEntry> RecordOutbox::entry(const QString& id) {
  auto rows = select(QStringLiteral("id = ?"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return rows.takeFirst();
}

// The values are bound before the id because their question marks come first in the statement. An
// unknown id changes nothing and emits nothing, as the group lookup finds no row.
void RecordOutbox::updateRow(const QString& id, const QString& assignments, const QVariantList& values) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(QStringLiteral("UPDATE outbox SET ") + assignments + QStringLiteral(" WHERE id = ?"));
  for (const QVariant& v : values) q.addBindValue(v);
  q.addBindValue(id);
  if (!q.exec()) throwSqlFailure(QStringLiteral("outbox write failed"), q.lastError());
  QSqlQuery group(QSqlDatabase::database(m_connectionName, false));
  group.prepare(QStringLiteral("SELECT group_id FROM outbox WHERE id = ?"));
  group.addBindValue(id);
  if (group.exec() && group.next()) Q_EMIT changed(group.value(0).toString());
}

// The new ack is one above the highest in the table: 8 after 7, or 1 for the first. Settled rows
// keep their ack, so numbers go on rising after a settle.
void RecordOutbox::markSent(const QString& id, int status) {
  updateRow(id,
            QStringLiteral("state = 'sent', attempts = attempts + 1, status = ?, error = '', "
                           "ack = (SELECT COALESCE(MAX(ack), 0) + 1 FROM outbox)"),
            {status});
}

// Leaving the pending state takes the row out of pending, so it is not offered for sending again,
// while shown still lists it with its error.
void RecordOutbox::markRefused(const QString& id, int status, const QString& error) {
  updateRow(id, QStringLiteral("state = 'refused', attempts = attempts + 1, status = ?, error = ?"), {status, error});
}

// The state is left alone, so a pending row stays in the queue for another try; only the count and
// the last status and error change.
void RecordOutbox::markFailedAttempt(const QString& id, int status, const QString& error) {
  updateRow(id, QStringLiteral("attempts = attempts + 1, status = ?, error = ?"), {status, error});
}

// The highest ack given so far, or 0 when nothing has been sent. Rows marked sent afterwards get
// higher numbers, so a mark taken now does not cover them.
qint64 RecordOutbox::acknowledgementMark() {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(ack), 0) FROM outbox")) || !q.next())
    throwSqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  return q.value(0).toLongLong();
}

// With a mark of 4, sent rows with ack 3 and 4 are settled, while one with ack 5 stays sent.
// changed is emitted only when a row moved, so repeating the call is silent.
void RecordOutbox::settle(const QString& kind, const QString& groupId, qint64 mark) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(
      QStringLiteral("UPDATE outbox SET state = 'settled' "
                     "WHERE state = 'sent' AND kind = ? AND group_id = ? AND ack <= ?"));
  q.addBindValue(kind);
  q.addBindValue(groupId);
  q.addBindValue(mark);
  if (!q.exec()) throwSqlFailure(QStringLiteral("outbox write failed"), q.lastError());
  if (q.numRowsAffected() > 0) Q_EMIT changed(groupId);
}

#include "core/services/record_outbox.h"

#include "core/utils/clock.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>

const state::Provider<RecordOutbox*> recordOutboxProvider{
    "recordOutbox", [](state::Ref&) -> RecordOutbox* { return &RecordOutbox::instance(); }};

namespace {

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

const char* const kColumns =
    "id, kind, path, body, user_id, group_id, local, state, created_at, attempts, status, error, method";

OutboxState stateFrom(const QString& name) {
  if (name == QLatin1String("sent")) return OutboxState::Sent;
  if (name == QLatin1String("refused")) return OutboxState::Refused;
  if (name == QLatin1String("settled")) return OutboxState::Settled;
  return OutboxState::Pending;
}

OutboxError sqlFailure(const QString& what, const QSqlError& error) {
  return OutboxError((what + QStringLiteral(": ") + error.text()).toStdString());
}

Json parsedOr(const QString& text, Json fallback) {
  Json value = Json::parse(text.toStdString(), nullptr, false);
  return value.is_discarded() ? fallback : value;
}

}  // namespace

RecordOutbox::RecordOutbox(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {
  static std::atomic<int> s_next{0};
  m_connectionName = QStringLiteral("varnok_outbox_%1").arg(++s_next);
}

RecordOutbox::~RecordOutbox() {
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

void RecordOutbox::open() {
  if (m_open) return;
  QString folder = m_folder;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) throw OutboxError("no application-support folder for the outbox");
  if (!privatefiles::makeFolder(folder)) throw OutboxError(("cannot create " + folder).toStdString());

  const QString path = QDir(folder).filePath(fileName());
  // Sales and customers' names: readable by this user alone.
  if (!privatefiles::makeFile(path)) throw OutboxError(("cannot create " + path).toStdString());
  auto db = QSqlDatabase::contains(m_connectionName)
                ? QSqlDatabase::database(m_connectionName, false)
                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
  if (!db.isValid()) throw OutboxError("the SQLite driver is not available");
  db.setDatabaseName(path);
  if (!db.open()) throw sqlFailure(QStringLiteral("cannot open the outbox"), db.lastError());

  QSqlQuery q(db);
  // WAL with a full sync: a commit is on disk when it returns, and a crash mid-write
  // keeps the rows committed before it.
  for (const QString& statement : {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
                                   QString::fromUtf8(kSchema), QString::fromUtf8(kReaderSchema)}) {
    if (!q.exec(statement)) {
      const QSqlError error = q.lastError();
      db.close();
      throw sqlFailure(QStringLiteral("cannot prepare the outbox"), error);
    }
  }
  // A file made before removals went through the outbox lacks their column.
  bool hasMethod = false;
  if (q.exec(QStringLiteral("PRAGMA table_info(outbox)"))) {
    while (q.next()) hasMethod = hasMethod || q.value(1).toString() == QLatin1String("method");
  }
  if (!hasMethod && !q.exec(QStringLiteral("ALTER TABLE outbox ADD COLUMN method TEXT NOT NULL DEFAULT 'POST'"))) {
    const QSqlError error = q.lastError();
    db.close();
    throw sqlFailure(QStringLiteral("cannot prepare the outbox"), error);
  }
  m_open = true;
}

void RecordOutbox::requireOpen() {
  if (!m_open) open();
}

void RecordOutbox::add(const OutboxRecord& record) {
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
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox write failed"), q.lastError());
  Q_EMIT changed(record.groupId);
}

QList<OutboxEntry> RecordOutbox::select(const QString& where, const QVariantList& values) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM outbox WHERE ") + where);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox read failed"), q.lastError());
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

QList<OutboxEntry> RecordOutbox::pending(const QString& userId, const QString& groupId) {
  return select(QStringLiteral("state = 'pending' AND user_id = ? AND group_id = ? ORDER BY seq"), {userId, groupId});
}

QStringList RecordOutbox::pendingGroups(const QString& userId) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(
      QStringLiteral("SELECT group_id FROM outbox WHERE state = 'pending' AND user_id = ? "
                     "GROUP BY group_id ORDER BY MIN(seq)"));
  q.addBindValue(userId);
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  QStringList groups;
  while (q.next()) groups << q.value(0).toString();
  return groups;
}

QList<OutboxEntry> RecordOutbox::shown(const QString& kind, const QString& groupId) {
  return select(QStringLiteral("kind = ? AND group_id = ? AND state IN ('pending', 'refused', 'sent') "
                               "ORDER BY seq DESC"),
                {kind, groupId});
}

QList<OutboxEntry> RecordOutbox::unseenSince(const QStringList& kinds, const QString& groupId, qint64 mark) {
  if (kinds.isEmpty()) return {};
  QStringList marks;
  QVariantList values;
  for (const QString& kind : kinds) {
    marks << QStringLiteral("?");
    values << kind;
  }
  values << groupId << mark;
  return select(QStringLiteral("kind IN (") + marks.join(u',') +
                    QStringLiteral(") AND group_id = ? AND (state = 'pending' OR "
                                   "(state IN ('sent', 'settled') AND ack > ?)) ORDER BY seq"),
                values);
}

std::optional<qint64> RecordOutbox::readerMark(const QString& reader, const QString& groupId) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(QStringLiteral("SELECT mark FROM reader_marks WHERE reader = ? AND group_id = ?"));
  q.addBindValue(reader);
  q.addBindValue(groupId);
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  if (!q.next()) return std::nullopt;
  return q.value(0).toLongLong();
}

void RecordOutbox::setReaderMark(const QString& reader, const QString& groupId, qint64 mark) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(
      QStringLiteral("INSERT INTO reader_marks (reader, group_id, mark) VALUES (?, ?, ?) "
                     "ON CONFLICT(reader, group_id) DO UPDATE SET mark = excluded.mark"));
  q.addBindValue(reader);
  q.addBindValue(groupId);
  q.addBindValue(mark);
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox write failed"), q.lastError());
}

std::optional<OutboxEntry> RecordOutbox::entry(const QString& id) {
  auto rows = select(QStringLiteral("id = ?"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return rows.takeFirst();
}

void RecordOutbox::updateRow(const QString& id, const QString& assignments, const QVariantList& values) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(QStringLiteral("UPDATE outbox SET ") + assignments + QStringLiteral(" WHERE id = ?"));
  for (const QVariant& v : values) q.addBindValue(v);
  q.addBindValue(id);
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox write failed"), q.lastError());
  QSqlQuery group(QSqlDatabase::database(m_connectionName, false));
  group.prepare(QStringLiteral("SELECT group_id FROM outbox WHERE id = ?"));
  group.addBindValue(id);
  if (group.exec() && group.next()) Q_EMIT changed(group.value(0).toString());
}

void RecordOutbox::markSent(const QString& id, int status) {
  updateRow(id,
            QStringLiteral("state = 'sent', attempts = attempts + 1, status = ?, error = '', "
                           "ack = (SELECT COALESCE(MAX(ack), 0) + 1 FROM outbox)"),
            {status});
}

void RecordOutbox::markRefused(const QString& id, int status, const QString& error) {
  updateRow(id, QStringLiteral("state = 'refused', attempts = attempts + 1, status = ?, error = ?"), {status, error});
}

void RecordOutbox::markFailedAttempt(const QString& id, int status, const QString& error) {
  updateRow(id, QStringLiteral("attempts = attempts + 1, status = ?, error = ?"), {status, error});
}

qint64 RecordOutbox::acknowledgementMark() {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(ack), 0) FROM outbox")) || !q.next())
    throw sqlFailure(QStringLiteral("outbox read failed"), q.lastError());
  return q.value(0).toLongLong();
}

void RecordOutbox::settle(const QString& kind, const QString& groupId, qint64 mark) {
  requireOpen();
  QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
  q.prepare(
      QStringLiteral("UPDATE outbox SET state = 'settled' "
                     "WHERE state = 'sent' AND kind = ? AND group_id = ? AND ack <= ?"));
  q.addBindValue(kind);
  q.addBindValue(groupId);
  q.addBindValue(mark);
  if (!q.exec()) throw sqlFailure(QStringLiteral("outbox write failed"), q.lastError());
  if (q.numRowsAffected() > 0) Q_EMIT changed(groupId);
}

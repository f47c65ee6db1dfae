#pragma once
// The durable outbox for money records (sales, expenses and income; customer payments
// later): a record is written here, on disk, before the operation that made it
// returns, and OutboxSender posts it from here. Nothing in it is ever dropped silently:
// a row is pending until the service takes it, refused (kept and shown, with the
// service's "error" text) when the service turns it down, and sent once taken.
//
// One SQLite file, "varnok_outbox_v1.sqlite", in the application-support folder, apart
// from the payload cache (which may be wiped). Every write is a synchronous commit
// (WAL with synchronous=FULL), so a row survives a crash the moment add() returns.
//
//   OutboxRecord r{.id = sale.id, .kind = "sale", .path = ApiConstants::sales(group),
//                  .body = body, .userId = user, .groupId = group, .local = snapshot};
//   outbox.add(r);                      // throws OutboxError when it is not on disk
//   for (const auto& e : outbox.shown("sale", group)) ...   // pending, refused, unsettled sent
//
// A sent row stays shown until a fetch that started after its acknowledgement has
// completed: the owner takes `acknowledgementMark()` when its fetch starts and calls
// `settle(kind, group, mark)` when that fetch has succeeded.
//
// A file found damaged when it opens (emptied beside a log that still holds its pages, a
// file that is not a database, a failed check) is moved aside, the rows that can still be
// read from it and its log are copied into a fresh file, and `damage()` says so until the
// window has told the user (`takeDamage()`); SQLite itself would have thrown the log away.
#include "core/services/api_errors.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

// Its sentence, for a full disk, names the record that was not kept.
struct OutboxError : SentencedError {
  using SentencedError::SentencedError;
};

// What opening found: the damaged file's new name, why it was set aside, and how many of
// its rows were kept in the fresh file.
struct OutboxDamage {
  QString setAside;
  QString cause;
  int kept = 0;
};

struct OutboxRecord {
  QString id;    // the record's own id, sent as its Idempotency-Key
  QString kind;  // "sale", ...: which owner reads the row back
  QString path;  // where the body is posted (or what is deleted)
  Json body;     // posted exactly as it is; not sent with DELETE
  QString userId;
  QString groupId;
  Json local = Json::object();  // the owner's snapshot of the record, for its lists
  // "POST", or "DELETE" for a removal that must reach the service after what came
  // before it (an expense deleted right after it was added).
  QString method = QStringLiteral("POST");
};

enum class OutboxState { Pending, Sent, Refused, Settled };

struct OutboxEntry {
  OutboxRecord record;
  OutboxState state = OutboxState::Pending;
  qint64 createdAtMs = 0;
  int attempts = 0;  // posts tried so far
  int status = 0;    // the status of the last answer; 0 before any
  QString error;     // the service's "error" text of a refusal, or the last failure
};

class RecordOutbox : public QObject {
  Q_OBJECT
 public:
  // `folder` holds the file; empty means the application-support folder.
  explicit RecordOutbox(QString folder = {}, QObject* parent = nullptr);
  ~RecordOutbox() override;
  RecordOutbox(const RecordOutbox&) = delete;
  RecordOutbox& operator=(const RecordOutbox&) = delete;

  static RecordOutbox& instance();
  [[nodiscard]] static QString fileName() { return QStringLiteral("varnok_outbox_v1.sqlite"); }

  // Writes the row and commits it to disk. A row whose id is already there is kept as it
  // was (the same record is never queued twice). Throws OutboxError when the file cannot
  // be opened or written: the caller must not go on as if the record were safe.
  void add(const OutboxRecord& record);

  // Pending rows of one user and group, oldest first.
  [[nodiscard]] QList<OutboxEntry> pending(const QString& userId, const QString& groupId);
  // The groups in which `userId` has pending rows, in the order of their oldest row.
  [[nodiscard]] QStringList pendingGroups(const QString& userId);
  // What lists show of a kind in a group: pending, refused and sent-but-unsettled rows
  // of every user on this device, newest first.
  [[nodiscard]] QList<OutboxEntry> shown(const QString& kind, const QString& groupId);
  [[nodiscard]] std::optional<OutboxEntry> entry(const QString& id);

  void markSent(const QString& id, int status);
  void markRefused(const QString& id, int status, const QString& error);
  // A try that will be repeated: counts it and keeps what went wrong.
  void markFailedAttempt(const QString& id, int status, const QString& error);

  // Rows of `kinds` in a group that a list fetched from the service at `mark` cannot hold
  // yet: pending rows, and sent (or settled) ones acknowledged after `mark`, oldest first.
  // Refused rows never reached the service and are not among them.
  [[nodiscard]] QList<OutboxEntry> unseenSince(const QStringList& kinds, const QString& groupId, qint64 mark);
  // The mark of the last list a reader ("customers") applied for a group, kept in the same
  // file so it matches that reader's cached list after a restart; none before the first.
  // Its write is committed without waiting for the disk (a list is applied on the event
  // loop, and a full sync there held it 15 to 85 ms): it outlives a crash of the
  // application, and a crash of the machine can only take it back to an earlier mark, as
  // the cached list it goes with (written later, on the cache's thread) can be; every
  // record's write after it syncs it with itself.
  [[nodiscard]] std::optional<qint64> readerMark(const QString& reader, const QString& groupId);
  void setReaderMark(const QString& reader, const QString& groupId, qint64 mark);

  // The number of the latest acknowledgement (grows with every markSent, across runs).
  [[nodiscard]] qint64 acknowledgementMark();
  // Sent rows of the kind and group acknowledged at or before `mark` stop being shown.
  void settle(const QString& kind, const QString& groupId, qint64 mark);

  [[nodiscard]] bool isOpen() const { return m_open; }
  // Opens the file now rather than at first use (so a damaged one is found while the
  // window can say so); false, and logged, when it cannot be opened.
  bool openNow();
  // When there is no file yet, makes it on a worker, in its log mode and with its tables,
  // ahead of its first use: a new file's first commits each wait for the disk (10 to
  // 110 ms on a busy one), and its first use is on the event loop, as the first lists
  // after the PIN are made. An open meanwhile waits for it. Any file already there (a
  // damaged one, an emptied one beside its log) is left to the open, which alone sets
  // one aside; what goes wrong here is done again, and told, by the open.
  void prepareAhead();
  // Set when the file was found damaged on opening, until taken: the one who tells the
  // user takes it, so it is told once.
  [[nodiscard]] const std::optional<OutboxDamage>& damage() const { return m_damage; }
  std::optional<OutboxDamage> takeDamage() { return std::exchange(m_damage, std::nullopt); }
  // The sentence that tells the user what a damaged file means.
  [[nodiscard]] static QString damageNotice(const OutboxDamage& damage);
  // The sentence for a record of `kind` that a full disk kept from being written.
  [[nodiscard]] static QString diskFullSentence(const QString& kind);
  // The database connection the outbox writes through (tests limit its room on disk).
  [[nodiscard]] const QString& connectionName() const { return m_connectionName; }

 Q_SIGNALS:
  // A row of the group was added or changed state.
  void changed(const QString& groupId);
  // The file was found damaged as it opened; damage() says what became of it.
  void damaged();

 private:
  void open();
  void openFile(const QString& path);
  void closeFile();
  // Moves the damaged file aside, starts a fresh one with what could be read of the old.
  void startAfresh(const QString& path, const QString& cause);
  void requireOpen();
  void write(const OutboxRecord& record);
  [[nodiscard]] QList<OutboxEntry> select(const QString& where, const QVariantList& values);
  void updateRow(const QString& id, const QString& assignments, const QVariantList& values);

  [[nodiscard]] QString folderPath() const;

  QString m_folder;
  QString m_connectionName;
  bool m_open = false;
  bool m_preparedAhead = false;
  QFuture<void> m_preparing;
  std::optional<OutboxDamage> m_damage;
};

// The outbox the notifiers use; tests override it with one on a temporary folder.
extern const state::Provider<RecordOutbox*> recordOutboxProvider;

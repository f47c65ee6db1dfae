#pragma once
// The payload cache: the last service payload of each resource, per business group,
// stamped with the time it was written, so that screens have data at once after a
// restart or a group switch and while the service is unreachable.
//
// One SQLite file, "varnok_local_cache_v1.sqlite", in the application-support folder.
// Keys are "name::group", with "global" for no group. The file is opened at the cache's
// first read or write (or by init()), not at start: no first page reads it. A file that
// exists but cannot be opened or read is renamed aside ("<name>.damaged-<UTC time>") and
// a fresh one started. When even that fails the application runs without cache: reads
// give nothing, nothing is fresh, writes do nothing, and opening is not tried again.
// Once open, a failing single read or write throws std::runtime_error to its caller.
//
// The file belongs to the one application that has it open, so what it wrote or read
// last is also kept in memory beside each entry, and not read again: the write time
// (for isFresh) and, when a reader hands it over, what it made of the payload (a list
// of records; see keep below). At a shop's size an entry is tens of megabytes of text.
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QThreadPool>

#include <any>
#include <chrono>
#include <memory>
#include <optional>

class QSqlQuery;

class LocalCacheService {
 public:
  // `folder` holds the cache file; empty means the application-support folder, looked
  // up when the cache is opened.
  explicit LocalCacheService(QString folder = {});
  ~LocalCacheService();
  LocalCacheService(const LocalCacheService&) = delete;
  LocalCacheService& operator=(const LocalCacheService&) = delete;

  static LocalCacheService& instance();

  // Opens the file now rather than at first use; later calls do nothing while it is
  // open. Never throws.
  [[nodiscard]] QCoro::Task<void> init();
  // `etag` is the service's tag of the answer the payload came from; it lives and goes
  // with the entry (a later write without one drops it). `reading` is what the writer's
  // reader made of the payload, kept as the entry's from now on (see kept()); a write
  // without one drops the reading kept before.
  [[nodiscard]] QCoro::Task<void> writePayload(QString name, Json payload,
                                               std::optional<QString> groupId = std::nullopt, QByteArray etag = {},
                                               std::any reading = {});
  // The same with the payload as the service sent it: `objectText` must be a JSON object
  // (already read), so a large answer is stored without being written out again.
  [[nodiscard]] QCoro::Task<void> writePayloadText(QString name, QByteArray objectText,
                                                   std::optional<QString> groupId = std::nullopt, QByteArray etag = {},
                                                   std::any reading = {});
  // A copy of the stored payload, or nothing when there is none or it is not an object.
  [[nodiscard]] std::optional<Json> readPayload(QString name, std::optional<QString> groupId = std::nullopt);
  struct Cached {
    Json payload;     // an object
    QByteArray etag;  // empty when the entry was written without one
    // For keep(): which state of the entry this is; 0 when a write of it was still on its
    // way, so the file may have held the entry as it was before that write.
    quint64 version = 0;
  };
  // The stored payload with its tag; nothing when readPayload() gives nothing.
  [[nodiscard]] std::optional<Cached> readCached(QString name, std::optional<QString> groupId = std::nullopt);

  // What a reader made of an entry, with the entry's tag.
  struct Kept {
    std::any reading;
    QByteArray etag;
  };
  // Keeps what the reader made of `read` (a readCached() answer of this entry) beside the
  // entry, unless the entry was written since or a write was on its way then.
  void keep(const QString& name, const std::optional<QString>& groupId, std::any reading, const Cached& read);
  // The reading kept for the entry as it stands; nothing when none is, and never without
  // the file open. A reader that finds one of its own kind (std::any_cast) takes it
  // instead of reading the payload again.
  [[nodiscard]] std::optional<Kept> kept(const QString& name,
                                         const std::optional<QString>& groupId = std::nullopt) const;
  // The stored entry's text, for a reader that parses it on a worker: read from the file on
  // the event loop (a query, no parse), parsed by parseCachedText() on any thread, and the
  // write time found in it handed back with noteRead(), so isFresh() reads nothing again.
  struct CachedText {
    QByteArray text;
    quint64 version = 0;  // as Cached::version
  };
  [[nodiscard]] std::optional<CachedText> readCachedText(QString name, std::optional<QString> groupId = std::nullopt);
  // The length of the stored entry's text (its bytes; its characters for an entry an older
  // build stored as text), read without the text: none when there is none. For a reader
  // that reads a short entry with readCachedText() and a long one with
  // readCachedTextInTurn().
  [[nodiscard]] std::optional<qint64> entryLength(QString name, std::optional<QString> groupId = std::nullopt);
  // readCachedText() on the cache's own thread, behind the writes queued before it, so
  // that no text of tens of megabytes is read on the event loop; what it reads holds
  // those writes. Throws as readCachedText() does.
  [[nodiscard]] QCoro::Task<std::optional<CachedText>> readCachedTextInTurn(
      QString name, std::optional<QString> groupId = std::nullopt);
  struct ParsedText {
    std::optional<Cached> cached;  // what readCached() would give
    std::optional<qint64> stamp;   // the entry's write time, when an integer
  };
  // Pure: may run on a worker.
  [[nodiscard]] static ParsedText parseCachedText(const CachedText& text);
  // `text` (a readCachedText() answer) held the write time `stamp`: known from now on,
  // unless the entry was written since or a write was on its way then.
  void noteRead(const QString& name, const std::optional<QString>& groupId, const CachedText& text,
                std::optional<qint64> stamp);
  // True when an entry with an integer write time exists that is at most `maxAge` old
  // (an entry stamped in the future counts as fresh).
  [[nodiscard]] bool isFresh(QString name, std::chrono::milliseconds maxAge,
                             std::optional<QString> groupId = std::nullopt);

  [[nodiscard]] bool isOpen() const { return m_open; }
  [[nodiscard]] static QString keyFor(const QString& name, const std::optional<QString>& groupId);
  [[nodiscard]] static QString fileName() { return QStringLiteral("varnok_local_cache_v1.sqlite"); }

 private:
  void open();
  // Opens the file at the first read or write; once it failed, not again.
  void openAtFirstUse() {
    if (!m_open && !m_tried) open();
  }
  void openFile(const QString& path);
  void close();
  // Moves the file and its journals aside; the new name.
  QString setAside(const QString& path);
  // The entry's row, its query run; throws when it cannot run.
  [[nodiscard]] QSqlQuery selectEntry(const QString& key);
  [[nodiscard]] std::optional<Json> readEntry(const QString& key);
  // What is known of each entry in memory, by key. Shared with the writes still on their
  // way, which may end after the cache is gone.
  struct Known {
    bool stampKnown = false;      // the write time below is known
    std::optional<qint64> stamp;  // the entry's write time; none when it is not an integer
    std::optional<Kept> kept;
    quint64 version = 1;  // moved on by every write
    int writing = 0;      // writes started and not yet ended
    // The file holds no such entry, so it has no write time either.
    void knownAbsent() {
      stampKnown = true;
      stamp.reset();
    }
  };
  using Memory = QHash<QString, Known>;
  // A write of `key` begins: its write time and reading replace what was known.
  void beginWrite(const QString& key, qint64 stamp, std::any reading, const QByteArray& etag);
  // Writes on the cache's own writer thread: a listing of tens of megabytes becomes text
  // and an INSERT there, never on the event loop. One thread, so writes keep their order.
  // `text` is the whole entry, or with `tail` (the stamp object) the payload's text, which
  // the writer thread puts together into the entry.
  [[nodiscard]] QCoro::Task<void> storeEntry(QString key, QByteArray text, QByteArray tail);
  // Ends the writer thread's connection (on that thread), after the writes before it.
  void closeWriter();

  QString m_folder;
  QString m_connectionName;
  QString m_path;  // of the open file
  bool m_open = false;
  bool m_tried = false;  // an opening was tried
  std::unique_ptr<QThreadPool> m_writer;
  std::shared_ptr<Memory> m_memory = std::make_shared<Memory>();
};

// The cache the notifiers use; tests override it with one on a temporary folder.
extern const state::Provider<LocalCacheService*> localCacheProvider;

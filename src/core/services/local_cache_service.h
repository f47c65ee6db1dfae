#pragma once
// The payload cache: the last service payload of each resource, per business group,
// stamped with the time it was written, so that screens have data at once after a
// restart or a group switch and while the service is unreachable.
//
// One SQLite file, "varnok_local_cache_v1.sqlite", in the application-support folder.
// Keys are "name::group", with "global" for no group. A file that exists but cannot be
// opened or read is renamed aside ("<name>.damaged-<UTC time>") and a fresh one started.
// When even that fails the application runs without cache: reads give nothing, nothing
// is fresh, writes do nothing.
// Once open, a failing single read or write throws std::runtime_error to its caller.
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QCoroTask>
#include <QString>

#include <QThreadPool>

#include <chrono>
#include <memory>
#include <optional>

class LocalCacheService {
 public:
  // `folder` holds the cache file; empty means the application-support folder, looked
  // up when the cache is opened.
  explicit LocalCacheService(QString folder = {});
  ~LocalCacheService();
  LocalCacheService(const LocalCacheService&) = delete;
  LocalCacheService& operator=(const LocalCacheService&) = delete;

  static LocalCacheService& instance();

  // Opens the file once; later calls do nothing while it is open. Never throws.
  [[nodiscard]] QCoro::Task<void> init();
  // `etag` is the service's tag of the answer the payload came from; it lives and goes
  // with the entry (a later write without one drops it).
  [[nodiscard]] QCoro::Task<void> writePayload(QString name, Json payload,
                                               std::optional<QString> groupId = std::nullopt, QByteArray etag = {});
  // The same with the payload as the service sent it: `objectText` must be a JSON object
  // (already read), so a large answer is stored without being written out again.
  [[nodiscard]] QCoro::Task<void> writePayloadText(QString name, QByteArray objectText,
                                                   std::optional<QString> groupId = std::nullopt, QByteArray etag = {});
  // A copy of the stored payload, or nothing when there is none or it is not an object.
  [[nodiscard]] std::optional<Json> readPayload(QString name, std::optional<QString> groupId = std::nullopt);
  struct Cached {
    Json payload;     // an object
    QByteArray etag;  // empty when the entry was written without one
  };
  // The stored payload with its tag; nothing when readPayload() gives nothing.
  [[nodiscard]] std::optional<Cached> readCached(QString name, std::optional<QString> groupId = std::nullopt);
  // True when an entry with an integer write time exists that is at most `maxAge` old
  // (an entry stamped in the future counts as fresh).
  [[nodiscard]] bool isFresh(QString name, std::chrono::milliseconds maxAge,
                             std::optional<QString> groupId = std::nullopt);

  [[nodiscard]] bool isOpen() const { return m_open; }
  [[nodiscard]] static QString keyFor(const QString& name, const std::optional<QString>& groupId);
  [[nodiscard]] static QString fileName() { return QStringLiteral("varnok_local_cache_v1.sqlite"); }

 private:
  void open();
  void openFile(const QString& path);
  void close();
  // Moves the file and its journals aside; the new name.
  QString setAside(const QString& path);
  [[nodiscard]] std::optional<Json> readEntry(const QString& key);
  // Writes on the cache's own writer thread: a listing of tens of megabytes becomes text
  // and an INSERT there, never on the event loop. One thread, so writes keep their order.
  [[nodiscard]] QCoro::Task<void> storeEntry(QString key, QByteArray entryText);
  // Ends the writer thread's connection (on that thread), after the writes before it.
  void closeWriter();

  QString m_folder;
  QString m_connectionName;
  QString m_path;  // of the open file
  bool m_open = false;
  std::unique_ptr<QThreadPool> m_writer;
};

// The cache the notifiers use; tests override it with one on a temporary folder.
extern const state::Provider<LocalCacheService*> localCacheProvider;

#pragma once
// The one loader of pictures from the network (avatars, group pictures, chat images):
// http and https addresses only, through its own access of the network module (so the service
// key and bearer token are never sent with them, and no cookies are kept), a disk cache
// in the application's cache folder, and decoded pictures kept in memory. Requests for
// one address share one download.
//
//   QImage photo = co_await NetworkImageLoader::instance().load(address);
//   if (photo.isNull()) ... refused or failed: show the fallback
#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

template <class T>
class Completion;
class QIODevice;
class QUrl;

class NetworkImageLoader : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString cacheDirectory;  // the application's cache folder + "/images" when empty
    qint64 diskCacheBytes = 64LL * 1024 * 1024;
    int memoryCacheKilobytes = 64 * 1024;
    qint64 maxDownloadBytes = 16LL * 1024 * 1024;  // a picture larger than this is refused
    std::chrono::milliseconds timeout{30000};
    int maxRedirects = 5;
  };

  explicit NetworkImageLoader(Options options, QObject* parent = nullptr);
  explicit NetworkImageLoader(QObject* parent = nullptr) : NetworkImageLoader(Options{}, parent) {}
  ~NetworkImageLoader() override;

  // The application's loader.
  [[nodiscard]] static NetworkImageLoader& instance();

  // An absolute http or https address with a host.
  [[nodiscard]] static bool isLoadable(const QString& address);
  [[nodiscard]] static bool isLoadable(const QUrl& url);

  // The picture, or a null image when the address is refused or the load fails. Never throws.
  [[nodiscard]] QCoro::Task<QImage> load(QString address);
  // The picture when it is already in memory.
  [[nodiscard]] std::optional<QImage> cached(const QString& address) const;
  [[nodiscard]] int pendingCount() const { return static_cast<int>(m_pending.size()); }

 private:
  [[nodiscard]] QCoro::Task<void> fetch(QString address);
  void finish(const QString& address, QIODevice* reply, int status, bool failed);

  Options m_options;
  QString m_cacheFolder;
  QObject* m_network = nullptr;  // Owned (child); made at the first load.
  QCache<QString, QImage> m_memory;
  QHash<QString, std::shared_ptr<Completion<QImage>>> m_pending;
};

#include "core/services/network_image_loader.h"

#include "core/utils/completion.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// Pictures carry no session: whatever a picture host sets is dropped.
class NoCookies : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

QCoro::Task<QImage> awaitImage(std::shared_ptr<Completion<QImage>> done) {
  co_return co_await Completion<QImage>::wait(std::move(done));
}

QCoro::Task<QImage> ready(QImage image) { co_return image; }

}  // namespace

NetworkImageLoader::NetworkImageLoader(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {
  m_network->setCookieJar(new NoCookies(m_network));
  m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
  QString folder = m_options.cacheDirectory;
  if (folder.isEmpty()) {
    const QString appCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Pictures of members and their goods: this user's alone (the disk cache writes
    // each through a temporary file, which is made 0600).
    privatefiles::makeFolder(appCache);
    folder = appCache + QStringLiteral("/images");
  }
  privatefiles::makeFolder(folder);
  auto* disk = new QNetworkDiskCache(m_network);
  disk->setCacheDirectory(folder);
  disk->setMaximumCacheSize(m_options.diskCacheBytes);
  m_network->setCache(disk);
  m_memory.setMaxCost(m_options.memoryCacheKilobytes);
}

NetworkImageLoader::~NetworkImageLoader() {
  for (const auto& done : std::as_const(m_pending)) {
    QTimer::singleShot(0, qApp, [done] { done->complete(QImage()); });
  }
}

NetworkImageLoader& NetworkImageLoader::instance() {
  static auto* loader = new NetworkImageLoader(qApp);
  return *loader;
}

bool NetworkImageLoader::isLoadable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool NetworkImageLoader::isLoadable(const QString& address) {
  return isLoadable(QUrl(address.trimmed(), QUrl::StrictMode));
}

std::optional<QImage> NetworkImageLoader::cached(const QString& address) const {
  if (const QImage* image = m_memory.object(address.trimmed())) return *image;
  return std::nullopt;
}

QCoro::Task<QImage> NetworkImageLoader::load(QString address) {
  address = address.trimmed();
  if (!isLoadable(address)) return ready(QImage());
  if (const QImage* image = m_memory.object(address)) return ready(*image);
  if (!m_pending.contains(address)) {
    m_pending.insert(address, Completion<QImage>::create());
    fetch(address);
  }
  return awaitImage(m_pending.value(address));
}

void NetworkImageLoader::fetch(const QString& address) {
  QNetworkRequest request{QUrl(address, QUrl::StrictMode)};
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setMaximumRedirectsAllowed(m_options.maxRedirects);
  request.setTransferTimeout(static_cast<int>(m_options.timeout.count()));
  QNetworkReply* reply = m_network->get(request);
  // A redirect may not lead away from the web (to a local file, say).
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
    if (isLoadable(target)) {
      Q_EMIT reply->redirectAllowed();
    } else {
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit = m_options.maxDownloadBytes](qint64 received, qint64 total) {
    if (received > limit || total > limit) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, address, reply] { finish(address, reply); });
}

void NetworkImageLoader::finish(const QString& address, QNetworkReply* reply) {
  reply->deleteLater();
  QImage image;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    image = reader.read();
    if (image.isNull()) devlog::write(QStringLiteral("Image could not be read: ") + reader.errorString());
  } else {
    devlog::write(QStringLiteral("Image load failed (%1): %2").arg(status).arg(reply->errorString()));
  }
  if (!image.isNull()) {
    m_memory.insert(address, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  }
  auto done = m_pending.take(address);
  if (done) done->complete(image);
}

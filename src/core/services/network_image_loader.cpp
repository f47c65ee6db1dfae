#include "core/services/network_image_loader.h"

#include "core/services/network_module.h"
#include "core/utils/async.h"
#include "core/utils/completion.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

QCoro::Task<QImage> awaitImage(std::shared_ptr<Completion<QImage>> done) {
  co_return co_await Completion<QImage>::wait(std::move(done));
}

QCoro::Task<QImage> ready(QImage image) { co_return image; }

}  // namespace

NetworkImageLoader::NetworkImageLoader(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
  QString folder = m_options.cacheDirectory;
  if (folder.isEmpty()) {
    const QString appCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Pictures of members and their goods: this user's alone (the disk cache writes
    // each through a temporary file, which is made 0600).
    privatefiles::makeFolder(appCache);
    folder = appCache + QStringLiteral("/images");
  }
  privatefiles::makeFolder(folder);
  m_cacheFolder = folder;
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
  if (const auto pending = m_pending.constFind(address); pending != m_pending.cend()) return awaitImage(*pending);
  auto done = Completion<QImage>::create();
  m_pending.insert(address, done);
  // The fetch may end before it returns (the network module could not be had).
  async::start(fetch(address), QStringLiteral("Image load"));
  return awaitImage(std::move(done));
}

QCoro::Task<void> NetworkImageLoader::fetch(QString address) {
  QPointer<NetworkImageLoader> self(this);
  const net::NetworkApi* api = nullptr;
  try {
    api = co_await net::module();
  } catch (const std::exception& e) {
    if (!self) co_return;
    devlog::write(QStringLiteral("Image load failed: ") + QString::fromUtf8(e.what()));
    finish(address, nullptr, 0, true);
    co_return;
  }
  if (!self) co_return;
  // Pictures carry no session: whatever a picture host sets is dropped. Each redirect is
  // asked below.
  if (!m_network) {
    m_network = api->makeAccess(this, {.redirects = net::Redirects::Asked,
                                       .diskCacheFolder = m_cacheFolder,
                                       .diskCacheBytes = m_options.diskCacheBytes});
  }
  net::Request request;
  request.url = QUrl(address, QUrl::StrictMode);
  request.preferCache = true;
  request.noCookies = true;
  request.maxRedirects = m_options.maxRedirects;
  request.transferTimeoutMs = static_cast<int>(m_options.timeout.count());
  QIODevice* reply = api->send(m_network, request);
  // A redirect may not lead away from the web (to a local file, say).
  api->onRedirected(reply, reply, [](const QUrl& target) { return isLoadable(target); });
  api->onProgress(reply, reply, [api, reply, limit = m_options.maxDownloadBytes](qint64 received, qint64 total) {
    if (received > limit || total > limit) api->abort(reply);
  });
  api->onFinished(reply, this,
                  [this, api, address, reply] { finish(address, reply, api->status(reply), api->error(reply) != 0); });
}

void NetworkImageLoader::finish(const QString& address, QIODevice* reply, int status, bool failed) {
  if (reply) reply->deleteLater();
  QImage image;
  if (!reply) {
    // The network module could not be had: told in the log already.
  } else if (!failed && status >= 200 && status < 300) {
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

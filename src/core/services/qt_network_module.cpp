// The network module (varnok_network): Qt Network behind net::NetworkApi
// (core/services/network_api.h), loaded by net::module() after the first frame.
#include "core/services/network_api.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// No cookie is kept, in either direction: nothing of one session reaches the next.
class NoCookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Callers hold replies as plain QIODevice pointers. The cast is unchecked, so only a device
// returned by send() may be passed to the methods that use it.
QNetworkReply* replyOf(QIODevice* device) { return static_cast<QNetworkReply*>(device); }
const QNetworkReply* replyOf(const QIODevice* device) { return static_cast<const QNetworkReply*>(device); }

// Quotes and line breaks in a part's name would end the header early.
QByteArray dispositionValue(const QString& text) {
  // A file called a"b.pdf is sent as a%22b.pdf. Other characters go out as their UTF-8 bytes, and
  // a percent sign is left as it is.
  QByteArray bytes = text.toUtf8();
  bytes.replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
  return bytes;
}

// Posts the text fields first and the file last, in a part named "file". Ownership ends up as a
// chain: the reply owns the multipart, which owns the file, so deleting the reply releases all
// three.
QNetworkReply* sendForm(QNetworkAccessManager* manager, const QNetworkRequest& request, const net::Request& r) {
  auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [name, value] : r.formFields) {
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionValue(name) + '"');
    part.setBody(value.toUtf8());
    multipart->append(part);
  }
  QHttpPart filePart;
  filePart.setRawHeader("Content-Disposition",
                        "form-data; name=\"file\"; filename=\"" + dispositionValue(r.formFileName) + '"');
  filePart.setRawHeader("Content-Type", "application/octet-stream");
  // The part reads from the device while the upload runs and does not copy it, so the device must
  // be open for reading and stay alive until the reply is done.
  filePart.setBodyDevice(r.formFile);
  r.formFile->setParent(multipart);  // streamed, and closed with the multipart
  multipart->append(filePart);
  QNetworkReply* reply = manager->post(request, multipart);
  // This can only come after post(), which creates the reply. It keeps the multipart alive for the
  // whole upload and frees it with the reply.
  multipart->setParent(reply);
  return reply;
}

class QtNetworkApi final : public net::NetworkApi {
 public:
  // The manager belongs to the given parent, and the cookie jar and disk cache belong to the
  // manager, so nothing here needs deleting by hand.
  QObject* makeAccess(QObject* parent, const net::AccessOptions& options) const override {
    auto* manager = new QNetworkAccessManager(parent);
    switch (options.redirects) {
      case net::Redirects::SameOrigin:
        // Qt would carry the key and the bearer token along a redirect to another host.
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        break;
      case net::Redirects::NoLessSafe: manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy); break;
      // Under this policy a redirect waits for an answer, which onRedirected gives; an access made
      // this way needs that listener on its replies.
      case net::Redirects::Asked: manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy); break;
    }
    // Without a jar of its own the manager would create a standard one that remembers cookies.
    manager->setCookieJar(new NoCookieJar(manager));
    if (!options.diskCacheFolder.isEmpty()) {
      auto* disk = new QNetworkDiskCache(manager);
      disk->setCacheDirectory(options.diskCacheFolder);
      disk->setMaximumCacheSize(options.diskCacheBytes);
      manager->setCache(disk);
    }
    return manager;
  }

  QIODevice* send(QObject* access, const net::Request& r) const override {
    auto* manager = static_cast<QNetworkAccessManager*>(access);
    QNetworkRequest request(r.url);
    for (const auto& [name, value] : r.headers) request.setRawHeader(name, value);
    // Adds the given certificates to the default configuration instead of replacing it, and for
    // this request only. One PEM text may hold several certificates, and all of them are added.
    if (!r.caCertificates.isEmpty()) {
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      for (const QByteArray& pem : r.caCertificates) tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
      request.setSslConfiguration(tls);
    }
    // PreferCache uses a cached answer even when it is stale and goes to the network when there is
    // none.
    if (r.preferCache) request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    if (r.noCookies) {
      request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
      request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    // Zero is a real limit here and allows no redirect; a negative value keeps Qt's default.
    if (r.maxRedirects >= 0) request.setMaximumRedirectsAllowed(r.maxRedirects);
    // The timeout counts time without any bytes moving, not the length of the whole transfer, so a
    // slow but steady download is not cut off.
    if (r.transferTimeoutMs > 0) request.setTransferTimeout(r.transferTimeoutMs);

    // The order of these branches matters: a form file makes the request a POST whatever the verb
    // says, and a GET returns before any body is looked at.
    if (r.formFile) return sendForm(manager, request, r);
    if (r.verb == "GET") return manager->get(request);
    if (r.once) {
      // Sends the body straight from the device without first buffering it in memory. Qt then
      // needs the length up front, so size() has to be the full length of the body.
      request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
      request.setHeader(QNetworkRequest::ContentLengthHeader, r.once->size());
      QNetworkReply* reply = nullptr;
      if (r.verb == "POST") {
        reply = manager->post(request, r.once);
      } else if (r.verb == "PUT") {
        reply = manager->put(request, r.once);
      } else {
        reply = manager->sendCustomRequest(request, r.verb, r.once);
      }
      // The reply takes over the device once the request has started, so it lives as long as the
      // upload and the caller must not delete it.
      r.once->setParent(reply);
      return reply;
    }
    // deleteResource takes no body. A DELETE that carries one goes through `once`, which is
    // handled above.
    if (r.verb == "DELETE") return manager->deleteResource(request);
    if (r.verb == "PUT") return manager->put(request, r.data);
    if (r.verb == "POST") return manager->post(request, r.data);
    return manager->sendCustomRequest(request, r.verb, r.data);
  }

  void setReadBufferSize(QIODevice* reply, qint64 bytes) const override { replyOf(reply)->setReadBufferSize(bytes); }
  // Aborting also emits finished, so callbacks set with onFinished still run.
  void abort(QIODevice* reply) const override { replyOf(reply)->abort(); }
  bool isFinished(const QIODevice* reply) const override { return replyOf(reply)->isFinished(); }

  // Gives 0 while no status has arrived and when there was no HTTP answer at all, such as after a
  // failed connection.
  int status(const QIODevice* reply) const override {
    const QVariant status = replyOf(reply)->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::max(status.toInt(), 0) : 0;
  }

  // Tells a missing length, which gives no value, from a declared length of 0.
  std::optional<qint64> declaredLength(const QIODevice* reply) const override {
    const QVariant declared = replyOf(reply)->header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid()) return std::nullopt;
    return declared.toLongLong();
  }

  QByteArray rawHeader(const QIODevice* reply, const QByteArray& name) const override {
    return replyOf(reply)->rawHeader(name);
  }

  // The QNetworkReply::NetworkError value as a number, where 0 means no error.
  int error(const QIODevice* reply) const override { return int(replyOf(reply)->error()); }

  // The connection ends when `context` is destroyed, so the callback may use it freely; the other
  // on... methods work the same way. The signal can come more than once for a reply.
  QMetaObject::Connection onHead(QIODevice* reply, QObject* context, std::function<void()> f) const override {
    return QObject::connect(replyOf(reply), &QNetworkReply::metaDataChanged, context, std::move(f));
  }

  QMetaObject::Connection onFinished(QIODevice* reply, QObject* context, std::function<void()> f) const override {
    return QObject::connect(replyOf(reply), &QNetworkReply::finished, context, std::move(f));
  }

  // The second number is -1 while the total size is unknown.
  QMetaObject::Connection onProgress(QIODevice* reply, QObject* context,
                                     std::function<void(qint64, qint64)> f) const override {
    return QObject::connect(replyOf(reply), &QNetworkReply::downloadProgress, context, std::move(f));
  }

  QMetaObject::Connection onRedirected(QIODevice* reply, QObject* context,
                                       std::function<bool(const QUrl&)> allowed) const override {
    QNetworkReply* r = replyOf(reply);
    // Each redirect is put to `allowed` separately, so every hop of a chain is checked. A refusal
    // aborts the whole reply, which then finishes with an error.
    return QObject::connect(r, &QNetworkReply::redirected, context, [r, allowed = std::move(allowed)](const QUrl& to) {
      if (allowed(to)) {
        Q_EMIT r->redirectAllowed();
      } else {
        r->abort();
      }
    });
  }

  void warmUpTls() const override {
    // Both are made once per process, under the TLS backend's own lock.
    (void)QSslSocket::supportsSsl();
    (void)QSslConfiguration::defaultConfiguration();
  }
};

}  // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by that exact text. The
// object has no state of its own, as each access and reply carries its own, so one shared instance
// serves all callers, who must not delete it.
extern "C" Q_DECL_EXPORT const net::NetworkApi* varnok_network_api_v1() {
  static const QtNetworkApi api;
  return &api;
}

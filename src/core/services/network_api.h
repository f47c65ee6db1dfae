#pragma once
// What the application asks of the network module, the one part of Varnok that links Qt
// Network (core/services/qt_network_module.cpp, built as the loadable module
// varnok_network beside the executable). Qt Network and what it brings (Kerberos, GSSAPI,
// libproxy) cost every start some 5 ms of loading and relocation before the first frame,
// so the module is loaded on a thread after it (network_module.h), and a request made
// sooner awaits that load:
//
//   const net::NetworkApi& api = *co_await net::module();
//   QObject* access = api.makeAccess(this, {.redirects = net::Redirects::SameOrigin});
//   QIODevice* reply = api.send(access, request);  // read as any device; the rest asked of api
//
// An access is a QNetworkAccessManager and a reply a QNetworkReply, seen here only as the
// QObject and QIODevice they are: the reply's bytes, readyRead, errorString and destroyed
// are Qt Core's; whatever else a reply tells is asked of the module. Only headers of Qt
// Core and the standard library: the module links nothing of ours.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace net {

// Where an access lets a request be redirected.
enum class Redirects {
  SameOrigin,  // only within the first address's scheme, host and port
  NoLessSafe,  // anywhere but from HTTPS to HTTP
  Asked,       // each target asked of onRedirected's callback
};

struct AccessOptions {
  Redirects redirects = Redirects::SameOrigin;
  QString diskCacheFolder;  // a disk cache there when not empty
  qint64 diskCacheBytes = 0;
};

struct Request {
  QByteArray verb = "GET";
  QUrl url;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  // The body: `data`, which Qt may send again by itself when the connection closed before
  // the answer, or `once`, streamed unbuffered and never rewound, so that such a request
  // fails instead (the reply takes it). Neither for a GET.
  QByteArray data;
  QIODevice* once = nullptr;
  // A multipart form instead (POST): the fields as text parts, then `formFile` streamed as
  // the part "file" named `formFileName` (the reply takes the file).
  std::vector<std::pair<QString, QString>> formFields;
  QIODevice* formFile = nullptr;
  QString formFileName;
  // Certificates (PEM) trusted besides the system's, for this request only.
  QList<QByteArray> caCertificates;
  bool preferCache = false;   // answered from the disk cache when it holds the address
  bool noCookies = false;     // no cookie sent or kept
  int maxRedirects = -1;      // Qt's default when negative
  int transferTimeoutMs = 0;  // none when 0
};

class NetworkApi {
 public:
  NetworkApi() = default;
  NetworkApi(const NetworkApi&) = delete;
  NetworkApi& operator=(const NetworkApi&) = delete;
  virtual ~NetworkApi() = default;

  // An access (its connections, its pool) that keeps no cookies, a child of parent.
  [[nodiscard]] virtual QObject* makeAccess(QObject* parent, const AccessOptions& options) const = 0;
  // The reply, under way; a child of `access`, so it goes with it.
  [[nodiscard]] virtual QIODevice* send(QObject* access, const Request& request) const = 0;

  virtual void setReadBufferSize(QIODevice* reply, qint64 bytes) const = 0;
  virtual void abort(QIODevice* reply) const = 0;
  [[nodiscard]] virtual bool isFinished(const QIODevice* reply) const = 0;
  // The answer's HTTP status, 0 when none came.
  [[nodiscard]] virtual int status(const QIODevice* reply) const = 0;
  // Its Content-Length, when it declared one.
  [[nodiscard]] virtual std::optional<qint64> declaredLength(const QIODevice* reply) const = 0;
  [[nodiscard]] virtual QByteArray rawHeader(const QIODevice* reply, const QByteArray& name) const = 0;
  // Qt's error code (QNetworkReply::NetworkError), 0 when none.
  [[nodiscard]] virtual int error(const QIODevice* reply) const = 0;

  // The reply's signals, delivered while `context` lives.
  virtual QMetaObject::Connection onHead(QIODevice* reply, QObject* context, std::function<void()> f) const = 0;
  virtual QMetaObject::Connection onFinished(QIODevice* reply, QObject* context, std::function<void()> f) const = 0;
  virtual QMetaObject::Connection onProgress(QIODevice* reply, QObject* context,
                                             std::function<void(qint64 received, qint64 total)> f) const = 0;
  // Under Redirects::Asked: `allowed(target)` says whether the reply may follow.
  virtual QMetaObject::Connection onRedirected(QIODevice* reply, QObject* context,
                                               std::function<bool(const QUrl& target)> allowed) const = 0;

  // Loads the TLS library and makes the default TLS configuration, which a request's first
  // look at its configuration makes otherwise. Thread-safe; for a worker.
  virtual void warmUpTls() const = 0;
};

// The module's one entry point. The name carries the interface's number: change it with
// every change to the types above, in both places, so that a module built against
// another form of them is found without it and refused, never called.
inline constexpr char kNetworkApiEntry[] = "varnok_network_api_v1";
using GetNetworkApi = const NetworkApi* (*)();

// The module's file name in the application's folder (src/CMakeLists.txt names it so).
#ifdef Q_OS_WIN
inline constexpr char kNetworkModuleFile[] = "varnok_network.dll";
#else
inline constexpr char kNetworkModuleFile[] = "varnok_network.so";
#endif

}  // namespace net

#include "http_server.h"

#include <QTextStream>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>
#include <malloc.h>

namespace service {

namespace {

// How far over its limit a body may be and still be read (and dropped) before the 413.
constexpr qint64 kDrainFactor = 4;

// An answer this large is handed to the connection without a copy and sent piece by
// piece; once it is made, what making it took is given back to the system.
constexpr quint64 kLargeAnswerBytes = quint64(PiecedBody::kPieceBytes);

// Hands a pieced body out to libmicrohttpd as the connection takes it, on its polling
// thread; the body is freed with the response, when it is sent or the connection goes.
ssize_t readBody(void* cls, uint64_t offset, char* out, size_t max) {
  PiecedBody& body = **static_cast<std::shared_ptr<PiecedBody>*>(cls);
  const qsizetype n = body.read(offset, out, qsizetype(std::min<size_t>(max, 1U << 30)));
  return n > 0 ? ssize_t(n) : ssize_t(MHD_CONTENT_READER_END_OF_STREAM);
}

void freeBody(void* cls) { delete static_cast<std::shared_ptr<PiecedBody>*>(cls); }

std::optional<Method> methodOf(const char* name) {
  static const std::pair<const char*, Method> kMethods[] = {
      {"GET", Method::Get}, {"PUT", Method::Put}, {"POST", Method::Post}, {"DELETE", Method::Delete},
      {"PATCH", Method::Patch}};
  for (const auto& [text, method] : kMethods)
    if (std::strcmp(name, text) == 0) return method;
  return std::nullopt;
}

using Pairs = QList<QPair<QByteArray, QByteArray>>;

MHD_Result collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<Pairs*>(cls)->append({QByteArray(key), QByteArray(value ? value : "")});
  return MHD_YES;
}

// Paths and query values are kept as sent and decoded by the router, segment by segment.
size_t keepEscaped(void*, MHD_Connection*, char* text) { return std::strlen(text); }

QHostAddress peerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return info && info->client_addr ? QHostAddress(info->client_addr) : QHostAddress();
}

std::optional<qint64> declaredLength(const Pairs& headers) {
  for (const auto& [key, value] : headers) {
    if (key.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
    bool ok = false;
    const qint64 length = value.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional(length) : std::optional<qint64>(std::numeric_limits<qint64>::max());
  }
  return std::nullopt;
}

}  // namespace

struct HttpServer::Exchange {
  MHD_Connection* connection;
  Router::Match match;
  Request request;
  bool tooLarge = false;
  bool handedOver = false;
};

struct Callbacks {
  static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* methodName,
                              const char*, const char* uploadData, size_t* uploadSize, void** state) {
    auto* server = static_cast<HttpServer*>(cls);
    auto* exchange = static_cast<HttpServer::Exchange*>(*state);
    if (!exchange) {
      // The head is in, none of the body has been read.
      const auto method = methodOf(methodName);
      const auto match = method ? server->m_router.match(*method, QByteArrayView(url, qsizetype(std::strlen(url))))
                                : std::nullopt;
      if (!match) {
        HttpServer::answer(connection, errorResponse(404, QStringLiteral("Not found")));
        return MHD_YES;
      }
      Pairs headers;
      MHD_get_connection_values(connection, MHD_HEADER_KIND, collect, &headers);
      Pairs query;
      MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &query);
      QByteArray target(url);
      for (qsizetype i = 0; i < query.size(); ++i)
        target += (i ? "&" : "?") + query[i].first + (query[i].second.isNull() ? QByteArray() : "=" + query[i].second);
      Request request(*method, QUrl::fromEncoded(target), std::move(headers), peerOf(connection));
      const auto declared = declaredLength(request.headers());
      auto* accepted = new HttpServer::Exchange{connection, *match, std::move(request)};
      if (auto refusal = server->m_router.checkHead(*match->route, accepted->request, declared)) {
        // A client that sends its whole body before it reads (Qt's does) never sees an
        // answer given mid-body: a body a little over the limit, from a caller with the
        // key, is read and dropped, and refused once it is in. Anything else is answered
        // at once and the connection closed.
        if (refusal->status() != 413 || *declared > kDrainFactor * match->route->maxBodyBytes) {
          delete accepted;
          HttpServer::answer(connection, *refusal);
          return MHD_YES;
        }
        accepted->tooLarge = true;
      }
      *state = accepted;
      return MHD_YES;
    }
    if (*uploadSize > 0) {
      // A body sent without a declared length is kept only up to the route's limit.
      if (!exchange->tooLarge) {
        if (exchange->request.body().size() + qint64(*uploadSize) > exchange->match.route->maxBodyBytes) {
          exchange->tooLarge = true;
          exchange->request.dropBody();
        } else {
          exchange->request.appendBody(uploadData, qsizetype(*uploadSize));
        }
      }
      *uploadSize = 0;
      return MHD_YES;
    }
    if (exchange->handedOver) return MHD_YES;
    if (exchange->tooLarge) {
      HttpServer::answer(connection, Router::tooLarge(*exchange->match.route));
      return MHD_YES;
    }
    exchange->handedOver = true;
    MHD_suspend_connection(connection);
    if (!server->enqueue(exchange)) {
      MHD_resume_connection(connection);
      HttpServer::answer(connection, errorResponse(503, QStringLiteral("The service is stopping")));
    }
    return MHD_YES;
  }

  static void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<HttpServer::Exchange*>(*state);
    *state = nullptr;
  }
};

HttpServer::HttpServer(Router& router, HttpServerOptions options) : m_router(router), m_options(options) {
  for (int i = 0; i < std::max(1, m_options.workers); ++i) m_workers.emplace_back([this] { work(m_light); });
  for (int i = 0; i < std::max(1, m_options.heavyWorkers); ++i) m_workers.emplace_back([this] { work(m_heavy); });
}

HttpServer::~HttpServer() {
  // Requests already handed over are answered (and their connections resumed) first:
  // the daemon may not stop with a connection suspended.
  if (m_daemon) MHD_quiesce_daemon(m_daemon);
  {
    std::lock_guard lock(m_queueLock);
    m_stopping = true;
  }
  m_light.queued.notify_all();
  m_heavy.queued.notify_all();
  for (std::thread& worker : m_workers) worker.join();
  if (m_daemon) MHD_stop_daemon(m_daemon);
}

quint16 HttpServer::listen(quint16 port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  m_daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG, port, nullptr,
      nullptr, &Callbacks::onRequest, this,                                                              //
      MHD_OPTION_SOCK_ADDR, &address,                                                                    //
      MHD_OPTION_CONNECTION_TIMEOUT, unsigned(m_options.idleTimeout.count()),                            //
      MHD_OPTION_CONNECTION_LIMIT, m_options.maxConnections,                                             //
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(64 * 1024),                                             //
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,                                                             //
      MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::onCompleted, this,                                        //
      MHD_OPTION_UNESCAPE_CALLBACK, &keepEscaped, this,                                                  //
      MHD_OPTION_END);
  if (!m_daemon) return 0;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : 0;
}

bool HttpServer::enqueue(Exchange* exchange) {
  Lane& lane = exchange->match.route->load == Load::Heavy ? m_heavy : m_light;
  {
    std::lock_guard lock(m_queueLock);
    if (m_stopping) return false;
    lane.queue.push_back(exchange);
  }
  lane.queued.notify_one();
  return true;
}

void HttpServer::work(Lane& lane) {
  while (true) {
    Exchange* exchange = nullptr;
    {
      std::unique_lock lock(m_queueLock);
      lane.queued.wait(lock, [&] { return m_stopping || !lane.queue.empty(); });
      if (lane.queue.empty()) return;
      exchange = lane.queue.front();
      lane.queue.pop_front();
    }
    // Reads run side by side, each on its thread's own connection (SQLite's WAL lets
    // them read while a write goes on); writes take turns under the service lock, so a
    // large listing holds up nobody.
    Response response = [&] {
      if (exchange->request.method() == Method::Get) return m_router.dispatch(exchange->match, exchange->request, nullptr);
      std::unique_lock lock(m_serviceLock);
      return m_router.dispatch(exchange->match, exchange->request, &lock);
    }();
    // Only an answer made in one block leaves much behind: one written in pieces made a
    // record at a time. The walk of every arena holds each one's lock in turn, so every
    // other worker that allocates waits on it.
    const bool madeWhole = !response.pieces() && response.size() >= kLargeAnswerBytes;
    // Queued while the connection is suspended, then handed back to the polling thread;
    // the exchange may be gone once resumed.
    MHD_Connection* connection = exchange->connection;
    answer(connection, std::move(response));
    MHD_resume_connection(connection);
    // Making a large answer whole took many small blocks, now free: without this they
    // stay the process's, in this thread's arena, after the answer has long gone.
    if (madeWhole) malloc_trim(0);
  }
}

void HttpServer::answer(MHD_Connection* connection, Response response) {
  MHD_Response* out = nullptr;
  if (response.pieces() || response.size() >= kLargeAnswerBytes) {
    auto* body = new std::shared_ptr<PiecedBody>(response.takePieces());
    out = MHD_create_response_from_callback((*body)->size(), 32 * 1024, &readBody, body, &freeBody);
    if (!out) delete body;
  } else {
    out = MHD_create_response_from_buffer(size_t(response.data().size()),
                                          const_cast<char*>(response.data().constData()), MHD_RESPMEM_MUST_COPY);
  }
  if (!out) return;
  MHD_add_response_header(out, "Content-Type", response.mimeType().constData());
  for (const auto& [name, value] : response.headers())
    MHD_add_response_header(out, name.constData(), value.constData());
  if (MHD_queue_response(connection, unsigned(response.status()), out) != MHD_YES)
    QTextStream(stderr) << "Cannot queue an answer with status " << response.status() << Qt::endl;
  MHD_destroy_response(out);
}

}  // namespace service

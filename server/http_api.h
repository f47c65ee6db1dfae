#pragma once
// The route table: every route states what it needs (nothing, the service key, or the
// key and a live access token) and how large a body it takes, and a handler throws
// HttpError to refuse a request. Refusals and unexpected failures leave as
// {"error": text} with the matching status.
//
// Handlers run one at a time on the service's worker threads, holding the service lock,
// so they share the database as if there were one thread. Slow work that touches
// nothing shared (a password hash) runs through Call::unlocked() so that other requests
// are answered meanwhile.
#include "pieced_body.h"
#include "service_context.h"
#include "service_json.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace service {

class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const QString& message);
  [[nodiscard]] int status() const { return m_status; }
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

 private:
  int m_status;
};

// How long a text from a request may be, in characters, and how large a body. Every text
// a route stores, or looks up as an id, is read through boundedText() or one of the
// readers below with one of these, so that no caller can make the service keep (and hand
// to every member of a group on every listing) more than that. Path segments are held to
// kId by the router.
namespace limits {
inline constexpr qsizetype kId = 128;     // ids, codes, roles, kinds, versions
inline constexpr qsizetype kName = 300;   // names, titles, e-mail addresses, phone numbers
inline constexpr qsizetype kUrl = 2048;   // addresses, e.g. of pictures
inline constexpr qsizetype kText = 4000;  // free text: descriptions, notes, messages
// The largest amount of money a route takes or a balance may reach.
inline constexpr double kMaxAmount = 1e12;

inline constexpr qsizetype kJsonBodyBytes = 1024 * 1024;                     // the default of every route
inline constexpr qsizetype kUploadBodyBytes = 10 * 1024 * 1024 + 64 * 1024;  // a 10 MB file and its form
}  // namespace limits

// The values are those Qt's HTTP server gave, which stored request fingerprints hold.
enum class Method { Get = 0x1, Put = 0x2, Delete = 0x4, Post = 0x8, Patch = 0x40 };

// An answer: status, content type, body and further headers. A large answer's body may
// come in pieces instead (then data() is empty), sent and freed piece by piece.
class Response {
 public:
  Response(QByteArray mimeType, QByteArray data, int status = 200);
  Response(QByteArray mimeType, std::shared_ptr<PiecedBody> body, int status = 200);

  void addHeader(const QByteArray& name, const QByteArray& value) { m_headers.append({name, value}); }

  [[nodiscard]] int status() const { return m_status; }
  [[nodiscard]] const QByteArray& mimeType() const { return m_mimeType; }
  [[nodiscard]] const QByteArray& data() const { return m_data; }
  [[nodiscard]] const std::shared_ptr<PiecedBody>& pieces() const { return m_pieces; }
  // The body's length, whichever way it is held.
  [[nodiscard]] quint64 size() const { return m_pieces ? m_pieces->size() : quint64(m_data.size()); }
  // The body in pieces, moved out of data() when it came in one block.
  [[nodiscard]] std::shared_ptr<PiecedBody> takePieces();
  [[nodiscard]] const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }

 private:
  QByteArray m_mimeType;
  QByteArray m_data;
  std::shared_ptr<PiecedBody> m_pieces;
  int m_status;
  QList<QPair<QByteArray, QByteArray>> m_headers;
};
// The name route files were first written with, when answers were Qt HTTP server ones.
using QHttpServerResponse = Response;

[[nodiscard]] Response jsonResponse(int status, const Json& body);
[[nodiscard]] Response errorResponse(int status, const QString& message);

class Request;
class Call;
// A listing's 200 answer with an ETag (a digest of the body it would send), or 304 with
// no body when the request's If-None-Match already names that digest, so that a poll
// of a list that has not changed costs a few bytes.
[[nodiscard]] Response listResponse(const Request& request, const Json& body);
// The same, tagged by what the service's writes have changed (revisions.h) rather than by
// the body: a listing handler asks `unchangedListing` first, after its access checks and
// before it reads anything, and answers with `listResponse(call, body)`. `groupId` is the
// group whose data the listing shows; empty for a listing across the caller's groups.
[[nodiscard]] std::optional<Response> unchangedListing(Call& call, const QString& groupId);
[[nodiscard]] Response listResponse(Call& call, const Json& body);
// The same for a listing written in pieces as it is read (a group's whole report), with
// the body from largeBody().
[[nodiscard]] Response listResponse(Call& call, std::shared_ptr<PiecedBody> body);
// A listing of one key, {"<key>": ...}, whose value `write` appends as it reads it: a
// shop's sales or stock lines are tens of megabytes, which as records in memory would
// take several times that and hold the worker's allocator for a second. Read in one
// transaction (one snapshot of the data) and answered as listResponse(call, body) is.
// It takes none of the caller's share of large answers: a till's first load asks for
// every listing at once.
[[nodiscard]] Response listingInPieces(Call& call, std::string_view key, const std::function<void(PiecedBody&)>& write);
// An empty body for a large answer to the caller, holding one of the caller's share of
// large answers (large_answers.h) until it is sent; a refusal with 429 when the caller
// has the whole share out already. Asked for after the access checks and the 304.
[[nodiscard]] std::shared_ptr<PiecedBody> largeBody(Call& call);
// Whether an If-None-Match value ("*", one tag or a comma-separated list, weak or
// strong) names `etag`.
[[nodiscard]] bool etagMatches(QByteArrayView ifNoneMatch, QByteArrayView etag);

// One request as the router got it. Its readers are named as Qt's HTTP server request's
// were (QHttpServerRequest is kept as an alias for route files written against it).
class Request {
 public:
  Request(Method method, QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QHostAddress remoteAddress);

  [[nodiscard]] Method method() const { return m_method; }
  [[nodiscard]] const QUrl& url() const { return m_url; }
  [[nodiscard]] QUrlQuery query() const { return QUrlQuery(m_url); }
  // A header's value (names compare without case); empty when absent.
  [[nodiscard]] QByteArray value(QByteArrayView name) const;
  [[nodiscard]] const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
  [[nodiscard]] const QByteArray& body() const { return m_body; }
  [[nodiscard]] const QHostAddress& remoteAddress() const { return m_remoteAddress; }

  void appendBody(const char* data, qsizetype size) { m_body.append(data, size); }
  void dropBody() { m_body = QByteArray(); }

 private:
  Method m_method;
  QUrl m_url;
  QList<QPair<QByteArray, QByteArray>> m_headers;
  QHostAddress m_remoteAddress;
  QByteArray m_body;
};

using QHttpServerRequest = Request;

// One request as a handler sees it: the path's captured segments (already decoded),
// the body, and on token routes the caller's user id.
class Call {
 public:
  Call(const Request& request, QStringList args, ServiceContext& context, std::unique_lock<std::mutex>* lock = nullptr);

  [[nodiscard]] const Request& request() const { return m_request; }
  [[nodiscard]] ServiceContext& context() const { return m_context; }
  [[nodiscard]] QString arg(qsizetype index) const { return m_args.value(index); }
  [[nodiscard]] const QString& userId() const { return m_userId; }
  void setUserId(QString userId) { m_userId = std::move(userId); }

  // The body as a JSON object; a refusal with 400 when it is anything else.
  [[nodiscard]] Json jsonObject() const;

  // The tag unchangedListing() gave this call's listing; empty before.
  [[nodiscard]] const QByteArray& listingTag() const { return m_listingTag; }
  void setListingTag(QByteArray tag) { m_listingTag = std::move(tag); }

  // Runs work with the service lock released and takes it again before returning (or
  // throwing). Work may touch neither the database nor anything else handlers share.
  // Reads (GET) run without the lock, side by side, so for them this just runs work.
  template <typename Work>
  auto unlocked(Work&& work) -> decltype(work()) {
    if (!m_lock) return work();
    struct Relock {
      std::unique_lock<std::mutex>& lock;
      ~Relock() { lock.lock(); }
    } relock{*m_lock};
    m_lock->unlock();
    return work();
  }

 private:
  const Request& m_request;
  QStringList m_args;
  ServiceContext& m_context;
  QString m_userId;
  QByteArray m_listingTag;
  std::unique_lock<std::mutex>* m_lock;
};

// The text itself; a refusal with 400 and a sentence naming `what` when it is longer.
const QString& boundedText(const QString& text, const char* what, qsizetype maxLength);

// A text member of a request body; 400 when it is absent, not text, or too long.
[[nodiscard]] QString requiredText(const Json& body, const char* key, qsizetype maxLength = limits::kName);
// Like requiredText(), but nothing when the member is absent or null.
[[nodiscard]] std::optional<QString> optionalText(const Json& body, const char* key,
                                                  qsizetype maxLength = limits::kName);

enum class Access {
  Open,    // nothing asked: served pictures, whose unguessable names are the capability
  Key,     // the service key: sign-in, token refresh, password reset
  Bearer,  // the service key and a live access token
};

using Handler = std::function<Response(Call&)>;

// What answering a route costs: a heavy one (a read of a group's whole history) runs on
// workers of its own, so a burst of them never holds up the other requests.
enum class Load { Light, Heavy };

class Router {
 public:
  struct Route {
    Method method;
    QStringList segments;  // "<arg>" captures one segment
    Access access;
    Handler handler;
    qsizetype maxBodyBytes;
    Load load;
  };
  struct Match {
    const Route* route = nullptr;
    QStringList args;
  };

  explicit Router(ServiceContext& context);

  // pattern: a path with "<arg>" segments, e.g. "/groups/<arg>". A larger body than
  // maxBodyBytes is refused with 413 before it is read.
  void add(Method method, const QString& pattern, Access access, Handler handler,
           qsizetype maxBodyBytes = limits::kJsonBodyBytes, Load load = Load::Light);

  [[nodiscard]] ServiceContext& context() { return m_context; }

  // The route for a method and a raw (still percent-encoded) path; nothing when none.
  [[nodiscard]] std::optional<Match> match(Method method, QByteArrayView rawPath) const;
  // What the head alone decides, before any of the body is read: the service key and
  // the declared length. The refusal, or nothing.
  [[nodiscard]] std::optional<Response> checkHead(const Route& route, const Request& head,
                                                  std::optional<qint64> declaredLength) const;
  // 413 with a sentence naming the route's limit.
  [[nodiscard]] static Response tooLarge(const Route& route);
  // Runs the route's handler; `lock` is the held service lock, null for a read, which
  // holds none. An accepted write moves the revisions. Never throws.
  [[nodiscard]] Response dispatch(const Match& match, const Request& request, std::unique_lock<std::mutex>* lock);

 private:
  ServiceContext& m_context;
  std::vector<Route> m_routes;
};

}  // namespace service

#pragma once
// The route table: every route states what it needs (nothing, the service key, or the
// key and a live access token), and a handler throws HttpError to refuse a request.
// Refusals and unexpected failures leave as {"error": text} with the matching status.
#include "service_context.h"
#include "service_json.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace service {

class HttpError : public std::runtime_error {
 public:
  HttpError(int status, const QString& message);
  [[nodiscard]] int status() const { return m_status; }
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

 private:
  int m_status;
};

[[nodiscard]] QHttpServerResponse jsonResponse(int status, const Json& body);
[[nodiscard]] QHttpServerResponse errorResponse(int status, const QString& message);

// One request as a handler sees it: the path's captured segments (already decoded),
// the body, and on token routes the caller's user id.
class Call {
 public:
  Call(const QHttpServerRequest& request, QStringList args, ServiceContext& context);

  [[nodiscard]] const QHttpServerRequest& request() const { return m_request; }
  [[nodiscard]] ServiceContext& context() const { return m_context; }
  [[nodiscard]] QString arg(qsizetype index) const { return m_args.value(index); }
  [[nodiscard]] const QString& userId() const { return m_userId; }
  void setUserId(QString userId) { m_userId = std::move(userId); }

  // The body as a JSON object; a refusal with 400 when it is anything else.
  [[nodiscard]] Json jsonObject() const;

 private:
  const QHttpServerRequest& m_request;
  QStringList m_args;
  ServiceContext& m_context;
  QString m_userId;
};

// How long a text from a request may be, in characters. Every text a route stores, or
// looks up as an id, is read through boundedText() or one of the readers below with one
// of these, so that no caller can make the service keep (and hand to every member of a
// group on every listing) more than that. Path segments are held to kId by the router.
namespace limits {
inline constexpr qsizetype kId = 128;     // ids, codes, roles, kinds, versions
inline constexpr qsizetype kName = 300;   // names, titles, e-mail addresses, phone numbers
inline constexpr qsizetype kUrl = 2048;   // addresses, e.g. of pictures
inline constexpr qsizetype kText = 4000;  // free text: descriptions, notes, messages
}  // namespace limits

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

using Handler = std::function<QHttpServerResponse(Call&)>;
using Method = QHttpServerRequest::Method;

class Router {
 public:
  Router(QHttpServer& server, ServiceContext& context);

  // pattern: a path with up to three "<arg>" segments, e.g. "/groups/<arg>".
  void add(Method method, const QString& pattern, Access access, Handler handler);

  [[nodiscard]] ServiceContext& context() { return m_context; }

 private:
  [[nodiscard]] QHttpServerResponse dispatch(Access access, const Handler& handler,
                                             const QHttpServerRequest& request, QStringList args);

  QHttpServer& m_server;
  ServiceContext& m_context;
};

}  // namespace service

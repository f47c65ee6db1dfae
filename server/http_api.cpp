#include "http_api.h"

#include "credentials.h"
#include "session_tokens.h"

#include <QTextStream>

namespace service {

HttpError::HttpError(int status, const QString& message) : std::runtime_error(message.toStdString()), m_status(status) {}

QHttpServerResponse jsonResponse(int status, const Json& body) {
  QHttpServerResponse response(QByteArrayLiteral("application/json"), dump(body),
                               static_cast<QHttpServerResponse::StatusCode>(status));
  // Answers carry tokens and personal records: nothing in between may keep them.
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  return response;
}

QHttpServerResponse errorResponse(int status, const QString& message) {
  return jsonResponse(status, Json{{"error", message.toStdString()}});
}

Call::Call(const QHttpServerRequest& request, QStringList args, ServiceContext& context)
    : m_request(request), m_args(std::move(args)), m_context(context) {}

Json Call::jsonObject() const {
  Json body;
  try {
    body = Json::parse(m_request.body().toStdString());
  } catch (const Json::parse_error&) {
    throw HttpError(400, QStringLiteral("The request body is not valid JSON"));
  }
  if (!body.is_object()) throw HttpError(400, QStringLiteral("The request body must be a JSON object"));
  return body;
}

QString requiredText(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string())
    throw HttpError(400, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
  return qtext(*it);
}

Router::Router(QHttpServer& server, ServiceContext& context) : m_server(server), m_context(context) {}

void Router::add(Method method, const QString& pattern, Access access, Handler handler) {
  const qsizetype args = pattern.count(QStringLiteral("<arg>"));
  // QHttpServer wants one view signature per number of captured segments.
  bool added = false;
  switch (args) {
    case 0:
      added = m_server.route(pattern, method, [this, access, handler](const QHttpServerRequest& request) {
        return dispatch(access, handler, request, {});
      });
      break;
    case 1:
      added = m_server.route(pattern, method,
                             [this, access, handler](const QString& a, const QHttpServerRequest& request) {
                               return dispatch(access, handler, request, {a});
                             });
      break;
    case 2:
      added = m_server.route(
          pattern, method,
          [this, access, handler](const QString& a, const QString& b, const QHttpServerRequest& request) {
            return dispatch(access, handler, request, {a, b});
          });
      break;
    case 3:
      added = m_server.route(pattern, method,
                             [this, access, handler](const QString& a, const QString& b, const QString& c,
                                                     const QHttpServerRequest& request) {
                               return dispatch(access, handler, request, {a, b, c});
                             });
      break;
    default:
      break;
  }
  if (!added) throw std::logic_error("Cannot add the route " + pattern.toStdString());
}

QHttpServerResponse Router::dispatch(Access access, const Handler& handler, const QHttpServerRequest& request,
                                     QStringList args) {
  try {
    if (access != Access::Open) {
      const QByteArray key = request.value("X-API-Key");
      if (key.isEmpty() || !credentials::constantTimeEquals(key, m_context.apiKey))
        return errorResponse(401, QStringLiteral("Invalid API key"));
    }
    Call call(request, std::move(args), m_context);
    if (access == Access::Bearer)
      call.setUserId(tokens::requireUser(m_context, request, tokens::Kind::Access));
    return handler(call);
  } catch (const HttpError& refusal) {
    return errorResponse(refusal.status(), refusal.message());
  } catch (const std::exception& failure) {
    // The route and the cause go to the service's own log; the caller learns nothing more.
    QTextStream(stderr) << "Request " << request.url().path() << " failed: " << failure.what() << Qt::endl;
    return errorResponse(500, QStringLiteral("Internal server error"));
  }
}

}  // namespace service

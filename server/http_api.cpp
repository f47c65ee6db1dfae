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
  } catch (const Json::exception&) {
    // Syntax errors, numbers out of range and bad UTF-8 alike: the caller sent it.
    throw HttpError(400, QStringLiteral("The request body is not valid JSON"));
  }
  if (!body.is_object()) throw HttpError(400, QStringLiteral("The request body must be a JSON object"));
  return body;
}

const QString& boundedText(const QString& text, const char* what, qsizetype maxLength) {
  if (text.size() > maxLength)
    throw HttpError(400, QStringLiteral("\"%1\" is longer than %2 characters").arg(QLatin1String(what)).arg(maxLength));
  return text;
}

QString requiredText(const Json& body, const char* key, qsizetype maxLength) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string())
    throw HttpError(400, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
  return boundedText(qtext(*it), key, maxLength);
}

std::optional<QString> optionalText(const Json& body, const char* key, qsizetype maxLength) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw HttpError(400, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
  return boundedText(qtext(*it), key, maxLength);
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
    for (const QString& arg : std::as_const(args))
      if (arg.size() > limits::kId)
        return errorResponse(400, QStringLiteral("An id in the path is longer than %1 characters").arg(limits::kId));
    Call call(request, std::move(args), m_context);
    if (access == Access::Bearer)
      call.setUserId(tokens::requireUser(m_context, request, tokens::Kind::Access));
    return handler(call);
  } catch (const HttpError& refusal) {
    return errorResponse(refusal.status(), refusal.message());
  } catch (const Json::exception&) {
    // A handler read a member of the body as a type it is not.
    return errorResponse(400, QStringLiteral("The request body holds a value of the wrong type"));
  } catch (const std::exception& failure) {
    // The route and the cause go to the service's own log; the caller learns nothing more.
    QTextStream(stderr) << "Request " << request.url().path() << " failed: " << failure.what() << Qt::endl;
    return errorResponse(500, QStringLiteral("Internal server error"));
  }
}

}  // namespace service

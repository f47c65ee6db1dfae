/*
 * Matches a method and path to a registered route, runs its handler and turns the result, or
 * whatever it throws, into a Response. Control passes through Router::match(), then checkHead()
 * before any body is read, then dispatch(), which builds the Call the handler works on. Listing
 * handlers share one piece of state, the Call's listing tag: unchangedListing() sets it first, and
 * the later listResponse() either sends that tag or, when it is empty, falls back to a digest of
 * the body.
 */
#include "http_api.h"

#include "credentials.h"
#include "database.h"
#include "revisions.h"
#include "session_tokens.h"

#include <QCryptographicHash>
#include <QTextStream>

namespace service {

// The text is held as UTF-8 in what(), and message() decodes it as UTF-8, so non-ASCII sentences
// survive the trip.
HttpError::HttpError(int status, const QString& message) : std::runtime_error(message.toStdString()), m_status(status) {}

Response::Response(QByteArray mimeType, QByteArray data, int status)
    : m_mimeType(std::move(mimeType)), m_data(std::move(data)), m_status(status) {}

Response::Response(QByteArray mimeType, std::shared_ptr<PiecedBody> body, int status)
    : m_mimeType(std::move(mimeType)), m_pieces(std::move(body)), m_status(status) {}

std::shared_ptr<PiecedBody> Response::takePieces() {
  // A body given as one block is moved, not copied. Afterwards the Response holds no body in
  // either form and size() is 0, so a caller takes the length from the returned pieces.
  if (!m_pieces) m_pieces = std::make_shared<PiecedBody>(std::exchange(m_data, QByteArray()));
  return std::move(m_pieces);
}

Response jsonResponse(int status, const Json& body) {
  Response response(QByteArrayLiteral("application/json"), dump(body), status);
  // Answers carry tokens and personal records: nothing in between may keep them.
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  return response;
}

Response errorResponse(int status, const QString& message) {
  return jsonResponse(status, Json{{"error", message.toStdString()}});
}

// Weak comparison: the W/ prefix is dropped on both sides. Asked W/"a1", "b2" against the tag
// "b2", the first candidate fails and the second matches.
bool etagMatches(QByteArrayView ifNoneMatch, QByteArrayView etag) {
  const QByteArrayView strong = etag.startsWith("W/") ? etag.sliced(2) : etag;
  for (QByteArrayView candidate : QByteArray(ifNoneMatch.toByteArray()).split(',')) {
    candidate = candidate.trimmed();
    if (candidate == "*") return true;
    if (candidate.startsWith("W/")) candidate = candidate.sliced(2);
    // Stray commas or a bare W/ leave an empty candidate, which must not match an empty tag.
    if (!candidate.isEmpty() && candidate == strong) return true;
  }
  return false;
}

// The body is serialized and hashed before the comparison, so a 304 here saves the transfer but
// not the work of reading the list.
Response listResponse(const Request& request, const Json& body) {
  QByteArray data = dump(body);
  // The first 32 of the digest's 64 hex digits, in the quotes that an ETag's syntax requires.
  const QByteArray etag =
      '"' + QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(32) + '"';
  const QByteArray asked = request.value("If-None-Match");
  if (!asked.isEmpty() && etagMatches(asked, etag)) {
    Response unchanged(QByteArrayLiteral("application/json"), QByteArray(), 304);
    unchanged.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    unchanged.addHeader(QByteArrayLiteral("ETag"), etag);
    return unchanged;
  }
  Response response(QByteArrayLiteral("application/json"), std::move(data), 200);
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  response.addHeader(QByteArrayLiteral("ETag"), etag);
  return response;
}

std::optional<Response> unchangedListing(Call& call, const QString& groupId) {
  const Revisions* revisions = call.context().revisions;
  // The tag stays empty here, which is what sends listResponse(call, ...) to the digest instead.
  if (!revisions) return std::nullopt;
  const QUrl& address = call.request().url();
  // Taken before the handler reads its data. If a write lands in between, newer data goes out
  // under the older tag and the next poll fetches again; the reverse order could pin old data to a
  // new tag.
  call.setListingTag(groupId.isEmpty() ? revisions->anyTag(call.userId(), address)
                                       : revisions->groupTag(groupId, call.userId(), address));
  const QByteArray asked = call.request().value("If-None-Match");
  if (asked.isEmpty() || !etagMatches(asked, call.listingTag())) return std::nullopt;
  Response unchanged(QByteArrayLiteral("application/json"), QByteArray(), 304);
  unchanged.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  unchanged.addHeader(QByteArrayLiteral("ETag"), call.listingTag());
  return unchanged;
}

Response listResponse(Call& call, const Json& body) {
  // With a tag set, If-None-Match is not looked at again: unchangedListing() has already compared
  // it.
  if (call.listingTag().isEmpty()) return listResponse(call.request(), body);
  Response response(QByteArrayLiteral("application/json"), dump(body), 200);
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  response.addHeader(QByteArrayLiteral("ETag"), call.listingTag());
  return response;
}

Response listResponse(Call& call, std::shared_ptr<PiecedBody> body) {
  QByteArray etag = call.listingTag();
  int status = 200;
  if (etag.isEmpty()) {
    // The digest covers what has been appended so far, so the body must be complete when it is
    // passed in.
    etag = '"' + body->digestHex().left(32) + '"';
    const QByteArray asked = call.request().value("If-None-Match");
    if (!asked.isEmpty() && etagMatches(asked, etag)) {
      // A 304 carries no body, so the written pieces are let go in favour of an empty one.
      body = std::make_shared<PiecedBody>();
      status = 304;
    }
  }
  Response response(QByteArrayLiteral("application/json"), std::move(body), status);
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  response.addHeader(QByteArrayLiteral("ETag"), etag);
  return response;
}

Response listingInPieces(Call& call, std::string_view key, const std::function<void(PiecedBody&)>& write) {
  auto body = std::make_shared<PiecedBody>();
  call.context().db->transaction([&] {
    // The key is framed as it stands, without escaping: "sales" gives {"sales": then the value,
    // then }. `write` must append exactly one JSON value.
    body->append(R"({")");
    body->append(key);
    body->append(R"(":)");
    write(*body);
    body->append("}");
  });
  // Comparing tags and building the answer happen after the transaction has ended.
  return listResponse(call, std::move(body));
}

std::shared_ptr<PiecedBody> largeBody(Call& call) {
  auto body = std::make_shared<PiecedBody>();
  // Without a LargeAnswers in the context, no limit applies.
  if (LargeAnswers* share = call.context().largeAnswers) {
    // Counted by user id, which dispatch() sets only on Bearer routes.
    auto claim = share->claim(call.userId());
    if (!claim)
      throw HttpError(429, QStringLiteral("Too many reports are on their way to you at once. Please wait and try again."));
    // The claim lives with the body, so a handler that throws before answering gives it up along
    // with the body.
    body->hold(std::move(*claim));
  }
  return body;
}

Request::Request(Method method, QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QHostAddress remoteAddress)
    : m_method(method), m_url(std::move(url)), m_headers(std::move(headers)), m_remoteAddress(std::move(remoteAddress)) {}

QByteArray Request::value(QByteArrayView name) const {
  // The first of several headers with the same name wins.
  for (const auto& [key, value] : m_headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

Call::Call(const Request& request, QStringList args, ServiceContext& context, std::unique_lock<std::mutex>* lock)
    : m_request(request), m_args(std::move(args)), m_context(context), m_lock(lock) {}

Json Call::jsonObject() const {
  // The parser takes a NUL byte for the end of the text and would accept what precedes
  // it; JSON has no place for one outside an escape.
  if (m_request.body().contains('\0')) throw HttpError(400, QStringLiteral("The request body is not valid JSON"));
  Json body;
  try {
    body = Json::parse(m_request.body().toStdString());
  } catch (const Json::exception&) {
    // Syntax errors, numbers out of range and bad UTF-8 alike: the caller sent it.
    throw HttpError(400, QStringLiteral("The request body is not valid JSON"));
  }
  // An array, a bare number or null parses but is refused here, so handlers can look members up by
  // key.
  if (!body.is_object()) throw HttpError(400, QStringLiteral("The request body must be a JSON object"));
  return body;
}

// Length counts UTF-16 units, so an emoji outside the basic plane takes two; exactly maxLength
// passes. The result is the argument itself, so it must be copied before a temporary passed in
// goes away.
const QString& boundedText(const QString& text, const char* what, qsizetype maxLength) {
  if (text.size() > maxLength)
    throw HttpError(400, QStringLiteral("\"%1\" is longer than %2 characters").arg(QLatin1String(what)).arg(maxLength));
  return text;
}

// Empty text is accepted; a route that needs content has to check for it.
QString requiredText(const Json& body, const char* key, qsizetype maxLength) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string())
    throw HttpError(400, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
  return boundedText(qtext(*it), key, maxLength);
}

std::optional<QString> optionalText(const Json& body, const char* key, qsizetype maxLength) {
  const auto it = body.find(key);
  // Absent and null give nothing, whereas "" gives a present but empty text, so a handler can tell
  // "leave it" from "clear it".
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw HttpError(400, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key)));
  return boundedText(qtext(*it), key, maxLength);
}

Router::Router(ServiceContext& context) : m_context(context) {}

void Router::add(Method method, const QString& pattern, Access access, Handler handler, qsizetype maxBodyBytes,
                 Load load) {
  if (!pattern.startsWith(u'/')) throw std::logic_error("A route starts with /: " + pattern.toStdString());
  // Dropping the leading slash avoids an empty first segment: "/groups/<arg>" becomes "groups",
  // "<arg>". A Match points into m_routes, and growing the vector may move its elements, so every
  // route must be added before matching begins.
  m_routes.push_back(Route{method, pattern.mid(1).split(u'/'), access, std::move(handler), maxBodyBytes, load});
}

std::optional<Router::Match> Router::match(Method method, QByteArrayView rawPath) const {
  if (!rawPath.startsWith('/')) return std::nullopt;
  // Split first, decode after: an encoded "/" inside an id stays part of that id.
  const QList<QByteArray> raw = rawPath.sliced(1).toByteArray().split('/');
  // The first fitting route wins, so a literal path such as "/groups/mine" must be added before
  // "/groups/<arg>".
  for (const Route& route : m_routes) {
    if (route.method != method || route.segments.size() != raw.size()) continue;
    Match found{&route, {}};
    bool fits = true;
    for (qsizetype i = 0; fits && i < raw.size(); ++i) {
      const QString segment = QString::fromUtf8(QByteArray::fromPercentEncoding(raw[i]));
      if (route.segments[i] == QLatin1String("<arg>")) {
        // An empty segment is no argument: "/groups/" does not fit "/groups/<arg>".
        fits = !segment.isEmpty();
        found.args << segment;
      } else {
        fits = segment == route.segments[i];
      }
    }
    if (fits) return found;
  }
  return std::nullopt;
}

std::optional<Response> Router::checkHead(const Route& route, const Request& head,
                                          std::optional<qint64> declaredLength) const {
  // Bearer routes have only their key checked here; the token waits for dispatch().
  if (route.access != Access::Open) {
    const QByteArray key = head.value("X-API-Key");
    // The comparison takes constant time so that its duration does not tell how much of a guess
    // was right. A missing key is refused first, even if the configured one is empty.
    if (key.isEmpty() || !credentials::constantTimeEquals(key, m_context.apiKey))
      return errorResponse(401, QStringLiteral("Invalid API key"));
  }
  // Checked after the key, so on keyed routes a 413 means the key was right, which the server
  // relies on when it chooses to drain a body. A body without a declared length passes here and is
  // counted as it arrives.
  if (declaredLength && *declaredLength > route.maxBodyBytes) return tooLarge(route);
  return std::nullopt;
}

Response Router::tooLarge(const Route& route) {
  // Whole megabytes, rounded down: the upload limit of 10 MB plus 64 KB is reported as 10 MB.
  const qsizetype mb = route.maxBodyBytes / (1024 * 1024);
  return errorResponse(413, mb >= 1 ? QStringLiteral("The request body is larger than %1 MB").arg(mb)
                                    : QStringLiteral("The request body is larger than %1 bytes").arg(route.maxBodyBytes));
}

Response Router::dispatch(const Match& match, const Request& request, std::unique_lock<std::mutex>* lock) {
  try {
    // The limit applies to decoded segments, before any token lookup or handler uses them.
    for (const QString& arg : match.args)
      if (arg.size() > limits::kId)
        return errorResponse(400, QStringLiteral("An id in the path is longer than %1 characters").arg(limits::kId));
    Call call(request, match.args, m_context, lock);
    if (match.route->access == Access::Bearer)
      call.setUserId(tokens::requireUser(m_context, request, tokens::Kind::Access));
    Response response = match.route->handler(call);
    // Moved only after the handler has returned, and not for a refused or failed write, so listing
    // tags stay valid when nothing was accepted.
    if (m_context.revisions && request.method() != Method::Get && response.status() < 400) {
      // A write to "/groups/<arg>/notes" with id g7 reports g7, the first captured argument; a
      // write to any other path reports an empty id.
      const bool inGroup = match.route->segments.size() >= 2 && match.route->segments.at(0) == u"groups" &&
                           match.route->segments.at(1) == u"<arg>";
      m_context.revisions->changed(inGroup ? match.args.value(0) : QString());
    }
    return response;
  } catch (const HttpError& refusal) {
    // HttpError is itself a std::exception, so it must be caught before the general handler or
    // each refusal would become a 500.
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

#include "core/services/api_service.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/network_api.h"
#include "core/services/network_failure.h"
#include "core/services/network_module.h"
#include "core/services/preferences.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/completion.h"
#include "core/utils/friendly_error.h"
#include "core/utils/heap.h"
#include "core/utils/log.h"
#include "core/utils/tick_source.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>

#include <cstring>
#include <memory>

ApiRefusal refusalOf(const ApiResponse& answer) {
  QString serviceError;
  const Json body = Json::parse(answer.body.constBegin(), answer.body.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (body.is_object()) {
    if (const auto error = body.find("error"); error != body.end() && error->is_string()) {
      serviceError = json::toQString(*error);
    }
  }
  return ApiRefusal(answer.status, serviceError, answer.text());
}

namespace {

const QString kAccessTokenKey = QStringLiteral("access_token");
const QString kRefreshTokenKey = QStringLiteral("refresh_token");
const QString kUserJsonKey = QStringLiteral("user_json");

class Settled : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void done();
};

// One guarded call: whichever of the work and the timer ends first settles it.
struct Race {
  Settled signal;
  bool settled = false;
  bool timedOut = false;
  std::optional<ApiResponse> result;
  std::exception_ptr failure;

  void settle() {
    settled = true;
    Q_EMIT signal.done();
  }
};

QCoro::Task<void> runInto(QCoro::Task<ApiResponse> work, std::shared_ptr<Race> race) {
  std::optional<ApiResponse> result;
  std::exception_ptr failure;
  try {
    result = co_await work;
  } catch (...) {
    failure = std::current_exception();
  }
  if (race->settled) co_return;  // the time limit won; a late answer is dropped
  race->result = std::move(result);
  race->failure = failure;
  race->settle();
}

// A body of this size or more has a mapping of its own, which the kernel maps in one go.
constexpr qsizetype kMapInAdvanceBytes = 1024 * 1024;

// The most of a body that the network thread hands over before it is read. Qt joins every
// piece that came while the event loop was busy into one delivery: unbounded, a shop's
// listing over loopback came in deliveries of megabytes, each copied out in one go.
constexpr qint64 kReadPieceBytes = 256 * 1024;

struct DeleteLater {
  void operator()(QObject* o) const { o->deleteLater(); }
};

// The body of one answer, taken as it arrives. A body that declares its length
// (kMapInAdvanceBytes or more) goes into one buffer of that size, reserved once and never
// outgrown, and its pieces are copied in on a worker, one after the other: the event loop
// only takes each piece from the reply, which hands over the block it holds without a copy
// when it holds one, and queues it. Copied on the event loop, a shop's listing (60 MB at
// four times a real shop's size) held it for most of the time the answer took, up to
// 35 ms a piece on a loaded machine. The buffer's pages are mapped on another worker
// meanwhile (about a millisecond a megabyte), ahead of the pieces. A smaller body, or one
// of unknown length, is copied in as it comes.
class BodyIntake {
 public:
  // The declared length is known (or known absent) once the head has come.
  void expect(qint64 declared) {
    if (m_sized || m_received > 0) return;
    m_sized = true;
    if (declared < kMapInAdvanceBytes) {
      m_tail.reserve(qsizetype(std::max<qint64>(declared, 0)));
      return;
    }
    m_expected = declared;
    m_block = std::make_shared<QByteArray>();
    m_block->resize(qsizetype(declared));
    m_copies = QtFuture::makeReadyFuture();
    m_mapping = async::compute([block = m_block] { heap::mapInAdvance(block->data(), size_t(block->capacity())); });
  }

  void take(QIODevice* reply, qint64 available) {
    if (available <= 0) return;
    if (m_block && m_received + available <= m_expected) {
      QByteArray piece = reply->read(available);
      char* into = m_block->data() + m_received;
      m_received += piece.size();
      // The block lives as long as a copy into it, whatever becomes of this answer.
      m_copies = m_copies.then(async::workers(), [block = m_block, into, piece = std::move(piece)] {
        std::memcpy(into, piece.constData(), size_t(piece.size()));
      });
      return;
    }
    const qsizetype had = m_tail.size();
    m_tail.resize(had + available);
    const qint64 read = std::max<qint64>(reply->read(m_tail.data() + had, available), 0);
    m_tail.resize(had + read);
    m_received += read;
  }

  [[nodiscard]] qint64 received() const { return m_received; }

  // The whole body, once every copy into it is done; waited for even when the answer is
  // dropped, so no copy outlives what it writes into.
  QCoro::Task<QByteArray> gathered() {
    if (!m_block) co_return std::move(m_tail);
    co_await m_copies;
    if (m_mapping) co_await std::move(*m_mapping);
    QByteArray body = std::move(*m_block);
    m_block.reset();
    body.resize(qsizetype(m_received - m_tail.size()));
    if (!m_tail.isEmpty()) body.append(m_tail);  // past the declared length: kept as it came
    co_return body;
  }

 private:
  bool m_sized = false;
  qint64 m_expected = -1;
  qint64 m_received = 0;
  std::shared_ptr<QByteArray> m_block;
  QFuture<void> m_copies;
  std::optional<QCoro::Task<void>> m_mapping;
  QByteArray m_tail;  // all of a body gathered here, or what came past the declared length
};

// Reads the finished reply: an answer with a status, or the mapped transport failure.
// An answer that declares, or brings, more than `limit` bytes is aborted at once rather
// than read whole: a runaway listing would otherwise cost its size several times over in
// memory and freeze the window while it is parsed. The body is taken as it arrives
// (BodyIntake); the network thread hands it over at most kReadPieceBytes at a time, the
// next piece once this one is taken.
QCoro::Task<ApiResponse> finish(const net::NetworkApi& api, QIODevice* raw, qint64 limit) {
  std::unique_ptr<QIODevice, DeleteLater> reply(raw);
  api.setReadBufferSize(reply.get(), kReadPieceBytes);
  bool tooLarge = false;
  BodyIntake intake;
  const auto take = [&api, r = reply.get(), limit, &tooLarge, &intake] {
    if (tooLarge) return;
    const std::optional<qint64> declared = api.declaredLength(r);
    const qint64 available = r->bytesAvailable();
    if ((declared && *declared > limit) || intake.received() + available > limit) {
      tooLarge = true;
      api.abort(r);
      return;
    }
    if (declared) intake.expect(*declared);
    intake.take(r, available);
  };
  const auto onHead = api.onHead(reply.get(), reply.get(), take);
  const auto onBytes = QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), take);
  if (!api.isFinished(reply.get())) {
    auto finished = Completion<bool>::create();
    const auto onEnd = api.onFinished(reply.get(), reply.get(), [finished] { finished->complete(true); });
    co_await Completion<bool>::wait(finished);
    QObject::disconnect(onEnd);
  }
  QObject::disconnect(onHead);
  QObject::disconnect(onBytes);
  take();
  QByteArray body = co_await intake.gathered();
  if (tooLarge) throw AnswerTooLargeError("the answer is larger than " + std::to_string(limit) + " bytes");
  const int status = api.status(reply.get());
  const auto error = QNetworkReply::NetworkError(api.error(reply.get()));
  if (status > 0 && isHttpStatusError(error))
    co_return ApiResponse{status, std::move(body), api.rawHeader(reply.get(), "ETag")};
  throwNetworkFailure(error, reply->errorString());
}

// The body of a write that carries no Idempotency-Key. Qt sends a request again by itself
// when its connection closes before the answer has begun (a kept-alive connection the
// peer closed, or one dropped on the way back after the service stored the write),
// rewinding the body to do so; this one cannot be rewound, so such a request fails
// (ContentReSendError) instead of reaching the service twice: a stock adjustment, a
// member added or an M-Pesa prompt must not be done twice for one press.
class BodyReadOnce : public QIODevice {
 public:
  explicit BodyReadOnce(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
  [[nodiscard]] bool isSequential() const override { return true; }
  bool reset() override { return false; }
  [[nodiscard]] qint64 bytesAvailable() const override { return m_data.size() - m_read; }
  [[nodiscard]] qint64 size() const override { return m_data.size(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_read);
    if (n <= 0) return -1;
    std::memcpy(data, m_data.constData() + m_read, size_t(n));
    m_read += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray m_data;
  qint64 m_read = 0;
};

QString label(const QByteArray& verb, const QString& path) {
  return QString::fromLatin1(verb) + u' ' + path.section(u'?', 0, 0);
}

}  // namespace

struct ApiService::Call {
  bool abandoned = false;
  QPointer<QIODevice> reply;             // the request under way, if any
  const net::NetworkApi* api = nullptr;  // the module that sent it

  // The time limit passed: the request goes (its connection is freed) and no other is
  // sent for this call.
  void abandon() {
    abandoned = true;
    if (reply && api) api->abort(reply);
  }
};

const state::Provider<ApiService*> apiServiceProvider{"apiService",
                                                      [](state::Ref&) { return &ApiService::instance(); }};

ApiService::ApiService(std::unique_ptr<SecretStore> secrets, Options options, QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)), m_options(options) {
  // Made now when the module is loaded already, else at the first request.
  if (const net::NetworkApi* api = net::loaded()) (void)access(*api, false);
}

QObject* ApiService::access(const net::NetworkApi& api, bool writes) {
  if (!m_network) {
    // Qt would carry the key and the bearer token along a redirect to another host. The
    // client keeps no cookies at all, so nothing of one session reaches the next.
    m_network = api.makeAccess(this, {.redirects = net::Redirects::SameOrigin});
    m_writes = api.makeAccess(this, {.redirects = net::Redirects::SameOrigin});
  }
  return writes ? m_writes : m_network;
}

ApiService::~ApiService() = default;

ApiService& ApiService::instance() {
  // Never destroyed: replies may still finish while the process winds down.
  static auto* service = new ApiService(makeSystemSecretStore());
  return *service;
}

// ---- addresses and headers ----

QUrl ApiService::address(const QString& path, const std::optional<QueryMap>& query) {
  QUrl url(ApiConstants::baseUrl() + path);
  if (query) {
    QStringList pairs;
    for (const auto& [key, value] : *query) {
      pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    }
    url.setQuery(pairs.isEmpty() ? QString() : pairs.join(u'&'));
  }
  return url;
}

ApiService::Headers ApiService::baseHeaders() {
  return {{"Content-Type", "application/json"}, {"X-API-Key", ApiConstants::apiKey().toUtf8()}};
}

ApiService::Headers ApiService::authHeaders(const Headers& extra) const {
  Headers headers = baseHeaders();
  if (m_accessToken) headers.emplace_back("Authorization", "Bearer " + m_accessToken->toUtf8());
  headers.insert(headers.end(), extra.begin(), extra.end());
  return headers;
}

// ---- ordinary requests ----

QCoro::Task<ApiResponse> ApiService::get(QString path, std::optional<QueryMap> query) {
  return request("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::get(QString path, std::optional<QueryMap> query, HeaderList extraHeaders) {
  return request("GET", std::move(path), std::move(query), std::nullopt, std::move(extraHeaders));
}

QCoro::Task<ApiResponse> ApiService::post(QString path, Json body) {
  return request("POST", std::move(path), std::nullopt, std::move(body));
}

QCoro::Task<ApiResponse> ApiService::post(QString path, Json body, HeaderList extraHeaders) {
  return request("POST", std::move(path), std::nullopt, std::move(body), std::move(extraHeaders));
}

QCoro::Task<ApiResponse> ApiService::put(QString path, Json body) {
  return request("PUT", std::move(path), std::nullopt, std::move(body));
}

QCoro::Task<ApiResponse> ApiService::del(QString path) {
  return request("DELETE", std::move(path), std::nullopt, std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::del(QString path, HeaderList extraHeaders) {
  return request("DELETE", std::move(path), std::nullopt, std::nullopt, std::move(extraHeaders));
}

QCoro::Task<ApiResponse> ApiService::request(QByteArray verb, QString path, std::optional<QueryMap> query,
                                             std::optional<Json> body, Headers extraHeaders) {
  const QString callLabel = label(verb, path);
  auto call = std::make_shared<Call>();
  co_return co_await guard(callLabel, m_options.requestTimeout,
                           jsonSequence(verb, path, std::move(query), std::move(body), callLabel,
                                        std::move(extraHeaders), call),
                           call);
}

QCoro::Task<ApiResponse> ApiService::postFile(FieldList fields, QString filePath) {
  const QString callLabel = QStringLiteral("POST FILE /photos/upload");
  auto call = std::make_shared<Call>();
  co_return co_await guard(callLabel, m_options.uploadTimeout,
                           uploadSequence(std::move(fields), std::move(filePath), callLabel, call), call);
}

QCoro::Task<ApiResponse> ApiService::guard(QString label, std::chrono::milliseconds limit,
                                           QCoro::Task<ApiResponse> work, std::shared_ptr<Call> call) {
  std::exception_ptr failure;
  try {
    co_return co_await withinLimit(std::move(work), limit, std::move(call));
  } catch (...) {
    failure = std::current_exception();
  }
  rethrowMapped(label, failure);
}

QCoro::Task<ApiResponse> ApiService::withinLimit(QCoro::Task<ApiResponse> work, std::chrono::milliseconds limit,
                                                 std::shared_ptr<Call> call) {
  auto race = std::make_shared<Race>();
  // The limit is a timer of the tick source, so a test plays it with ManualTicks rather
  // than racing the wall clock. It stops when this call ends.
  const std::unique_ptr<TickTimer> timer =
      TickSource::current().start(limit, TickSource::Once, [r = race.get(), c = call.get()] {
        if (r->settled) return;
        r->timedOut = true;
        r->settled = true;  // first, so the aborted request's end is dropped
        c->abandon();
        r->settle();
      });
  // Runs on by itself: after a time-out its request is aborted, and whatever it ends with
  // is dropped.
  async::start(runInto(std::move(work), race), QStringLiteral("A service call"));
  if (!race->settled) co_await qCoro(&race->signal, &Settled::done);

  if (race->timedOut) {
    throw TimeoutError(("no answer within " + std::to_string(limit.count()) + " ms"));
  }
  if (race->failure) std::rethrow_exception(race->failure);
  co_return std::move(*race->result);
}

void ApiService::rethrowMapped(const QString& label, std::exception_ptr failure) {
  const auto fail = [&label](const char* kind, const char* text, const QString& sentence) {
    devlog::write(QStringLiteral("API [") + label + QStringLiteral("] ") + QString::fromLatin1(kind) +
                  QStringLiteral(": ") + QString::fromUtf8(text));
    throw ApiException(sentence);
  };
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException&) {
    throw;
  } catch (const SocketError& e) {
    fail("network error", e.what(), kNoConnectionSentence);
  } catch (const TimeoutError& e) {
    fail("timeout", e.what(), kSlowServerSentence);
  } catch (const AnswerTooLargeError& e) {
    fail("answer too large", e.what(), kAnswerTooLargeSentence);
  } catch (const HttpClientError& e) {
    fail("client error", e.what(), kUnreachableSentence);
  } catch (const TlsError& e) {
    fail("TLS error", e.what(), kUnreachableSentence);
  } catch (const std::exception& e) {
    fail("unexpected error", e.what(), kSomethingWentWrongSentence);
  } catch (...) {
    fail("unexpected error", "unknown failure", kSomethingWentWrongSentence);
  }
  throw ApiException(kSomethingWentWrongSentence);  // not reached
}

QCoro::Task<ApiResponse> ApiService::jsonSequence(QByteArray verb, QString path, std::optional<QueryMap> query,
                                                  std::optional<Json> body, QString label, Headers extraHeaders,
                                                  std::shared_ptr<Call> call) {
  QPointer<ApiService> self(this);
  const quint64 generation = m_generation;
  ApiResponse result = co_await sendJson(verb, address(path, query), authHeaders(extraHeaders), body, call);
  // A request is repeated only under the session it was sent with: after a sign-out and
  // another user's sign-in, a late 401 must not send a sale again under the new user.
  if (result.status == 401 && self && sameSession(generation) && !call->abandoned) {
    const bool refreshed = co_await tryRefresh();
    if (refreshed && self && sameSession(generation) && !call->abandoned) {
      result = co_await sendJson(verb, address(path, query), authHeaders(extraHeaders), body, call);
    }
  }
  log(label, result);
  co_return result;
}

QCoro::Task<ApiResponse> ApiService::sendJson(QByteArray verb, QUrl url, Headers headers, std::optional<Json> body,
                                              std::shared_ptr<Call> call) {
  if (call && call->abandoned) throw TimeoutError("the call was abandoned");
  QPointer<ApiService> self(this);
  const net::NetworkApi& api = *co_await net::module();
  if (!self) throw HttpClientError("the client was ended");
  if (call && call->abandoned) throw TimeoutError("the call was abandoned");
  net::Request request;
  request.verb = verb;
  request.url = url;
  bool keyed = false;
  for (auto& [name, value] : headers) {
    keyed = keyed || name.compare("Idempotency-Key", Qt::CaseInsensitive) == 0;
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  if (verb != "GET") {
    if (keyed) {
      // Qt may send this again by itself; the service answers a repeat of the key with
      // its first answer.
      request.data = body ? json::dump(*body) : QByteArray();
    } else {
      request.once = new BodyReadOnce(body ? json::dump(*body) : QByteArray());
    }
  }
  QIODevice* reply = api.send(access(api, verb != "GET"), request);
  if (call) {
    call->reply = reply;
    call->api = &api;
  }
  co_return co_await finish(api, reply, verb == "GET" ? m_options.maxListingBytes : m_options.maxRecordBytes);
}

// ---- photo upload ----

QCoro::Task<ApiResponse> ApiService::uploadSequence(FieldList fields, QString filePath, QString label,
                                                    std::shared_ptr<Call> call) {
  QPointer<ApiService> self(this);
  const quint64 generation = m_generation;
  ApiResponse result = co_await sendUpload(fields, filePath, call);
  if (result.status == 401 && self && sameSession(generation) && !call->abandoned) {
    const bool refreshed = co_await tryRefresh();
    if (refreshed && self && sameSession(generation) && !call->abandoned) {
      result = co_await sendUpload(fields, filePath, call);
    }
  }
  log(label, result);
  co_return result;
}

QCoro::Task<ApiResponse> ApiService::sendUpload(FieldList fields, QString filePath, std::shared_ptr<Call> call) {
  if (call->abandoned) throw TimeoutError("the call was abandoned");
  const QUrl url = address(ApiConstants::photosUpload());
  auto file = std::make_unique<QFile>(filePath);
  if (!file->open(QIODevice::ReadOnly)) {
    throw std::runtime_error(("Cannot open " + filePath + ": " + file->errorString()).toStdString());
  }

  QPointer<ApiService> self(this);
  const net::NetworkApi& api = *co_await net::module();
  if (!self) throw HttpClientError("the client was ended");
  if (call->abandoned) throw TimeoutError("the call was abandoned");
  net::Request request;
  request.verb = "POST";
  request.url = url;
  request.headers.emplace_back("X-API-Key", ApiConstants::apiKey().toUtf8());
  if (m_accessToken) request.headers.emplace_back("Authorization", "Bearer " + m_accessToken->toUtf8());
  request.headers.emplace_back("Accept", "application/json");
  request.formFields = std::move(fields);
  request.formFileName = QFileInfo(filePath).fileName();
  request.formFile = file.release();  // streamed, and closed with the form
  QIODevice* reply = api.send(access(api, true), request);
  call->reply = reply;
  call->api = &api;
  co_return co_await finish(api, reply, m_options.maxRecordBytes);
}

// ---- token refresh ----

QCoro::Task<bool> ApiService::tryRefresh() {
  if (!m_refreshToken) co_return false;
  QPointer<ApiService> self(this);
  const quint64 generation = m_generation;
  try {
    Headers headers = baseHeaders();
    headers.emplace_back("Authorization", "Bearer " + m_refreshToken->toUtf8());
    const ApiResponse response =
        co_await sendJson("POST", address(ApiConstants::authRefresh()), std::move(headers), std::nullopt, nullptr);
    if (!self || response.status != 200) co_return false;
    const Json body = json::parse(response.body);
    const auto token = body.is_object() ? body.find("accessToken") : body.end();
    if (!body.is_object() || token == body.end() || !token->is_string()) {
      throw TypeError("the refresh answer holds no access token");
    }
    // The user signed out (or in again) while the refresh ran: its token is not ours.
    if (generation != m_generation) co_return false;
    const QString accessToken = json::toQString(*token);
    m_accessToken = accessToken;
    co_await m_secrets->write(kAccessTokenKey, accessToken);
    if (!self) co_return false;
    if (generation != m_generation) {
      co_await resyncStoredAccessToken();
      co_return false;
    }
    co_return true;
  } catch (const std::exception&) {
    async::logFailure(QStringLiteral("Token refresh failed: "), std::current_exception());
  } catch (...) {
    devlog::write(QStringLiteral("Token refresh failed: unknown failure"));
  }
  co_return false;
}

QCoro::Task<void> ApiService::resyncStoredAccessToken() {
  try {
    if (m_accessToken) {
      co_await m_secrets->write(kAccessTokenKey, *m_accessToken);
    } else {
      co_await m_secrets->remove(kAccessTokenKey);
    }
  } catch (const std::exception&) {
    async::logFailure(QStringLiteral("Session clear failed: "), std::current_exception());
  }
}

// ---- failed-answer log ----

void ApiService::log(const QString& label, const ApiResponse& response) {
  if (response.status < 400) return;
  devlog::write(QStringLiteral("API [") + label + QStringLiteral("] ") + QString::number(response.status) +
                QStringLiteral(": ") + response.text());
}

// ---- sign-in, password reset ----

QString ApiService::errorFrom(const ApiResponse& response) {
  try {
    const Json body = json::parse(response.body);
    if (body.is_object()) {
      const auto error = body.find("error");
      if (error == body.end() || error->is_null()) return QStringLiteral("An error occurred.");
      if (error->is_string()) return json::toQString(*error);
    }
  } catch (const FormatError&) {
  }
  return QStringLiteral("An error occurred (") + QString::number(response.status) + QStringLiteral(").");
}

QCoro::Task<std::optional<QString>> ApiService::signIn(QString email, QString password) {
  try {
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    auto call = std::make_shared<Call>();
    const ApiResponse response =
        co_await withinLimit(sendJson("POST", address(ApiConstants::authLogin()), baseHeaders(), body, call),
                             m_options.signInTimeout, call);
    if (response.status != 200) co_return errorFrom(response);

    const Json answer = json::parse(response.body);
    if (!answer.is_object()) throw TypeError("the sign-in answer is not an object");
    const auto user = answer.find("user");
    const auto access = answer.find("accessToken");
    const auto refresh = answer.find("refreshToken");
    if (user == answer.end()) throw TypeError("the sign-in answer holds no user");
    if (access == answer.end() || !access->is_string()) throw TypeError("the sign-in answer holds no access token");
    if (refresh == answer.end() || !refresh->is_string()) throw TypeError("the sign-in answer holds no refresh token");
    co_await saveSession(UserSession::fromMap(*user), json::toQString(*access), json::toQString(*refresh));
    co_return std::nullopt;
  } catch (const std::exception& e) {
    co_return friendlyError(e, kUnreachableSentence);
  } catch (...) {
    co_return kUnreachableSentence;
  }
}

QCoro::Task<bool> ApiService::resetPassword(QString email) {
  try {
    Json body = Json::object();
    body["email"] = email.toStdString();
    auto call = std::make_shared<Call>();
    const ApiResponse response = co_await withinLimit(
        sendJson("POST", address(ApiConstants::authResetPassword()), baseHeaders(), body, call),
        m_options.signInTimeout, call);
    co_return response.status == 200;
  } catch (...) {
    co_return false;
  }
}

// ---- stored session ----

QCoro::Task<void> ApiService::saveSession(UserSession user, QString accessToken, QString refreshToken) {
  m_accessToken = accessToken;
  m_refreshToken = refreshToken;
  m_user = user;
  const quint64 generation = ++m_generation;
  std::exception_ptr failure;
  try {
    co_await m_secrets->write(kAccessTokenKey, accessToken);
    co_await m_secrets->write(kRefreshTokenKey, refreshToken);
    auto settings = prefs::open();
    if (m_secrets->survivesRestart()) {
      settings->setValue(kUserJsonKey, QString::fromUtf8(json::dump(user.toMap())));
    } else {
      // The tokens live in memory only: the next start must find no user rather than
      // one it cannot act for.
      settings->remove(kUserJsonKey);
    }
    settings->sync();
    if (settings->status() != QSettings::NoError) throw std::runtime_error("The preference store could not be written");
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;

  // All or nothing: a session that could not be stored whole is not kept at all.
  if (generation == m_generation) {
    m_accessToken.reset();
    m_refreshToken.reset();
    m_user.reset();
    ++m_generation;
  }
  co_await removeStoredSession();
  std::rethrow_exception(failure);
}

QCoro::Task<void> ApiService::removeStoredSession() {
  for (const QString& name : {kAccessTokenKey, kRefreshTokenKey}) {
    try {
      co_await m_secrets->remove(name);
    } catch (const std::exception&) {
      async::logFailure(QStringLiteral("Session clear failed: "), std::current_exception());
    }
  }
  auto settings = prefs::open();
  settings->remove(kUserJsonKey);
  settings->remove(kAccessTokenKey);
  settings->remove(kRefreshTokenKey);
  settings->sync();
}

QCoro::Task<void> ApiService::clearSession() {
  m_accessToken.reset();
  m_refreshToken.reset();
  m_user.reset();
  ++m_generation;
  co_await removeStoredSession();
}

QCoro::Task<void> ApiService::signOut() { co_await clearSession(); }

QCoro::Task<void> ApiService::loadSession() {
  if (m_sessionRead) co_return;
  QPointer<ApiService> self(this);
  const quint64 generation = m_generation;
  // The user record is stored beside the tokens, so without one (a signed-out install)
  // the keyring holds nothing to restore: it is not asked, which spares every such start
  // a round trip to the keyring and the user a prompt to unlock it for nothing.
  const QVariant stored = prefs::open()->value(kUserJsonKey);
  std::optional<QString> tokens[2];
  const QString names[2] = {kAccessTokenKey, kRefreshTokenKey};
  bool answered = true;
  for (int i = 0; i < 2; ++i) {
    // Older builds kept the tokens in the preference file: move them into the keyring.
    const QVariant legacy = prefs::open()->value(names[i]);
    if (!legacy.isValid() && !stored.isValid()) continue;
    try {
      if (legacy.isValid()) {
        tokens[i] = legacy.toString();
        co_await m_secrets->write(names[i], *tokens[i]);
        prefs::open()->remove(names[i]);
      } else {
        tokens[i] = co_await m_secrets->read(names[i]);
      }
    } catch (const std::exception&) {
      answered = false;
      async::logFailure(QStringLiteral("Session restore failed: "), std::current_exception());
    }
    if (!self) co_return;
  }
  // A sign-in or sign-out while we read wins over what was stored before it, and wrote
  // what it holds.
  if (generation != m_generation) {
    m_sessionRead = true;
    co_return;
  }
  m_sessionRead = answered;
  m_accessToken = tokens[0];
  m_refreshToken = tokens[1];
  if (!stored.isValid()) co_return;
  // Without an access token every request of that user would be refused: the user is
  // signed out and signs in again. The record stays, in case the keyring only failed to
  // answer this time.
  if (!m_accessToken) {
    devlog::write(QStringLiteral("Session restore: a stored user without an access token counts as signed out"));
    co_return;
  }
  try {
    m_user = UserSession::fromMap(json::parse(stored.toString().toUtf8()));
  } catch (const std::exception&) {
    // A user record that cannot be read leaves the user signed out; the tokens stay.
  }
}

#include "api_service.moc"

#pragma once
// The one client of the REST service: base address + path, the service key, the bearer
// token, a time limit per call, one token refresh on 401, failure mapping to
// ApiException, and the stored session.
#include "core/models/user_session.h"
#include "core/services/secret_store.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace net {
class NetworkApi;
}

struct ApiResponse {
  int status = 0;
  QByteArray body;
  QByteArray etag;  // the answer's ETag header, empty when it had none
  [[nodiscard]] QString text() const { return QString::fromUtf8(body); }
};

class ApiRefusal;
// The refusal an API class throws for an answer without the status it needs: the
// status, the body's "error" text when it is a JSON object holding one, and the body.
[[nodiscard]] ApiRefusal refusalOf(const ApiResponse& answer);

using QueryMap = std::vector<std::pair<QString, QString>>;
using FieldList = std::vector<std::pair<QString, QString>>;
using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

class ApiService : public QObject {
  Q_OBJECT
 public:
  // The time limit covers a call's first request, a token refresh and the repeat
  // together. Sign-in and password reset get the same limit, so that a service that
  // never answers cannot hold the sign-in pages for ever; a refresh on its own runs
  // inside the limit of the call that asked for it.
  //
  // A call that passes its limit is abandoned: its request is aborted, which frees its
  // connection, and nothing is sent again for it. The limit is a timer of the tick source
  // (tick_source.h), so under ManualTicks a call's limit passes only as the test plays time.
  //
  // An answer is never read beyond the limit of its kind: listings (GET) may be long at a
  // shop's size, the answers to writes and sign-in hold one record. A larger one is
  // refused (AnswerTooLargeError) as soon as its declared length or its bytes pass it.
  //
  // The longest listing is a shop's sales, one record of about 300 bytes per line sold:
  // 15 MB for a year of 50,000 lines, 60 MB for a shop four times that size. The bound
  // leaves such a shop room to grow twice over (some 440,000 lines); past it an answer
  // is no list a till can hold, since reading one takes its size several times over
  // (its bytes, its parse, its records) for a moment, and is refused unread.
  static constexpr qint64 kMaxListingBytes = 128LL * 1024 * 1024;
  struct Options {
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds uploadTimeout{120000};
    std::chrono::milliseconds signInTimeout{30000};  // sign-in and password reset
    qint64 maxListingBytes = kMaxListingBytes;
    qint64 maxRecordBytes = 4LL * 1024 * 1024;
  };

  // `secrets` holds the tokens; the preference store holds "user_json", but only when
  // the tokens are kept where they survive a restart.
  explicit ApiService(std::unique_ptr<SecretStore> secrets, Options options, QObject* parent = nullptr);
  ApiService(std::unique_ptr<SecretStore> secrets, QObject* parent = nullptr)
      : ApiService(std::move(secrets), Options{}, parent) {}
  ~ApiService() override;

  // The application's one instance (system keyring). Tests build their own instead.
  static ApiService& instance();

  // A status code is never a failure: callers examine it. Transport failures and the
  // time limit throw ApiException with a sentence for the user.
  [[nodiscard]] QCoro::Task<ApiResponse> get(QString path, std::optional<QueryMap> query = std::nullopt);
  // With headers of the caller's own (an If-None-Match).
  [[nodiscard]] QCoro::Task<ApiResponse> get(QString path, std::optional<QueryMap> query, HeaderList extraHeaders);
  [[nodiscard]] QCoro::Task<ApiResponse> post(QString path, Json body);
  // With headers of the caller's own besides the usual ones (an Idempotency-Key).
  [[nodiscard]] QCoro::Task<ApiResponse> post(QString path, Json body, HeaderList extraHeaders);
  [[nodiscard]] QCoro::Task<ApiResponse> put(QString path, Json body);
  [[nodiscard]] QCoro::Task<ApiResponse> del(QString path);
  [[nodiscard]] QCoro::Task<ApiResponse> del(QString path, HeaderList extraHeaders);
  // Multipart POST to "/photos/upload": the fields as text parts, the file as "file".
  [[nodiscard]] QCoro::Task<ApiResponse> postFile(FieldList fields, QString filePath);

  // No value on success, else the sentence for the user (the slow-server one when the
  // time limit passes). Never throws.
  [[nodiscard]] QCoro::Task<std::optional<QString>> signIn(QString email, QString password);
  // True only when the service answered 200 within the time limit. Never throws.
  [[nodiscard]] QCoro::Task<bool> resetPassword(QString email);
  // Never throws; what cannot be read stays as it was. A stored user without an access
  // token is not restored: nothing it asked for would be answered. Without a stored user
  // the keyring is not read at all (tokens left in the preference file by older builds
  // still move into it). Once a read has had its answers, later calls read nothing: the
  // session in memory is then the stored one, as every sign-in and sign-out since wrote
  // both (start-up reads it before the window, and the session notifier asks again). A
  // read the keyring did not answer is tried again by the next call.
  [[nodiscard]] QCoro::Task<void> loadSession();
  [[nodiscard]] QCoro::Task<void> signOut();
  [[nodiscard]] QCoro::Task<void> clearSession();

  [[nodiscard]] const std::optional<QString>& accessToken() const { return m_accessToken; }
  [[nodiscard]] const std::optional<QString>& refreshToken() const { return m_refreshToken; }
  [[nodiscard]] const std::optional<UserSession>& user() const { return m_user; }
  [[nodiscard]] SecretStore& secrets() { return *m_secrets; }

 private:
  using Headers = HeaderList;
  struct Call;  // one guarded call: whether it was abandoned, and its request under way

  [[nodiscard]] QCoro::Task<ApiResponse> request(QByteArray verb, QString path, std::optional<QueryMap> query,
                                                 std::optional<Json> body, Headers extraHeaders = {});
  [[nodiscard]] QCoro::Task<ApiResponse> guard(QString label, std::chrono::milliseconds limit,
                                               QCoro::Task<ApiResponse> work, std::shared_ptr<Call> call);
  // `work`'s answer, or TimeoutError when `limit` passes first: `call`'s request is then
  // aborted and the late answer dropped.
  [[nodiscard]] static QCoro::Task<ApiResponse> withinLimit(QCoro::Task<ApiResponse> work,
                                                            std::chrono::milliseconds limit,
                                                            std::shared_ptr<Call> call);
  [[nodiscard]] QCoro::Task<ApiResponse> jsonSequence(QByteArray verb, QString path, std::optional<QueryMap> query,
                                                      std::optional<Json> body, QString label, Headers extraHeaders,
                                                      std::shared_ptr<Call> call);
  [[nodiscard]] QCoro::Task<ApiResponse> uploadSequence(FieldList fields, QString filePath, QString label,
                                                        std::shared_ptr<Call> call);
  [[nodiscard]] QCoro::Task<ApiResponse> sendJson(QByteArray verb, QUrl url, Headers headers,
                                                  std::optional<Json> body, std::shared_ptr<Call> call);
  [[nodiscard]] QCoro::Task<ApiResponse> sendUpload(FieldList fields, QString filePath, std::shared_ptr<Call> call);
  // Whether the 401 of a request sent under `generation` may be answered by a refresh and
  // a repeat: only while that same session is still the current one.
  [[nodiscard]] bool sameSession(quint64 generation) const { return generation == m_generation; }
  [[nodiscard]] QCoro::Task<bool> tryRefresh();
  [[nodiscard]] QCoro::Task<void> saveSession(UserSession user, QString accessToken, QString refreshToken);
  [[nodiscard]] QCoro::Task<void> removeStoredSession();
  // Puts the stored access token back in step with memory after a session change
  // raced a refresh's write.
  [[nodiscard]] QCoro::Task<void> resyncStoredAccessToken();

  [[nodiscard]] static QUrl address(const QString& path, const std::optional<QueryMap>& query = std::nullopt);
  [[nodiscard]] static Headers baseHeaders();
  [[nodiscard]] Headers authHeaders(const Headers& extra = {}) const;
  [[nodiscard]] static QString errorFrom(const ApiResponse& response);
  static void log(const QString& label, const ApiResponse& response);
  [[noreturn]] static void rethrowMapped(const QString& label, std::exception_ptr failure);

  std::unique_ptr<SecretStore> m_secrets;
  Options m_options;
  // The network module's accesses, both made at the first request, or with the client
  // when the module is loaded already (network_module.h). Owned (children). m_network for listings; m_writes for writes and sign-in, a connection
  // pool of their own, so a sale never waits for a connection behind slow listings.
  [[nodiscard]] QObject* access(const net::NetworkApi& api, bool writes);
  QObject* m_network = nullptr;
  QObject* m_writes = nullptr;
  std::optional<QString> m_accessToken;
  std::optional<QString> m_refreshToken;
  std::optional<UserSession> m_user;
  // Bumped whenever a session begins or ends, so that a refresh or a restore that
  // started under another session drops its result.
  quint64 m_generation = 0;
  // The stored session has been read (see loadSession).
  bool m_sessionRead = false;
};

// The client that notifiers use; tests override it with one bound to a fake service.
extern const state::Provider<ApiService*> apiServiceProvider;

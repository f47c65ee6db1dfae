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

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

struct ApiResponse {
  int status = 0;
  QByteArray body;
  [[nodiscard]] QString text() const { return QString::fromUtf8(body); }
};

using QueryMap = std::vector<std::pair<QString, QString>>;
using FieldList = std::vector<std::pair<QString, QString>>;

class ApiService : public QObject {
  Q_OBJECT
 public:
  struct Options {
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds uploadTimeout{120000};
  };

  // `secrets` holds the tokens; the preference store holds "user_json".
  explicit ApiService(std::unique_ptr<SecretStore> secrets, Options options, QObject* parent = nullptr);
  ApiService(std::unique_ptr<SecretStore> secrets, QObject* parent = nullptr)
      : ApiService(std::move(secrets), Options{}, parent) {}
  ~ApiService() override;

  // The application's one instance (system keyring). Tests build their own instead.
  static ApiService& instance();

  [[nodiscard]] QCoro::Task<ApiResponse> get(QString path, std::optional<QueryMap> query = std::nullopt);
  [[nodiscard]] QCoro::Task<ApiResponse> post(QString path, Json body);
  [[nodiscard]] QCoro::Task<ApiResponse> put(QString path, Json body);
  [[nodiscard]] QCoro::Task<ApiResponse> del(QString path);
  [[nodiscard]] QCoro::Task<ApiResponse> postFile(FieldList fields, QString filePath);

  // No value on success, else the sentence for the user. Never throws.
  [[nodiscard]] QCoro::Task<std::optional<QString>> signIn(QString email, QString password);
  [[nodiscard]] QCoro::Task<bool> resetPassword(QString email);
  [[nodiscard]] QCoro::Task<void> loadSession();
  [[nodiscard]] QCoro::Task<void> signOut();
  [[nodiscard]] QCoro::Task<void> clearSession();

  [[nodiscard]] const std::optional<QString>& accessToken() const { return m_accessToken; }
  [[nodiscard]] const std::optional<QString>& refreshToken() const { return m_refreshToken; }
  [[nodiscard]] const std::optional<UserSession>& user() const { return m_user; }
  [[nodiscard]] SecretStore& secrets() { return *m_secrets; }

 private:
  class Impl;
  friend class Impl;
  std::unique_ptr<SecretStore> m_secrets;
  Options m_options;
  std::optional<QString> m_accessToken;
  std::optional<QString> m_refreshToken;
  std::optional<UserSession> m_user;
  std::unique_ptr<Impl> m_impl;
};

// The client that notifiers use; tests override it with one bound to a fake service.
extern const state::Provider<ApiService*> apiServiceProvider;

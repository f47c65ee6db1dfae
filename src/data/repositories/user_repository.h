#pragma once
// Reads and saves the signed-in user's profile record on the service.
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/models/user_model.h"

class ApiService;

using UserProfileStream = LifecycleAwarePollingStream<std::optional<UserModel>>;

inline constexpr std::chrono::milliseconds kUserProfilePollInterval{std::chrono::seconds(300)};

// A small value: copies share the same client. Its calls keep no reference to the
// repository itself, so one may be dropped while its calls are still on the way.
class UserRepository {
 public:
  // Not owned: `api` and `lifecycle` outlive every call and stream.
  explicit UserRepository(ApiService* api, LifecycleSource* lifecycle = nullptr,
                          std::chrono::milliseconds pollInterval = kUserProfilePollInterval)
      : m_api(api), m_lifecycle(lifecycle), m_pollInterval(pollInterval) {}

  // None for any status but 200, for a body without a "user" object, for a user object
  // that does not read, and for any failure on the way. Never throws, logs nothing.
  [[nodiscard]] QCoro::Task<std::optional<UserModel>> getUserProfile(QString userId) const;

  // One fetch when listened to, then one every poll interval while the application is
  // in the foreground, and one at once on each return to it.
  [[nodiscard]] std::unique_ptr<UserProfileStream> streamUserProfile(QString userId) const;

  // Whether the service took it (status 200). A profile made from the session is never
  // sent: it would overwrite the service's record with blanks. A transport failure
  // arrives as the client's ApiException.
  [[nodiscard]] QCoro::Task<bool> updateUserProfile(UserModel profile) const;

 private:
  ApiService* m_api;
  LifecycleSource* m_lifecycle;
  std::chrono::milliseconds m_pollInterval;
};

extern const state::Provider<UserRepository> userRepositoryProvider;

/*
 * Turns service replies about a user's record into an optional profile or a success flag. The
 * one-off fetch and the polled stream share one reading coroutine, so both give an empty value on
 * failure, while saving lets exceptions through.
 */
#include "data/repositories/user_repository.h"

#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/utils/log.h"

namespace {

// A free function taking its arguments by value: the coroutine frame owns the id and needs no
// repository after a suspension.
QCoro::Task<std::optional<UserModel>> fetchProfile(ApiService* api, QString userId) {
  try {
    const ApiResponse response = co_await api->get(ApiConstants::user(userId));
    if (response.status != 200) co_return std::nullopt;
    const Json body = json::parse(response.body);
    if (!body.is_object()) co_return std::nullopt;
    const auto user = body.find("user");
    // A 200 reply holding {"user": null} ends here, before fromJson sees it.
    if (user == body.end() || !user->is_object()) co_return std::nullopt;
    co_return UserModel::fromJson(*user);
  } catch (...) {
    // A profile that cannot be had counts as none; the caller falls back to the session.
    co_return std::nullopt;
  }
}

QCoro::Task<bool> saveProfile(ApiService* api, UserModel profile) {
  if (profile.isMadeFromSession()) {
    devlog::write(QStringLiteral("Profile not saved: it was made from the session, not fetched from the service"));
    co_return false;
  }
  const ApiResponse response = co_await api->put(ApiConstants::user(profile.id), profile.toJson());
  co_return response.status == 200;
}

}  // namespace

QCoro::Task<std::optional<UserModel>> UserRepository::getUserProfile(QString userId) const {
  return fetchProfile(m_api, std::move(userId));
}

std::unique_ptr<UserProfileStream> UserRepository::streamUserProfile(QString userId) const {
  // Captures copies rather than this, so the stream can outlive the repository.
  return lifecycleAwarePollingStream<std::optional<UserModel>>(
      m_lifecycle, [api = m_api, userId] { return fetchProfile(api, userId); }, m_pollInterval);
}

QCoro::Task<bool> UserRepository::updateUserProfile(UserModel profile) const {
  return saveProfile(m_api, std::move(profile));
}

// No interval is passed, so streams made here poll every 300 seconds.
const state::Provider<UserRepository> userRepositoryProvider{
    "userRepository",
    [](state::Ref& ref) { return UserRepository(ref.watch(apiServiceProvider), ref.watch(lifecycleSourceProvider)); }};

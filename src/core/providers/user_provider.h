#pragma once
// The signed-in user's profile as the shell shows it, and saving an edited profile.
//
//   * `currentUserProfileProvider`: follows the session. Without a signed-in user (or
//     while the stored session is still being read) it holds no profile at once. With
//     one it polls the user's record through UserRepository and completes each answer
//     from the session, so the shell always has a name: when the service gives nothing
//     the profile is made from the session alone (and marked so; see UserModel).
//     Invalidate it to fetch again. Disposed when nothing watches it.
//   * `userProfileProvider`: UserProfileNotifier, kept for the run; `updateProfile`
//     saves and leaves the failure sentence in its state.
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/models/user_session.h"
#include "core/state/provider.h"
#include "data/models/user_model.h"
#include "data/repositories/user_repository.h"

inline const QString kProfileUpdateFailedSentence = QStringLiteral("Failed to update your profile. Please try again.");

struct CurrentUserProfileState {
  bool isLoading = true;  // a session is there and its first answer has not come yet
  std::optional<UserModel> profile;
};

class CurrentUserProfileNotifier : public state::StateNotifier<CurrentUserProfileState> {
  Q_OBJECT
 public:
  // No session: no profile.
  CurrentUserProfileNotifier();
  CurrentUserProfileNotifier(const UserRepository& repository, UserSession session);
  ~CurrentUserProfileNotifier() override;
  void dispose() override;

 private:
  void publish(std::optional<UserModel> fetched);

  UserSession m_session;
  std::unique_ptr<UserProfileStream> m_stream;
};

extern const state::Provider<CurrentUserProfileNotifier> currentUserProfileProvider;

struct UserProfileState {
  std::optional<QString> errorMessage;
};

class UserProfileNotifier : public state::StateNotifier<UserProfileState> {
  Q_OBJECT
 public:
  explicit UserProfileNotifier(UserRepository repository);

  // True only when the service answered 200. Otherwise false, with the failure
  // sentence (or the client's sentence for a failure on the way) in the state. Does not
  // refresh currentUserProfileProvider.
  [[nodiscard]] QCoro::Task<bool> updateProfile(UserModel profile);

 private:
  UserRepository m_repository;
};

extern const state::Provider<UserProfileNotifier> userProfileProvider;

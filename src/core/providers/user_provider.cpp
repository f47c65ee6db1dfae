/*
 * Builds the profile shown for the session's user and saves edits to it. Each answer or error of
 * the repository's stream goes through publish, where completeFromSession fills gaps from the
 * session before the state changes. Saving is separate: updateProfile calls the repository
 * directly and sets only its own error state.
 */
#include "core/providers/user_provider.h"

#include "core/providers/auth_provider.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"

namespace {

// The service leaves gaps (or gives nothing); the session fills them.
UserModel completeFromSession(std::optional<UserModel> fetched, const UserSession& session) {
  const QString email = fetched && !fetched->email.isEmpty() ? fetched->email : session.email;

  QString name;
  if (fetched && !fetched->name.isEmpty()) {
    name = fetched->name;
  } else if (session.name && !session.name->isEmpty()) {
    name = *session.name;
  } else {
    // "@example.com" has no name in front of the at sign; "User" reads better than "".
    const int at = email.indexOf(QLatin1Char('@'));
    name = at > 0 ? email.left(at) : QStringLiteral("User");
  }

  if (!fetched) return UserModel::madeFromSession(session.id, name, email);

  std::optional<QString> picture;
  if (fetched->image && !fetched->image->isEmpty()) {
    picture = fetched->image;
  } else if (fetched->photoUrl && !fetched->photoUrl->isEmpty()) {
    picture = fetched->photoUrl;
  }
  // Moves the record out, so name, email and picture have to be taken from it first. Other fields
  // stay as fetched, and so does image when neither picture field has text.
  UserModel profile = std::move(*fetched);
  profile.name = name;
  profile.email = email;
  if (picture) profile.image = picture;
  return profile;
}

}  // namespace

// ---- CurrentUserProfileNotifier ------------------------------------------------------

CurrentUserProfileNotifier::CurrentUserProfileNotifier()
    : StateNotifier(CurrentUserProfileState{.isLoading = false, .profile = std::nullopt}) {}

// isLoading stays true until the first publish. The stream is opened with m_session.id because
// session is already moved from, which relies on m_session being declared before m_stream.
CurrentUserProfileNotifier::CurrentUserProfileNotifier(const UserRepository& repository, UserSession session)
    : StateNotifier(CurrentUserProfileState{}),
      m_session(std::move(session)),
      m_stream(repository.streamUserProfile(m_session.id)) {
  // The stream is ours and cancelled before we go, so its callbacks never outlive us.
  m_stream->listen([this](std::optional<UserModel> fetched) { publish(std::move(fetched)); },
                   [this](std::exception_ptr) { publish(std::nullopt); });
}

CurrentUserProfileNotifier::~CurrentUserProfileNotifier() {
  if (m_stream) m_stream->cancel();
}

// Cancels before the base class disposes, so no stream callback sets state afterwards. The
// destructor cancels again; m_stream is null when there is no session.
void CurrentUserProfileNotifier::dispose() {
  if (m_stream) m_stream->cancel();
  StateNotifier::dispose();
}

void CurrentUserProfileNotifier::publish(std::optional<UserModel> fetched) {
  setState(CurrentUserProfileState{.isLoading = false, .profile = completeFromSession(std::move(fetched), m_session)});
}

const state::Provider<CurrentUserProfileNotifier> currentUserProfileProvider{
    "currentUserProfile",
    [](state::Ref& ref) {
      const SessionState& session = ref.watch(authStateProvider).state();
      if (!session.loaded || !session.user) return std::make_unique<CurrentUserProfileNotifier>();
      return std::make_unique<CurrentUserProfileNotifier>(ref.watch(userRepositoryProvider), *session.user);
    },
    state::Lifetime::AutoDispose};

// ---- UserProfileNotifier -------------------------------------------------------------

UserProfileNotifier::UserProfileNotifier(UserRepository repository)
    : StateNotifier(UserProfileState{}), m_repository(repository) {}

QCoro::Task<bool> UserProfileNotifier::updateProfile(UserModel profile) {
  // Taken before the wait, as the notifier may be gone when the save ends; the state is then left
  // alone, but the caller still gets the result.
  auto alive = guard();
  // Drops the sentence of an earlier failure; on success nothing more is set.
  setState(UserProfileState{});
  bool saved = false;
  std::optional<QString> error;
  try {
    saved = co_await m_repository.updateUserProfile(std::move(profile));
    if (!saved) error = kProfileUpdateFailedSentence;
  } catch (...) {
    devlog::write(QStringLiteral("Profile update failed: ") + async::describeCurrent());
    error = friendlyError(std::current_exception(), kProfileUpdateFailedSentence);
  }
  if (alive && error) setState(UserProfileState{error});
  co_return saved;
}

const state::Provider<UserProfileNotifier> userProfileProvider{
    "userProfile",
    [](state::Ref& ref) { return std::make_unique<UserProfileNotifier>(ref.watch(userRepositoryProvider)); }};

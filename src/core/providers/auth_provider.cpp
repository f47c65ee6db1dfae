/*
 * Runs sign-in, sign-out and password reset against the service and carries the resulting session
 * to the state that shows it. AuthNotifier awaits the client, then pushes the user or none through
 * the shared SessionChannel; SessionNotifier, subscribed from its constructor, turns each push
 * into a new SessionState. Both get the same channel from their container, so neither needs to
 * know the other. The coroutines take a guard before their first await and check it afterwards,
 * since the notifier may be gone when the answer comes.
 */
#include "core/providers/auth_provider.h"

#include "core/services/api_service.h"
#include "core/services/pin_service.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/friendly_error.h"

#include <functional>
#include <map>

// The sign-in and sign-out announcements, one channel per container: AuthNotifier
// pushes, SessionNotifier listens. A push that nobody hears is lost.
class SessionChannel : public state::NotifierBase {
 public:
  using Listener = std::function<void(const std::optional<UserSession>&)>;

  // Ids start at 1, which leaves 0 free as SessionNotifier's mark for not subscribed.
  int subscribe(Listener l) {
    m_listeners.emplace(++m_nextId, std::move(l));
    return m_nextId;
  }
  void unsubscribe(int id) { m_listeners.erase(id); }
  void push(const std::optional<UserSession>& user) {
    auto listeners = m_listeners;  // a listener may unsubscribe while it runs
    for (auto& [id, l] : listeners) {
      // The id is looked up again in the live map, so a listener removed by an earlier one in the
      // same push is skipped and the object it captured is not touched after it is gone.
      if (m_listeners.count(id)) l(user);
    }
  }

 private:
  std::map<int, Listener> m_listeners;
  int m_nextId = 0;
};

namespace {

const state::Provider<SessionChannel> sessionChannelProvider{
    "sessionChannel", [](state::Ref&) { return std::make_unique<SessionChannel>(); }};

const QString kResetFailedSentence = QStringLiteral("Failed to send reset link. Please try again.");

}  // namespace

const state::Provider<AuthNotifier> authProvider{"auth", [](state::Ref& ref) {
                                                   return std::make_unique<AuthNotifier>(
                                                       ref.read(apiServiceProvider), &ref.read(sessionChannelProvider));
                                                 }};

const state::Provider<SessionNotifier> authStateProvider{
    "authState", [](state::Ref& ref) {
      return std::make_unique<SessionNotifier>(ref.read(apiServiceProvider), &ref.read(sessionChannelProvider));
    }};

// ---- AuthNotifier -------------------------------------------------------------------

AuthNotifier::AuthNotifier(ApiService* api, SessionChannel* channel)
    : StateNotifier(AuthState{}), m_api(api), m_channel(channel) {}

QCoro::Task<void> AuthNotifier::signIn(QString email, QString password) {
  auto alive = guard();
  setState(AuthState{true, std::nullopt});
  std::optional<QString> failure;
  try {
    // An empty result means signed in; otherwise it holds the sentence to show.
    failure = co_await m_api->signIn(email, password);
  } catch (const std::exception& e) {
    // The client reports through its sentence; this only keeps the page from spinning.
    failure = friendlyError(e, kUnreachableSentence);
  }
  if (!alive) co_return;
  if (failure) {
    setState(AuthState{false, failure});
    co_return;
  }
  // The session goes out first, so the gate has moved on before the button wakes up.
  if (m_channel) m_channel->push(m_api->user());
  setState(AuthState{false, std::nullopt});
}

QCoro::Task<void> AuthNotifier::signOut() {
  auto alive = guard();
  QCoro::Task<void> request = m_api->signOut();
  // The failure is held in the outcome instead of thrown here, so the push below still runs before
  // it is rethrown.
  const async::Outcome<void> signedOut = co_await async::attempt(std::move(request));
  if (alive && m_channel) m_channel->push(std::nullopt);
  signedOut.rethrowIfFailed();
}

QCoro::Task<void> AuthNotifier::signOutAndClearPin() {
  auto alive = guard();
  co_await PinService().clearPin();
  if (!alive) co_return;
  co_await signOut();
}

QCoro::Task<bool> AuthNotifier::resetPassword(QString email) {
  auto alive = guard();
  setState(AuthState{true, std::nullopt});
  const bool accepted = co_await m_api->resetPassword(email);
  // The answer still goes to the caller when the notifier is gone; only the state update is
  // dropped.
  if (!alive) co_return accepted;
  setState(AuthState{false, accepted ? std::nullopt : std::optional<QString>(kResetFailedSentence)});
  co_return accepted;
}

// Loading is carried over, so dismissing an error during a running request does not end its busy
// state.
void AuthNotifier::clearError() { setState(AuthState{state().isLoading, std::nullopt}); }

// ---- SessionNotifier ----------------------------------------------------------------

SessionNotifier::SessionNotifier(ApiService* api, SessionChannel* channel)
    : StateNotifier(SessionState{}), m_api(api), m_channel(channel) {
  // Listening starts before the restore, so nothing said while it reads is missed.
  if (m_channel) m_listenerId = m_channel->subscribe([this](const std::optional<UserSession>& user) { onPushed(user); });
  async::start(restore(), QStringLiteral("Session restore"));
}

SessionNotifier::~SessionNotifier() {
  if (m_channel && m_listenerId) m_channel->unsubscribe(m_listenerId);
}

void SessionNotifier::dispose() {
  if (m_channel && m_listenerId) m_channel->unsubscribe(m_listenerId);
  // Zero tells the destructor that the listener is already removed.
  m_listenerId = 0;
  StateNotifier::dispose();
}

QCoro::Task<void> SessionNotifier::restore() {
  auto alive = guard();
  co_await m_api->loadSession();
  if (!alive) co_return;
  // A sign-in or sign-out during the read is newer than anything stored.
  if (m_pushed) co_return;
  setState(SessionState{true, m_api->user()});
}

void SessionNotifier::onPushed(std::optional<UserSession> user) {
  // Set before the state changes, so a restore() still waiting for storage finds it and drops what
  // it read.
  m_pushed = true;
  setState(SessionState{true, std::move(user)});
}

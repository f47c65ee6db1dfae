#pragma once
// The signed-in user as the rest of the application sees it.
//
//   * `authProvider`: AuthNotifier runs sign-in, sign-out (with or without clearing the
//     PIN) and the password-reset request, and keeps the sign-in pages' AuthState.
//   * `authStateProvider`: SessionNotifier, the current session. It starts not loaded,
//     restores the stored session, then takes every sign-in (the user) and sign-out
//     (none) as it happens; each of them is a new state, even an equal one, so the gate
//     and the group state hear of every one. A sign-in or sign-out that lands while the
//     stored session is still being read wins over what was stored.
#include "core/models/user_session.h"
#include "core/state/provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class ApiService;
class SessionChannel;

struct AuthState {
  bool isLoading = false;
  std::optional<QString> errorMessage;

  bool operator==(const AuthState&) const = default;
};

class AuthNotifier : public state::StateNotifier<AuthState> {
  Q_OBJECT
 public:
  AuthNotifier(ApiService* api, SessionChannel* channel);

  // Never throws: a failure ends up as the error text.
  [[nodiscard]] QCoro::Task<void> signIn(QString email, QString password);
  // Forgets and removes the stored session, then announces none. A storage failure
  // still announces none (the client has already forgotten the user), then throws.
  [[nodiscard]] QCoro::Task<void> signOut();
  // Clears the PIN first; when that fails the user stays signed in and it throws.
  [[nodiscard]] QCoro::Task<void> signOutAndClearPin();
  // True when the reset link request was accepted.
  [[nodiscard]] QCoro::Task<bool> resetPassword(QString email);
  void clearError();

 private:
  ApiService* m_api;  // Not owned.
  QPointer<SessionChannel> m_channel;
};

struct SessionState {
  bool loaded = false;  // false until the stored session has been read
  std::optional<UserSession> user;
  bool operator==(const SessionState&) const = default;
};

class SessionNotifier : public state::StateNotifier<SessionState> {
  Q_OBJECT
 public:
  SessionNotifier(ApiService* api, SessionChannel* channel);
  ~SessionNotifier() override;
  void dispose() override;

 private:
  [[nodiscard]] QCoro::Task<void> restore();
  void onPushed(std::optional<UserSession> user);

  ApiService* m_api;  // Not owned.
  QPointer<SessionChannel> m_channel;
  int m_listenerId = 0;
  bool m_pushed = false;
};

extern const state::Provider<AuthNotifier> authProvider;
extern const state::Provider<SessionNotifier> authStateProvider;

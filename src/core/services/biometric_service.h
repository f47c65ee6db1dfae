#pragma once
// Windows Hello for the PIN page: whether it can be used here, and one verification.
// Never fails: every failure becomes false after one log line.
#include "core/state/provider.h"
#include "platform/user_verifier.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class BiometricService {
 public:
  explicit BiometricService(std::unique_ptr<UserVerifier> verifier);
  ~BiometricService();
  BiometricService(const BiometricService&) = delete;
  BiometricService& operator=(const BiometricService&) = delete;

  // Over this platform's verifier.
  static BiometricService& instance();

  [[nodiscard]] QCoro::Task<bool> isAvailable();
  // True when the user was verified; a cancelled verification is false without a log line.
  [[nodiscard]] QCoro::Task<bool> authenticate(std::optional<QString> reason = std::nullopt);

  [[nodiscard]] static QString defaultReason() { return QStringLiteral("Unlock Varnok with Windows Hello"); }

 private:
  std::unique_ptr<UserVerifier> m_verifier;
};

// The service the PIN page uses; tests override it with one over a ScriptedUserVerifier.
extern const state::Provider<BiometricService*> biometricServiceProvider;

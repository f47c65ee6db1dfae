/*
 * Turns the platform verifier's answers and exceptions into plain booleans. Both coroutines carry
 * a caught exception out of the handler, log its text through textOf and return false, so a caller
 * sees no difference between a refusal and a failure. The service must outlive a running call, as
 * isAvailable reads m_verifier again after its first wait.
 */
#include "core/services/biometric_service.h"

#include "core/utils/log.h"

const state::Provider<BiometricService*> biometricServiceProvider{
    "biometricService", [](state::Ref&) -> BiometricService* { return &BiometricService::instance(); }};

namespace {

// Rethrows to get at the message, so the pointer must not be null.
QString textOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

}  // namespace

BiometricService::BiometricService(std::unique_ptr<UserVerifier> verifier) : m_verifier(std::move(verifier)) {}
BiometricService::~BiometricService() = default;

BiometricService& BiometricService::instance() {
  static BiometricService s_instance(makePlatformUserVerifier());
  return s_instance;
}

QCoro::Task<bool> BiometricService::isAvailable() {
  std::exception_ptr error;
  try {
    // Either answer is enough; the second question is asked only after a no, and not when the
    // first throws.
    if (co_await m_verifier->isSupported()) co_return true;
    co_return co_await m_verifier->canCheckBiometrics();
  } catch (...) {
    error = std::current_exception();
  }
  devlog::write(QStringLiteral("Biometric availability check failed: ") + textOf(error));
  co_return false;
}

QCoro::Task<bool> BiometricService::authenticate(std::optional<QString> reason) {
  std::exception_ptr error;
  try {
    const auto outcome = co_await m_verifier->verify(reason.value_or(defaultReason()));
    switch (outcome.result) {
      case UserVerifier::Result::Verified:
        co_return true;
      case UserVerifier::Result::Cancelled:
        co_return false;
      case UserVerifier::Result::Failed:
        devlog::write(QStringLiteral("Biometric authentication failed: ") + outcome.message);
        co_return false;
    }
    co_return false;
  } catch (...) {
    error = std::current_exception();
  }
  devlog::write(QStringLiteral("Biometric authentication failed: ") + textOf(error));
  co_return false;
}

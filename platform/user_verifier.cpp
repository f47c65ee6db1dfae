/*
 * Supplies a verifier that refuses everything and a scripted one that replays prepared answers.
 * The scripted one takes one queued step per verification, while its two availability questions
 * leave the queue alone.
 */
#include "platform/user_verifier.h"

#include <stdexcept>

namespace {

// No user verification on this platform: nothing to offer, nothing to verify with.
class UnavailableUserVerifier : public UserVerifier {
 public:
  QCoro::Task<bool> isSupported() override { co_return false; }
  QCoro::Task<bool> canCheckBiometrics() override { co_return false; }
  QCoro::Task<Outcome> verify(QString) override {
    co_return Outcome{Result::Failed, QStringLiteral("user verification is not available on this system")};
  }
};

}  // namespace

std::unique_ptr<UserVerifier> makePlatformUserVerifier() { return std::make_unique<UnavailableUserVerifier>(); }

QCoro::Task<bool> ScriptedUserVerifier::isSupported() {
  // Thrown inside a coroutine, so the caller meets the exception when awaiting the task.
  if (m_availabilityFailure) throw std::runtime_error(m_availabilityFailure->toStdString());
  co_return m_supported;
}

QCoro::Task<bool> ScriptedUserVerifier::canCheckBiometrics() {
  if (m_availabilityFailure) throw std::runtime_error(m_availabilityFailure->toStdString());
  co_return m_canCheckBiometrics;
}

QCoro::Task<UserVerifier::Outcome> ScriptedUserVerifier::verify(QString reason) {
  // Counted before the step is looked at, so verifications that throw count too.
  ++m_verifyCount;
  m_lastReason = reason;
  if (m_steps.empty()) co_return Outcome{Result::Verified, {}};
  // The step leaves the queue before it can throw, so a failure is used up once.
  Step next = std::move(m_steps.front());
  m_steps.pop_front();
  if (next.thrown) throw std::runtime_error(next.thrown->toStdString());
  co_return next.outcome;
}

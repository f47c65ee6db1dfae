#pragma once
// The operating system's user verification (Windows Hello, once a backend exists). A verification
// accepts every means the platform offers (face, fingerprint, its own PIN) and shows no
// error dialogs of the platform's own; the caller reports the outcome.
#include <QCoroTask>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

class UserVerifier {
 public:
  enum class Result { Verified, Cancelled, Failed };
  struct Outcome {
    Result result = Result::Failed;
    QString message;  // What went wrong, for the log; empty unless Failed.
  };

  virtual ~UserVerifier() = default;
  // Both may throw std::runtime_error when the platform cannot be asked.
  [[nodiscard]] virtual QCoro::Task<bool> isSupported() = 0;
  [[nodiscard]] virtual QCoro::Task<bool> canCheckBiometrics() = 0;
  [[nodiscard]] virtual QCoro::Task<Outcome> verify(QString reason) = 0;
};

// The backend of this platform. Where the system offers no user verification it
// reports "not available".
[[nodiscard]] std::unique_ptr<UserVerifier> makePlatformUserVerifier();

// Tests: answers as scripted, and remembers what it was asked.
class ScriptedUserVerifier : public UserVerifier {
 public:
  QCoro::Task<bool> isSupported() override;
  QCoro::Task<bool> canCheckBiometrics() override;
  QCoro::Task<Outcome> verify(QString reason) override;

  void setSupported(bool v) { m_supported = v; }
  void setCanCheckBiometrics(bool v) { m_canCheckBiometrics = v; }
  // The availability questions throw this text while it is set.
  void setAvailabilityFailure(std::optional<QString> message) { m_availabilityFailure = std::move(message); }
  // Outcomes for the next verifications, in order; once used up every one is Verified.
  void queueOutcome(Outcome outcome) { m_steps.push_back(Step{std::move(outcome), std::nullopt}); }
  // A verification that throws this text (a platform call that failed outright).
  void queueThrow(QString message) { m_steps.push_back(Step{Outcome{}, std::move(message)}); }

  [[nodiscard]] int verifyCount() const { return m_verifyCount; }
  [[nodiscard]] const QString& lastReason() const { return m_lastReason; }

 private:
  bool m_supported = true;
  bool m_canCheckBiometrics = true;
  std::optional<QString> m_availabilityFailure;
  struct Step {
    Outcome outcome;
    std::optional<QString> thrown;
  };
  std::deque<Step> m_steps;
  int m_verifyCount = 0;
  QString m_lastReason;
};

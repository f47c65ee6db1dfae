#pragma once
// Repeated wrong passwords are slowed down: after a few failed sign-ins for one account,
// or more from one address, within a window, further tries are refused with 429 until the
// oldest failure leaves the window. Tries still being checked count as failures, so a
// burst sent at once is held like one sent in turn. A right password clears its account.
#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

namespace service {

struct SignInLimits {
  int perAccount = 5;
  int perAddress = 20;
  std::chrono::seconds window{5 * 60};
};

class SignInGuard {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SignInGuard(SignInLimits limits = {}) : m_limits(limits) {}

  // Starts a try, or says how long to wait when there have been too many; a started try
  // is ended with finish(): right or wrong password, or nothing when the check itself
  // failed and says nothing about the password.
  [[nodiscard]] std::optional<std::chrono::seconds> begin(const QString& address, const QString& account);
  void finish(const QString& address, const QString& account, std::optional<bool> rightPassword);

 private:
  struct Record {
    std::deque<Clock::time_point> failures;
    int inFlight = 0;
  };
  void forgetOld(Record& record, Clock::time_point now) const;
  [[nodiscard]] std::optional<std::chrono::seconds> waitFor(Record& record, int limit, Clock::time_point now) const;
  void prune(Clock::time_point now);

  SignInLimits m_limits;
  std::mutex m_lock;
  QHash<QString, Record> m_accounts;
  QHash<QString, Record> m_addresses;
};

}  // namespace service

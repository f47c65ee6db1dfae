/*
 * Counts failed sign-ins per address and per case-folded account, and refuses a try when either
 * count is at its limit. begin() reserves a place in both records and finish() releases it, adding
 * a failure to both if the password was wrong. The lock is held within each call but not between
 * them, so the password check itself runs unlocked. A started try must be finished, or its place
 * stays taken.
 */
#include "sign_in_guard.h"

namespace service {

void SignInGuard::forgetOld(Record& record, Clock::time_point now) const {
  while (!record.failures.empty() && now - record.failures.front() >= m_limits.window) record.failures.pop_front();
}

std::optional<std::chrono::seconds> SignInGuard::waitFor(Record& record, int limit, Clock::time_point now) const {
  forgetOld(record, now);
  // With a limit of 5, three failures and two tries in flight already refuse the next.
  if (int(record.failures.size()) + record.inFlight < limit) return std::nullopt;
  // Tries in flight have no time yet: until they end, the whole window is the wait.
  const auto until = record.failures.empty() ? now + m_limits.window : record.failures.front() + m_limits.window;
  // Rounded up so that waiting the given time is enough: 1.2 seconds left gives 2.
  return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(until - now));
}

void SignInGuard::prune(Clock::time_point now) {
  // Addresses and accounts tried once and never again would otherwise pile up.
  for (auto* records : {&m_accounts, &m_addresses}) {
    for (auto it = records->begin(); it != records->end();) {
      forgetOld(*it, now);
      // A record with a try in flight is kept even without failures, because finish() still has to
      // lower its count.
      it = it->failures.empty() && it->inFlight == 0 ? records->erase(it) : std::next(it);
    }
  }
}

std::optional<std::chrono::seconds> SignInGuard::begin(const QString& address, const QString& account) {
  std::lock_guard lock(m_lock);
  const auto now = Clock::now();
  if (m_accounts.size() + m_addresses.size() > 10'000) prune(now);
  const QString key = account.toCaseFolded();
  // The references point into two different hashes, so inserting the account cannot invalidate the
  // address record. Pruning erases entries and therefore has to come before both.
  Record& byAddress = m_addresses[address];
  Record& byAccount = m_accounts[key];
  // Both limits are tested before either count rises, so a refused try holds no place and needs no
  // finish().
  const auto a = waitFor(byAddress, m_limits.perAddress, now);
  const auto b = waitFor(byAccount, m_limits.perAccount, now);
  if (a || b) return std::max(a.value_or(std::chrono::seconds(0)), b.value_or(std::chrono::seconds(0)));
  ++byAddress.inFlight;
  ++byAccount.inFlight;
  return std::nullopt;
}

void SignInGuard::finish(const QString& address, const QString& account, std::optional<bool> rightPassword) {
  std::lock_guard lock(m_lock);
  const auto now = Clock::now();
  Record& byAddress = m_addresses[address];
  Record& byAccount = m_accounts[account.toCaseFolded()];
  byAddress.inFlight = std::max(0, byAddress.inFlight - 1);
  byAccount.inFlight = std::max(0, byAccount.inFlight - 1);
  if (!rightPassword) return;
  if (*rightPassword) {
    // The address keeps its failures, so signing in to one account does not reset the count for
    // tries on others.
    byAccount.failures.clear();
  } else {
    byAddress.failures.push_back(now);
    byAccount.failures.push_back(now);
  }
}

}  // namespace service

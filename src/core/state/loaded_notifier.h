#pragma once
// State that is loaded, not listed: one answer of the service (a report, a summary) that
// the notifier fetches when it is made and again on refresh(), shown as loading, data or
// error. Record lists have their own bases (data/repositories/record_notifier.h).
//
// `load(fetch, settle, failed)` runs one load. `fetch` is awaited; `failed`, when given,
// sees every failure, even of a load that no longer counts (to write its log line). Then
// `settle` gets the outcome, unless the notifier was disposed meanwhile (its page was
// left, the group switched) or a newer load began after this one: the newest load's answer
// is the one shown, however the answers arrive. The notifier marks its state as loading
// itself before calling load; load never throws.
//
//   QCoro::Task<void> DashboardNotifier::fetch() {
//     update([](DashboardState& s) { s.isLoading = true; });
//     auto loading = load(m_api.fetchDashboard(*m_groupId),
//                         [this](async::Outcome<DashboardData> answer) { setState(stateFor(answer)); },
//                         &logUnlessRefused);
//     co_await std::move(loading);
//   }
//
// Name the load before awaiting it, as above: GCC 12 destroys the temporaries of a
// co_await expression twice, and `failed` is a std::function made in that expression.
//
// A fetch that must read its answer before it counts (decoding may fail too) is a free
// coroutine that fetches and reads, so a failed read is the load's failure.
#include "core/state/provider.h"
#include "core/utils/attempt.h"

#include <QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

namespace state {

// Sees a load's failure (to write it to the log), whether the load still counts or not.
using FailureSeen = std::function<void(const std::exception_ptr&)>;

template <class S>
class LoadedNotifier : public StateNotifier<S> {
 public:
  using StateNotifier<S>::StateNotifier;

 protected:
  template <class T, class Settle>
    requires std::invocable<Settle&, async::Outcome<T>>
  QCoro::Task<void> load(QCoro::Task<T> fetch, Settle settle, FailureSeen failed = {}) {
    const quint64 ticket = ++m_latestLoad;
    auto alive = this->guard();
    async::Outcome<T> outcome = co_await async::attempt(std::move(fetch));
    if (!outcome.ok() && failed) failed(outcome.failure());
    if (!alive || ticket != m_latestLoad) co_return;
    settle(std::move(outcome));
  }

 private:
  quint64 m_latestLoad = 0;
};

}  // namespace state

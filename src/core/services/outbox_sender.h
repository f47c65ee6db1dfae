#pragma once
// Posts the rows of the RecordOutbox, oldest first per user and group, each with the
// header "Idempotency-Key: <record id>" so that a repeat after a lost answer is taken
// once by the service.
//
//   * 2xx: sent.
//   * No connection, time limit, 5xx, 408, 429: kept pending; that group's queue stops
//     (order is kept) and the sender tries again after a delay that starts at
//     `Options::firstRetry`, doubles with each failure in a row and stops growing at
//     `Options::maxRetry`; also at once at start-up, on every sign-in and whenever the
//     window comes back to the foreground.
//   * 401 after the client's own token refresh: the user's rows wait for that user's
//     next sign-in.
//   * Any other 4xx: refused, with the service's "error" text; the queue goes on.
//
// Rows go out only while their own user is signed in, with that user's session; the
// rows of everyone else stay where they are.
#include "core/state/provider.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

class ApiService;
class LifecycleSource;
class QTimer;
class RecordOutbox;
struct OutboxEntry;
struct OutboxRecord;

namespace outbox {

// A row the service answered with a failure this many times in a row no longer holds
// back the rows of other records behind it (rows of its own record still wait).
inline constexpr int kAttemptsBeforeStepping = 3;
// The record a row is about: a removal row ("delete:<id>") belongs to the record it removes.
[[nodiscard]] QString recordOf(const OutboxRecord& row);
// Whether a row that failed `attempts` times, the last with `status` (0: no answer),
// still holds back the rows behind it.
[[nodiscard]] bool holdsBackOthers(int attempts, int status);
// The wait before the next try after `failures` failures in a row (1 or more).
[[nodiscard]] std::chrono::milliseconds retryDelay(int failures, std::chrono::milliseconds first,
                                                   std::chrono::milliseconds cap);

enum class Outcome { Sent, Refused, Retry, SignInNeeded };
// What an answer's status means for a row.
[[nodiscard]] Outcome outcomeOf(int status);

}  // namespace outbox

class OutboxSender : public state::NotifierBase {
  Q_OBJECT
 public:
  struct Options {
    std::chrono::milliseconds firstRetry{std::chrono::seconds(3)};
    std::chrono::milliseconds maxRetry{std::chrono::minutes(5)};
  };

  // None of them is owned; `lifecycle` may be null.
  OutboxSender(RecordOutbox* outbox, ApiService* api, LifecycleSource* lifecycle, Options options,
               QObject* parent = nullptr);
  OutboxSender(RecordOutbox* outbox, ApiService* api, LifecycleSource* lifecycle, QObject* parent = nullptr)
      : OutboxSender(outbox, api, lifecycle, Options{}, parent) {}
  ~OutboxSender() override;
  void dispose() override;

  // Sends what the signed-in user may send now. A call while a pass runs makes that
  // pass look again before it ends.
  void kick();
  // A session began (a sign-in or a restored session): lifts that user's sign-in hold,
  // then sends.
  void signedIn(const QString& userId);
  // Calls signedIn for every session that authStateProvider of `container` announces.
  void followSessions(state::ProviderContainer& container);

  [[nodiscard]] bool isSending() const { return m_sending; }
  [[nodiscard]] bool isRetryScheduled() const;
  [[nodiscard]] int failuresInARow() const { return m_failures; }
  [[nodiscard]] bool isWaitingForSignIn(const QString& userId) const { return m_heldUsers.contains(userId); }

 Q_SIGNALS:
  // A pass has ended: nothing more can be sent until the next trigger.
  void idle();

 private:
  [[nodiscard]] QCoro::Task<void> drain();
  [[nodiscard]] QCoro::Task<outbox::Outcome> sendOne(OutboxEntry entry);
  void scheduleRetry();

  QPointer<RecordOutbox> m_outbox;
  QPointer<ApiService> m_api;
  Options m_options;
  QTimer* m_retryTimer;  // Owned (child).
  QSet<QString> m_heldUsers;
  int m_failures = 0;
  bool m_sending = false;
  bool m_again = false;
  state::ProviderSubscription m_session;
};

// The application's sender. Reading it starts it: it follows the session (every sign-in
// sends) and the window (every return to the foreground sends).
extern const state::Provider<OutboxSender> outboxSenderProvider;

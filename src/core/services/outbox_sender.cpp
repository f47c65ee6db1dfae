#include "core/services/outbox_sender.h"

#include "core/providers/auth_provider.h"
#include "core/services/api_service.h"
#include "core/services/record_outbox.h"
#include "core/utils/async.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "core/utils/log.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

const state::Provider<OutboxSender> outboxSenderProvider{"outboxSender", [](state::Ref& ref) {
  auto sender = std::make_unique<OutboxSender>(ref.read(recordOutboxProvider), ref.read(apiServiceProvider),
                                               ref.read(lifecycleSourceProvider));
  sender->followSessions(ref.container());
  return sender;
}};

namespace outbox {

std::chrono::milliseconds retryDelay(int failures, std::chrono::milliseconds first, std::chrono::milliseconds cap) {
  std::chrono::milliseconds delay = first;
  for (int i = 1; i < failures && delay < cap; ++i) delay *= 2;
  return std::min(delay, cap);
}

Outcome outcomeOf(int status) {
  if (status >= 200 && status < 300) return Outcome::Sent;
  if (status == 401) return Outcome::SignInNeeded;
  if (status == 408 || status == 429 || status >= 500) return Outcome::Retry;
  if (status >= 400) return Outcome::Refused;
  // 1xx and 3xx never end a post here; try again later.
  return Outcome::Retry;
}

QString recordOf(const OutboxRecord& row) {
  static const QString kDelete = QStringLiteral("delete:");
  return row.id.startsWith(kDelete) ? row.id.mid(kDelete.size()) : row.id;
}

bool holdsBackOthers(int attempts, int status) {
  // No answer at all: the service is out of reach, and every row behind would fail too.
  if (status <= 0) return true;
  return attempts < kAttemptsBeforeStepping;
}

}  // namespace outbox

namespace {

// The service's "error" text, else the body as it came.
QString refusalText(const ApiResponse& response) {
  const Json body = Json::parse(response.body.toStdString(), nullptr, false);
  if (body.is_object()) {
    const auto error = body.find("error");
    if (error != body.end() && error->is_string()) return json::toQString(*error);
  }
  return response.text().left(500);
}

}  // namespace

OutboxSender::OutboxSender(RecordOutbox* outbox, ApiService* api, LifecycleSource* lifecycle, Options options,
                           QObject* parent)
    : NotifierBase(parent), m_outbox(outbox), m_api(api), m_options(options), m_retryTimer(new QTimer(this)) {
  m_retryTimer->setSingleShot(true);
  connect(m_retryTimer, &QTimer::timeout, this, &OutboxSender::kick);
  if (lifecycle) {
    connect(lifecycle, &LifecycleSource::lifecycleChanged, this, [this](AppLifecycle s) {
      if (s == AppLifecycle::Resumed || s == AppLifecycle::Inactive) kick();
    });
  }
  // At start-up: whatever the last run left behind goes out as soon as its user is here.
  QTimer::singleShot(0, this, &OutboxSender::kick);
}

OutboxSender::~OutboxSender() = default;

void OutboxSender::dispose() {
  m_retryTimer->stop();
  m_session.cancel();
  NotifierBase::dispose();
}

void OutboxSender::followSessions(state::ProviderContainer& container) {
  m_session = container.listen(authStateProvider, [this](SessionNotifier& session) {
    if (session.state().user) signedIn(session.state().user->id);
  });
}

void OutboxSender::signedIn(const QString& userId) {
  m_heldUsers.remove(userId);
  kick();
}

bool OutboxSender::isRetryScheduled() const { return m_retryTimer->isActive(); }

void OutboxSender::kick() {
  if (!mounted()) return;
  if (m_sending) {
    m_again = true;
    return;
  }
  async::start(drain(), QStringLiteral("Outbox send"));
}

void OutboxSender::scheduleRetry() {
  ++m_failures;
  m_retryTimer->start(outbox::retryDelay(m_failures, m_options.firstRetry, m_options.maxRetry));
}

QCoro::Task<void> OutboxSender::drain() {
  m_sending = true;
  QPointer<OutboxSender> self(this);
  bool retry = false;
  try {
    do {
      m_again = false;
      retry = false;
      if (!m_api || !m_outbox || !m_api->user() || !m_api->accessToken()) break;
      const QString userId = m_api->user()->id;
      if (m_heldUsers.contains(userId)) break;
      bool held = false;
      for (const QString& groupId : m_outbox->pendingGroups(userId)) {
        // Records whose rows wait behind one of their own that failed: their order holds.
        QSet<QString> waiting;
        for (const OutboxEntry& entry : m_outbox->pending(userId, groupId)) {
          // The session may have changed while the last post was out.
          if (!m_api || !m_api->user() || m_api->user()->id != userId) {
            m_again = true;
            break;
          }
          if (waiting.contains(outbox::recordOf(entry.record))) continue;
          const outbox::Outcome outcome = co_await sendOne(entry);
          if (!self || !mounted()) co_return;
          if (outcome == outbox::Outcome::Retry) {
            retry = true;
            // Usually the rest of the group waits behind it, in order. A row the service
            // keeps failing on (it answers, with a 5xx, try after try) steps aside for the
            // other records, so one broken record never holds up the day's sales.
            const std::optional<OutboxEntry> now = m_outbox->entry(entry.record.id);
            const int attempts = now ? now->attempts : entry.attempts + 1;
            const int status = now ? now->status : 0;
            if (outbox::holdsBackOthers(attempts, status)) break;
            waiting.insert(outbox::recordOf(entry.record));
            continue;
          }
          if (outcome == outbox::Outcome::SignInNeeded) {
            m_heldUsers.insert(userId);
            held = true;
            break;
          }
          m_failures = 0;
        }
        if (held || m_again) break;
      }
      // A try that just failed waits for its delay, even when asked again meanwhile.
    } while (m_again && !retry);
  } catch (...) {
    devlog::write(QStringLiteral("Outbox send failed: ") + async::describeCurrent());
    retry = true;
  }
  if (!self) co_return;
  m_sending = false;
  if (retry && mounted()) scheduleRetry();
  Q_EMIT idle();
}

QCoro::Task<outbox::Outcome> OutboxSender::sendOne(OutboxEntry entry) {
  QPointer<RecordOutbox> box = m_outbox;
  const OutboxRecord& r = entry.record;
  ApiResponse response;
  HeaderList headers;
  headers.emplace_back(QByteArrayLiteral("Idempotency-Key"), r.id.toUtf8());
  try {
    if (r.method == QLatin1String("DELETE"))
      response = co_await m_api->del(r.path, std::move(headers));
    else
      response = co_await m_api->post(r.path, r.body, std::move(headers));
  } catch (...) {
    const QString cause = async::describeCurrent();
    devlog::write(QStringLiteral("Outbox ") + r.method + QStringLiteral(" of ") + r.kind + u' ' + r.id + QStringLiteral(" failed: ") + cause);
    if (box) box->markFailedAttempt(r.id, 0, cause);
    co_return outbox::Outcome::Retry;
  }
  if (!box) co_return outbox::Outcome::Retry;
  const outbox::Outcome outcome = outbox::outcomeOf(response.status);
  switch (outcome) {
    case outbox::Outcome::Sent:
      box->markSent(r.id, response.status);
      break;
    case outbox::Outcome::Refused:
      box->markRefused(r.id, response.status, refusalText(response));
      break;
    case outbox::Outcome::Retry:
    case outbox::Outcome::SignInNeeded:
      box->markFailedAttempt(r.id, response.status, refusalText(response));
      break;
  }
  co_return outcome;
}

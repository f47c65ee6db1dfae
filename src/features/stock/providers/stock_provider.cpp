/*
 * Connects the stock requests to the polling record notifiers and publishes one provider for each
 * direction. Each notifier hands its base class a feed, which says how to fetch and read the
 * lines, and then starts polling. Recording a stock-in posts it and refreshes the list, and gives
 * a failure back as a sentence instead of throwing it.
 */
#include "features/stock/providers/stock_provider.h"

#include "core/providers/group_provider.h"
#include "core/services/refusal_status.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/friendly_error.h"

namespace {

// Holds what both directions have in common; only the names, the request and the reader differ.
// Entry ties the reader's result to the notifier's record type.
template <class Entry>
records::Feed<Entry> linesFeed(const char* cacheName, const char* failureLog, std::chrono::milliseconds pollInterval,
                               std::function<QCoro::Task<ApiResponse>(QString, QByteArray)> fetch,
                               QList<Entry> (*read)(const Json&)) {
  records::Feed<Entry> feed;
  feed.cacheName = QString::fromLatin1(cacheName);
  feed.fetchFailureLog = QString::fromLatin1(failureLog);
  feed.pollInterval = pollInterval;
  feed.fetchAnswer = std::move(fetch);
  feed.read = read;
  feed.pollWithoutGroup = false;
  return feed;
}

}  // namespace

// The base class is built before m_api, so the fetch function cannot use that member and captures
// a StockApi of its own. Both hold just the same client pointer. services is passed on without a
// move because m_api still reads it afterwards.
StockInNotifier::StockInNotifier(std::optional<QString> groupId, records::Services services,
                                 std::chrono::milliseconds pollInterval)
    : LoadedRecordNotifier(linesFeed<StockInEntry>(
                               "stockIn", "StockIn fetch error: ", pollInterval,
                               [api = StockApi(services.api)](QString g, QByteArray etag) {
                                 return api.fetchStockInAnswer(std::move(g), std::move(etag));
                               },
                               &StockApi::readStockIn),
                           std::move(groupId), services,
                           [](int status) { return QStringLiteral("Failed to load stock (%1)").arg(status); }),
      m_api(services.api) {
  // Started in the body, when the base class and m_api are both complete.
  startPolling();
}

// Wraps the values for the other overload with the default failure log. The name is set here even
// when it is empty, so it is sent.
QCoro::Task<std::optional<QString>> StockInNotifier::addStockIn(QString productId, QString productName, qint64 quantity,
                                                                double buyingPrice, double unitPrice,
                                                                QString measuringUnit) {
  return addStockIn(NewStockIn{std::move(productId), std::move(productName), quantity, buyingPrice, unitPrice,
                               std::move(measuringUnit)});
}

// Without a group this returns no reason, just as after a successful post, so a caller cannot tell
// the two apart.
QCoro::Task<std::optional<QString>> StockInNotifier::addStockIn(NewStockIn line, StockInFailureLog log) {
  const auto g = activeGroup();
  if (!g) co_return std::nullopt;
  // Taken before the first wait: the notifier can be disposed while the post is under way, for
  // instance when the active group changes.
  auto alive = guard();
  QCoro::Task<void> post = m_api.addStockIn(*g, std::move(line));
  // attempt() holds a failure as a value, so the code below runs for both outcomes.
  const async::Outcome<void> posted = co_await async::attempt(std::move(post));
  std::optional<QString> reason;
  if (const std::exception_ptr& failure = posted.failure()) {
    // A refusal is logged here only if the caller asked for it; a failure without a refusal status
    // is logged regardless.
    if (log.refusals || !refusalStatus(failure)) async::logFailure(log.prefix, failure);
    reason = friendlyError(failure);
  }
  // If the notifier is gone, only locals may be used, and the caller still gets the reason.
  // Otherwise the list is fetched again, after a failed post too.
  if (!alive) co_return reason;
  co_await refresh();
  co_return reason;
}

// Only reads: there is no call to write a stock-out, so no StockApi is kept besides the one in the
// fetch function.
StockOutNotifier::StockOutNotifier(std::optional<QString> groupId, records::Services services,
                                   std::chrono::milliseconds pollInterval)
    : LoadedRecordNotifier(linesFeed<StockOutEntry>(
                               "stockOut", "StockOut fetch error: ", pollInterval,
                               [api = StockApi(services.api)](QString g, QByteArray etag) {
                                 return api.fetchStockOutAnswer(std::move(g), std::move(etag));
                               },
                               &StockApi::readStockOut),
                           std::move(groupId), services,
                           [](int status) { return QStringLiteral("Failed to load stock out (%1)").arg(status); }) {
  startPolling();
}

const state::Provider<StockInNotifier> stockInProvider{
    "stockIn",
    [](state::Ref& ref) {
      // The group is watched, so a change of it builds a new notifier; the poll interval is only
      // read, when the notifier is built.
      return std::make_unique<StockInNotifier>(ref.watch(activeGroupIdProvider), records::servicesOf(ref),
                                               ref.read(records::pollIntervalProvider(QStringLiteral("stockIn"))));
    },
    state::Lifetime::AutoDispose};

// Works like stockInProvider, with a poll interval under its own name so that the two can differ.
const state::Provider<StockOutNotifier> stockOutProvider{
    "stockOut",
    [](state::Ref& ref) {
      return std::make_unique<StockOutNotifier>(ref.watch(activeGroupIdProvider), records::servicesOf(ref),
                                                ref.read(records::pollIntervalProvider(QStringLiteral("stockOut"))));
    },
    state::Lifetime::AutoDispose};

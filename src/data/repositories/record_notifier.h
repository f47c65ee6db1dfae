#pragma once
// The one shape of every record notifier (products, stock lines, customers, expenses and
// income, sales): group-scoped, started from the payload cache, kept current by polling,
// with local writes that publish at once and tell the service afterwards.
//
// What the shape does, so a notifier holds only its table, its operations and its texts:
//   * Starts from the cached payload of its resource for its group, of any age, read by
//     the same strict reader as a fetch; an unreadable entry counts as none. A notifier
//     that lays more over its list lays the list it starts from over before any of it
//     is shown, on a worker when long (layOverFirst); the expenses, income, sales and
//     customers read a long entry off the event loop (Feed::readCacheOnWorker), the sales
//     and customers then laying it over as they would a list read at once.
//   * Fetches with canonical=true through its API class, sending the ETag of the list it
//     shows (If-None-Match); a 304 means nothing changed and changes nothing. The tag is
//     the one of the last 200 answer applied, or of the cached payload it started from,
//     and is forgotten at every local change (a refused write must not be kept by a 304).
//     A body of kWorkerReadBytes or more is parsed and read on a worker, so a large list
//     never holds up typing; the result is applied on the event loop, and not at all when
//     the notifier was disposed or a local change was made meanwhile, or when the
//     notifier says it no longer applies (answerStillApplies).
//   * Drops an answer that arrives
//     after disposal, or whose request left before the latest local write had settled
//     (the generation counter below), or whose request left before that of an answer
//     already applied (fetches can overlap, and a large answer is read on a worker, so
//     answers can be ready out of order), reads the answer strictly (a present key of the
//     wrong JSON type fails the whole answer, which then changes nothing), publishes,
//     and writes the whole body to the cache (not awaited).
//   * Polls with its period while the window is in the foreground (LifecycleAwarePolling).
//   * Local writes: change the lists, publish a copy, then send the request without
//     waiting. A request the service refuses (any non-2xx, as ApiRefusal) or that fails
//     is logged with the notifier's text and told through events().writeFailed, which
//     the screen turns into a snack bar. Nothing is rolled back: the next fetch shows
//     the service's list.
//
// Two bases, both templates over the record type:
//   * StoredRecordNotifier<R>: the state is the list itself, kept in step with the
//     DataStore's working list and the group's map entry (products, customers, sales,
//     expenses, income).
//   * LoadedRecordNotifier<R>: the state is loading / data / error, with a loaded flag
//     (stock in and stock out), and no DataStore.
//
// A notifier on StoredRecordNotifier (ProductsNotifier is the full example):
//
//   class CustomersNotifier : public records::StoredRecordNotifier<Customer> {
//    public:
//     CustomersNotifier(DataStore* store, std::optional<QString> groupId, records::Services services)
//         : StoredRecordNotifier(store, &DataStore::customers, &DataStore::customersByGroup,
//                                feed(services.api), std::move(groupId), services) {
//       startPolling();                      // last: the first poll runs after this returns
//     }
//     void add(Customer c) {
//       changeLocally([&](QList<Customer>& list) { list.append(c); });
//       if (const auto g = activeGroup()) send(m_api.addCustomer(*g, c), "Add customer error: ",
//                                             "Could not add \"" + c.name + "\"");
//     }
//    private:
//     records::Feed<Customer> feed(ApiService* api);  // cache name, log text, period, fetch, reader
//   };
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/state/provider.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/heap.h"
#include "core/utils/json.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "core/utils/log.h"
#include "data/repositories/data_store.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <any>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ApiService;

namespace records {

// What one record kind needs to be fetched and cached.
template <class R>
struct Feed {
  QString cacheName;        // the payload cache's resource name: "products", "stockIn"
  QString fetchFailureLog;  // the log line's start for a failed fetch: "Products fetch error: "
  std::chrono::milliseconds pollInterval{5000};
  // The group's answer body (the canonical listing). Throws ApiRefusal for a status
  // other than 200 and anything else for a failure on the way.
  std::function<QCoro::Task<Json>(QString groupId)> fetch;
  // The group's answer as the service sent it, asked with If-None-Match `etag` unless it
  // is empty; throws only for a failure on the way. Used instead of `fetch` when set.
  std::function<QCoro::Task<ApiResponse>(QString groupId, QByteArray etag)> fetchAnswer;
  // Reads an answer body. Throws for a present key of the wrong JSON type. A pure
  // function of the body (the cache is read with it too).
  std::function<QList<R>(const Json& body)> read;
  // Sales, customers, income and expenses skip the first fetch while the cache entry is
  // younger than this; the others always fetch at once.
  std::optional<std::chrono::milliseconds> skipFirstPollWhileCacheFresh;
  // Without a group, stock lines do not poll at all; products poll and do nothing.
  bool pollWithoutGroup = true;
  // A stored notifier whose list is made again from what it keeps at every change (the
  // expenses and income, from their service list and the outbox), or laid over before it
  // is shown (the sales, layOverFirst from cachedRead; the customers, in cachedRead), may
  // read a cache entry of kWorkerCacheReadBytes or more off the event loop; see
  // StoredRecordNotifier.
  bool readCacheOnWorker = false;
};

// Answers of this size or more are parsed and read on a worker thread. Read on the event
// loop, a shop's expenses (some 250 KB) held the answer's turn 15 ms of the first load
// after the PIN.
inline constexpr qsizetype kWorkerReadBytes = 128 * 1024;

// A cache entry of this size or more is parsed and read on a worker (Feed::readCacheOnWorker):
// read while the first screens are built, a shop's expenses (some 250 KB) took 9 to 17 ms.
inline constexpr qsizetype kWorkerCacheReadBytes = 32 * 1024;

// A list shown before a fetch replaced it is let go on a worker from this size on.
inline constexpr qsizetype kWorkerReleaseRecords = 1000;

// A fetched list is laid over (Composition) on a worker from this size on.
inline constexpr qsizetype kWorkerComposeRecords = 1000;

// What a notifier does to each fetched list before it is shown, beyond the list itself
// (this device's money records laid over it): read on the event loop just before the
// list is applied, done by `work` (pure, so on a worker for a long list), and shown by
// `show` on the event loop once `current` says that what it read is still so.
template <class R>
struct Composition {
  std::function<QList<R>(QList<R>)> work;
  std::function<bool()> current;
  std::function<void(QList<R> composed)> show;
};

// Lets `value` go on a worker, then asks for what it held to go back to the system: freeing
// tens of thousands of records (each with its texts) would hold the event loop up. For a
// value nothing else on the event loop holds or changes (a list shown before a fetch).
template <class T>
void releaseOnWorker(T value) {
  auto work = [held = std::move(value)]() mutable {
    held = T();
    heap::releaseFreedWhenQuiet();
  };
  async::start(async::compute(std::move(work)), QStringLiteral("Releasing a replaced list"));
}

// A body read by a feed's reader: the records, or why it could not be read.
template <class R>
struct Decoded {
  QList<R> records;
  std::exception_ptr failure;
};

// Parses a 200 answer's body as a JSON object and reads it; never throws. Pure, so it
// may run on a worker.
template <class R>
[[nodiscard]] Decoded<R> decode(const QByteArray& body, const std::function<QList<R>(const Json&)>& read) {
  Decoded<R> decoded;
  try {
    const Json object = json::parse(body);
    if (!object.is_object()) throw TypeError("the answer is not a JSON object");
    decoded.records = read(object);
  } catch (...) {
    decoded.failure = std::current_exception();
  }
  return decoded;
}

// What every record notifier takes from the container.
struct Services {
  ApiService* api = nullptr;           // Not owned.
  LocalCacheService* cache = nullptr;  // Not owned; null runs without cache.
  LifecycleSource* lifecycle = nullptr;
};

// The decision of which fetch answers may be applied. Every local change moves the
// generation on; every write request also counts as pending until it has settled
// (answered or failed), and its settling moves the generation on again. A fetch takes
// a ticket when it sends its request; its answer is applied only when no write was
// pending then and the generation has not moved since. So a poll that raced a write
// never shows the list without it (and a moment later with it again).
class WriteGenerations {
 public:
  struct Ticket {
    quint64 generation = 0;
    bool clean = false;
  };
  [[nodiscard]] Ticket ticket() const { return Ticket{m_generation, m_pending == 0}; }
  [[nodiscard]] bool accepts(const Ticket& t) const { return t.clean && t.generation == m_generation; }
  void localChange() { ++m_generation; }
  void writeStarted() {
    ++m_pending;
    ++m_generation;
  }
  void writeSettled() {
    if (m_pending > 0) --m_pending;
    ++m_generation;
  }
  [[nodiscard]] int pending() const { return m_pending; }
  // Moves on at every local change and every write's start and end.
  [[nodiscard]] quint64 generation() const { return m_generation; }

 private:
  quint64 m_generation = 0;
  int m_pending = 0;
};

// The signals of a record notifier (templates cannot declare signals themselves).
class RecordEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  // A write the service refused or that failed: one sentence naming the record and the
  // reason, for a snack bar.
  void writeFailed(const QString& sentence);
  // A fetch answer was dropped because a local write had not settled when it was sent.
  void fetchDropped();
  // The service answered 304 to the tag the notifier sent: nothing changed.
  void fetchUnchanged();
};

// The client, cache and lifecycle source of the container, for a provider's factory.
[[nodiscard]] Services servicesOf(state::Ref& ref);

// The poll period of a resource by its cache name; tests override one member.
[[nodiscard]] std::chrono::milliseconds defaultPollInterval(const QString& cacheName);
extern const state::ProviderFamily<std::chrono::milliseconds, QString> pollIntervalProvider;

// The base of both shapes; S is the state type.
template <class R, class S>
class RecordNotifier : public state::StateNotifier<S> {
 public:
  using Record = R;

  void dispose() override {
    m_polling.disposePolling();
    state::StateNotifier<S>::dispose();
  }

  // One fetch; completes when it has ended. Never throws.
  [[nodiscard]] QCoro::Task<void> refresh() { return fetch(); }
  // One fetch unless one is on its way or the first poll is still to run: for a screen
  // that shows the list fresh each time it is shown. Never throws.
  [[nodiscard]] QCoro::Task<void> refreshUnlessFetching() {
    if (m_fetching > 0 || m_firstPollDue) return []() -> QCoro::Task<void> { co_return; }();
    return fetch();
  }

  // The group the notifier was made for; none (or empty) without an active group.
  [[nodiscard]] const std::optional<QString>& groupId() const { return m_groupId; }
  [[nodiscard]] RecordEvents& events() { return *m_events; }
  [[nodiscard]] const LifecycleAwarePolling& polling() const { return m_polling; }
  [[nodiscard]] const WriteGenerations& generations() const { return m_generations; }
  // The ETag of the list shown, as sent with the next fetch; empty when none is known.
  [[nodiscard]] const QByteArray& etag() const { return m_etag; }

 protected:
  RecordNotifier(S initial, Feed<R> feed, std::optional<QString> groupId, Services services)
      : state::StateNotifier<S>(std::move(initial)), m_feed(std::move(feed)), m_groupId(std::move(groupId)),
        m_services(services), m_events(std::make_unique<RecordEvents>()),
        m_polling(this, services.lifecycle, m_feed.pollInterval, [this] { return fetch(); }) {}

  // The last line of the subclass's constructor: the first poll runs right after it.
  void startPolling() {
    // Whether the first poll may wait is known once the cache entry has been read.
    if (m_readingCache) {
      m_pollWhenCacheRead = true;
      return;
    }
    if (!activeGroup() && !m_feed.pollWithoutGroup) return;
    bool pollNow = true;
    if (m_feed.skipFirstPollWhileCacheFresh && activeGroup() && m_services.cache) {
      try {
        pollNow = !m_services.cache->isFresh(m_feed.cacheName, *m_feed.skipFirstPollWhileCacheFresh, m_groupId);
      } catch (...) {
        devlog::write(m_feed.cacheName + QStringLiteral(" cache check failed: ") + async::describeCurrent());
      }
    }
    m_firstPollDue = pollNow;
    m_polling.initializePolling(pollNow);
  }

  // The non-empty group id, or none.
  [[nodiscard]] std::optional<QString> activeGroup() const {
    if (!m_groupId || m_groupId->isEmpty()) return std::nullopt;
    return m_groupId;
  }

  // The cached payload of the group, of any age, read strictly; none when there is no
  // entry or it cannot be read (the first fetch replaces it). The entry's ETag becomes
  // the notifier's, for a state started from these records. What an earlier notifier of
  // the run read from the entry, or wrote to it, is taken as it is: the cache keeps it
  // beside the entry, so a notifier made afresh reads no payload again.
  [[nodiscard]] std::optional<QList<R>> cachedRecords() {
    const auto g = activeGroup();
    if (!g || !m_services.cache) return std::nullopt;
    try {
      if (std::optional<QList<R>> kept = keptRecords()) return kept;
      std::optional<LocalCacheService::Cached> cached = m_services.cache->readCached(m_feed.cacheName, g);
      if (!cached) return std::nullopt;
      QList<R> records = m_feed.read(cached->payload);
      cached->payload = Json();  // the parse tree of a large entry
      m_services.cache->keep(m_feed.cacheName, g, records, *cached);
      m_etag = std::move(cached->etag);
      return records;
    } catch (...) {
      devlog::write(QStringLiteral("Ignoring the cached ") + m_feed.cacheName + QStringLiteral(": ") +
                    async::describeCurrent());
      return std::nullopt;
    }
  }

  // What an earlier notifier of the run read from the group's cache entry, or wrote to it,
  // as the cache keeps it; its ETag becomes the notifier's. Throws as the cache does.
  [[nodiscard]] std::optional<QList<R>> keptRecords() {
    const auto g = activeGroup();
    if (!g || !m_services.cache) return std::nullopt;
    if (std::optional<LocalCacheService::Kept> kept = m_services.cache->kept(m_feed.cacheName, g)) {
      if (const auto* records = std::any_cast<QList<R>>(&kept->reading)) {
        m_etag = std::move(kept->etag);
        return *records;
      }
    }
    return std::nullopt;
  }

  // cachedRecords() in two halves, for an entry read on a worker: the entry's text, then
  // what the feed's reader makes of it, on a worker (or here for a short entry). The text
  // of an entry shorter than kWorkerCacheReadBytes is read here, on the event loop; a
  // longer one's is not (`longer`: true, none given), but on the cache's own thread by
  // readCachedOnWorker(). None when there is no entry, or it cannot be read (logged).
  [[nodiscard]] std::optional<LocalCacheService::CachedText> cachedText(bool& longer) {
    longer = false;
    const auto g = activeGroup();
    if (!g || !m_services.cache) return std::nullopt;
    try {
      const std::optional<qint64> length = m_services.cache->entryLength(m_feed.cacheName, g);
      if (!length) return std::nullopt;
      if (*length >= kWorkerCacheReadBytes) {
        longer = true;
        return std::nullopt;
      }
      return m_services.cache->readCachedText(m_feed.cacheName, g);
    } catch (...) {
      logIgnoredCache();
      return std::nullopt;
    }
  }
  void logIgnoredCache() {
    devlog::write(QStringLiteral("Ignoring the cached ") + m_feed.cacheName + QStringLiteral(": ") +
                  async::describeCurrent());
  }
  struct CacheReading {
    LocalCacheService::ParsedText parsed;
    QList<R> records;
    std::exception_ptr failure;  // of the reader
  };
  // Pure, so it may run on a worker.
  [[nodiscard]] static CacheReading readCacheText(const LocalCacheService::CachedText& text,
                                                  const std::function<QList<R>(const Json&)>& read) {
    CacheReading reading;
    reading.parsed = LocalCacheService::parseCachedText(text);
    if (reading.parsed.cached) {
      try {
        reading.records = read(reading.parsed.cached->payload);
      } catch (...) {
        reading.failure = std::current_exception();
      }
      reading.parsed.cached->payload = Json();  // the parse tree of a large entry
    }
    return reading;
  }
  // The records of `text` as readCacheText() read them, none when they could not be: the
  // write time and the records go to the cache, and with `takeTag` the entry's ETag
  // becomes the notifier's.
  [[nodiscard]] std::optional<QList<R>> takeCacheReading(const LocalCacheService::CachedText& text,
                                                         CacheReading reading, bool takeTag) {
    const auto g = activeGroup();
    if (!g || !m_services.cache) return std::nullopt;
    m_services.cache->noteRead(m_feed.cacheName, g, text, reading.parsed.stamp);
    if (reading.failure) {
      devlog::write(QStringLiteral("Ignoring the cached ") + m_feed.cacheName + QStringLiteral(": ") +
                    async::describe(reading.failure));
      return std::nullopt;
    }
    if (!reading.parsed.cached) return std::nullopt;
    m_services.cache->keep(m_feed.cacheName, g, reading.records, *reading.parsed.cached);
    if (takeTag) m_etag = reading.parsed.cached->etag;
    return std::move(reading.records);
  }
  // Reads the entry's text on the cache's own thread (after the cache's writes queued
  // before it) and what the feed's reader makes of it on a worker; the first poll, asked
  // for meanwhile, waits for it.
  [[nodiscard]] QCoro::Task<std::optional<QList<R>>> readCachedOnWorker() {
    auto alive = this->guard();
    m_readingCache = true;
    const quint64 generation = m_generations.generation();
    std::optional<LocalCacheService::CachedText> text;
    try {
      text = co_await m_services.cache->readCachedTextInTurn(m_feed.cacheName, activeGroup());
    } catch (...) {
      if (alive) logIgnoredCache();
    }
    if (!alive) co_return std::nullopt;
    if (!text) {
      m_readingCache = false;
      co_return std::nullopt;
    }
    auto work = [text = *text, read = m_feed.read] {
      CacheReading reading = readCacheText(text, read);
      heap::releaseFreedWhenQuiet();  // the parse tree of a large entry is gone by now
      return reading;
    };
    auto task = async::compute(std::move(work));
    CacheReading reading = co_await std::move(task);
    if (!alive) co_return std::nullopt;
    m_readingCache = false;
    // The tag is of the list as cached: not after a local change made meanwhile.
    co_return takeCacheReading(*text, std::move(reading), m_generations.generation() == generation);
  }
  // The entry read by readCachedOnWorker() has been dealt with: a first poll asked for
  // meanwhile is set up now.
  void cacheReadEnded() {
    if (std::exchange(m_pollWhenCacheRead, false)) startPolling();
  }
  // The cache entry is being read on a worker (readCachedOnWorker).
  [[nodiscard]] bool readingCache() const { return m_readingCache; }

  // A fetch answer was read: publish it (the cache write follows by itself).
  virtual void fetched(QList<R> records) = 0;
  // The service answered 304 to the tag sent: what is shown is the service's list.
  virtual void fetchedUnchanged() {}
  // The service answered with another status than 200. Nothing is logged.
  virtual void fetchRefused(int status) { Q_UNUSED(status); }
  // The fetch failed otherwise; the log line is already written.
  virtual void fetchFailed(std::exception_ptr failure) { Q_UNUSED(failure); }
  // Asked just before the list read for fetch `order` is applied, once no newer answer
  // was: while it was read on a worker, what the notifier lays over its lists may have
  // moved. False drops the answer (fetchDropped), as a local write meanwhile would.
  [[nodiscard]] virtual bool answerStillApplies(quint64 order) {
    Q_UNUSED(order);
    return true;
  }
  // The work over fetch `order`'s list before it is shown, asked right after
  // answerStillApplies; none shows it with fetched(). A long list's work runs on a
  // worker, and its result is shown only when no local change, no newer answer and no
  // disposal came meanwhile, and `current` still holds; when it does not, the answer is
  // taken again from answerStillApplies, with what is current now.
  [[nodiscard]] virtual std::optional<Composition<R>> composition(quint64 order, const QList<R>& records) {
    Q_UNUSED(order);
    Q_UNUSED(records);
    return std::nullopt;
  }

  // Fetches are numbered in the order they leave. Read in a feed's fetchAnswer or fetch,
  // this is that fetch's own number; read in fetched() or fetchedUnchanged(), the number
  // of the fetch whose answer is being applied.
  [[nodiscard]] quint64 fetchesSent() const { return m_fetchesSent; }
  [[nodiscard]] quint64 appliedFetch() const { return m_appliedFetch; }
  // The lists from the service (200 answers) applied so far.
  [[nodiscard]] quint64 listsApplied() const { return m_listsApplied; }

  // A local change was made that a fetch already on its way must not undo.
  void localChangeMade() {
    m_generations.localChange();
    m_etag.clear();
  }

  // Sends a write request (already started) and follows it to its end: a failure is
  // logged as logPrefix + cause and told as "<subject>: <reason>".
  void send(QCoro::Task<void> request, QString logPrefix, QString subject) {
    m_generations.writeStarted();
    async::start(followWrite(std::move(request), std::move(logPrefix), std::move(subject)), m_feed.cacheName);
  }

  [[nodiscard]] const Feed<R>& feed() const { return m_feed; }

 private:
  QCoro::Task<void> fetch() {
    m_firstPollDue = false;
    ++m_fetching;
    auto alive = this->guard();
    const heap::Busy busy;  // a release of freed memory would hold up reading and showing the answer
    if (!m_feed.fetchAnswer)
      co_await fetchWhole();
    else
      co_await fetchTagged();
    if (alive) --m_fetching;
  }

  QCoro::Task<void> fetchTagged() {
    const auto g = activeGroup();
    if (!g) co_return;
    auto alive = this->guard();
    const WriteGenerations::Ticket ticket = m_generations.ticket();
    const QString failureLog = m_feed.fetchFailureLog;
    const QByteArray sentTag = m_etag;
    const quint64 order = ++m_fetchesSent;
    QCoro::Task<ApiResponse> request = m_feed.fetchAnswer(*g, sentTag);
    std::optional<ApiResponse> answer;
    std::exception_ptr failure;
    try {
      answer = co_await std::move(request);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      devlog::write(failureLog + async::describe(failure));
      if (alive && m_generations.accepts(ticket)) fetchFailed(failure);
      co_return;
    }
    if (!alive) co_return;
    if (answer->status == 304 && !sentTag.isEmpty()) {
      if (m_generations.accepts(ticket) && takeTurn(order)) fetchedUnchanged();
      Q_EMIT m_events->fetchUnchanged();
      co_return;
    }
    if (answer->status != 200) {
      if (m_generations.accepts(ticket)) fetchRefused(answer->status);
      co_return;
    }
    if (!m_generations.accepts(ticket)) {
      Q_EMIT m_events->fetchDropped();
      co_return;
    }
    Decoded<R> decoded;
    if (answer->body.size() >= kWorkerReadBytes) {
      auto work = [body = answer->body, read = m_feed.read] {
        Decoded<R> d = decode<R>(body, read);
        heap::releaseFreedWhenQuiet();  // the parse tree of a large answer is gone by now
        return d;
      };
      auto task = async::compute(std::move(work));
      decoded = co_await std::move(task);
      if (!alive) co_return;
      if (!m_generations.accepts(ticket)) {
        Q_EMIT m_events->fetchDropped();
        co_return;
      }
    } else {
      decoded = decode<R>(answer->body, m_feed.read);
    }
    if (decoded.failure) {
      devlog::write(failureLog + async::describe(decoded.failure));
      fetchFailed(decoded.failure);
      co_return;
    }
    std::optional<Composition<R>> composition;
    std::optional<QList<R>> composed;
    for (;;) {
      if (order < m_appliedFetch || !answerStillApplies(order)) {
        Q_EMIT m_events->fetchDropped();
        co_return;
      }
      composition = this->composition(order, decoded.records);
      if (!composition) break;
      if (decoded.records.size() < kWorkerComposeRecords) {
        composed = composition->work(decoded.records);
        break;
      }
      auto task = async::compute([work = composition->work, list = decoded.records] { return work(list); });
      composed = co_await std::move(task);
      if (!alive) co_return;
      if (!m_generations.accepts(ticket)) {
        Q_EMIT m_events->fetchDropped();
        co_return;
      }
      if (composition->current()) break;
      // What the work read moved while it ran (the outbox changed): again, as it is now.
      // The list it made goes on a worker, as it may hold most of a copy of the answer's.
      releaseOnWorker(*std::exchange(composed, std::nullopt));
    }
    if (!takeTurn(order)) {
      Q_EMIT m_events->fetchDropped();
      co_return;
    }
    m_etag = answer->etag;
    const QList<R> reading = decoded.records;  // shared with the list shown until one changes
    S previous = this->state();                // the last hold on the list replaced, once the lines below ran
    ++m_listsApplied;
    if (composition)
      composition->show(std::move(*composed));
    else
      fetched(std::move(decoded.records));
    decoded.records = QList<R>();
    writeCacheText(std::move(answer->body), answer->etag, reading);
    if (recordCount(previous) >= kWorkerReleaseRecords) releaseOnWorker(std::move(previous));
  }

  // Whether the answer to fetch `order` may be applied: not when the answer of a fetch that
  // left after it already was, as it would put an older list over a newer one.
  bool takeTurn(quint64 order) {
    if (order < m_appliedFetch) return false;
    m_appliedFetch = order;
    return true;
  }

  [[nodiscard]] static qsizetype recordCount(const QList<R>& list) { return list.size(); }
  template <class State>
  [[nodiscard]] static qsizetype recordCount(const State& state) {
    return state.records.size();
  }

  QCoro::Task<void> fetchWhole() {
    const auto g = activeGroup();
    if (!g) co_return;
    auto alive = this->guard();
    const WriteGenerations::Ticket ticket = m_generations.ticket();
    const QString failureLog = m_feed.fetchFailureLog;
    const quint64 order = ++m_fetchesSent;
    // Started outside the try block: GCC 12 mishandles a task that is made and awaited
    // in one expression inside it when the task throws.
    QCoro::Task<Json> request = m_feed.fetch(*g);
    try {
      Json body = co_await std::move(request);
      if (!alive) co_return;
      if (!m_generations.accepts(ticket) || !takeTurn(order)) {
        Q_EMIT m_events->fetchDropped();
        co_return;
      }
      QList<R> records = m_feed.read(body);
      const QList<R> reading = records;
      ++m_listsApplied;
      fetched(std::move(records));
      writeCache(std::move(body), reading);
    } catch (const ApiRefusal& refusal) {
      if (alive && m_generations.accepts(ticket)) fetchRefused(refusal.status());
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      devlog::write(failureLog + async::describe(failure));
      if (alive && m_generations.accepts(ticket)) fetchFailed(failure);
    }
  }

  // The answer is written with what the reader made of it, which the cache keeps for the
  // next notifier of the kind and group.
  void writeCache(Json body, QList<R> reading) {
    const auto g = activeGroup();
    if (!g || !m_services.cache) return;
    async::start(m_services.cache->writePayload(m_feed.cacheName, std::move(body), g, {}, std::move(reading)),
                 m_feed.cacheName + QStringLiteral(" cache write"));
  }

  void writeCacheText(QByteArray body, QByteArray etag, QList<R> reading) {
    const auto g = activeGroup();
    if (!g || !m_services.cache) return;
    async::start(
        m_services.cache->writePayloadText(m_feed.cacheName, std::move(body), g, std::move(etag), std::move(reading)),
        m_feed.cacheName + QStringLiteral(" cache write"));
  }

  QCoro::Task<void> followWrite(QCoro::Task<void> request, QString logPrefix, QString subject) {
    auto alive = this->guard();
    std::exception_ptr failure;
    try {
      co_await std::move(request);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) devlog::write(logPrefix + async::describe(failure));
    if (!alive) co_return;
    m_generations.writeSettled();
    if (failure) Q_EMIT m_events->writeFailed(subject + QStringLiteral(": ") + friendlyError(failure));
  }

  Feed<R> m_feed;
  std::optional<QString> m_groupId;
  Services m_services;
  std::unique_ptr<RecordEvents> m_events;
  WriteGenerations m_generations;
  QByteArray m_etag;
  quint64 m_fetchesSent = 0;         // fetches that left, numbered in that order
  quint64 m_appliedFetch = 0;        // the number of the newest fetch whose answer was applied
  quint64 m_listsApplied = 0;        // 200 answers applied
  int m_fetching = 0;                // fetches on their way
  bool m_firstPollDue = false;       // the first poll is queued and has not started
  bool m_readingCache = false;       // the cache entry is read on a worker
  bool m_pollWhenCacheRead = false;  // startPolling() was asked meanwhile
  LifecycleAwarePolling m_polling;
};

// The state is the record list, which is always the DataStore's working list of its kind
// (published as a copy), with the group's map entry kept in step.
template <class R>
class StoredRecordNotifier : public RecordNotifier<R, QList<R>> {
  using Base = RecordNotifier<R, QList<R>>;

 public:
  using List = QList<R>;
  using Map = QHash<QString, QList<R>>;

 protected:
  StoredRecordNotifier(DataStore* store, List DataStore::*list, Map DataStore::*byGroup, Feed<R> feed,
                       std::optional<QString> groupId, Services services)
      : Base(List{}, std::move(feed), std::move(groupId), services), m_store(store), m_list(list), m_byGroup(byGroup) {
    this->setState(initialRecords());
  }

  // The working list (the store's global list of this kind).
  [[nodiscard]] List& working() { return m_store->*m_list; }
  // Whether the first state came from the cached payload (else from the data store).
  [[nodiscard]] bool startedFromCache() const { return m_startedFromCache; }

  // Shows `records` as the service's list (the working list, the group's entry and the
  // state), not as a local change: a fetch on its way is still applied. A list laid over
  // at the start and not yet shown is no longer awaited.
  void showFromService(List records) {
    const auto g = this->activeGroup();
    if (!g) return;
    m_layingOver = false;
    (m_store->*m_byGroup).insert(*g, records);
    working() = records;
    this->setState(std::move(records));
  }

  // The list the notifier started from, `start`, laid over by what `compose` gives for it
  // before anything of it is shown: from kWorkerComposeRecords records on the work runs
  // on a worker, and until its result is shown (or a list from the service is) the state
  // is an empty list and changes to the lists are made but not published, so no screen
  // shows a figure the lay-over would still change. `compose` is asked on the event loop
  // each time the work starts, and again when a local change, the end or start of a
  // write, or what `current` watches moved while it ran: the result then is made anew
  // from the lists as they are. Its `show` must end in showFromService. No composition
  // shows the working list as it is.
  void layOverFirst(List start, std::function<std::optional<Composition<R>>(const List&)> compose) {
    if (start.size() < kWorkerComposeRecords) {
      m_layingOver = false;  // the cache entry it was read from may have held it back
      std::optional<Composition<R>> composition = compose(start);
      if (composition)
        composition->show(composition->work(std::move(start)));
      else
        publish();
      return;
    }
    m_layingOver = true;
    // Empty already after a cache entry read on a worker: nothing to tell then.
    if (!this->state().isEmpty()) this->setState(List{});
    async::start(layingOver(std::move(start), std::move(compose)),
                 this->feed().cacheName + QStringLiteral(" lay-over"));
  }
  // The list the notifier started from is still being laid over (layOverFirst).
  [[nodiscard]] bool layingOver() const { return m_layingOver; }
  // Publishes the working list, unless the list the notifier started from is still being
  // laid over.
  void publish() {
    if (!m_layingOver) this->setState(working());
  }

  // Applies one change to the working list and, with a group, to a copy of the group's
  // entry (made empty when there is none), which is stored back; then publishes a copy
  // of the working list. `change` is called once per list, so it must not count on
  // running once. An entry that is the working list itself (as a fetch or the cache
  // left them) stays so, rather than becoming a second copy of a long list.
  template <class F>
  void changeLocally(F&& change) {
    const auto g = this->activeGroup();
    const bool oneList = g && (m_store->*m_byGroup).value(*g).isSharedWith(working());
    change(working());
    if (g) {
      List entry = oneList ? working() : (m_store->*m_byGroup).value(*g);
      if (!oneList) change(entry);
      (m_store->*m_byGroup).insert(*g, std::move(entry));
    }
    this->localChangeMade();
    publish();
  }

  void fetched(List records) override { showFromService(std::move(records)); }

 private:
  // The cache (any age), else the group's map entry, else empty; without a group, the
  // working list as it is.
  List initialRecords() {
    const auto g = this->activeGroup();
    if (!g) return working();
    std::optional<List> cached;
    if (this->feed().readCacheOnWorker) {
      cached = startFromCacheText();
      if (m_layingOver) return List{};
    } else {
      cached = this->cachedRecords();
    }
    if (cached) {
      (m_store->*m_byGroup).insert(*g, *cached);
      working() = *cached;
      m_startedFromCache = true;
      return *cached;
    }
    working() = (m_store->*m_byGroup).value(*g);
    return working();
  }

  // The records of the cache entry, read here when short; a long one is read on a worker,
  // the lists left as without a cache meanwhile and nothing published until it is read
  // (layingOver()), and none is given.
  std::optional<List> startFromCacheText() {
    try {
      if (std::optional<List> kept = this->keptRecords()) return kept;
    } catch (...) {
      this->logIgnoredCache();
      return std::nullopt;
    }
    bool longer = false;
    std::optional<LocalCacheService::CachedText> text = this->cachedText(longer);
    if (text) {
      typename Base::CacheReading reading = Base::readCacheText(*text, this->feed().read);
      return this->takeCacheReading(*text, std::move(reading), true);
    }
    if (!longer) return std::nullopt;
    m_layingOver = true;
    m_startedFromCache = true;
    working() = (m_store->*m_byGroup).value(*this->activeGroup());
    async::start(startingFromCache(), this->feed().cacheName + QStringLiteral(" cache read"));
    return std::nullopt;
  }

  QCoro::Task<void> startingFromCache() {
    auto alive = this->guard();
    const quint64 listsBefore = this->listsApplied();
    std::optional<List> records = co_await this->readCachedOnWorker();
    if (!alive) co_return;
    if (this->listsApplied() != listsBefore || !m_layingOver) {
      // A list from the service is shown already: the cached one is older.
      if (records && records->size() >= kWorkerReleaseRecords) releaseOnWorker(std::move(*records));
    } else {
      if (records) (m_store->*m_byGroup).insert(*this->activeGroup(), *records);
      cachedRead(std::move(records));
    }
    this->cacheReadEnded();
  }

 protected:
  // The records of the cache entry read on a worker (Feed::readCacheOnWorker), none when
  // it could not be read; no list from the service was shown meanwhile. Must end in
  // showFromService, which shows them, or in layOverFirst, which ends in it.
  virtual void cachedRead(std::optional<List> records) { showFromService(records ? std::move(*records) : working()); }

 private:
  QCoro::Task<void> layingOver(List start, std::function<std::optional<Composition<R>>(const List&)> compose) {
    auto alive = this->guard();
    const quint64 listsBefore = this->listsApplied();
    for (;;) {
      std::optional<Composition<R>> composition = compose(start);
      if (!composition) break;
      const quint64 generation = this->generations().generation();
      auto task = async::compute([work = composition->work, list = start] { return work(list); });
      List composed = co_await std::move(task);
      if (!alive) co_return;
      // A list from the service was shown meanwhile: it is newer than the one started from.
      if (this->listsApplied() != listsBefore || !m_layingOver) {
        releaseOnWorker(std::move(composed));
        co_return;
      }
      if (this->generations().generation() == generation && composition->current()) {
        composition->show(std::move(composed));
        co_return;
      }
      // What the work read moved while it ran: again, as things are now.
      releaseOnWorker(std::move(composed));
    }
    m_layingOver = false;
    publish();
  }

  DataStore* m_store;  // Not owned; lives for the run.
  List DataStore::*m_list;
  Map DataStore::*m_byGroup;
  bool m_startedFromCache = false;
  bool m_layingOver = false;  // the list started from is laid over and not yet shown
};

// Loading, data or error, as the stock lists show it.
template <class R>
struct LoadState {
  enum class Phase { Loading, Data, Error };
  Phase phase = Phase::Loading;
  QList<R> records;          // with Data
  std::exception_ptr error;  // with Error: friendlyError gives its sentence

  [[nodiscard]] static LoadState data(QList<R> records) { return LoadState{Phase::Data, std::move(records), {}}; }
  [[nodiscard]] static LoadState failed(std::exception_ptr e) { return LoadState{Phase::Error, {}, std::move(e)}; }
  [[nodiscard]] bool isLoading() const { return phase == Phase::Loading; }
  [[nodiscard]] bool hasError() const { return phase == Phase::Error; }
};

// Before the first successful fetch of this notifier (a cached start does not count),
// a failure replaces what is shown by the error; after it, failures leave the list.
template <class R>
class LoadedRecordNotifier : public RecordNotifier<R, LoadState<R>> {
  using Base = RecordNotifier<R, LoadState<R>>;

 public:
  [[nodiscard]] bool loaded() const { return m_loaded; }

 protected:
  // `refusalText` gives the error text of a status other than 200 before the first
  // success, e.g. "Failed to load stock (503)".
  LoadedRecordNotifier(Feed<R> feed, std::optional<QString> groupId, Services services,
                       std::function<QString(int)> refusalText)
      : Base(LoadState<R>{}, std::move(feed), std::move(groupId), services), m_refusalText(std::move(refusalText)) {
    if (!this->activeGroup()) {
      this->setState(LoadState<R>::data({}));
    } else if (std::optional<QList<R>> cached = this->cachedRecords()) {
      this->setState(LoadState<R>::data(std::move(*cached)));
    }
  }

  void fetched(QList<R> records) override {
    m_loaded = true;
    this->setState(LoadState<R>::data(std::move(records)));
  }
  void fetchedUnchanged() override { m_loaded = true; }
  void fetchRefused(int status) override {
    if (m_loaded) return;
    this->setState(LoadState<R>::failed(std::make_exception_ptr(PlainError(m_refusalText(status)))));
  }
  void fetchFailed(std::exception_ptr failure) override {
    if (m_loaded) return;
    this->setState(LoadState<R>::failed(std::move(failure)));
  }

 private:
  std::function<QString(int)> m_refusalText;
  bool m_loaded = false;
};

}  // namespace records

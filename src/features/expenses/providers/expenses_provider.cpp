/*
 * Joins the expenses notifier to its feed, its store lists and the outbox. Each time the provider
 * builds a notifier, expensesFeed describes how the list is fetched, decoded and cached, and the
 * base class takes that feed with the store's members and the failure texts.
 */
#include "features/expenses/providers/expenses_provider.h"

#include "core/providers/group_provider.h"

namespace {

records::Feed<Expense> expensesFeed(ApiService* api, std::chrono::milliseconds pollInterval) {
  records::Feed<Expense> feed;
  feed.cacheName = QStringLiteral("expenses");
  feed.fetchFailureLog = QStringLiteral("Expenses fetch error: ");
  feed.pollInterval = pollInterval;
  feed.fetchAnswer = [api](QString groupId, QByteArray etag) {
    return ExpensesApi(api).fetchExpensesAnswer(std::move(groupId), std::move(etag));
  };
  feed.read = &ExpensesApi::decodeExpenses;
  feed.skipFirstPollWhileCacheFresh = std::chrono::seconds(300);
  // With the cache read on a worker, construction can finish before there is a list: republish()
  // returns while readingCache() holds, and cachedRead() supplies the list later.
  feed.readCacheOnWorker = true;
  return feed;
}

}  // namespace

ExpensesNotifier::ExpensesNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                                   RecordOutbox* outbox, OutboxSender* sender, std::chrono::milliseconds pollInterval)
    : MoneyEntriesNotifier(store, &DataStore::expenses, &DataStore::expensesByGroup,
                           expensesFeed(services.api, pollInterval), std::move(groupId), services, outbox, sender,
                           money_entries::Texts{QStringLiteral("Expense API write failed: "),
                                                QStringLiteral("Expense delete error: "),
                                                QStringLiteral("Could not save the expense"),
                                                QStringLiteral("Could not delete the expense")}) {
  // The wrapped fetch reads m_outbox for its acknowledgement mark, so polling starts only here,
  // once the base constructor has set the members.
  startPolling();
}

const state::Provider<ExpensesNotifier> expensesProvider{
    "expenses",
    [](state::Ref& ref) {
      // Watched, so another active group gets a notifier of its own instead of reusing this one's
      // list and marks.
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      DataStore* store = ref.watch(dataStoreProvider);
      return std::make_unique<ExpensesNotifier>(store, groupId, records::servicesOf(ref), ref.read(recordOutboxProvider),
                                                &ref.read(outboxSenderProvider),
                                                ref.read(records::pollIntervalProvider(QStringLiteral("expenses"))));
    },
    state::Lifetime::AutoDispose};

const state::Provider<ExpenseCategoryNotifier> expenseCategoriesProvider{
    "expenseCategories",
    [](state::Ref& ref) { return std::make_unique<ExpenseCategoryNotifier>(ref.watch(dataStoreProvider)); }};

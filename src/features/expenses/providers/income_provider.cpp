/*
 * Sets up the income notifier and its two providers. The feed built by incomeFeed passes through
 * MoneyEntriesNotifier, which wraps its fetch to note acknowledgement marks, and the answers come
 * back decoded by IncomeApi. Added sources take a separate path that touches only the DataStore.
 */
#include "features/expenses/providers/income_provider.h"

#include "core/providers/group_provider.h"

namespace {

records::Feed<Income> incomeFeed(ApiService* api, std::chrono::milliseconds pollInterval) {
  records::Feed<Income> feed;
  feed.cacheName = QStringLiteral("income");
  feed.fetchFailureLog = QStringLiteral("Income fetch error: ");
  feed.pollInterval = pollInterval;
  feed.fetchAnswer = [api](QString groupId, QByteArray etag) {
    return IncomeApi(api).fetchIncomeAnswer(std::move(groupId), std::move(etag));
  };
  feed.read = &IncomeApi::decodeIncome;
  // A cache 200 s old therefore skips the first fetch, while one 400 s old does not.
  feed.skipFirstPollWhileCacheFresh = std::chrono::seconds(300);
  feed.readCacheOnWorker = true;
  return feed;
}

}  // namespace

// The texts fill money_entries::Texts by position: two log prefixes, then the two messages for
// events().writeFailed, to which ": " and the error are appended. Swapping them compiles but
// reports the wrong operation.
IncomeNotifier::IncomeNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                                   RecordOutbox* outbox, OutboxSender* sender, std::chrono::milliseconds pollInterval)
    : MoneyEntriesNotifier(store, &DataStore::incomes, &DataStore::incomesByGroup,
                           incomeFeed(services.api, pollInterval), std::move(groupId), services, outbox, sender,
                           money_entries::Texts{QStringLiteral("Income API write failed: "),
                                                QStringLiteral("Income delete error: "),
                                                QStringLiteral("Could not save the income entry"),
                                                QStringLiteral("Could not delete the income entry")}) {
  startPolling();
}

const state::Provider<IncomeNotifier> incomeProvider{
    "income",
    [](state::Ref& ref) {
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      DataStore* store = ref.watch(dataStoreProvider);
      return std::make_unique<IncomeNotifier>(store, groupId, records::servicesOf(ref), ref.read(recordOutboxProvider),
                                                &ref.read(outboxSenderProvider),
                                                ref.read(records::pollIntervalProvider(QStringLiteral("income"))));
    },
    state::Lifetime::AutoDispose};

// Added sources live in the store's incomeSources, so a notifier built again over the same store
// starts with them.
const state::Provider<IncomeSourceNotifier> incomeSourcesProvider{
    "incomeSources",
    [](state::Ref& ref) { return std::make_unique<IncomeSourceNotifier>(ref.watch(dataStoreProvider)); }};

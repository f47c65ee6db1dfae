// The providers of the sales and the customers lists, made in one place: each list's
// money records move the other (a credit sale raises its customer's debt, a payment is
// spread over the customer's credit sales), and here each is given the other's notifier
// of the moment, so neither list's own code knows the other's.
#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/utils/async.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/sales/providers/sales_provider.h"

namespace {

// Whose session posts a money record of this device: the one signed in when it is made.
std::function<std::optional<QString>()> signedInUser(ApiService* api) {
  return [api]() -> std::optional<QString> {
    if (!api->user()) return std::nullopt;
    return api->user()->id;
  };
}

}  // namespace

const state::Provider<SalesNotifier> salesProvider{
    "sales",
    [](state::Ref& ref) {
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      DataStore* store = ref.watch(dataStoreProvider);
      state::ProviderContainer* container = &ref.container();
      SalesNotifier::Links links;
      links.outbox = ref.read(recordOutboxProvider);
      links.signedInUser = signedInUser(ref.read(apiServiceProvider));
      links.products = [container] { return &container->read(productsProvider); };
      links.customers = [container] { return &container->read(customersProvider); };
      links.kickSender = [container] { container->read(outboxSenderProvider).kick(); };
      return std::make_unique<SalesNotifier>(store, groupId, records::servicesOf(ref), std::move(links),
                                             ref.read(records::pollIntervalProvider(QStringLiteral("sales"))));
    },
    // Kept alive rather than disposed with its last screen: a customer payment recorded
    // with no sales screen open spreads itself over the sales of this notifier, and a
    // fresh one made later would start from the cache without that allocation. It still
    // follows every change of the active group (a sign-out makes it a notifier without
    // a group) and polls every 120 s, until the service's settled records arrive.
    state::Lifetime::KeepAlive};

const state::Provider<CustomersNotifier> customersProvider{
    "customers",
    [](state::Ref& ref) {
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      auto notifier =
          std::make_unique<CustomersNotifier>(ref.watch(dataStoreProvider), groupId, records::servicesOf(ref),
                                              ref.read(records::pollIntervalProvider(QStringLiteral("customers"))));
      state::ProviderContainer* container = &ref.container();
      CustomersNotifier::PaymentLinks links;
      links.outbox = ref.read(recordOutboxProvider);
      links.signedInUser = signedInUser(ref.read(apiServiceProvider));
      links.allocate = [container](const QString& customerId, double amount) {
        container->read(salesProvider).allocatePayment(customerId, amount);
      };
      links.refreshReport = [container] {
        async::start(container->read(groupSalesReportProvider).refresh(), QStringLiteral("Sales report refresh"));
      };
      links.kickSender = [container] { container->read(outboxSenderProvider).kick(); };
      notifier->setPaymentLinks(std::move(links));
      return notifier;
    },
    state::Lifetime::AutoDispose};

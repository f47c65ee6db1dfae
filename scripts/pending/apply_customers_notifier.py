import re,sys
root='/work/wt-14/'
p=root+'src/features/customers/providers/customers_provider.h'
s=open(p).read()
s=s.replace('''//   * `addDebt` raises a customer's debt locally (a credit sale, which tells the service
//     itself); no limit is applied.''','''//   * `addDebt` raises a customer's debt locally (a credit sale, which tells the service
//     itself); no limit is applied.
//   * `recordPayment` lowers the debt (never below 0), keeps the payment in the store's
//     list, spreads the whole amount over the customer's open credit sales, starts the
//     group sales report's reload and publishes the list; the post waits in the outbox
//     (see customer_payments.h) and the outbox sender takes it to the service.''')
s=s.replace('''#include "data/models/customer.h"
''','''#include "data/models/customer.h"
#include "data/models/payment_method.h"
''')
s=s.replace('''#include <optional>
''','''#include <functional>
#include <optional>
''')
s=s.replace('''  [[nodiscard]] std::optional<Customer> find(const QString& customerId) const;
''','''  [[nodiscard]] std::optional<Customer> find(const QString& customerId) const;

  // What a recorded payment reaches besides the customer list; set by the provider.
  struct PaymentLinks {
    RecordOutbox* outbox = nullptr;
    std::function<std::optional<QString>()> signedInUser;
    std::function<void(const QString& customerId, double amount)> allocate;
    std::function<void()> refreshReport;
    std::function<void()> kickSender;
  };
  void setPaymentLinks(PaymentLinks links) { m_payment = std::move(links); }
  // Returns at once. An id that is not listed changes and sends nothing. Throws
  // OutboxError when the payment cannot be kept on this device; nothing has changed then.
  void recordPayment(const QString& customerId, PaymentMethod method, const std::optional<QString>& notes,
                     double amount);
''')
s=s.replace('''  CustomersApi m_api;
};''','''  CustomersApi m_api;
  DataStore* m_dataStore;  // Not owned; lives for the run.
  PaymentLinks m_payment;
};''')
s=s.replace('#include "data/repositories/record_notifier.h"\n','#include "core/services/record_outbox.h"\n#include "data/repositories/record_notifier.h"\n')
open(p,'w').write(s)

p=root+'src/features/customers/providers/customers_provider.cpp'
s=open(p).read()
s=s.replace('''      return std::make_unique<CustomersNotifier>(ref.watch(dataStoreProvider), groupId, records::servicesOf(ref),
                                                 ref.read(records::pollIntervalProvider(QStringLiteral("customers"))));''','''      auto notifier =
          std::make_unique<CustomersNotifier>(ref.watch(dataStoreProvider), groupId, records::servicesOf(ref),
                                              ref.read(records::pollIntervalProvider(QStringLiteral("customers"))));
      state::ProviderContainer* container = &ref.container();
      ApiService* api = ref.read(apiServiceProvider);
      CustomersNotifier::PaymentLinks links;
      links.outbox = ref.read(recordOutboxProvider);
      links.signedInUser = [api]() -> std::optional<QString> {
        if (!api->user()) return std::nullopt;
        return api->user()->id;
      };
      links.allocate = [container](const QString& customerId, double amount) {
        container->read(salesProvider).allocatePayment(customerId, amount);
      };
      links.refreshReport = [container] {
        async::start(container->read(groupSalesReportProvider).refresh(), QStringLiteral("Sales report refresh"));
      };
      links.kickSender = [container] { container->read(outboxSenderProvider).kick(); };
      notifier->setPaymentLinks(std::move(links));
      return notifier;''')
s=s.replace('''#include "core/utils/money.h"
''','''#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/utils/async.h"
#include "core/utils/money.h"
#include "features/customers/providers/customer_payments.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/sales/providers/sales_provider.h"
''')
s=s.replace("      m_api(services.api) {\n  startPolling();","      m_api(services.api),\n      m_dataStore(store) {\n  startPolling();")
s+='''
void CustomersNotifier::recordPayment(const QString& customerId, PaymentMethod method,
                                      const std::optional<QString>& notes, double amount) {
  const auto g = activeGroup();
  std::optional<QString> user;
  if (g && m_payment.signedInUser) user = m_payment.signedInUser();
  // Money received is posted under the session of whoever took it; without one it
  // cannot be sent, so it is not recorded as if it would be.
  if (g && !user) throw PlainError(QStringLiteral("Sign in again to record this payment"));
  const customerpayments::Recording with{.store = m_dataStore,
                                         .groupId = g,
                                         .outbox = m_payment.outbox,
                                         .userId = user.value_or(QString()),
                                         .allocate = m_payment.allocate,
                                         .refreshReport = m_payment.refreshReport};
  if (!customerpayments::record(with, customerId, method, notes, amount)) return;
  localChangeMade();
  setState(working());
  if (g && m_payment.kickSender) m_payment.kickSender();
}
'''
XX
s=open(p).read()
old='''      return std::make_unique<SalesNotifier>(store, groupId, records::servicesOf(ref), std::move(links),
                                             ref.read(records::pollIntervalProvider(QStringLiteral("sales"))));
    },
    state::Lifetime::AutoDispose};'''
new='''      return std::make_unique<SalesNotifier>(store, groupId, records::servicesOf(ref), std::move(links),
                                             ref.read(records::pollIntervalProvider(QStringLiteral("sales"))));
    },
    // Kept alive rather than disposed with its last screen: a customer payment recorded
    // with no sales screen open spreads itself over the sales of this notifier, and a
    // fresh one made later would start from the cache without that allocation. It still
    // follows every change of the active group (a sign-out makes it a notifier without
    // a group) and polls every 120 s, until the service's settled records arrive.
    state::Lifetime::KeepAlive};'''
assert old in s, 'sales provider'
s=s.replace(old,new)
open(p,'w').write(s)
print('patched')

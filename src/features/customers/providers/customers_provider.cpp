#include "features/customers/providers/customers_provider.h"

#include "core/providers/group_provider.h"
#include "core/utils/completion.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/utils/async.h"
#include "core/utils/money.h"
#include "features/customers/providers/customer_payments.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/sales/providers/sales_provider.h"

#include <algorithm>

const state::Provider<CustomersNotifier> customersProvider{
    "customers",
    [](state::Ref& ref) {
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      auto notifier =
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
      return notifier;
    },
    state::Lifetime::AutoDispose};

namespace {

records::Feed<Customer> customersFeed(const CustomersApi& api, std::chrono::milliseconds pollInterval) {
  records::Feed<Customer> feed;
  feed.cacheName = QStringLiteral("customers");
  feed.fetchFailureLog = QStringLiteral("Customers fetch error: ");
  feed.pollInterval = pollInterval;
  feed.fetchAnswer = [api](QString groupId, QByteArray etag) {
    return api.fetchCustomersAnswer(std::move(groupId), std::move(etag));
  };
  feed.read = &CustomersApi::decodeCustomers;
  feed.skipFirstPollWhileCacheFresh = std::chrono::seconds(300);
  return feed;
}

QString quoted(const QString& name) { return QStringLiteral("\"") + name + QStringLiteral("\""); }

// The request as the base follows it, telling `done` when it has ended either way.
QCoro::Task<void> signalling(QCoro::Task<void> request, std::shared_ptr<Completion<bool>> done) {
  try {
    co_await std::move(request);
  } catch (...) {
    done->complete(false);
    throw;
  }
  done->complete(true);
}

}  // namespace

CustomersNotifier::CustomersNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                                     std::chrono::milliseconds pollInterval)
    : StoredRecordNotifier(store, &DataStore::customers, &DataStore::customersByGroup,
                           customersFeed(CustomersApi(services.api), pollInterval), std::move(groupId), services),
      m_api(services.api),
      m_dataStore(store) {
  startPolling();
}

std::optional<Customer> CustomersNotifier::find(const QString& customerId) const {
  for (const Customer& c : state()) {
    if (c.id == customerId) return c;
  }
  return std::nullopt;
}

QCoro::Task<void> CustomersNotifier::call(QCoro::Task<void> request, QString logPrefix, QString subject) {
  auto done = Completion<bool>::create();
  send(signalling(std::move(request), done), std::move(logPrefix), std::move(subject));
  (void)co_await Completion<bool>::wait(done);
}

QCoro::Task<void> CustomersNotifier::add(Customer customer) {
  changeLocally([&customer](QList<Customer>& list) { list.append(customer); });
  if (const auto g = activeGroup())
    co_await call(m_api.addCustomer(*g, customer), QStringLiteral("Customer API create failed: "),
                  QStringLiteral("Could not add ") + quoted(customer.name));
}

QCoro::Task<void> CustomersNotifier::update(Customer customer) {
  const bool listed = std::any_of(working().cbegin(), working().cend(),
                                  [&customer](const Customer& c) { return c.id == customer.id; });
  if (listed) {
    changeLocally([&customer](QList<Customer>& list) {
      for (Customer& c : list) {
        if (c.id == customer.id) c = customer;
      }
    });
  }
  if (const auto g = activeGroup())
    co_await call(m_api.updateCustomer(*g, customer), QStringLiteral("Customer API update failed: "),
                  QStringLiteral("Could not update ") + quoted(customer.name));
}

QCoro::Task<void> CustomersNotifier::deleteCustomer(QString customerId) {
  QString name = customerId;
  for (const Customer& c : working()) {
    if (c.id == customerId) name = c.name;
  }
  changeLocally([&customerId](QList<Customer>& list) {
    list.removeIf([&customerId](const Customer& c) { return c.id == customerId; });
  });
  if (const auto g = activeGroup())
    co_await call(m_api.deleteCustomer(*g, customerId), QStringLiteral("Customer API delete failed: "),
                  QStringLiteral("Could not delete ") + quoted(name));
}

void CustomersNotifier::addDebt(const QString& customerId, double amount) {
  const bool listed = std::any_of(working().cbegin(), working().cend(),
                                  [&customerId](const Customer& c) { return c.id == customerId; });
  if (!listed) return;
  changeLocally([&](QList<Customer>& list) {
    for (Customer& c : list) {
      if (c.id == customerId) c = c.copyWith(money::roundCents(c.totalDebt + amount));
    }
  });
}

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

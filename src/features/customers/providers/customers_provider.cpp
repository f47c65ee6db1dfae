#include "features/customers/providers/customers_provider.h"

#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/async.h"
#include "core/utils/completion.h"
#include "core/utils/money.h"
#include "features/customers/providers/customer_debts.h"
#include "features/customers/providers/customer_payments.h"
#include "features/customers/services/customer_payments_api.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

records::Feed<Customer> customersFeed(std::chrono::milliseconds pollInterval,
                                      std::function<QCoro::Task<ApiResponse>(QString, QByteArray)> fetch) {
  records::Feed<Customer> feed;
  feed.cacheName = QStringLiteral("customers");
  feed.fetchFailureLog = QStringLiteral("Customers fetch error: ");
  feed.pollInterval = pollInterval;
  feed.fetchAnswer = std::move(fetch);
  feed.read = &CustomersApi::decodeCustomers;
  feed.skipFirstPollWhileCacheFresh = std::chrono::seconds(300);
  // A shop's customers are some megabytes: decoded at a start, they held the event loop
  // for 10 to 40 ms.
  feed.readCacheOnWorker = true;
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
    // The feed's fetch runs only once polling starts, after setPaymentLinks.
    : StoredRecordNotifier(
          store, &DataStore::customers, &DataStore::customersByGroup,
          customersFeed(pollInterval,
                        [this](QString g, QByteArray etag) {
                          return fetchMarked(fetchesSent(), std::move(g), std::move(etag));
                        }),
          std::move(groupId), services),
      m_api(services.api), m_dataStore(store),
      m_overlay({.reader = customerdebts::kReader,
                 .kinds = customerdebts::kinds(),
                 .failureLog = QStringLiteral("Customers outbox read failed: "),
                 .layOver = &customerdebts::laidOver,
                 .askAgain = [this] { async::start(refresh(), QStringLiteral("Customers refetch")); },
                 .askAgainUnlessFetching =
                     [this] { async::start(refreshUnlessFetching(), QStringLiteral("Customers refetch")); }}) {
  startPolling();
}

void CustomersNotifier::setPaymentLinks(PaymentLinks links) {
  m_payment = std::move(links);
  const auto g = activeGroup();
  if (!g || !m_payment.outbox) return;
  QObject::connect(m_payment.outbox, &RecordOutbox::changed, this, [this](const QString& groupId) {
    if (groupId == activeGroup()) ++m_outboxChanges;
    outboxChanged(groupId);
  });
  m_overlay.follow(m_payment.outbox, *g);
  // A long cache entry still being read is laid over once read (cachedRead).
  if (!startedFromCache() || readingCache()) return;
  // A cached list is the service's as it was: lay over it what it could not hold yet. A
  // list taken from the data store was laid over already by the notifier that kept it.
  if (auto shown = m_overlay.fromCache(working(), *g)) showFromService(std::move(*shown));
}

void CustomersNotifier::cachedRead(std::optional<QList<Customer>> records) {
  // An entry that could not be read leaves the data store's list, as when there is none.
  if (!records) {
    showFromService(working());
    return;
  }
  QList<Customer> list = std::move(*records);
  // Customers added here while it was read: the service starts them from their debt, as
  // it does the ones it lists.
  for (const Customer& c : std::exchange(m_addedWhileReading, {})) list.append(c);
  // As setPaymentLinks() lays over a list read at once, with the outbox as it is now.
  const auto g = activeGroup();
  if (g && m_overlay.following()) {
    if (auto shown = m_overlay.fromCache(list, *g)) {
      showFromService(std::move(*shown));
      return;
    }
  }
  showFromService(std::move(list));
}

QCoro::Task<ApiResponse> CustomersNotifier::fetchMarked(quint64 order, QString groupId, QByteArray etag) {
  auto alive = guard();
  const std::optional<qint64> mark = m_overlay.leaving();
  ApiResponse answer = co_await m_api.fetchCustomersAnswer(groupId, std::move(etag));
  // A record of this device reached the service while the list was on its way, so the
  // list may hold it or not: laying it over could count it twice. Asked again instead.
  // Without a mark (no outbox, or one that could not be read) the list is shown as the
  // service sent it.
  if (alive && !m_overlay.arrived(order, mark, answer.status, groupId)) answer.status = 0;
  co_return answer;
}

bool CustomersNotifier::answerStillApplies(quint64 order) {
  // Acknowledged while the list was read on a worker: as during the fetch, the list may
  // hold the record or not.
  const auto g = activeGroup();
  return !g || m_overlay.stillApplies(order, *g);
}

void CustomersNotifier::fetched(QList<Customer> records) {
  const auto g = activeGroup();
  std::optional<QList<Customer>> shown;
  if (g) shown = m_overlay.applied(appliedFetch(), records, *g);
  if (!shown) {
    StoredRecordNotifier::fetched(std::move(records));
    return;
  }
  settlePayments(*g, m_overlay.serviceMark());
  StoredRecordNotifier::fetched(std::move(*shown));
}

std::optional<records::Composition<Customer>> CustomersNotifier::composition(quint64 order,
                                                                             const QList<Customer>& records) {
  const auto g = activeGroup();
  if (!g) return std::nullopt;
  std::optional<records::MoneyOverlay<Customer>::Layer> layer = m_overlay.layer(order, *g);
  if (!layer) return std::nullopt;
  const quint64 changes = m_outboxChanges;
  records::Composition<Customer> composition;
  composition.work = [unseen = layer->unseen](QList<Customer> list) {
    return customerdebts::laidOver(std::move(list), unseen);
  };
  composition.current = [this, changes] { return m_outboxChanges == changes; };
  composition.show = [this, order, service = records, layer = std::move(layer)](QList<Customer> shown) {
    const auto g = activeGroup();
    m_overlay.shown(order, service, layer, *g);
    settlePayments(*g, layer->mark);
    showFromService(std::move(shown));
  };
  return composition;
}

void CustomersNotifier::outboxChanged(const QString& groupId) {
  const auto g = activeGroup();
  if (!g || groupId != *g || !mounted()) return;
  // A fetch on its way asks again by itself once it sees the record answered.
  if (m_overlay.outboxChanged(*g)) recountDebts(*g);
}

void CustomersNotifier::recountDebts(const QString& groupId) {
  const std::optional<QList<Customer>> counted = m_overlay.recounted(groupId);
  if (!counted) return;
  QHash<QString, double> debts;
  for (const Customer& c : *counted) debts.insert(c.id, c.totalDebt);
  QList<Customer> list = working();
  bool moved = false;
  for (Customer& c : list) {
    const auto debt = debts.constFind(c.id);
    if (debt == debts.cend() || *debt == c.totalDebt) continue;
    c = c.copyWith(*debt);
    moved = true;
  }
  // Not a local change: a fetch on its way lays over what is unseen when it lands, which
  // no longer holds the refused record either, so it is still applied.
  if (moved) showFromService(std::move(list));
}

void CustomersNotifier::fetchedUnchanged() {
  // The list shown is still the service's, now as of this fetch.
  const auto g = activeGroup();
  if (!g) return;
  if (const std::optional<qint64> mark = m_overlay.unchanged(appliedFetch(), *g)) settlePayments(*g, *mark);
}

void CustomersNotifier::settlePayments(const QString& groupId, qint64 mark) {
  // The payments the list holds need not be listed from the outbox any more.
  try {
    m_payment.outbox->settle(customerpayments::kKind, groupId, mark);
  } catch (...) {
    devlog::write(QStringLiteral("Customers outbox read failed: ") + async::describeCurrent());
  }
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
  if (readingCache()) m_addedWhileReading.append(customer);
  // The service starts the customer from the debt it is sent.
  if (auto& service = m_overlay.serviceList()) service->append(customer);
  if (const auto g = activeGroup())
    co_await call(m_api.addCustomer(*g, customer), QStringLiteral("Customer API create failed: "),
                  QStringLiteral("Could not add ") + quoted(customer.name));
}

QCoro::Task<void> CustomersNotifier::update(Customer customer) {
  const auto listed =
      std::find_if(working().cbegin(), working().cend(), [&customer](const Customer& c) { return c.id == customer.id; });
  if (listed != working().cend()) {
    // The form holds the debt as it was when it opened; a sale or payment since (here or
    // on another till) is in the list, and only those move a debt, never an edit.
    customer.totalDebt = listed->totalDebt;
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
  // A customer not listed (yet: a long cached list is still being read) has nothing to
  // lower; the caller must hear that nothing was taken rather than tell of a payment.
  if (!customerpayments::record(with, customerId, method, notes, amount))
    throw PlainError(QStringLiteral("This customer is not listed yet. Please try again."));
  localChangeMade();
  publish();
  if (g && m_payment.kickSender) m_payment.kickSender();
}

#pragma once
// The active group's customers with their credit limits and debts.
//
//   * `customersProvider`: CustomersNotifier, auto-disposed when nothing watches it and
//     rebuilt when the active group changes. It starts from the cache, polls every 180 s
//     in the foreground, and skips its first fetch while the cached payload is younger
//     than 300 s. After a fetch the list is sorted by name (by character code); a local
//     addition stands at the end until then.
//   * add, update and delete change the lists at once and then tell the service; a
//     refusal or failure is logged and told through `events().writeFailed`. Nothing is
//     rolled back: the next fetch shows the service's list. An update keeps the debt
//     the list shows (the service keeps its own too): only sales, payments and marking
//     sales paid move a debt.
//   * `addDebt` raises a customer's debt locally (a credit sale, which tells the service
//     itself); no limit is applied.
//   * `recordPayment` lowers the debt (never below 0), keeps the payment in the store's
//     list, spreads the whole amount over the customer's open credit sales, starts the
//     group sales report's reload and publishes the list; the post waits in the outbox
//     (see customer_payments.h) and the outbox sender takes it to the service.
//   * A cache entry of some size is read and decoded on a worker, and nothing of it is
//     shown until it is laid over (below).
//   * A list from the service or the cache gets this device's payments and credit sales
//     that it cannot hold yet laid over it (customer_debts.h), so neither a new notifier
//     nor an early fetch brings a paid debt back. A list during whose fetch, or whose
//     reading on a worker, such a record was acknowledged may hold it or not: it is
//     dropped and asked for again.
//   * A payment or credit sale the service refuses stops counting at once: the debts
//     are laid over the last list from the service again without it (a notifier that
//     has no such list yet asks for one).
#include "core/services/record_outbox.h"
#include "data/models/customer.h"
#include "data/models/payment_method.h"
#include "data/repositories/debt_book.h"
#include "data/repositories/money_overlay.h"
#include "data/repositories/record_notifier.h"
#include "features/customers/services/customers_api.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class CustomersNotifier : public records::StoredRecordNotifier<Customer>, public records::DebtBook {
 public:
  CustomersNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                    std::chrono::milliseconds pollInterval = std::chrono::seconds(180));

  // Each completes after its service call (or at once without a group); never throws.
  [[nodiscard]] QCoro::Task<void> add(Customer customer);
  [[nodiscard]] QCoro::Task<void> update(Customer customer);
  [[nodiscard]] QCoro::Task<void> deleteCustomer(QString customerId);
  // An id that is not listed changes nothing.
  void addDebt(const QString& customerId, double amount) override;
  [[nodiscard]] QCoro::Task<void> pollData() { return refresh(); }

  [[nodiscard]] std::optional<Customer> find(const QString& customerId) const;

  // What a recorded payment reaches besides the customer list; set by the provider.
  struct PaymentLinks {
    RecordOutbox* outbox = nullptr;
    std::function<std::optional<QString>()> signedInUser;
    std::function<void(const QString& customerId, double amount)> allocate;
    std::function<void()> refreshReport;
    std::function<void()> kickSender;
  };
  // Also lays this device's unseen money records over a list started from the cache.
  void setPaymentLinks(PaymentLinks links);
  // Returns at once. Throws PlainError for an id that is not listed and OutboxError when
  // the payment cannot be kept on this device; nothing has changed or been sent then.
  void recordPayment(const QString& customerId, PaymentMethod method, const std::optional<QString>& notes,
                     double amount);

 protected:
  void fetched(QList<Customer> records) override;
  void fetchedUnchanged() override;
  bool answerStillApplies(quint64 order) override;
  // This device's money records laid over the list, on a worker for a long list.
  std::optional<records::Composition<Customer>> composition(quint64 order, const QList<Customer>& records) override;
  // A long cache entry read on a worker: laid over as setPaymentLinks() lays over a list
  // read at once, nothing of it shown before.
  void cachedRead(std::optional<QList<Customer>> records) override;

 private:
  [[nodiscard]] QCoro::Task<void> call(QCoro::Task<void> request, QString logPrefix, QString subject);
  // Fetch number `order` (fetchesSent() as it leaves), with the outbox's acknowledgement
  // mark taken as it leaves; an answer during which a debt record of the group was
  // acknowledged is turned into a refused one and asked again.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchMarked(quint64 order, QString groupId, QByteArray etag);
  // Asks for the list again once the records laid over it while unanswered are answered,
  // and takes a refused record off the debts at once.
  void outboxChanged(const QString& groupId);
  // The debts of the last list from the service with the money records it cannot hold
  // yet laid over it again, refused ones no longer among them; every other field as
  // listed.
  void recountDebts(const QString& groupId);
  // Sent payments acknowledged at or before `mark` are held by the list shown.
  void settlePayments(const QString& groupId, qint64 mark);

  CustomersApi m_api;
  DataStore* m_dataStore;  // Not owned; lives for the run.
  PaymentLinks m_payment;
  // This device's payments and credit sales laid over the service's list; its last list
  // from the service holds the customers added here since.
  records::MoneyOverlay<Customer> m_overlay;
  quint64 m_outboxChanges = 0;  // changes of the group's outbox rows so far
  // Added while the cache entry was read on a worker: the list read has them too.
  QList<Customer> m_addedWhileReading;
};

extern const state::Provider<CustomersNotifier> customersProvider;

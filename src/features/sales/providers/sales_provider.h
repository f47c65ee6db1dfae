#pragma once
// The active group's sales, newest first: the service's records (one per sold line)
// plus this device's sales that the service has not confirmed yet.
//
//   * `salesProvider`: SalesNotifier, auto-disposed when nothing watches it and rebuilt
//     when the active group changes. It starts from the cache, polls every 120 s in the
//     foreground, and skips its first fetch while the cached payload is younger than
//     300 s.
//   * `addSale` writes the sale to the outbox (on disk, before it returns; it throws
//     when it cannot, and then nothing else has changed), puts it at the top of the list,
//     lowers stock locally, adds a credit sale's total to the customer's debt, and lets
//     the outbox sender post it. Amounts are recorded in cents.
//   * The list is the service's records plus this device's outbox rows of the group that
//     are pending or refused, and sent ones until a fetch that started after their
//     acknowledgement has completed; `delivery(id)` tells which of them a sale is, with
//     the service's "error" text for a refusal. A new notifier shows them too: the list
//     it starts from is laid over before any of it is shown, on a worker for a long one
//     (an empty state until then).
//   * This device's customer payments that a list from the service (or the cache) cannot
//     hold yet are spread over it again, so an early fetch does not undo a payment's
//     allocation over the credit sales. A payment the service refuses is taken off them
//     at once: the list is made again from the last one the service sent, with the
//     sales marked paid here since and the payments that still count.
#include "core/services/record_outbox.h"
#include "data/models/sale.h"
#include "data/repositories/debt_book.h"
#include "data/repositories/money_overlay.h"
#include "data/repositories/record_notifier.h"
#include "features/sales/services/sales_api.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class ProductsNotifier;

class SalesNotifier : public records::StoredRecordNotifier<Sale> {
 public:
  // What the notifier reaches besides its own service: the outbox, who is signed in,
  // and the products and customers lists of the moment (read when a sale is made).
  struct Links {
    RecordOutbox* outbox = nullptr;
    std::function<std::optional<QString>()> signedInUser;
    std::function<ProductsNotifier*()> products;
    std::function<records::DebtBook*()> customers;
    std::function<void()> kickSender;
  };

  SalesNotifier(DataStore* store, std::optional<QString> groupId, records::Services services, Links links,
                std::chrono::milliseconds pollInterval = std::chrono::seconds(120));
  void dispose() override;

  // Records the sale. Throws OutboxError (or PlainError without a signed-in user) when
  // it cannot be kept safely; nothing has changed then.
  void addSale(Sale sale);
  // True when the service accepted the change.
  [[nodiscard]] QCoro::Task<bool> markSalePaid(QString saleId);
  // Spreads a payment over what the customer's credit sales still owe (their totals, a
  // line's share of its sale's tax included), oldest first; local only.
  void allocatePayment(const QString& customerId, double amount);
  [[nodiscard]] QCoro::Task<void> pollData() { return refresh(); }

  // The outbox row behind a sale of this device; none for a service record.
  [[nodiscard]] std::optional<OutboxEntry> delivery(const QString& saleId) const;
  // Every sale of the state that has one, by sale id: the few this device made, where a
  // pass over the whole list asks of tens of thousands.
  [[nodiscard]] const QHash<QString, OutboxEntry>& deliveries() const { return m_local; }

 protected:
  void fetched(QList<Sale> records) override;
  // A long cache entry read on a worker: laid over before it is shown (firstComposition).
  void cachedRead(std::optional<QList<Sale>> records) override;
  void fetchedUnchanged() override;
  bool answerStillApplies(quint64 order) override;
  // This device's sales merged into the list and its payments spread over it, on a
  // worker for a long list, from the outbox's rows as they will be once the list is shown.
  std::optional<records::Composition<Sale>> composition(quint64 order, const QList<Sale>& records) override;

 private:
  // This device's sales the list shows, as the outbox holds them.
  struct LocalSales {
    QHash<QString, OutboxEntry> byId;
    QList<Sale> sales;
  };

  // `order` is the fetch's number (fetchesSent() as it leaves).
  [[nodiscard]] QCoro::Task<ApiResponse> fetchMarked(quint64 order, QString groupId, QByteArray etag);
  // The service's records with this device's shown rows merged in, newest first.
  [[nodiscard]] QList<Sale> composed(const QList<Sale>& service);
  // What the list the notifier started from, `start`, is laid over with before it is
  // shown: this device's shown sales and the sales it marked paid, and when it came from
  // the cache the payments it cannot hold yet.
  [[nodiscard]] std::optional<records::Composition<Sale>> firstComposition(const QList<Sale>& start, bool fromCache);
  // The outbox's shown sales of the group; with `settling`, as they will be once the sent
  // ones acknowledged at or before it are settled. A read failure is logged: none then.
  [[nodiscard]] LocalSales localSales(const QString& groupId, std::optional<qint64> settling);
  // `service` with `local` merged in, newest first; a pure function.
  [[nodiscard]] static QList<Sale> merged(QList<Sale> service, const QList<Sale>& local);
  // `list` with `local` merged in, the sales of `paid` marked paid, then `payments`
  // spread over it; a pure function, which copies the list only when it changes it.
  [[nodiscard]] static QList<Sale> laidOver(QList<Sale> list, const QList<Sale>& local, const QSet<QString>& paid,
                                            const QList<OutboxEntry>& payments);
  void outboxChanged(const QString& groupId);
  // The mark settleArrived settles with once fetch `applied`'s answer is applied; none
  // when no answer that arrived counts.
  [[nodiscard]] std::optional<qint64> settleMark(quint64 applied) const;
  // Settles this device's sent sales that the lists of the answers that arrived all hold.
  void settleArrived(const QString& groupId);
  // `list` with each payment of `payments` spread over it in turn.
  [[nodiscard]] static QList<Sale> spread(QList<Sale> list, const QList<OutboxEntry>& payments);
  // The list made again from the last one the service sent, for a payment refused since.
  void recountPayments(const QString& groupId);
  // How much of `amount` each open credit sale of the customer receives, in cents: oldest
  // first, and the lines of one sale in their order, as the service spreads it.
  [[nodiscard]] static QHash<QString, double> allocation(const QList<Sale>& sales, const QString& customerId,
                                                         double amount);
  void replaceSale(const QString& id, const std::function<Sale(const Sale&)>& change);

  SalesApi m_api;
  Links m_links;
  QPointer<RecordOutbox> m_outbox;
  DataStore* m_store;                   // Not owned.
  bool m_writingOutbox = false;         // the notifier's own outbox write is underway
  quint64 m_outboxChanges = 0;          // changes of the group's outbox rows so far
  QHash<QString, OutboxEntry> m_local;  // shown rows by sale id
  // The acknowledgement mark of a fetch answer that arrived to be read, with the ticket
  // its request left with and the fetch's number.
  struct ArrivedMark {
    qint64 mark = 0;
    records::WriteGenerations::Ticket ticket;
    quint64 order = 0;
  };
  QList<ArrivedMark> m_marks;  // of fetches that answered
  // This device's payments spread over the service's list (its last one is the overlay's
  // with the composed rows left out), and the sales the service marked paid for this
  // device since that list.
  records::MoneyOverlay<Sale> m_overlay;
  QSet<QString> m_paidHere;
  QMetaObject::Connection m_outboxConnection;
};

extern const state::Provider<SalesNotifier> salesProvider;

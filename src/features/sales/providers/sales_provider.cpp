#include "features/sales/providers/sales_provider.h"

#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/utils/money.h"
#include "data/models/customer_payment.h"
#include "features/products/providers/products_provider.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kKind = "sale";

records::Feed<Sale> salesFeed(std::chrono::milliseconds pollInterval,
                              std::function<QCoro::Task<ApiResponse>(QString, QByteArray)> fetch) {
  records::Feed<Sale> feed;
  feed.fetchAnswer = std::move(fetch);
  feed.cacheName = QStringLiteral("sales");
  feed.fetchFailureLog = QStringLiteral("Sales fetch error: ");
  feed.pollInterval = pollInterval;
  feed.read = &SalesApi::decodeSales;
  feed.skipFirstPollWhileCacheFresh = std::chrono::seconds(300);
  // A shop's listing is megabytes: parsed and read at a start, it held the event loop
  // for most of a second.
  feed.readCacheOnWorker = true;
  return feed;
}

bool newerFirst(const Sale& a, const Sale& b) { return a.createdAt > b.createdAt; }

}  // namespace

SalesNotifier::SalesNotifier(DataStore* store, std::optional<QString> groupId, records::Services services, Links links,
                             std::chrono::milliseconds pollInterval)
    // The feed's fetch runs only once polling starts, at the end of this constructor.
    : StoredRecordNotifier(store, &DataStore::sales, &DataStore::salesByGroup,
                           salesFeed(pollInterval,
                                     [this](QString g, QByteArray etag) {
                                       return fetchMarked(fetchesSent(), std::move(g), std::move(etag));
                                     }),
                           std::move(groupId), services),
      m_api(services.api), m_links(std::move(links)), m_outbox(m_links.outbox), m_store(store),
      m_overlay({.reader = QString::fromLatin1(kKind),
                 .kinds = {customerpayments::kKind},
                 .failureLog = QStringLiteral("Sales outbox read failed: "),
                 // The service's list with this device's shown sales merged in, the sales
                 // marked paid here since it came, and the payments it cannot hold yet
                 // spread over it, oldest first.
                 .layOver =
                     [this](QList<Sale> list, const QList<OutboxEntry>& unseen) {
                       const auto g = activeGroup();
                       LocalSales local = g ? localSales(*g, std::nullopt) : LocalSales{};
                       m_local = local.byId;
                       return laidOver(std::move(list), local.sales, m_paidHere, unseen);
                     },
                 .askAgain = [this] { async::start(refresh(), QStringLiteral("Sales refetch")); },
                 .askAgainUnlessFetching =
                     [this] { async::start(refreshUnlessFetching(), QStringLiteral("Sales refetch")); }}) {
  if (const auto g = activeGroup()) {
    if (m_outbox) {
      m_outboxConnection = QObject::connect(m_outbox, &RecordOutbox::changed, this, [this](const QString& group) {
        if (group == activeGroup()) ++m_outboxChanges;
        outboxChanged(group);
      });
    }
    m_overlay.follow(m_outbox, *g);
    // What is shown from now on is this device's list: the tag of the cached one goes.
    localChangeMade();
    // A long cache entry still being read is laid over once read (cachedRead).
    if (!readingCache()) {
      const bool fromCache = startedFromCache();
      layOverFirst(state(), [this, fromCache](const QList<Sale>& start) { return firstComposition(start, fromCache); });
    }
  }
  startPolling();
}

void SalesNotifier::cachedRead(std::optional<QList<Sale>> records) {
  // Laid over as a list read at once is, with the outbox and the sales marked paid here as
  // they are now: what was recorded here meanwhile is in them. An entry that could not be
  // read leaves the data store's list, as when there is none.
  const bool fromCache = records.has_value();
  layOverFirst(records ? std::move(*records) : working(),
               [this, fromCache](const QList<Sale>& start) { return firstComposition(start, fromCache); });
}

std::optional<records::Composition<Sale>> SalesNotifier::firstComposition(const QList<Sale>& start, bool fromCache) {
  const auto g = activeGroup();
  // A cached list is the service's as it was: this device's payments it could not hold
  // yet are spread over it again. A list from the data store holds them already.
  std::optional<records::MoneyOverlay<Sale>::Layer> layer;
  if (fromCache) layer = m_overlay.cacheLayer(*g);
  LocalSales local = localSales(*g, std::nullopt);
  const quint64 changes = m_outboxChanges;
  records::Composition<Sale> composition;
  // The sales marked paid here while it was laid over are paid in it too. A list from the
  // data store is taken as it is now, with what was changed here since it was started
  // from (a payment spread over it), and gets only this device's sales it does not list
  // yet: the ones it lists carry what was spread over them, which their rows do not.
  std::optional<QList<Sale>> now;
  if (!fromCache) now = working();
  composition.work = [sales = local.sales, paid = m_paidHere, payments = layer ? layer->unseen : QList<OutboxEntry>(),
                      now = std::move(now)](QList<Sale> list) {
    if (!now) return laidOver(std::move(list), sales, paid, payments);
    QSet<QString> listed;
    for (const Sale& s : *now) listed.insert(s.id);
    QList<Sale> unlisted;
    for (const Sale& s : sales)
      if (!listed.contains(s.id)) unlisted.append(s);
    return laidOver(*now, unlisted, paid, payments);
  };
  composition.current = [this, changes] { return m_outboxChanges == changes; };
  composition.show = [this, service = start, layer = std::move(layer),
                      byId = std::move(local.byId)](QList<Sale> shown) {
    m_local = byId;
    if (layer) m_overlay.shownFromCache(service, *layer);
    showFromService(std::move(shown));
  };
  return composition;
}

void SalesNotifier::dispose() {
  QObject::disconnect(m_outboxConnection);
  StoredRecordNotifier::dispose();
}

QCoro::Task<ApiResponse> SalesNotifier::fetchMarked(quint64 order, QString groupId, QByteArray etag) {
  auto alive = guard();
  const bool sentTag = !etag.isEmpty();
  const records::WriteGenerations::Ticket ticket = generations().ticket();
  const std::optional<qint64> mark = m_overlay.leaving();
  ApiResponse answer = co_await m_api.fetchSalesAnswer(groupId, std::move(etag));
  if (!alive) co_return answer;
  // A payment of this device settled while the list was on its way: the list may show
  // its sales paid or not, so spreading it again could pay other sales.
  if (!m_overlay.arrived(order, mark, answer.status, groupId)) {
    answer.status = 0;
    co_return answer;
  }
  // Only a list that will be read settles anything, or a 304 that says the list shown is
  // still the service's; the oldest mark is the one used.
  if (mark && (answer.status == 200 || (answer.status == 304 && sentTag))) m_marks.append({*mark, ticket, order});
  co_return answer;
}

bool SalesNotifier::answerStillApplies(quint64 order) {
  const auto g = activeGroup();
  if (!g || m_overlay.stillApplies(order, *g)) return true;
  // The answer is never read, so its mark settles nothing either.
  m_marks.removeIf([order](const ArrivedMark& m) { return m.order == order; });
  return false;
}

QList<Sale> SalesNotifier::spread(QList<Sale> list, const QList<OutboxEntry>& payments) {
  for (const OutboxEntry& e : payments) {
    const auto payment = customerpayments::fromSnapshot(e.record.local);
    if (!payment) continue;
    const QHash<QString, double> raised = allocation(list, payment->customerId, payment->amount);
    if (raised.isEmpty()) continue;  // the list stays shared with the service's
    for (Sale& s : list) {
      if (const auto it = raised.constFind(s.id); it != raised.cend())
        s = s.copyWith(money::roundCents(s.amountPaid + *it));
    }
  }
  return list;
}

QHash<QString, double> SalesNotifier::allocation(const QList<Sale>& sales, const QString& customerId, double amount) {
  // The list is newest first and keeps the service's order within one instant, where the
  // lines of one sale come last line first; taken from the end, the oldest come first and
  // a sale's lines in their own order, as the service settles them, so the next fetch
  // shows the same figures.
  QList<Sale> open;
  for (auto s = sales.crbegin(); s != sales.crend(); ++s) {
    if (s->customerId == customerId && s->type == SaleType::credit && money::roundCents(s->total - s->amountPaid) > 0)
      open.append(*s);
  }
  std::stable_sort(open.begin(), open.end(), [](const Sale& a, const Sale& b) { return a.createdAt < b.createdAt; });
  // In cents throughout: a line's share of a taxed total (26.67) paid in two parts must
  // end at its total exactly, not a hair below it, where it would still read unpaid.
  double left = money::roundCents(amount);
  QHash<QString, double> raised;
  for (const Sale& s : open) {
    if (left <= 0) break;
    const double part = std::min(money::roundCents(s.total - s.amountPaid), left);
    raised.insert(s.id, part);
    left = money::roundCents(left - part);
  }
  return raised;
}

QList<Sale> SalesNotifier::composed(const QList<Sale>& service) {
  m_local.clear();
  const auto g = activeGroup();
  if (!g || !m_outbox) return service;
  LocalSales local = localSales(*g, std::nullopt);
  m_local = std::move(local.byId);
  return merged(service, local.sales);
}

SalesNotifier::LocalSales SalesNotifier::localSales(const QString& groupId, std::optional<qint64> settling) {
  LocalSales local;
  if (!m_outbox) return local;
  const QString kind = QString::fromLatin1(kKind);
  try {
    // Sent after `settling`, so shown still once the sales sent before it are settled.
    QSet<QString> sentLater;
    if (settling) {
      for (const OutboxEntry& e : m_outbox->unseenSince({kind}, groupId, *settling)) sentLater.insert(e.record.id);
    }
    for (const OutboxEntry& e : m_outbox->shown(kind, groupId)) {
      if (settling && e.state == OutboxState::Sent && !sentLater.contains(e.record.id)) continue;
      if (auto sale = SalesApi::fromSnapshot(e.record.local)) {
        local.byId.insert(sale->id, e);
        local.sales.append(std::move(*sale));
      }
    }
  } catch (...) {
    devlog::write(QStringLiteral("Sales outbox read failed: ") + async::describeCurrent());
  }
  return local;
}

QList<Sale> SalesNotifier::merged(QList<Sale> service, const QList<Sale>& local) {
  if (local.isEmpty()) return service;
  // A list stored by an earlier notifier may already hold these sales.
  QSet<QString> ids;
  for (const Sale& s : local) ids.insert(s.id);
  service.removeIf([&ids](const Sale& s) { return ids.contains(s.id); });
  service.append(local);
  std::stable_sort(service.begin(), service.end(), newerFirst);
  return service;
}

QList<Sale> SalesNotifier::laidOver(QList<Sale> list, const QList<Sale>& local, const QSet<QString>& paid,
                                    const QList<OutboxEntry>& payments) {
  list = merged(std::move(list), local);
  if (!paid.isEmpty()) {
    for (Sale& s : list) {
      if (paid.contains(s.id)) s = s.copyWith(s.total);
    }
  }
  return spread(std::move(list), payments);
}

std::optional<records::Composition<Sale>> SalesNotifier::composition(quint64 order, const QList<Sale>& records) {
  const auto g = activeGroup();
  if (!g || !m_outbox) return std::nullopt;
  // The sent sales this answer settles are its own records, no longer this device's rows.
  const std::optional<qint64> settling = settleMark(order);
  std::optional<records::MoneyOverlay<Sale>::Layer> layer = m_overlay.layer(order, *g);
  LocalSales local = localSales(*g, settling);
  const quint64 changes = m_outboxChanges;
  records::Composition<Sale> composition;
  // The sales marked paid here since the last list are paid in this one.
  composition.work = [sales = local.sales, payments = layer ? layer->unseen : QList<OutboxEntry>()](QList<Sale> list) {
    return laidOver(std::move(list), sales, {}, payments);
  };
  composition.current = [this, changes, settling, order] {
    return m_outboxChanges == changes && settleMark(order) == settling;
  };
  composition.show = [this, order, service = records, layer = std::move(layer),
                      byId = std::move(local.byId)](QList<Sale> shown) {
    const auto g = activeGroup();
    // The rows it settles are laid over already as they will be: the list shown is
    // replaced below, not patched.
    m_writingOutbox = true;
    settleArrived(*g);
    m_writingOutbox = false;
    m_paidHere.clear();
    m_local = byId;
    m_overlay.shown(order, service, layer, *g);
    showFromService(std::move(shown));
  };
  return composition;
}

std::optional<qint64> SalesNotifier::settleMark(quint64 applied) const {
  // The oldest mark of the answers that arrived: a sent row disappears only when an
  // answer that surely holds it has been read. An answer a local write has outdated
  // since it left is never read, so its mark counts no more: kept, it held this list's
  // sent sales shown beside the service's records of them, and a payment went to the
  // sale shown twice rather than to its lines. Nor does that of an answer older than the
  // one applied: it will not be read either.
  std::optional<qint64> mark;
  for (const ArrivedMark& m : m_marks) {
    if (!generations().accepts(m.ticket) || m.order < applied) continue;
    if (!mark || m.mark < *mark) mark = m.mark;
  }
  return mark;
}

void SalesNotifier::settleArrived(const QString& groupId) {
  const std::optional<qint64> mark = settleMark(appliedFetch());
  m_marks.clear();
  if (!m_outbox || !mark) return;
  try {
    m_outbox->settle(QString::fromLatin1(kKind), groupId, *mark);
  } catch (...) {
    devlog::write(QStringLiteral("Sales outbox settle failed: ") + async::describeCurrent());
  }
}

void SalesNotifier::fetchedUnchanged() {
  // The list shown is the service's as it is now, so it holds what was acknowledged
  // before this fetch left; its sent rows go (outboxChanged takes them off the list).
  if (const auto g = activeGroup()) {
    settleArrived(*g);
    (void)m_overlay.unchanged(appliedFetch(), *g);
  }
}

void SalesNotifier::fetched(QList<Sale> records) {
  const auto g = activeGroup();
  if (!g) return;
  settleArrived(*g);
  // This device's payments the list cannot hold yet are spread over it again, so an early
  // fetch does not show their sales unpaid. Counted from this answer's own mark: an older
  // one would spread payments the list already holds a second time.
  m_paidHere.clear();
  std::optional<QList<Sale>> list = m_overlay.applied(appliedFetch(), records, *g);
  if (!list) list = composed(records);
  StoredRecordNotifier::fetched(std::move(*list));
}

void SalesNotifier::outboxChanged(const QString& groupId) {
  const auto g = activeGroup();
  if (!g || groupId != *g || !mounted() || m_writingOutbox) return;
  // A fetch on its way asks again by itself once it sees the payment answered.
  if (m_overlay.outboxChanged(*g)) {
    if (!layingOver()) recountPayments(*g);
    return;
  }
  // The list started from is laid over again with the outbox as it is now.
  if (layingOver()) return;
  // Patched rather than rebuilt, so local changes to listed sales (a payment spread over
  // them, a sale marked paid) stay until the next fetch. Not a local write: a fetch on
  // its way composes the outbox's rows itself when it lands, so it need not be dropped.
  const QHash<QString, OutboxEntry> before = m_local;
  const QList<Sale> fresh = composed({});
  QList<Sale> list = working();
  list.removeIf([&](const Sale& s) { return before.contains(s.id) && !m_local.contains(s.id); });
  for (const Sale& s : fresh) {
    if (std::any_of(list.cbegin(), list.cend(), [&s](const Sale& l) { return l.id == s.id; })) continue;
    list.insert(std::lower_bound(list.begin(), list.end(), s, newerFirst), s);
  }
  working() = list;
  m_store->salesByGroup.insert(*g, list);
  setState(std::move(list));
}

void SalesNotifier::recountPayments(const QString& groupId) {
  // Marked paid before the payments are spread, as the service's next list will have them.
  std::optional<QList<Sale>> list = m_overlay.recounted(groupId);
  // Not a local change: a fetch on its way spreads what is unseen when it lands, which no
  // longer holds the refused payment either, so it is still applied.
  if (list) showFromService(std::move(*list));
}

std::optional<OutboxEntry> SalesNotifier::delivery(const QString& saleId) const {
  const auto it = m_local.constFind(saleId);
  if (it == m_local.cend()) return std::nullopt;
  return *it;
}

void SalesNotifier::addSale(Sale sale) {
  // Money leaves the cart in cents: what is recorded, owed and posted is the same figure.
  sale.subtotal = money::roundCents(sale.subtotal);
  sale.taxAmount = money::roundCents(sale.taxAmount);
  sale.total = money::roundCents(sale.total);
  sale.amountPaid = money::roundCents(sale.amountPaid);

  ProductsNotifier* products = m_links.products ? m_links.products() : nullptr;
  const auto g = activeGroup();
  if (g) {
    const std::optional<QString> user = m_links.signedInUser ? m_links.signedInUser() : std::nullopt;
    if (!user) throw PlainError(QStringLiteral("Sign in again to record this sale."));
    // The stock each product will have after this sale, as the products list will show it.
    QHash<QString, qint64> stock;
    if (products) {
      for (const Product& p : products->state()) stock.insert(p.id, p.quantity);
      for (const SaleItem& item : sale.items) {
        const auto it = stock.find(item.productId);
        if (it != stock.end()) *it = std::clamp<qint64>(*it - item.quantity, 0, ProductsNotifier::kMaxStock);
      }
    }
    // On disk before anything else changes: if this throws, the sale was not made.
    OutboxRecord record{.id = sale.id,
                        .kind = QString::fromLatin1(kKind),
                        .path = ApiConstants::sales(*g),
                        .body = SalesApi::saleBody(sale, stock),
                        .userId = *user,
                        .groupId = *g,
                        .local = SalesApi::snapshot(sale)};
    m_writingOutbox = true;
    try {
      m_outbox->add(record);
    } catch (...) {
      m_writingOutbox = false;
      throw;
    }
    m_writingOutbox = false;
    OutboxEntry entry;
    entry.record = std::move(record);
    entry.createdAtMs = clock_::nowMs();
    m_local.insert(sale.id, std::move(entry));
  }

  changeLocally([&sale](QList<Sale>& list) {
    list.removeIf([&sale](const Sale& s) { return s.id == sale.id; });
    list.prepend(sale);
  });
  if (products) {
    for (const SaleItem& item : sale.items) products->adjustStock(item.productId, -item.quantity, false);
  }
  if (sale.type == SaleType::credit && sale.customerId) {
    if (records::DebtBook* customers = m_links.customers ? m_links.customers() : nullptr)
      customers->addDebt(*sale.customerId, sale.total);
  }
  if (g && m_links.kickSender) m_links.kickSender();
}

void SalesNotifier::replaceSale(const QString& id, const std::function<Sale(const Sale&)>& change) {
  changeLocally([&](QList<Sale>& list) {
    for (Sale& s : list) {
      if (s.id == id) s = change(s);
    }
  });
}

QCoro::Task<bool> SalesNotifier::markSalePaid(QString saleId) {
  const auto g = activeGroup();
  if (!g) co_return false;
  auto alive = guard();
  try {
    const bool accepted = co_await m_api.markSalePaid(*g, saleId);
    if (!alive || !accepted) co_return false;
    m_paidHere.insert(saleId);
    const bool listed =
        std::any_of(working().cbegin(), working().cend(), [&](const Sale& s) { return s.id == saleId; });
    if (listed) replaceSale(saleId, [](const Sale& s) { return s.copyWith(s.total); });
    co_return true;
  } catch (...) {
    devlog::write(QStringLiteral("Mark sale paid error: ") + async::describeCurrent());
    co_return false;
  }
}

void SalesNotifier::allocatePayment(const QString& customerId, double amount) {
  const QHash<QString, double> raised = allocation(working(), customerId, amount);
  changeLocally([&raised](QList<Sale>& list) {
    for (Sale& s : list) {
      if (const auto it = raised.constFind(s.id); it != raised.cend())
        s = s.copyWith(money::roundCents(s.amountPaid + *it));
    }
  });
}

#include "features/sales/presentation/widgets/sale_list_model.h"

#include "core/utils/async.h"
#include "core/utils/formatters.h"
#include "core/utils/heap.h"
#include "data/repositories/record_notifier.h"

#include <QPointer>

#include <optional>
#include <utility>

namespace {

// The debts of the last customers list worked out: the shell builds the history afresh
// at every visit, over the same list, and reading 2,000 customers' debts was near a fifth
// of its constructor. The list is kept with them, so a list that changed (or a new one at
// the old one's address) is never taken for it.
struct LastDebts {
  QList<Customer> customers;
  saleshistory::Outstanding debts{{}};
};
LastDebts& lastDebts() {
  static LastDebts last;
  return last;
}

bool debtsKnownOf(const QList<Customer>& customers) {
  return !customers.isEmpty() && customers.isSharedWith(lastDebts().customers);
}

// Once nothing but the debts holds their list (the notifier replaced it, and no screen
// shows it), no list can be taken for it again: they go, with the list, on a worker, so
// the last list of customers does not stay beside the one shown until the history is
// next built.
void forgetDebtsOfAListLetGo() {
  LastDebts& last = lastDebts();
  if (last.customers.isEmpty() || !last.customers.isDetached()) return;
  records::releaseOnWorker(std::exchange(last, LastDebts{}));
}

void rememberDebts(const QList<Customer>& customers, const saleshistory::Outstanding& debts) {
  static const bool s_trimmed = [] {
    heap::beforeQuietRelease(&forgetDebtsOfAListLetGo);
    return true;
  }();
  (void)s_trimmed;
  LastDebts& last = lastDebts();
  last.customers = customers;
  last.debts = debts;
}

saleshistory::Outstanding debtsOf(const QList<Customer>& customers) {
  if (!debtsKnownOf(customers)) rememberDebts(customers, saleshistory::Outstanding(customers));
  return lastDebts().debts;
}

// A list replaced here may be the last hold on it (the tabs keep the list their rows were
// worked out over until newer rows come, and the notifier let its own go already): the
// tens of thousands of sales in it, each with its texts, are freed on a worker, since
// freeing them held the window up at every fetch that changed the list.
void letGo(QList<Sale> replaced) {
  if (replaced.size() >= records::kWorkerReleaseRecords) records::releaseOnWorker(std::move(replaced));
}

}  // namespace

SaleListModel::SaleListModel(QObject* parent) : QAbstractListModel(parent) {}

void SaleListModel::setSales(QList<Sale> sales, QHash<QString, Delivery> deliveries) {
  // No view shows this model: its tabs work their rows out again at any change and tell
  // their views what changed. So a new list resets it at once, rather than comparing tens
  // of thousands of ids on the event loop to tell its views what none of them reads.
  if (sales.isSharedWith(m_sales)) {
    m_deliveries = std::move(deliveries);
    if (!m_sales.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  beginResetModel();
  letGo(std::exchange(m_sales, std::move(sales)));
  m_deliveries = std::move(deliveries);
  endResetModel();
}

void SaleListModel::show(Shown shown) {
  // Shown as it is, the model takes no debts worked out meanwhile.
  ++m_debtsGeneration;
  m_debtsOnWay = false;
  m_debtsOf = {};
  letGo(std::exchange(m_sales, std::move(shown.sales)));
  m_owed = std::move(shown.owed);
  m_deliveries = std::move(shown.deliveries);
}

void SaleListModel::setCustomers(const QList<Customer>& customers) {
  // The list whose debts a worker is working out already: they will do.
  if (m_debtsOnWay && customers.isSharedWith(m_debtsOf)) return;
  const quint64 generation = ++m_debtsGeneration;  // debts on their way for an older list are dropped
  m_debtsOnWay = false;
  m_debtsOf = {};
  if (!m_debtsGiven || customers.size() < kWorkerCustomers || debtsKnownOf(customers)) {
    // A model given its first list has no debts of a list before to show meanwhile:
    // what it would show is what each sale itself still owes, not its customer's debt.
    m_debtsGiven = true;
    saleshistory::Outstanding owed = debtsOf(customers);
    if (owed == m_owed) return;
    m_owed = std::move(owed);
    if (!m_sales.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  m_debtsOnWay = true;
  m_debtsOf = customers;
  async::start(workOutDebts(customers, generation), QStringLiteral("The sales history's debts"));
}

QCoro::Task<void> SaleListModel::workOutDebts(QList<Customer> customers, quint64 generation) {
  QPointer<SaleListModel> self(this);
  struct Worked {
    saleshistory::Outstanding owed{{}};
    bool same = false;  // as the debts shown when the work began, which only a newer list changes
  };
  // Whether they differ from those shown is told there too: comparing two tables of
  // thousands of customers is a pass over them.
  auto work = async::compute([customers, shown = m_owed] {
    Worked w{saleshistory::Outstanding(customers)};
    w.same = w.owed == shown;
    return w;
  });
  Worked worked = co_await std::move(work);
  if (!self || generation != m_debtsGeneration) {
    records::releaseOnWorker(std::optional(std::move(worked.owed)));
    co_return;
  }
  m_debtsOnWay = false;
  m_debtsOf = {};
  rememberDebts(customers, worked.owed);
  if (!worked.same) showDebts(std::move(worked.owed));
}

void SaleListModel::showDebts(saleshistory::Outstanding owed) {
  // The debts shown before are let go of on a worker: freeing thousands of customers'
  // entries is a pass over them too (the tabs may hold them still; the last hold frees).
  records::releaseOnWorker(std::optional(std::exchange(m_owed, std::move(owed))));
  if (!m_sales.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

SaleDelivery SaleListModel::deliveryAt(int row) const {
  const auto it = m_deliveries.constFind(m_sales.at(row).id);
  return it == m_deliveries.cend() ? SaleDelivery::Service : it->state;
}

bool SaleListModel::canMarkPaid(int row) const {
  return m_sales.at(row).type == SaleType::credit && outstandingAt(row) > 0 &&
         deliveryAt(row) == SaleDelivery::Service;
}

QString SaleListModel::deliveryText(SaleDelivery state, const QString& error) {
  switch (state) {
    case SaleDelivery::Pending: return QStringLiteral("Waiting to be sent");
    case SaleDelivery::Refused:
      return error.trimmed().isEmpty() ? QStringLiteral("Refused by the service")
                                       : QStringLiteral("Refused by the service: ") + error.trimmed();
    case SaleDelivery::Sent:
    case SaleDelivery::Service: break;
  }
  return {};
}

int SaleListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_sales.size());
}

QVariant SaleListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const int row = index.row();
  const Sale& s = m_sales.at(row);
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return s.personName.isEmpty() ? QStringLiteral("Walk-in") : s.personName;
    case IdRole: return s.id;
    case SubtitleRole:
      return QString::number(s.itemCount()) + QStringLiteral(" items \u2022 ") + Formatters::dateTime(s.createdAt);
    case TotalRole: return Formatters::currency(s.total);
    case IsCreditRole: return s.type == SaleType::credit;
    case OutstandingRole: return m_owed.of(s);
    case BadgeRole:
      if (s.type != SaleType::credit) return QStringLiteral("CASH");
      return m_owed.of(s) > 0 ? QStringLiteral("CREDIT") : QStringLiteral("PAID");
    case DeliveryRole: return static_cast<int>(deliveryAt(row));
    case DeliveryTextRole: {
      const auto it = m_deliveries.constFind(s.id);
      return it == m_deliveries.cend() ? QString() : deliveryText(it->state, it->error);
    }
    // What a screen reader says for the tile: what the eye reads on it, and the note of
    // a sale the service has not taken yet.
    case Qt::AccessibleTextRole: {
      QStringList parts{data(index, TitleRole).toString(), data(index, SubtitleRole).toString(),
                        data(index, TotalRole).toString()};
      const QString badge = data(index, BadgeRole).toString();  // "CREDIT" said as a word
      parts.append(badge.left(1) + badge.mid(1).toLower());
      if (const QString delivery = data(index, DeliveryTextRole).toString(); !delivery.isEmpty()) parts.append(delivery);
      return parts.join(QStringLiteral(", "));
    }
    default: return {};
  }
}

QHash<int, QByteArray> SaleListModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(IdRole, "id");
  names.insert(TitleRole, "title");
  names.insert(SubtitleRole, "subtitle");
  names.insert(TotalRole, "total");
  names.insert(IsCreditRole, "isCredit");
  names.insert(OutstandingRole, "outstanding");
  names.insert(BadgeRole, "badge");
  names.insert(DeliveryRole, "delivery");
  names.insert(DeliveryTextRole, "deliveryText");
  return names;
}

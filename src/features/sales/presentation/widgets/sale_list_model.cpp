#include "features/sales/presentation/widgets/sale_list_model.h"

#include "core/utils/formatters.h"
#include "data/repositories/record_notifier.h"

#include <utility>

namespace {

// The debts of a customers list, worked out once per list: the shell builds the history
// afresh at every visit, over the same list, and reading 2,000 customers' debts was near
// a fifth of its constructor. The list is kept with them, so a list that changed (or a
// new one at the old one's address) is never taken for it.
saleshistory::Outstanding debtsOf(const QList<Customer>& customers) {
  static QList<Customer> last;
  static saleshistory::Outstanding lastDebts{{}};
  if (customers.isEmpty() || !customers.isSharedWith(last)) {
    lastDebts = saleshistory::Outstanding(customers);
    last = customers;
  }
  return lastDebts;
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
  letGo(std::exchange(m_sales, std::move(shown.sales)));
  m_owed = std::move(shown.owed);
  m_deliveries = std::move(shown.deliveries);
}

void SaleListModel::setCustomers(const QList<Customer>& customers) {
  saleshistory::Outstanding owed = debtsOf(customers);
  if (owed == m_owed) return;
  m_owed = std::move(owed);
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

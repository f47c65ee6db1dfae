#include "features/customers/presentation/widgets/customer_list_model.h"

#include "core/utils/formatters.h"
#include "features/customers/providers/customer_rules.h"

CustomerListModel::CustomerListModel(QObject* parent) : QAbstractListModel(parent) {}

void CustomerListModel::setCustomers(QList<Customer> customers) {
  bool sameRows = customers.size() == m_customers.size();
  for (qsizetype i = 0; sameRows && i < customers.size(); ++i) sameRows = customers.at(i).id == m_customers.at(i).id;
  if (sameRows) {
    m_customers = std::move(customers);
    if (!m_customers.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_customers.size()) - 1));
    return;
  }
  beginResetModel();
  m_customers = std::move(customers);
  endResetModel();
}

int CustomerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_customers.size());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const Customer& c = m_customers.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case NameRole: return c.name;
    case IdRole: return c.id;
    case PhoneRole: return c.phone;
    case InitialRole: return customers::initialOf(c.name);
    case StatusRole: return int(customers::debtStatus(c));
    case DebtTextRole: return Formatters::currency(c.totalDebt);
    default: return {};
  }
}

QHash<int, QByteArray> CustomerListModel::roleNames() const {
  return {{IdRole, "id"},           {NameRole, "name"},     {PhoneRole, "phone"},
          {InitialRole, "initial"}, {StatusRole, "status"}, {DebtTextRole, "debtText"}};
}

/*
 * Holds one list of customers and derives each role's value from it on request, so no formatted
 * text is stored. setCustomers is the one place the list changes, and it chooses between a light
 * update and a full reset by comparing ids row by row.
 */
#include "features/customers/presentation/widgets/customer_list_model.h"

#include "core/utils/formatters.h"
#include "features/customers/providers/customer_rules.h"

CustomerListModel::CustomerListModel(QObject* parent) : QAbstractListModel(parent) {}

void CustomerListModel::setCustomers(QList<Customer> customers) {
  bool sameRows = customers.size() == m_customers.size();
  // Lists that share their data are equal, so the comparison is skipped. Otherwise ids 1, 2
  // followed by 1, 2 count as the same rows even if a debt changed, while 2, 1 leads to a reset.
  for (qsizetype i = 0; sameRows && !customers.isSharedWith(m_customers) && i < customers.size(); ++i)
    sameRows = customers.at(i).id == m_customers.at(i).id;
  if (sameRows) {
    m_customers = std::move(customers);
    // An empty list has no first or last index to report. Naming no roles tells the views that any
    // of them may have changed.
    if (!m_customers.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_customers.size()) - 1));
    return;
  }
  // The list must be replaced between these two calls, so that views drop their old indexes before
  // the rows change.
  beginResetModel();
  m_customers = std::move(customers);
  endResetModel();
}

int CustomerListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(m_customers.size());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
  // Turns away invalid, foreign and out-of-range indexes, which the unconditional at() below
  // depends on.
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
    // What a screen reader says for the card: what the eye reads on it.
    case Qt::AccessibleTextRole: {
      QStringList parts{c.name};
      if (!c.phone.isEmpty()) parts.append(c.phone);
      switch (customers::debtStatus(c)) {
        case customers::DebtStatus::NoDebt: parts.append(QStringLiteral("No debt")); break;
        case customers::DebtStatus::Owing:
          parts.append(QStringLiteral("Owes ") + Formatters::currency(c.totalDebt));
          break;
        case customers::DebtStatus::OverLimit:
          parts.append(QStringLiteral("Owes ") + Formatters::currency(c.totalDebt));
          parts.append(QStringLiteral("Over limit!"));
          break;
      }
      return parts.join(QStringLiteral(", "));
    }
    default: return {};
  }
}

// A role added to the enum needs an entry here before it can be reached by name.
QHash<int, QByteArray> CustomerListModel::roleNames() const {
  return {{IdRole, "id"},           {NameRole, "name"},     {PhoneRole, "phone"},
          {InitialRole, "initial"}, {StatusRole, "status"}, {DebtTextRole, "debtText"}};
}

#pragma once
// One tab's customers as a model, in the order the tab shows them. A new list with the
// same customers in the same order only tells the views that the rows changed (scroll
// position stays); any other change resets the model.
#include "data/models/customer.h"

#include <QAbstractListModel>
#include <QList>

class CustomerListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    PhoneRole,
    InitialRole,   // the avatar's letter
    StatusRole,    // customers::DebtStatus as int
    DebtTextRole,  // the debt as currency
  };

  explicit CustomerListModel(QObject* parent = nullptr);

  void setCustomers(QList<Customer> customers);
  [[nodiscard]] const Customer& customerAt(int row) const { return m_customers.at(row); }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 private:
  QList<Customer> m_customers;
};

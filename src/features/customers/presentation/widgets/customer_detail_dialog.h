#pragma once
// One customer's detail: the phone, the debt against the credit limit with "Pay Debt"
// and "Statement", and two tabs with the customer's credit sales (what is still open
// on each) and the payments recorded on this device. It shows the values it was opened
// with and does not follow later changes; a payment saved from it closes it.
#include "core/state/provider.h"
#include "data/models/customer.h"
#include "data/models/customer_payment.h"
#include "data/models/sale.h"

#include <QCoroTask>
#include <QWidget>

class CustomerDetailDialog : public QWidget {
  Q_OBJECT
 public:
  // What the detail was closed with; the customers screen acts on Edit and Delete.
  enum class Choice { None, Edit, Delete };

  // Opens the detail of `customer` over `context` with the actions "Edit", "Delete" and
  // "Close", and completes when it closes.
  static QCoro::Task<Choice> show(QWidget* context, state::ProviderContainer& container, Customer customer);

  CustomerDetailDialog(state::ProviderContainer& container, Customer customer, QList<Sale> creditSales,
                       QList<CustomerPayment> payments, QWidget* parent = nullptr);

 private:
  QCoro::Task<void> payDebt();
  QCoro::Task<void> openStatement();

  state::ProviderContainer& m_container;
  Customer m_customer;
};

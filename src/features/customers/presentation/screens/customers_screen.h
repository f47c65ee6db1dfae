#pragma once
// "Customers & Debtors": the active group's customers with three summary figures, a
// search and three tabs (all, debtors, over the limit). A row opens the customer's
// detail; the payment button of a row that owes opens the small "Record Payment"
// dialog; the app-bar action and the floating button open the form for a new customer.
#include "core/state/provider.h"
#include "data/models/customer.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class CustomerListModel;
class CustomerRowDelegate;
class QLabel;
class QLineEdit;
class PaddedListView;
class QStackedWidget;
class QTabBar;
class QToolButton;
class StaggeredEntrance;

class CustomersScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CustomersScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

  // The form for a new customer (none) or an edit; the detail's "Edit" uses it too.
  static QCoro::Task<void> showCustomerForm(QWidget* context, state::ProviderContainer& container,
                                            std::optional<Customer> customer = std::nullopt);

 protected:
  // Each showing asks the service for the debts afresh, whatever the cache's age.
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  QCoro::Task<void> showCustomerDetail(Customer customer);
  QCoro::Task<void> showRecordPaymentDialog(Customer customer);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_customers;
  QString m_search;
  QTabBar* m_tabs;
  QLabel* m_totalCustomers;
  QLabel* m_totalDebt;
  QLabel* m_activeDebtors;
  QLineEdit* m_searchField;
  QStackedWidget* m_stack;
  PaddedListView* m_list;
  CustomerListModel* m_model;
  CustomerRowDelegate* m_delegate;
  StaggeredEntrance* m_entrance;
  QToolButton* m_fab;
};

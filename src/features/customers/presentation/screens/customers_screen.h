#pragma once
// "Customers & Debtors": the active group's customers with three summary figures, a
// search and three tabs (all, debtors, over the limit). A row opens the customer's
// detail; the payment button of a row that owes opens the small "Record Payment"
// dialog; the app-bar action and the floating button open the form for a new customer.
//
// The shell builds it over turns (StagedBuild): the app bar with its tabs with the
// screen, then the summary and the search field, the list, and the lists watched a turn
// each, so that no turn of opening it holds the loop for a frame.
#include "core/state/provider.h"
#include "data/models/customer.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class CustomerListModel;
class CustomerRowDelegate;
class QBoxLayout;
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
  enum class Build { AtOnce, OverTurns };

  explicit CustomersScreen(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);

  // The form for a new customer (none) or an edit; the detail's "Edit" uses it too.
  static QCoro::Task<void> showCustomerForm(QWidget* context, state::ProviderContainer& container,
                                            std::optional<Customer> customer = std::nullopt);

 protected:
  // Each showing asks the service for the debts afresh, whatever the cache's age.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The parts the screen is made of, in the order the eye and the keyboard meet them.
  void buildSummary(QBoxLayout* page);
  void buildList(QBoxLayout* page);
  void watchLists();
  void render();
  void fitSpacing();
  QCoro::Task<void> showCustomerDetail(Customer customer);
  QCoro::Task<void> showRecordPaymentDialog(Customer customer);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_customers;
  QString m_search;
  QTabBar* m_tabs;
  // None until their part is built.
  QLabel* m_totalCustomers = nullptr;
  QLabel* m_totalDebt = nullptr;
  QLabel* m_activeDebtors = nullptr;
  QLineEdit* m_searchField = nullptr;
  QStackedWidget* m_stack = nullptr;
  PaddedListView* m_list = nullptr;
  CustomerListModel* m_model = nullptr;
  CustomerRowDelegate* m_delegate = nullptr;
  StaggeredEntrance* m_entrance = nullptr;
  QToolButton* m_fab = nullptr;
};

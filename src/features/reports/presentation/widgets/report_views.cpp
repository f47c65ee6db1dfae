/*
 * Feeds provider lists through the reportfigures functions into the tiles and cards of
 * CardReportView. Each report follows the same path: a provider callback stores the new list in a
 * member, refresh() hands copies of the lists to recompute, and the lambda returns a Result with
 * the tile texts and the cards. Reports with two providers hold back refresh() with m_ready until
 * both lists are in, so construction starts one computation. The tile texts carry no names, so
 * their order in each Result must follow the order of the tiles given to the constructor.
 */
#include "features/reports/presentation/widgets/report_views.h"

#include "core/theme/app_colors.h"
#include "core/utils/formatters.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "features/sales/providers/sales_provider.h"

namespace {

using Tile = CardReportView::Tile;
using Result = CardReportView::Result;

// Sales of the chosen period, fed by one provider. No m_ready flag is needed, as there is no
// second list to wait for and the first delivery starts the first computation.
class SalesReport : public CardReportView {
 public:
  SalesReport(state::ProviderContainer& container, QWidget* parent)
      : CardReportView(QStringLiteral("Sales Report"),
                       {{{QStringLiteral("Total Sales"), AppColors::brandBlue, QStringLiteral("totalSalesStat")},
                         {QStringLiteral("Revenue"), AppColors::lightBlue, QStringLiteral("revenueStat")},
                         {QStringLiteral("Profit"), AppColors::green, QStringLiteral("profitStat")}},
                        {{QStringLiteral("Cash Sales"), AppColors::green, QStringLiteral("cashSalesStat")},
                         {QStringLiteral("Credit Sales"), AppColors::orange, QStringLiteral("creditSalesStat")}}},
                       QStringLiteral("All Transactions"), true, parent) {
    setObjectName(QStringLiteral("salesReport"));
    // The callback captures this, so the subscription is kept in a member and goes with the view.
    m_sub = container.listen(salesProvider, [this](SalesNotifier& n) {
      m_sales = n.state();
      refresh();
    });
  }

 protected:
  // The lambda captures the list and the period by value and never touches the view, so a later
  // delivery cannot change the input of a computation already handed over. Copying a QList only
  // shares its data until one side is modified.
  void refresh() override {
    recompute(
        [sales = m_sales, chosen = period()] {
          const SalesFigures f = reportfigures::sales(sales, chosen);
          // Five texts for five tiles: three for the first row, then cash and credit for the
          // second. A tile added above needs its text at the same position here. The cards come
          // from the same figures as the tiles, so both cover the same sales.
          return Result{
              {QString::number(f.count), Formatters::compactCurrency(f.revenue), Formatters::compactCurrency(f.profit),
               Formatters::compactCurrency(f.cash), Formatters::compactCurrency(f.credit)},
              reportfigures::salesCards(f)};
        },
        m_sales.size());
  }

 private:
  state::ProviderSubscription m_sub;
  QList<Sale> m_sales;
};

// Joins sales with customers for the chosen period, so a change in either list works the figures
// out again.
class CreditSalesReport : public CardReportView {
 public:
  CreditSalesReport(state::ProviderContainer& container, QWidget* parent)
      : CardReportView(
            QStringLiteral("Credit Sales Report"),
            {{{QStringLiteral("Credit Total"), AppColors::brandBlue, QStringLiteral("creditTotalStat")},
              {QStringLiteral("Outstanding"), AppColors::red, QStringLiteral("outstandingStat")}},
             {{QStringLiteral("Amount Collected"), AppColors::green, QStringLiteral("amountCollectedStat")}}},
            QStringLiteral("Credit Transactions"), true, parent) {
    setObjectName(QStringLiteral("creditSalesReport"));
    // Both first deliveries come before the first figures are worked out.
    m_ready = false;
    // A delivery always stores its list, even while m_ready is false; only the computation waits.
    // Skipping the store would leave the first figures with an empty list.
    m_customersSub = container.listen(customersProvider, [this](CustomersNotifier& n) {
      m_customers = n.state();
      if (m_ready) refresh();
    });
    m_salesSub = container.listen(salesProvider, [this](SalesNotifier& n) {
      m_sales = n.state();
      if (m_ready) refresh();
    });
    // The flag goes up before the explicit refresh(), and from here on each delivery recomputes by
    // itself. With the flag up from the start, the first deliveries would each compute as well,
    // the earlier one without the sales.
    m_ready = true;
    refresh();
  }

 protected:
  void refresh() override {
    recompute(
        [sales = m_sales, customers = m_customers, chosen = period()] {
          const CreditFigures f = reportfigures::credit(sales, customers, chosen);
          return Result{{Formatters::compactCurrency(f.creditTotal), Formatters::compactCurrency(f.outstanding),
                         Formatters::compactCurrency(f.collected)},
                        reportfigures::creditCards(f)};
        },
        m_sales.size() + m_customers.size());
  }

 private:
  bool m_ready = false;
  state::ProviderSubscription m_customersSub;
  state::ProviderSubscription m_salesSub;
  QList<Sale> m_sales;
  QList<Customer> m_customers;
};

// The stock of the whole product list. It passes false where the two sales reports pass true, and
// its refresh() does not read period().
class StockReport : public CardReportView {
 public:
  StockReport(state::ProviderContainer& container, QWidget* parent)
      : CardReportView(
            QStringLiteral("Stock Report"),
            {{{QStringLiteral("In Stock"), AppColors::green, QStringLiteral("inStockStat")},
              {QStringLiteral("Low Stock"), AppColors::orange, QStringLiteral("lowStockStat")},
              {QStringLiteral("Out of Stock"), AppColors::red, QStringLiteral("outOfStockStat")}},
             {{QStringLiteral("Total Stock Value"), AppColors::brandBlue, QStringLiteral("stockValueStat")}}},
            QStringLiteral("Product Inventory"), false, parent) {
    setObjectName(QStringLiteral("stockReport"));
    m_categoriesSub = container.listen(categoriesProvider, [this](CategoriesNotifier& n) {
      m_categories = n.state();
      if (m_ready) refresh();
    });
    m_productsSub = container.listen(productsProvider, [this](ProductsNotifier& n) {
      m_products = n.state();
      if (m_ready) refresh();
    });
    m_ready = true;
    refresh();
  }

 protected:
  // The figures come from the products alone, while the cards also take the categories. A category
  // change therefore reaches the cards but leaves the tile numbers as they were.
  void refresh() override {
    recompute(
        [products = m_products, categories = m_categories] {
          const StockFigures f = reportfigures::stock(products);
          // The stock value uses currency, not the compactCurrency of the other reports' money
          // tiles.
          return Result{{QString::number(f.inStock), QString::number(f.lowStock), QString::number(f.outOfStock),
                         Formatters::currency(f.value)},
                        reportfigures::stockCards(products, categories)};
        },
        m_products.size());
  }

 private:
  bool m_ready = false;
  state::ProviderSubscription m_categoriesSub;
  state::ProviderSubscription m_productsSub;
  QList<Product> m_products;
  QList<Category> m_categories;
};

// What customers owe, from the customer list alone; like SalesReport it computes straight from its
// single provider's callback.
class DebtsReport : public CardReportView {
 public:
  DebtsReport(state::ProviderContainer& container, QWidget* parent)
      : CardReportView(QStringLiteral("Debts Report"),
                       {{{QStringLiteral("Customers Owe You"), AppColors::green, QStringLiteral("owedStat")}}},
                       QStringLiteral("Top Debtors"), false, parent) {
    setObjectName(QStringLiteral("debtsReport"));
    m_sub = container.listen(customersProvider, [this](CustomersNotifier& n) {
      m_customers = n.state();
      refresh();
    });
  }

 protected:
  // The single tile and the debtor cards are both built from one DebtsFigures, so the list of
  // customers is evaluated once for the two.
  void refresh() override {
    recompute(
        [customers = m_customers] {
          const DebtsFigures f = reportfigures::debts(customers);
          return Result{{Formatters::compactCurrency(f.owed)}, reportfigures::debtorCards(f)};
        },
        m_customers.size());
  }

 private:
  state::ProviderSubscription m_sub;
  QList<Customer> m_customers;
};

// Expenses and other income over their whole lists, with the cards built from the same figures as
// the tiles.
class ExpensesReport : public CardReportView {
 public:
  ExpensesReport(state::ProviderContainer& container, QWidget* parent)
      : CardReportView(QStringLiteral("Expenses Report"),
                       {{{QStringLiteral("Total Expenses"), AppColors::red, QStringLiteral("totalExpensesStat")},
                         {QStringLiteral("Other Income"), AppColors::green, QStringLiteral("otherIncomeStat")}}},
                       QStringLiteral("Expenses by Category"), false, parent) {
    setObjectName(QStringLiteral("expensesReport"));
    m_incomeSub = container.listen(incomeProvider, [this](IncomeNotifier& n) {
      m_incomes = n.state();
      if (m_ready) refresh();
    });
    m_expensesSub = container.listen(expensesProvider, [this](ExpensesNotifier& n) {
      m_expenses = n.state();
      if (m_ready) refresh();
    });
    // Both lists are stored by now, so this one call replaces a computation per delivery, the
    // first of which would have shown income without expenses.
    m_ready = true;
    refresh();
  }

 protected:
  // Must stay free of member access inside the lambda, as in the other reports: whatever it needs
  // is captured as a copy.
  void refresh() override {
    recompute(
        [expenses = m_expenses, incomes = m_incomes] {
          const ExpensesFigures f = reportfigures::expenses(expenses, incomes);
          return Result{{Formatters::compactCurrency(f.total), Formatters::compactCurrency(f.otherIncome)},
                        reportfigures::categoryCards(f)};
        },
        m_expenses.size() + m_incomes.size());
  }

 private:
  bool m_ready = false;
  state::ProviderSubscription m_incomeSub;
  state::ProviderSubscription m_expensesSub;
  QList<Expense> m_expenses;
  QList<Income> m_incomes;
};

}  // namespace

namespace reportviews {

// The report classes are local to this file, so callers get the base type and choose a report by
// function.
CardReportView* salesReport(state::ProviderContainer& c, QWidget* parent) { return new SalesReport(c, parent); }
CardReportView* creditSalesReport(state::ProviderContainer& c, QWidget* parent) {
  return new CreditSalesReport(c, parent);
}
CardReportView* stockReport(state::ProviderContainer& c, QWidget* parent) { return new StockReport(c, parent); }
CardReportView* debtsReport(state::ProviderContainer& c, QWidget* parent) { return new DebtsReport(c, parent); }
CardReportView* expensesReport(state::ProviderContainer& c, QWidget* parent) { return new ExpensesReport(c, parent); }

}  // namespace reportviews

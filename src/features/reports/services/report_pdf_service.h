#pragma once
// The eight report documents as PDF: the business overview, sales, credit, stock,
// debts, expenses, income and profit-and-loss reports. Each builder takes the records to
// show with the active group's name and the user's role in it, works out its figures and
// gives the finished A4 document's bytes. The layout runs on a worker, so the window
// does not wait for it; a font that does not load fails the returned task.
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/sale.h"
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"
#include "features/reports/providers/sale_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

class ReportPdfService {
 public:
  ReportPdfService() = delete;

  // A customer's outstanding debt by customer id, and by name trimmed and lower-cased.
  using DebtMap = QHash<QString, double>;

  // "Business Overview": revenue, cash, credit and unpaid credit, expenses, the
  // estimated profit of the local sales, the stock-in value and the revenue breakdown.
  [[nodiscard]] static QCoro::Task<QByteArray> buildOverviewReport(QList<SaleEntry> cashSales,
                                                                   QList<SaleEntry> creditSales,
                                                                   QList<Expense> expenses, QString groupName,
                                                                   QString groupRole, QList<Sale> localSales,
                                                                   double outstandingCredit,
                                                                   QList<StockInEntry> stockIn);
  // "Sales Report": cash and credit lines together, newest first, with their status.
  [[nodiscard]] static QCoro::Task<QByteArray> buildSalesReport(QList<SaleEntry> cashSales,
                                                                QList<SaleEntry> creditSales,
                                                                DebtMap customerDebtById, DebtMap customerDebtByName,
                                                                QString groupName, QString groupRole,
                                                                double outstandingCredit);
  // "Credit Report": the credit lines in the order given, with the recovery rate.
  [[nodiscard]] static QCoro::Task<QByteArray> buildCreditReport(QList<SaleEntry> creditSales,
                                                                 DebtMap customerDebtById,
                                                                 DebtMap customerDebtByName, QString groupName,
                                                                 QString groupRole, double outstandingCredit);
  // "Stock Report": stock received and issued, in the order given.
  [[nodiscard]] static QCoro::Task<QByteArray> buildStockReport(QString groupName, QString groupRole,
                                                                QList<StockInEntry> stockIn,
                                                                QList<StockOutEntry> stockOut);
  // "Debts Report": the customers who owe anything, largest debt first.
  [[nodiscard]] static QCoro::Task<QByteArray> buildDebtsReport(QList<Customer> customers, QString groupName,
                                                                QString groupRole);
  // "Expenses Report": the entries newest first and the totals by category.
  [[nodiscard]] static QCoro::Task<QByteArray> buildExpensesReport(QList<Expense> expenses, QString groupName,
                                                                   QString groupRole);
  // "Income Report": the entries newest first and the totals by source.
  [[nodiscard]] static QCoro::Task<QByteArray> buildIncomeReport(QString groupName, QString groupRole,
                                                                 QList<Income> incomes);
  // "Profit & Loss Statement" of the local sales, the expenses and the other income.
  [[nodiscard]] static QCoro::Task<QByteArray> buildProfitReport(QList<Expense> expenses, QString groupName,
                                                                 QString groupRole, QList<SaleEntry> groupSales,
                                                                 QList<Income> incomes, QList<Sale> localSales);
};

#pragma once
// Which report document a report key asks for, and with what: the reports screen reads
// the group reports and the local lists when the preview page wants a document, turns
// them into one ReportRequest here and builds it. Apart from the screen, so each key's
// builder and arguments are tested as a table.
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/sale.h"
#include "features/reports/providers/group_sales_report_state.h"
#include "features/reports/providers/group_stock_report_state.h"
#include "features/reports/services/report_pdf_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

struct ReportInputs {
  GroupSalesReportState groupSales;
  GroupStockReportState groupStock;
  QList<Sale> localSales;
  QList<Expense> expenses;
  QList<Income> incomes;  // every entry; the profit document drops sales income itself here
  QList<Customer> customers;
  QString groupName;
  QString groupRole;
};

struct ReportRequest {
  enum class Builder { overview, sales, credit, stock, debts, expenses, profit };
  Builder builder = Builder::overview;
  QList<SaleEntry> cashSales;
  QList<SaleEntry> creditSales;
  QList<SaleEntry> groupSales;  // the profit document's group lines
  ReportPdfService::DebtMap customerDebtById;
  ReportPdfService::DebtMap customerDebtByName;
  double outstandingCredit = 0;
  QList<StockInEntry> stockIn;
  QList<StockOutEntry> stockOut;
  QList<Expense> expenses;
  QList<Income> incomes;  // for the profit document: the entries that are not sales income
  QList<Customer> customers;
  QList<Sale> localSales;
  QString groupName;
  QString groupRole;
};

namespace reportrequest {

// "Sales Report", ..., "Profit & Loss Statement"; "Business Overview Report" for
// "overview" and any key of no report.
[[nodiscard]] QString title(const QString& key);
// Whether the key's document reads the group sales or stock report.
[[nodiscard]] bool needsGroupSales(const QString& key);
[[nodiscard]] bool needsGroupStock(const QString& key);

// The builder and arguments of a key's document; a key of no report gets the overview.
[[nodiscard]] ReportRequest forKey(const QString& key, const ReportInputs& inputs);
// The document of a request.
[[nodiscard]] QCoro::Task<QByteArray> build(ReportRequest request);

}  // namespace reportrequest

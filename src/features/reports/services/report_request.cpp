/*
 * Turns a report key into a finished PDF document. The key is resolved to a builder; forKey then
 * copies from the inputs the lists that builder takes and leaves the others empty, and build
 * starts the matching ReportPdfService task and waits for its bytes. A caller asks needsGroupSales
 * and needsGroupStock first, to know which group reports to have at hand. Nothing is kept between
 * calls.
 */
#include "features/reports/services/report_request.h"

#include "core/utils/money.h"
#include "features/expenses/providers/is_sales_income.h"

namespace reportrequest {

// Keys are matched exactly, case included: "Sales" gets the overview's title. builderOf repeats
// the same chain, so a new key goes into both, or the title and the document part ways.
QString title(const QString& key) {
  if (key == QLatin1String("sales")) return QStringLiteral("Sales Report");
  if (key == QLatin1String("stock")) return QStringLiteral("Stock Report");
  if (key == QLatin1String("credit")) return QStringLiteral("Credit Report");
  if (key == QLatin1String("expenses")) return QStringLiteral("Expenses Report");
  if (key == QLatin1String("debts")) return QStringLiteral("Debts Report");
  if (key == QLatin1String("profit")) return QStringLiteral("Profit & Loss Statement");
  return QStringLiteral("Business Overview Report");
}

namespace {

ReportRequest::Builder builderOf(const QString& key) {
  using B = ReportRequest::Builder;
  if (key == QLatin1String("sales")) return B::sales;
  if (key == QLatin1String("stock")) return B::stock;
  if (key == QLatin1String("credit")) return B::credit;
  if (key == QLatin1String("expenses")) return B::expenses;
  if (key == QLatin1String("debts")) return B::debts;
  if (key == QLatin1String("profit")) return B::profit;
  return B::overview;
}

}  // namespace

// Must name each builder for which forKey reads in.groupSales; for a builder left out here the
// caller would have no cue to load those lines.
bool needsGroupSales(const QString& key) {
  const auto b = builderOf(key);
  using B = ReportRequest::Builder;
  return b == B::overview || b == B::sales || b == B::credit || b == B::profit;
}

bool needsGroupStock(const QString& key) {
  const auto b = builderOf(key);
  return b == ReportRequest::Builder::overview || b == ReportRequest::Builder::stock;
}

ReportRequest forKey(const QString& key, const ReportInputs& in) {
  ReportRequest r;
  r.builder = builderOf(key);
  r.groupName = in.groupName;
  r.groupRole = in.groupRole;
  // What the customers owe, and each one's debt by id and by trimmed lower-case name; a
  // later customer with the same id or name takes the place of an earlier one.
  double owed = 0;
  // Customers who share a name all count in the sum, though the name map holds just the last: "Ann
  // " owing 100 and "ann" owing 50 give 150 owed and 50 under "ann".
  for (const Customer& c : in.customers) {
    owed += c.totalDebt;
    r.customerDebtById.insert(c.id, c.totalDebt);
    r.customerDebtByName.insert(c.name.trimmed().toLower(), c.totalDebt);
  }
  r.outstandingCredit = money::roundCents(owed);
  using B = ReportRequest::Builder;
  switch (r.builder) {
    case B::sales:
    case B::credit:
    case B::overview:
      r.cashSales = r.builder == B::credit ? QList<SaleEntry>{} : in.groupSales.cashSales;
      r.creditSales = in.groupSales.creditSales;
      break;
    default: break;
  }
  if (r.builder == B::overview || r.builder == B::profit || r.builder == B::expenses) r.expenses = in.expenses;
  if (r.builder == B::overview || r.builder == B::profit) r.localSales = in.localSales;
  if (r.builder == B::overview || r.builder == B::stock) r.stockIn = in.groupStock.stockIn;
  if (r.builder == B::stock) r.stockOut = in.groupStock.stockOut;
  if (r.builder == B::debts) r.customers = in.customers;
  // The group's lines come here as one list; cashSales and creditSales stay empty for this
  // builder.
  if (r.builder == B::profit) {
    r.groupSales = in.groupSales.allSales();
    for (const Income& i : in.incomes) {
      if (!isSalesIncome(i)) r.incomes.append(i);
    }
  }
  return r;
}

namespace {

// The builder's task for a request, not yet awaited.
QCoro::Task<QByteArray> start(const ReportRequest& r) {
  using B = ReportRequest::Builder;
  // The builders take their arguments by value, so the returned task does not need r to stay
  // alive. Overview leaves the switch for the return below it.
  switch (r.builder) {
    case B::sales:
      return ReportPdfService::buildSalesReport(r.cashSales, r.creditSales, r.customerDebtById, r.customerDebtByName,
                                                r.groupName, r.groupRole, r.outstandingCredit);
    case B::credit:
      return ReportPdfService::buildCreditReport(r.creditSales, r.customerDebtById, r.customerDebtByName, r.groupName,
                                                 r.groupRole, r.outstandingCredit);
    case B::stock: return ReportPdfService::buildStockReport(r.groupName, r.groupRole, r.stockIn, r.stockOut);
    case B::debts: return ReportPdfService::buildDebtsReport(r.customers, r.groupName, r.groupRole);
    case B::expenses: return ReportPdfService::buildExpensesReport(r.expenses, r.groupName, r.groupRole);
    case B::profit:
      return ReportPdfService::buildProfitReport(r.expenses, r.groupName, r.groupRole, r.groupSales, r.incomes,
                                                 r.localSales);
    case B::overview: break;
  }
  return ReportPdfService::buildOverviewReport(r.cashSales, r.creditSales, r.expenses, r.groupName, r.groupRole,
                                               r.localSales, r.outstandingCredit, r.stockIn);
}

}  // namespace

// Takes the request by value, so the coroutine keeps its own copy across the wait. An exception
// from the builder's task comes out again at the co_await and fails this task too.
QCoro::Task<QByteArray> build(ReportRequest request) {
  // Named before the wait: GCC 12 destroys a temporary made inside a co_await expression twice.
  auto document = start(request);
  co_return co_await std::move(document);
}

}  // namespace reportrequest

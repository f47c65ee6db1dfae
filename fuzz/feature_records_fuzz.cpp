// The business lists the client reads from the service and from its own outbox: products,
// stock lines, customers, sales, expenses, income and the group reports, the outbox's
// snapshots of what this device recorded, and the M-Pesa answers. A body is parsed as the
// client parses answers, then handed to every reader; the M-Pesa readers and
// the group reports' line-by-line readers take the raw bytes.
#include "core/services/api_service.h"
#include "core/services/mpesa_service.h"
#include "core/utils/json.h"
#include "features/customers/services/customer_payments_api.h"
#include "features/customers/services/customers_api.h"
#include "features/expenses/services/expenses_api.h"
#include "features/expenses/services/income_api.h"
#include "features/products/services/products_api.h"
#include "features/reports/services/group_reports_api.h"
#include "features/sales/services/sales_api.h"
#include "features/stock/services/stock_api.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const int status : {200, 400}) {
    const ApiResponse answer{status, fuzzsupport::bytes(data, size), {}};
    fuzzsupport::refusalsAllowed([&] { (void)MpesaService::readPush(answer); });
    fuzzsupport::refusalsAllowed([&] { (void)MpesaService::readStatus(answer); });
    fuzzsupport::refusalsAllowed([&] { (void)MpesaService::readPaybill(answer); });
  }
  // The group reports are also read line by line from the raw text.
  fuzzsupport::refusalsAllowed([&] { (void)GroupReportsApi::readSalesReport(fuzzsupport::bytes(data, size)); });
  fuzzsupport::refusalsAllowed([&] { (void)GroupReportsApi::readStockReport(fuzzsupport::bytes(data, size)); });
  fuzzsupport::refusalsAllowed([&] {
    const Json body = json::parse(fuzzsupport::bytes(data, size));
    const auto each = [&body](auto&& read) { fuzzsupport::refusalsAllowed([&] { read(body); }); };
    each([](const Json& j) { (void)ProductsApi::readProducts(j); });
    each([](const Json& j) { (void)StockApi::readStockIn(j); });
    each([](const Json& j) { (void)StockApi::readStockOut(j); });
    each([](const Json& j) { (void)CustomersApi::decodeCustomers(j); });
    each([](const Json& j) { (void)SalesApi::decodeSales(j); });
    each([](const Json& j) { (void)ExpensesApi::decodeExpenses(j); });
    each([](const Json& j) { (void)IncomeApi::decodeIncome(j); });
    each([](const Json& j) { (void)GroupReportsApi::decodeSalesReport(j); });
    each([](const Json& j) { (void)GroupReportsApi::decodeStockReport(j); });
    // The outbox's own copies, read back when the lists are laid over the service's.
    each([](const Json& j) { (void)SalesApi::fromSnapshot(j); });
    each([](const Json& j) { (void)ExpensesApi::fromSnapshot(j); });
    each([](const Json& j) { (void)IncomeApi::fromSnapshot(j); });
    each([](const Json& j) { (void)customerpayments::fromSnapshot(j); });
  });
  return 0;
}

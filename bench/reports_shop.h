#pragma once
// The shop the dashboard and report figures are measured on: the local service seeded
// with --seed-scale (10,000 products, 50,000 sales lines, 2,000 customers, 5,000 expense
// and income entries), its owner signed in, the business group active, and every list
// the dashboard and the reports read loaded through the real providers, as a signed-in
// window holds them. Seeded once per bench run and kept until the run ends.
//
//   const reportsbench::Shop* shop = reportsbench::shop();
//   if (!shop) return r.line("the seeded shop did not load");
//   ReportsScreen screen(*shop->session->container);
#include "data/models/category.h"
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/product.h"
#include "data/models/sale.h"
#include "features/reports/providers/group_sales_report_state.h"
#include "features/reports/providers/group_stock_report_state.h"

#include <QList>

#include <memory>

class ServiceFixture;
class ServiceSession;

namespace reportsbench {

struct Shop {
  std::unique_ptr<ServiceFixture> service;
  std::unique_ptr<ServiceSession> session;  // holds the providers below
  // Copies of the loaded lists, for the pure figures.
  QList<Product> products;
  QList<Category> categories;
  QList<Sale> sales;
  QList<Customer> customers;
  QList<Expense> expenses;
  QList<Income> incomes;
  GroupSalesReportState groupSales;
  GroupStockReportState groupStock;
};

// The seeded shop, or null (with the cause on stderr) when it could not be loaded.
[[nodiscard]] const Shop* shop();

}  // namespace reportsbench

/*
 * Starts a local service with seeded data, signs in to it, and waits until the lists the reports
 * need have arrived. The first call of shop() does all of this through load(), and later calls
 * return the same pointer, so the benches share one shop and pay for the seeding once. A failed
 * load is remembered as null and not tried again. The shop is deleted by a routine that runs as
 * the application object is destroyed, so the pointer must not be used after that.
 */
#include "bench/reports_shop.h"

#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "server/demo_scale.h"
#include "support/service_fixture.h"
#include "support/service_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace reportsbench {
namespace {

std::unique_ptr<Shop> load() {
  auto shop = std::make_unique<Shop>();
  QElapsedTimer seeding;
  seeding.start();
  shop->service = std::make_unique<ServiceFixture>(QStringList{QStringLiteral("--seed-scale")});
  if (!shop->service->isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(shop->service->errorString()));
    return nullptr;
  }
  // The session is built on the service, so the service has to outlive it. Shop declares the
  // service first, and members are destroyed in reverse order.
  shop->session = std::make_unique<ServiceSession>(*shop->service, ServiceFixture::demoEmail());
  ServiceSession& s = *shop->session;
  if (!s.activate(ServiceFixture::businessGroupName())) {
    std::fprintf(stderr, "The seeded shop could not be made active\n");
    return nullptr;
  }
  auto& products = s.hold(productsProvider);
  auto& categories = s.hold(categoriesProvider);
  auto& sales = s.hold(salesProvider);
  auto& customers = s.hold(customersProvider);
  auto& expenses = s.hold(expensesProvider);
  auto& incomes = s.hold(incomeProvider);
  auto& groupSales = s.hold(groupSalesReportProvider);
  auto& groupStock = s.hold(groupStockReportProvider);
  using namespace service;
  // qWaitFor keeps the event loop turning, which the answers need to arrive, and gives up after
  // 300 seconds. The money entries are split evenly between expenses and incomes, hence half the
  // total for each.
  const bool loaded = QTest::qWaitFor(
      [&] {
        return products.state().size() >= kScaleProducts && sales.state().size() >= kScaleSaleLines &&
               customers.state().size() >= kScaleCustomers && expenses.state().size() >= kScaleMoneyEntries / 2 &&
               incomes.state().size() >= kScaleMoneyEntries / 2 && !groupSales.state().isLoading &&
               !groupStock.state().isLoading;
      },
      300'000);
  // A group report that failed is no longer loading either, so the wait can succeed with an error
  // in hand. It has to be checked separately.
  if (!loaded || groupSales.state().error || groupStock.state().error) {
    std::fprintf(stderr, "The seeded shop's lists did not load\n");
    return nullptr;
  }
  shop->products = products.state();
  shop->categories = categories.state();
  shop->sales = sales.state();
  shop->customers = customers.state();
  shop->expenses = expenses.state();
  shop->incomes = incomes.state();
  shop->groupSales = groupSales.state();
  shop->groupStock = groupStock.state();
  std::fprintf(stderr,
               "seeded shop: %lld products, %lld sales lines, %lld customers, %lld expenses, %lld income "
               "entries, %lld group sales lines, loaded in %.1f s\n",
               qlonglong(shop->products.size()), qlonglong(shop->sales.size()), qlonglong(shop->customers.size()),
               qlonglong(shop->expenses.size()), qlonglong(shop->incomes.size()),
               qlonglong(shop->groupSales.allSales().size()), double(seeding.elapsed()) / 1000.0);
  return shop;
}

Shop* seeded = nullptr;

}  // namespace

const Shop* shop() {
  static const bool once = [] {
    // release() hands ownership to the plain pointer, which the routine below deletes; deleting
    // null after a failed load does nothing.
    seeded = load().release();
    // Ended while the application still stands, so the session's objects and the
    // service's process go before the rest of it.
    qAddPostRoutine([] {
      delete seeded;
      seeded = nullptr;
    });
    return true;
  }();
  (void)once;
  return seeded;
}

}  // namespace reportsbench

// The dashboard's figures over the shop seeded at --seed-scale (10,000 products, 50,000
// sales lines, 2,000 customers, 2,500 expenses; reports_shop.h), beside the same figures
// worked out plainly (plain_figures.h).
#include "bench/bench.h"
#include "bench/plain_figures.h"
#include "bench/reports_shop.h"
#include "features/dashboard/presentation/screens/dashboard_figures.h"

namespace {

// Times dashboard::compute over the seeded shop and reports it as a ratio to one plain pass over
// the same lists. Both sides read the one Inputs value filled before any timing, so fetching the
// shop is in neither median. With no shop it reports a line and stops.
BENCH_FIGURE("dashboard.figures", [](bench::Report& r) {
  const reportsbench::Shop* shop = reportsbench::shop();
  if (!shop) {
    r.line(QStringLiteral("dashboard figures: the seeded shop did not load"));
    return;
  }
  dashboard::Inputs in;
  in.sales = shop->sales;
  in.products = shop->products;
  in.customers = shop->customers;
  in.expenses = shop->expenses;
  in.now = QDateTime::currentDateTime();
  double sink = 0;
  const double floor = bench::medianMs(10, [&] {
    const plainfigures::Totals sales = plainfigures::salesTotals(in.sales, in.now);
    const plainfigures::StockTotals stock = plainfigures::stockTotals(in.products);
    sink += sales.revenue + stock.buyingValue + plainfigures::spent(in.expenses) + plainfigures::owed(in.customers) +
            double(in.sales.mid(0, 5).size());
  });
  const double value = bench::medianMs(10, [&] { sink += dashboard::compute(in).salesTotal; });
  r.ratio(
      QStringLiteral("dashboard figures of %1 sales lines, %2 products").arg(in.sales.size()).arg(in.products.size()),
      value, floor, QStringLiteral("the same figures worked out plainly"));
  // Reading sink gives the summed results a use; otherwise the optimiser could drop the plain
  // passes as dead work and the floor would come out too low.
  if (sink < 0) r.line(QStringLiteral("unreachable"));
});

}  // namespace

// The dashboard's figures at a shop's size (10,000 products, 50,000 sales lines, 2,000
// customers, 5,000 expenses, as --seed-scale holds them), beside a plain loop that only
// adds up the same sales.
#include "bench/bench.h"
#include "features/dashboard/presentation/screens/dashboard_figures.h"

namespace {

dashboard::Inputs shopScale() {
  dashboard::Inputs in;
  in.now = QDateTime(QDate(2025, 12, 16), QTime(12, 0));
  const qint64 nowMs = in.now.toMSecsSinceEpoch();
  for (int i = 0; i < 10'000; ++i) {
    in.products.append(Product{.id = QStringLiteral("p%1").arg(i),
                               .name = QStringLiteral("Product %1").arg(i),
                               .description = {},
                               .category = {},
                               .code = {},
                               .buyingPrice = 40.0 + i % 60,
                               .sellingPrice = 60.0 + i % 90,
                               .wholesalePrice = 0,
                               .specialPrice = 0,
                               .taxRate = 16,
                               .quantity = i % 40,
                               .reorderLevel = 10});
  }
  for (int i = 0; i < 50'000; ++i) {
    const double price = 10.5 + i % 90;
    const qint64 quantity = 1 + i % 7;
    const bool credit = i % 5 == 0;
    in.sales.append(Sale{.id = QStringLiteral("s%1").arg(i),
                         .customerId = std::nullopt,
                         .personName = credit ? QStringLiteral("Alice Wambui") : QString(),
                         .items = {SaleItem{.productId = QStringLiteral("p%1").arg(i % 500),
                                            .productName = QStringLiteral("Product %1").arg(i % 500),
                                            .quantity = quantity,
                                            .unitPrice = price,
                                            .costPrice = price * 0.7}},
                         .subtotal = price * double(quantity),
                         .taxAmount = 0,
                         .total = price * double(quantity),
                         .amountPaid = credit ? 0 : price * double(quantity),
                         .type = credit ? SaleType::credit : SaleType::cash,
                         .createdAt = QDateTime::fromMSecsSinceEpoch(nowMs - qint64(i) * 600'000)});
  }
  for (int i = 0; i < 2'000; ++i) {
    Customer c{.name = QStringLiteral("Customer %1").arg(i),
               .phone = QStringLiteral("07%1").arg(i),
               .email = std::nullopt,
               .address = std::nullopt,
               .creditLimit = 5000,
               .notes = std::nullopt};
    c.totalDebt = i % 3 ? 0 : 150.0 + i;
    in.customers.append(c);
  }
  for (int i = 0; i < 5'000; ++i)
    in.expenses.append(
        Expense{.category = QStringLiteral("Rent"), .description = QStringLiteral("e"), .amount = 25.0 + i % 50});
  return in;
}

BENCH_FIGURE("dashboard.figures", [](bench::Report& r) {
  const dashboard::Inputs in = shopScale();
  double sink = 0;
  const double floor = bench::medianMs(10, [&] {
    double total = 0;
    for (const Sale& s : in.sales) total += s.total;
    sink += total;
  });
  const double value = bench::medianMs(10, [&] { sink += dashboard::compute(in).salesTotal; });
  r.ratio(QStringLiteral("dashboard figures of 50,000 sales lines, 10,000 products"), value, floor,
          QStringLiteral("a plain loop summing the sales"));
  if (sink < 0) r.line(QStringLiteral("unreachable"));
});

}  // namespace

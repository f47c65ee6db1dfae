// The reports at a shop's size (10,000 products, 50,000 sales lines, 2,000 customers,
// 5,000 expense and income entries, the --seed-scale counts): each report's figures and
// cards beside a plain loop summing the same lines; the longest the event loop waits
// while the reports screen switches between its seven reports; and the profit and loss
// document beside a one-page document of no lines.
#include "bench/bench.h"
#include "core/documents/document_fonts.h"
#include "core/providers/group_provider.h"
#include "core/theme/app_fonts.h"
#include "core/utils/money.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "features/reports/presentation/widgets/overview_report.h"
#include "features/reports/presentation/widgets/profit_report.h"
#include "features/reports/services/report_figures.h"
#include "features/reports/services/report_pdf_service.h"
#include "features/sales/providers/sales_provider.h"
#include "support/record_harness.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

struct Shop {
  QList<Product> products;
  QList<Category> categories;
  QList<Sale> sales;  // 25,000 sales of two lines each
  QList<Customer> customers;
  QList<Expense> expenses;
  QList<Income> incomes;
  QList<SaleEntry> groupLines;  // the group sales report's 50,000 lines
};

const Shop& shop() {
  static const Shop s = [] {
    Shop shop;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 20; ++i)
      shop.categories << Category{.id = QStringLiteral("c%1").arg(i), .name = QStringLiteral("Category %1").arg(i)};
    for (int i = 0; i < 10'000; ++i)
      shop.products << Product{.id = QStringLiteral("p%1").arg(i),
                               .name = QStringLiteral("Product %1").arg(i),
                               .description = {},
                               .category = QStringLiteral("c%1").arg(i % 20),
                               .code = {},
                               .buyingPrice = 80,
                               .sellingPrice = 100 + i % 50,
                               .wholesalePrice = 0,
                               .specialPrice = 0,
                               .taxRate = 16,
                               .quantity = i % 40,
                               .reorderLevel = 5,
                               .imagePath = std::nullopt};
    for (int i = 0; i < 2'000; ++i)
      shop.customers << Customer{.id = QStringLiteral("k%1").arg(i),
                                 .name = QStringLiteral("Customer %1").arg(i),
                                 .phone = QStringLiteral("0700"),
                                 .email = std::nullopt,
                                 .address = std::nullopt,
                                 .creditLimit = 5000,
                                 .totalDebt = double(i % 7) * 350.5,
                                 .notes = std::nullopt};
    for (int i = 0; i < 25'000; ++i) {
      const bool credit = i % 4 == 0;
      QList<SaleItem> items;
      for (int l = 0; l < 2; ++l)
        items << SaleItem{.productId = QStringLiteral("p%1").arg((i + l) % 10'000),
                          .productName = QStringLiteral("Product %1").arg((i + l) % 10'000),
                          .quantity = 1 + l,
                          .unitPrice = 120.5,
                          .costPrice = 80};
      shop.sales << Sale{
          .id = QStringLiteral("s%1").arg(i),
          .customerId = credit ? std::optional<QString>(QStringLiteral("k%1").arg(i % 2000)) : std::nullopt,
          .personName = credit ? QStringLiteral("Customer %1").arg(i % 2000) : QString(),
          .items = items,
          .subtotal = 361.5,
          .taxAmount = 0,
          .total = 361.5,
          .amountPaid = credit ? 0 : 361.5,
          .type = credit ? SaleType::credit : SaleType::cash,
          .createdAt = now.addSecs(-i * 600)};
    }
    for (int i = 0; i < 2'500; ++i) {
      shop.expenses << Expense{.id = QStringLiteral("e%1").arg(i),
                               .category = QStringLiteral("Cat %1").arg(i % 12),
                               .description = QStringLiteral("Expense"),
                               .amount = 150.25 + i % 9};
      shop.incomes << Income{.id = QStringLiteral("i%1").arg(i),
                             .source = i % 3 ? QStringLiteral("Sales") : QStringLiteral("Grant"),
                             .description = QStringLiteral("Income"),
                             .amount = 99.5};
    }
    for (int i = 0; i < 50'000; ++i)
      shop.groupLines << SaleEntry{.id = QString::number(i),
                                   .name = QStringLiteral("Product %1").arg(i % 10'000),
                                   .personName = {},
                                   .customerId = {},
                                   .unitPrice = 120.5,
                                   .quantity = 1 + i % 3,
                                   .date = now.toMSecsSinceEpoch() - qint64(i) * 300'000,
                                   .paymentStatus = true,
                                   .isCashSale = i % 4 != 0};
    return shop;
  }();
  return s;
}

// A plain loop summing the totals of `list`.
template <class L, class F>
double plainSum(const L& list, F amount) {
  double total = 0;
  for (const auto& v : list) total += amount(v);
  return total;
}

BENCH_FIGURE("reports.figures", [](bench::Report& r) {
  const Shop& s = shop();
  volatile double sink = 0;
  const double salesFloor =
      bench::medianMs(10, [&] { sink = plainSum(s.sales, [](const Sale& x) { return x.total; }); });
  GroupSalesReportState group;
  for (const SaleEntry& e : s.groupLines) (e.isCashSale ? group.cashSales : group.creditSales) << e;
  const double overview = bench::medianMs(5, [&] {
    (void)reportfigures::overview(group, {}, s.sales, s.products, s.customers, s.expenses,
                                  QDateTime::currentDateTime());
  });
  r.ratio("overview figures, 25,000 sales and 50,000 group lines", overview, salesFloor, "plain loop over the sales");
  const double sales = bench::medianMs(5, [&] { (void)reportfigures::salesCards(reportfigures::sales(s.sales, {})); });
  r.ratio("sales report, 25,000 sales with their cards", sales, salesFloor, "plain loop over the sales");
  const double credit =
      bench::medianMs(5, [&] { (void)reportfigures::creditCards(reportfigures::credit(s.sales, s.customers, {})); });
  r.ratio("credit report, 6,250 credit sales with their cards", credit, salesFloor, "plain loop over the sales");
  const double profit = bench::medianMs(5, [&] { (void)reportfigures::profit(s.sales, s.expenses, s.incomes); });
  r.ratio("profit and loss figures, 50,000 sales lines", profit, salesFloor, "plain loop over the sales");
  const double productsFloor =
      bench::medianMs(10, [&] { sink = plainSum(s.products, [](const Product& p) { return p.sellingPrice; }); });
  const double stock = bench::medianMs(5, [&] {
    (void)reportfigures::stock(s.products);
    (void)reportfigures::stockCards(s.products, s.categories);
  });
  r.ratio("stock report, 10,000 products with their cards", stock, productsFloor, "plain loop over the products");
  const double customersFloor =
      bench::medianMs(10, [&] { sink = plainSum(s.customers, [](const Customer& c) { return c.totalDebt; }); });
  const double debts = bench::medianMs(5, [&] { (void)reportfigures::debtorCards(reportfigures::debts(s.customers)); });
  r.ratio("debts report, 2,000 customers with their cards", debts, customersFloor, "plain loop over the customers");
  const double entriesFloor = bench::medianMs(10, [&] {
    sink = plainSum(s.expenses, [](const Expense& e) { return e.amount; }) +
           plainSum(s.incomes, [](const Income& i) { return i.amount; });
  });
  const double expenses =
      bench::medianMs(5, [&] { (void)reportfigures::categoryCards(reportfigures::expenses(s.expenses, s.incomes)); });
  r.ratio("expenses report, 5,000 entries", expenses, entriesFloor, "plain loop over the entries");
  (void)sink;
});

// The longest gap between the turns of a 1 ms timer while it runs.
class StallWatch {
 public:
  StallWatch() {
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const double now = double(m_clock.nsecsElapsed()) / 1e6;
      m_worst = std::max(m_worst, now - m_last);
      m_last = now;
    });
    m_clock.start();
    m_timer.start();
  }
  [[nodiscard]] double worstMs() const { return m_worst; }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  double m_worst = 0;
};

bool settled(QWidget* report) {
  if (auto* v = qobject_cast<CardReportView*>(report)) return !v->computing();
  if (auto* v = qobject_cast<ProfitReport*>(report)) return !v->computing();
  if (auto* v = qobject_cast<OverviewReport*>(report)) return !v->computing();
  return true;
}

BENCH_FIGURE("reports.switch", [](bench::Report& r) {
  AppFonts::load();
  const Shop& s = shop();
  RecordHarness h;
  h.store.products = s.products;
  h.store.categories = s.categories;
  h.store.sales = s.sales;
  h.store.customers = s.customers;
  h.store.expenses = s.expenses;
  h.store.incomes = s.incomes;
  auto container = h.container();
  RecordHarness::setGroup(*container, std::nullopt);  // local lists only: nothing is fetched
  ReportsScreen screen(*container);
  screen.resize(1280, 800);
  screen.show();
  QTest::qWait(100);
  double worst = 0;
  double slowest = 0;
  for (int round = 0; round < 2; ++round) {
    for (const char* key : ReportsScreen::kReportKeys) {
      StallWatch watch;
      QElapsedTimer took;
      took.start();
      QTimer::singleShot(0, &screen, [&screen, key] { screen.selectReport(QString::fromLatin1(key)); });
      QTest::qWait(5);
      (void)QTest::qWaitFor([&] { return settled(screen.currentReport()); }, 30'000);
      QTest::qWait(20);  // the first paint of the new report
      worst = std::max(worst, watch.worstMs());
      slowest = std::max(slowest, double(took.elapsed()));
    }
  }
  r.ratio("worst event-loop stall switching the seven reports", worst, 16.0, "a 16 ms frame");
  r.value("slowest switch until the figures show", slowest, QStringLiteral("ms"));
});

BENCH_FIGURE("reports.profit_pdf", [](bench::Report& r) {
  documents::requireFonts(documents::Typeface::jakarta);
  const Shop& s = shop();
  const double empty = bench::medianMs(5, [&] {
    (void)QCoro::waitFor(
        ReportPdfService::buildProfitReport({}, QStringLiteral("Soko"), QStringLiteral("Admin"), {}, {}, {}));
  });
  QList<Income> other;
  for (const Income& i : s.incomes)
    if (i.source != QLatin1String("Sales")) other << i;
  const double full = bench::medianMs(3, [&] {
    (void)QCoro::waitFor(ReportPdfService::buildProfitReport(s.expenses, QStringLiteral("Soko"),
                                                             QStringLiteral("Admin"), s.groupLines, other, s.sales));
  });
  r.ratio("profit and loss document of 50,000 sales lines and 5,000 entries", full, empty,
          "the same document of no lines");
});

}  // namespace

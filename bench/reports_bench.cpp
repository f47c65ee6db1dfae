// The reports over the shop seeded at --seed-scale (10,000 products, 50,000 sales lines,
// 2,000 customers, 5,000 expense and income entries; reports_shop.h): each report's
// figures and cards beside the same figures and cards made plainly (plain_figures.h); the longest the event
// loop waits while the reports screen, shown with those lists, switches between its
// seven reports; and the profit and loss document beside one of no lines.
#include "bench/bench.h"
#include "bench/plain_figures.h"
#include "bench/reports_shop.h"
#include "bench/stall_watch.h"
#include "core/documents/document_fonts.h"
#include "core/services/printing_service.h"
#include "core/theme/app_fonts.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "features/reports/presentation/widgets/overview_report.h"
#include "features/reports/presentation/widgets/profit_report.h"
#include "features/reports/services/report_figures.h"
#include "features/reports/services/report_pdf_service.h"
#include "support/service_session.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Each figure gives two closures over the same lists: the report's own code and a plain
// calculation of comparable results. The ratio is thus the price of the report code's structure,
// not of the size of the shop.
BENCH_FIGURE("reports.figures", [](bench::Report& r) {
  const reportsbench::Shop* shop = reportsbench::shop();
  if (!shop) {
    r.line(QStringLiteral("report figures: the seeded shop did not load"));
    return;
  }
  namespace plain = plainfigures;
  const reportsbench::Shop& s = *shop;
  // Writes to a volatile cannot be dropped, so the compiler has to work out the plain results that
  // end here. Without it an optimised floor could shrink to nothing and the ratios would mean
  // little.
  volatile double sink = 0;
  const QString lines = QStringLiteral("%1 sales lines").arg(s.sales.size());
  const QString floorName = QStringLiteral("the same worked out plainly");
  // Taken once, so that every run, plain or real, sorts sales into periods by the same moment,
  // even if midnight passes while the bench runs.
  const QDateTime now = QDateTime::currentDateTime();
  // Times the plain version first and then the real one, with the same number of runs for both, so
  // that the two medians are comparable.
  const auto figure = [&](const QString& what, int runs, const std::function<void()>& real,
                          const std::function<void()>& plainly) {
    const double floor = bench::medianMs(runs, plainly);
    r.ratio(what, bench::medianMs(runs, real), floor, floorName);
  };
  figure(
      QStringLiteral("overview figures, %1 and %2 group lines").arg(lines).arg(s.groupSales.allSales().size()), 5,
      [&] {
        (void)reportfigures::overview(s.groupSales, s.groupStock, s.sales, s.products, s.customers, s.expenses, now);
      },
      [&] {
        // The sum itself means nothing. It only draws on all four plain results, from sales,
        // stock, customers and expenses, so that each has to be worked out.
        sink = plain::salesTotals(s.sales, now).revenue + plain::stockTotals(s.products).buyingValue +
               plain::owed(s.customers) + plain::spent(s.expenses);
      });
  figure(
      QStringLiteral("sales report, %1 with their cards").arg(lines), 5,
      [&] { (void)reportfigures::salesCards(reportfigures::sales(s.sales, {})); },
      [&] { sink = plain::salesTotals(s.sales, now).revenue + double(plain::saleCards(s.sales).size()); });
  figure(
      QStringLiteral("credit report, %1 with the credit cards").arg(lines), 5,
      [&] { (void)reportfigures::creditCards(reportfigures::credit(s.sales, s.customers, {})); },
      [&] {
        double outstanding = 0;
        sink = double(plain::creditCards(s.sales, outstanding).size()) + outstanding + plain::owed(s.customers);
      });
  figure(
      QStringLiteral("profit and loss figures, %1").arg(lines), 5,
      [&] { (void)reportfigures::profit(s.sales, s.expenses, s.incomes); },
      [&] { sink = plain::netProfit(s.sales, s.expenses, s.incomes); });
  figure(
      QStringLiteral("stock report, %1 products with their cards").arg(s.products.size()), 5,
      [&] {
        (void)reportfigures::stock(s.products);
        (void)reportfigures::stockCards(s.products, s.categories);
      },
      [&] {
        sink = plain::stockTotals(s.products).sellingValue + double(plain::stockCards(s.products, s.categories).size());
      });
  figure(
      QStringLiteral("debts report, %1 customers with their cards").arg(s.customers.size()), 5,
      [&] { (void)reportfigures::debtorCards(reportfigures::debts(s.customers)); },
      [&] { sink = plain::owed(s.customers) + double(plain::debtorCards(s.customers).size()); });
  // Expenses and incomes go into the same report, so the label counts the entries of both lists
  // together.
  figure(
      QStringLiteral("expenses report, %1 entries").arg(s.expenses.size() + s.incomes.size()), 5,
      [&] { (void)reportfigures::categoryCards(reportfigures::expenses(s.expenses, s.incomes)); },
      [&] { sink = double(plain::categoryCards(s.expenses, s.incomes).size()); });
  (void)sink;
});

// Tells whether a report has finished its calculation, by asking the three view types that have a
// computing() state. A report of another type counts as settled at once, and so does a null one,
// since qobject_cast gives null for null.
bool settled(QWidget* report) {
  if (auto* v = qobject_cast<CardReportView*>(report)) return !v->computing();
  if (auto* v = qobject_cast<ProfitReport*>(report)) return !v->computing();
  if (auto* v = qobject_cast<OverviewReport*>(report)) return !v->computing();
  return true;
}

// Goes through every report three times and keeps the worst stall, overall and for each report.
// Each switch has a watch of its own, so a stall is charged to the report being chosen and not to
// the one before it.
BENCH_FIGURE("reports.switch", [](bench::Report& r) {
  AppFonts::load();
  const reportsbench::Shop* shop = reportsbench::shop();
  if (!shop) {
    r.line(QStringLiteral("report switch: the seeded shop did not load"));
    return;
  }
  // The seeded lists are held by the shop's session, so choosing a report fetches
  // nothing: what is measured is the screen's own work.
  ReportsScreen screen(*shop->session->container);
  screen.resize(1280, 800);
  screen.show();
  (void)QTest::qWaitForWindowExposed(&screen);
  (void)spinUntil([&] { return settled(screen.currentReport()); }, 30'000);
  QHash<QString, double> worstByKey;
  double worst = 0;
  double slowest = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* key : ReportsScreen::kReportKeys) {
      StallWatch watch;
      QElapsedTimer took;
      took.start();
      // Posted rather than called, so the switch runs from within the event loop, as it does after
      // a click, while spinUntil is turning the loop. The captured key points into kReportKeys,
      // not at a loop local, so it is still valid when the timer fires.
      QTimer::singleShot(0, &screen, [&screen, key] { screen.selectReport(QString::fromLatin1(key)); });
      (void)spinUntil([&] { return screen.selectedKey() == QLatin1String(key); }, 1000);
      (void)spinUntil([&] { return settled(screen.currentReport()); }, 30'000);
      // The new report's first paint, the old one's deletion and the rows laid out in batches.
      QElapsedTimer after;
      // The watch stays on for another 200 ms once the figures are ready, because the work that
      // follows them can hold up the loop too.
      after.start();
      (void)spinUntil([&] { return after.elapsed() >= 200; }, 1000);
      const QString k = QString::fromLatin1(key);
      // value() gives 0 for a key not seen yet, so the first round needs no special case. Stalls
      // of 4, 9 and 6 ms in the three rounds leave 9 for that report.
      worstByKey[k] = std::max(worstByKey.value(k), watch.worstMs());
      worst = std::max(worst, watch.worstMs());
      slowest = std::max(slowest, double(took.elapsed()));
    }
  }
  // The reference here is a fixed frame time, not a measured floor: a worst stall of 24 ms comes
  // out as 1.5, and anything under 1 fits within one frame.
  r.ratio(QStringLiteral("worst event-loop stall switching the seven reports"), worst, 16.0,
          QStringLiteral("a 16 ms frame"));
  // Read back in the order of kReportKeys, since a QHash has no order of its own and the line
  // would otherwise list the reports differently from run to run.
  QStringList each;
  for (const char* key : ReportsScreen::kReportKeys)
    each << QStringLiteral("%1 %2")
                .arg(QString::fromLatin1(key))
                .arg(worstByKey.value(QString::fromLatin1(key)), 0, 'f', 1);
  r.line(QStringLiteral("  worst stall choosing each report (ms): ") + each.join(QStringLiteral(", ")));
  r.value(QStringLiteral("slowest switch until the figures show"), slowest, QStringLiteral("ms"));
});

// Builds the same document twice over, once with empty lists and once with the shop's. The empty
// one carries the fixed cost of layout and fonts, so the ratio shows what the lines add. waitFor
// turns the event loop until the coroutine has finished, so each run covers the whole build.
BENCH_FIGURE("reports.profit_pdf", [](bench::Report& r) {
  documents::requireFonts(documents::Typeface::jakarta);
  const reportsbench::Shop* shop = reportsbench::shop();
  if (!shop) {
    r.line(QStringLiteral("profit and loss document: the seeded shop did not load"));
    return;
  }
  const reportsbench::Shop& s = *shop;
  const double empty = bench::medianMs(5, [&] {
    (void)QCoro::waitFor(
        ReportPdfService::buildProfitReport({}, QStringLiteral("Soko"), QStringLiteral("Admin"), {}, {}, {}));
  });
  // Incomes whose source is "Sales" are left out, as the sales go to the document in arguments of
  // their own. The label below therefore counts this shortened list and not all the shop's
  // incomes.
  QList<Income> other;
  for (const Income& i : s.incomes)
    if (i.source != QLatin1String("Sales")) other << i;
  const double full = bench::medianMs(3, [&] {
    (void)QCoro::waitFor(ReportPdfService::buildProfitReport(
        s.expenses, QStringLiteral("Soko"), QStringLiteral("Admin"), s.groupSales.allSales(), other, s.sales));
  });
  r.ratio(QStringLiteral("profit and loss document of %1 sales lines and %2 entries")
              .arg(s.sales.size())
              .arg(s.expenses.size() + other.size()),
          full, empty, QStringLiteral("the same document of no lines"));
});

// The sales report of 1,000 lines (some 37 pages) beside an A4 receipt of ten lines. With
// VARNOK_BENCH_KEEP naming a folder, the report is written there as sales_report.pdf, so
// that its pages can be compared before and after a change of the layout.
BENCH_FIGURE("reports.sales_pdf", [](bench::Report& r) {
  // Asked for before anything is timed, so that preparing the fonts does not fall into the first
  // run of either document.
  documents::requireFonts(documents::Typeface::jakarta);
  QList<SaleItem> items;
  for (int i = 0; i < 10; ++i)
    items.append(SaleItem{.productId = QStringLiteral("p%1").arg(i),
                          .productName = QStringLiteral("Product number %1").arg(i),
                          .quantity = 2,
                          .unitPrice = 150,
                          .costPrice = 100});
  // The amounts agree with the items: 10 items x 2 pieces x 150 = 3,000, without tax and paid in
  // full. Change them together.
  const Sale sale{.customerId = std::nullopt,
                  .personName = QStringLiteral("Achieng"),
                  .items = items,
                  .subtotal = 3000,
                  .taxAmount = 0,
                  .total = 3000,
                  .amountPaid = 3000,
                  .type = SaleType::cash};
  QList<SaleEntry> cash;
  QList<SaleEntry> credit;
  // Lines lie an hour apart, going back from a fixed date, so the report covers about 41 days and
  // is the same in every run. The index is widened to qint64 before the multiplication, because
  // 597 x 3,600,000 no longer fits in an int.
  for (int i = 0; i < 1000; ++i) {
    const bool onCredit = i % 5 == 0;
    (onCredit ? credit : cash)
        .append(SaleEntry{.id = QString::number(i),
                          .name = QStringLiteral("Product number %1").arg(i % 40),
                          .personName = i % 3 == 0 ? QStringLiteral("Juma Mwangi") : QString(),
                          .customerId = {},
                          .unitPrice = 150.5,
                          .quantity = 1 + i % 4,
                          .date = 1741161600000 - qint64(i) * 3600000,
                          .paymentStatus = !onCredit || i % 2 == 0,
                          .isCashSale = !onCredit});
  }
  const AppSettings settings;
  // One closure serves both the timing and the kept file, so the pages saved are made from the
  // same input as the ones measured.
  const auto report = [&] {
    return QCoro::waitFor(ReportPdfService::buildSalesReport(cash, credit, {}, {}, QStringLiteral("Soko Group"),
                                                             QStringLiteral("Admin"), 1200));
  };
  const double receipt = bench::medianMs(10, [&] {
    (void)QCoro::waitFor(PrintingService::generateReceipt(std::nullopt, sale, settings, PrintPaperSize::a4));
  });
  const double value = bench::medianMs(7, [&] { (void)report(); });
  r.ratio(QStringLiteral("sales report document, 1,000 lines"), value, receipt,
          QStringLiteral("A4 receipt of 10 lines"));
  // Built once more after the timing, so writing the file cannot affect the figure. The folder has
  // to exist already: open() does not create it, and if it fails the bench goes on without a file.
  if (const QString keep = qEnvironmentVariable("VARNOK_BENCH_KEEP"); !keep.isEmpty()) {
    QFile file(QDir(keep).filePath(QStringLiteral("sales_report.pdf")));
    if (file.open(QIODevice::WriteOnly)) file.write(report());
  }
});

}  // namespace

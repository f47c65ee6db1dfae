// How long documents take to lay out and write: a page receipt and a thermal receipt of
// ten lines, and a sales report of a thousand rows, each beside a one-line PDF written
// straight with QPdfWriter (the writer's own cost); the report also beside the receipt.
#include "bench/bench.h"

#include "core/documents/document_fonts.h"
#include "core/services/printing_service.h"
#include "core/utils/clock.h"
#include "features/reports/services/report_pdf_service.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Builds fixed sample data, then either times the documents made from it or writes them to a
// folder. The timing figure takes the bare page's median first, since the receipts are divided by
// it, and the report is divided by the A4 receipt's median. The writing figure pins the clock
// before it builds anything dated, so each run starts from the same input.
Sale tenLineSale() {
  QList<SaleItem> items;
  for (int i = 0; i < 10; ++i) {
    items.append(SaleItem{.productId = QStringLiteral("p%1").arg(i),
                          .productName = QStringLiteral("Product number %1").arg(i),
                          .quantity = 2,
                          .unitPrice = 150,
                          .costPrice = 100});
  }
  // The totals are typed in, not summed from the items: 10 lines x 2 pieces x 150 = 3000. Change
  // them together with the loop above.
  return Sale{.customerId = std::nullopt,
              .personName = QStringLiteral("Achieng"),
              .items = items,
              .subtotal = 3000,
              .taxAmount = 0,
              .total = 3000,
              .amountPaid = 3000,
              .type = SaleType::cash};
}

QList<SaleEntry> thousandLines() {
  QList<SaleEntry> lines;
  for (int i = 0; i < 1000; ++i) {
    lines.append(SaleEntry{.id = QString::number(i),
                           .name = QStringLiteral("Product number %1").arg(i % 40),
                           .personName = i % 3 == 0 ? QStringLiteral("Juma Mwangi") : QString(),
                           .customerId = {},
                           .unitPrice = 150,
                           .quantity = 1 + i % 4,
                           .date = 1741161600000 - qint64(i) * 3600000,
                           .paymentStatus = true,
                           .isCashSale = true});
  }
  return lines;
}

// One line of text on one A4 page, written with no layout of ours.
QByteArray bareWriterPage() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dots an inch one painter unit is one point, so the text position below is in points. It
  // is set before the painter starts on the writer.
  writer.setResolution(72);
  QPainter painter(&writer);
  QFont font(QStringLiteral("Plus Jakarta Sans"));
  font.setPointSizeF(10);
  painter.setFont(font);
  painter.drawText(QPointF(56, 80), QStringLiteral("Receipt 1A2B3C4D"));
  // Ending the painter finishes the PDF in the buffer. Left to its destructor, that would happen
  // only after the return value was taken, and the bytes would be incomplete.
  painter.end();
  return buffer.data();
}

BENCH_FIGURE("documents", [](bench::Report& r) {
  // Asked for before the first median, so its cost falls outside every timed run.
  documents::requireFonts(documents::Typeface::jakarta);
  const Sale sale = tenLineSale();
  const AppSettings settings;
  const QList<SaleEntry> lines = thousandLines();
  const double bare = bench::medianMs(10, [] { (void)bareWriterPage(); });
  // waitFor blocks until the coroutine has finished, so a run covers the whole receipt and not
  // just the call that starts it.
  const double a4 = bench::medianMs(10, [&] {
    (void)QCoro::waitFor(PrintingService::generateReceipt(std::nullopt, sale, settings, PrintPaperSize::a4));
  });
  const double thermal = bench::medianMs(10, [&] {
    (void)QCoro::waitFor(PrintingService::generateReceipt(std::nullopt, sale, settings, PrintPaperSize::thermal80));
  });
  const double report = bench::medianMs(5, [&] {
    (void)QCoro::waitFor(ReportPdfService::buildSalesReport(lines, {}, {}, {}, QStringLiteral("Soko Group"),
                                                            QStringLiteral("Admin"), 0));
  });
  r.ratio(QStringLiteral("A4 receipt, 10 lines"), a4, bare, QStringLiteral("one line written straight"));
  r.ratio(QStringLiteral("thermal 80 mm receipt, 10 lines"), thermal, bare, QStringLiteral("one line written straight"));
  r.ratio(QStringLiteral("sales report, 1,000 rows"), report, a4, QStringLiteral("A4 receipt of 10 lines"));
});

// The documents as files, at a fixed moment, for comparing their pages before and after a
// change of the document layer: VARNOK_BENCH_PDF_DIR=<folder> varnok-bench documents.write
BENCH_FIGURE("documents.write", [](bench::Report& r) {
  const QString dir = qEnvironmentVariable("VARNOK_BENCH_PDF_DIR");
  if (dir.isEmpty()) {
    r.line(QStringLiteral("documents.write: set VARNOK_BENCH_PDF_DIR"));
    return;
  }
  QDir().mkpath(dir);
  // Must stand before the first clock_::now() below and live to the end of the body: the sale's
  // date and the statement's dates are both read from it.
  const clock_::ScopedFixedClock clock(QDateTime(QDate(2025, 3, 5), QTime(14, 7)));
  documents::requireFonts(documents::Typeface::jakarta);
  documents::requireFonts(documents::Typeface::helvetica);
  const auto write = [&](const QString& name, const QByteArray& pdf) {
    // WriteOnly empties a file that already exists, so a second run into the same folder replaces
    // the earlier pages.
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(pdf);
  };
  Sale sale = tenLineSale();
  sale.id = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000000");
  sale.createdAt = clock_::now();
  const AppSettings settings;
  write(QStringLiteral("receipt-a4.pdf"),
        QCoro::waitFor(PrintingService::generateReceipt(std::nullopt, sale, settings, PrintPaperSize::a4)));
  write(QStringLiteral("receipt-thermal.pdf"),
        QCoro::waitFor(PrintingService::generateReceipt(std::nullopt, sale, settings, PrintPaperSize::thermal80)));
  QList<StatementEntry> entries;
  for (int i = 0; i < 60; ++i) {
    // Even entries are sales of 1250.5 and odd ones payments of -500, one a day going back: entry
    // 0 is on 5 March 2025 and entry 59 on 5 January.
    entries.append(StatementEntry{.date = clock_::now().addDays(-i),
                                  .description = i % 2 ? QStringLiteral("Payment received") : QStringLiteral("Sale of goods"),
                                  .amount = i % 2 ? -500.0 : 1250.5,
                                  .type = i % 2 ? QStringLiteral("Payment") : QStringLiteral("Sale")});
  }
  write(QStringLiteral("statement.pdf"),
        QCoro::waitFor(PrintingService::generateStatement(QStringLiteral("Juma Mwangi"), entries, settings, 4500)));
  write(QStringLiteral("sales-report.pdf"),
        QCoro::waitFor(ReportPdfService::buildSalesReport(thousandLines(), {}, {}, {}, QStringLiteral("Soko Group"),
                                                          QStringLiteral("Admin"), 0)));
  r.line(QStringLiteral("documents written to ") + dir);
});

}  // namespace

// Printing for real: the CUPS backend sends a receipt to the test run's own CUPS server
// (scripts/test starts it with one PDF queue), and the printed PDF turns up in the
// queue's output folder with the receipt's text.
#include "core/services/printing_service.h"
#include "core/utils/private_files.h"
#include "platform/file_dialogs.h"
#include "platform/printer_access.h"
#include "platform/process_runner.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

namespace {

// Draws `text` in the top quarter of a single page and returns the finished PDF, built in memory.
// The buffer is declared before the writer and the painter, so it outlives both.
QByteArray pdfWithText(const QString& text) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("Liberation Sans"), 14));
  painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignLeft | Qt::AlignTop, text);
  // Completes the document in `bytes` now; left to the destructors, that would happen only after
  // the return value is formed.
  painter.end();
  return bytes;
}

QString textOf(const QString& path) {
  QPdfDocument doc;
  // A file that does not load reads as empty text, so a PDF still being written just fails to
  // match and is read again on the next poll.
  if (doc.load(path) != QPdfDocument::Error::None) return {};
  QString all;
  for (int page = 0; page < doc.pageCount(); ++page) all += doc.getAllText(page).text() + QLatin1Char('\n');
  return all;
}

// The text of the first PDF in `folder` that holds `needle`, waiting for the queue.
QString printedText(const QString& folder, const QString& needle) {
  // Stays empty if no PDF matches within 60 seconds; the wait's own result is dropped, so callers
  // learn of a timeout from the empty text.
  QString found;
  QTest::qWaitFor([&] {
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
      const QString text = textOf(f.absoluteFilePath());
      if (text.contains(needle)) {
        found = text;
        return true;
      }
    }
    return false;
  }, 60000);
  return found;
}

}  // namespace

class CupsPrintingE2eTest : public QObject {
  Q_OBJECT

  QString m_queue = qEnvironmentVariable("VARNOK_TEST_PDF_QUEUE");
  QString m_out = qEnvironmentVariable("VARNOK_TEST_PDF_OUT");

 private Q_SLOTS:
  // Runs before each test function, so without a queue name both tests are skipped, even the one
  // that prints to a queue of its own naming.
  void init() {
    if (m_queue.isEmpty()) QSKIP("No private CUPS server: run through scripts/test");
  }

  void aReceiptSentToTheQueueIsPrintedWithItsText() {
    SystemProcessRunner runner;
    ScriptedFileDialogs dialogs;
    CupsPrinterAccess printers(runner, dialogs);
    QVERIFY(QCoro::waitFor(printers.discoverPrinters()).contains(m_queue));

    AppSettings settings;
    settings.businessInfo.name = QStringLiteral("Mama Mboga Shop");
    // The figures agree: 9 at 50 make 450, with no tax and all of it paid. The id's first eight
    // characters, in capitals, are what the printed text is searched for below.
    Sale sale{.id = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000002"),
              .personName = QStringLiteral("Achieng"),
              .items = {SaleItem{.productName = QStringLiteral("Sukuma wiki"), .quantity = 9, .unitPrice = 50, .costPrice = 30}},
              .subtotal = 450,
              .taxAmount = 0,
              .total = 450,
              .amountPaid = 450,
              .type = SaleType::cash};
    const QByteArray receipt =
        QCoro::waitFor(PrintingService::generateReceipt(std::nullopt, sale, settings, PrintPaperSize::a4));
    const QString path = QDir(privatefiles::tempFolder()).filePath(QStringLiteral("mama_mboga_shop_receipt_1A2B3C4D_a4.pdf"));
    privatefiles::writeFile(path, receipt);
    QCoro::waitFor(printers.printTo(path, m_queue));
    const QString text = printedText(m_out, QStringLiteral("1A2B3C4D"));
    QVERIFY2(text.contains(QStringLiteral("Sukuma wiki")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Achieng")));
  }

  void aQueueThatDoesNotExistIsReportedByName() {
    SystemProcessRunner runner;
    ScriptedFileDialogs dialogs;
    CupsPrinterAccess printers(runner, dialogs);
    const QString path = QDir(privatefiles::tempFolder()).filePath(QStringLiteral("statement.pdf"));
    // The file is really there, so the failure checked below comes from the queue name and not
    // from a missing document.
    privatefiles::writeFile(path, pdfWithText(QStringLiteral("Statement")));
    QString failure;
    // The exception is caught inside the coroutine and its message kept in `failure`. The lambda
    // captures by reference and is a named variable, so it is still alive while the coroutine is
    // waited for. If printing threw nothing, `failure` would stay empty and the comparison would
    // fail.
    auto print = [&]() -> QCoro::Task<void> {
      try {
        co_await printers.printTo(path, QStringLiteral("No_Such_Queue"));
      } catch (const PrintFailure& e) {
        failure = e.message();
      }
    };
    QCoro::waitFor(print());
    QCOMPARE(failure, QStringLiteral("Printer not found: No_Such_Queue"));
  }
};

VARNOK_TEST_MAIN(CupsPrintingE2eTest)
#include "cups_printing_e2e_test.moc"

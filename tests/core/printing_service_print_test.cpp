// Receipts and statements brought to paper: the receipt dialog, direct printing to the
// default printer with its fall-backs, and the statement dialog.
#include "core/services/printing_service.h"
#include "core/utils/private_files.h"
#include "core/widgets/paper_size_tile.h"
#include "core/widgets/print_dialog.h"
#include "support/pdf_probe.h"
#include "support/printing_fixture.h"
#include "support/test_main.h"

#include <QDir>
#include <QLabel>
#include <QFile>

using printingtest::Fixture;

// Lets optional strings be used as a column type in the data tables below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One cash line of 3 × 50 = 150 without tax, paid in full. The first eight characters of the id,
// 1a2b3c4d, become the receipt number in the file names expected below.
Sale sale() {
  Sale s{.id = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001"),
         .customerId = std::nullopt,
         .personName = QStringLiteral("Achieng"),
         .items = {SaleItem{.productId = QStringLiteral("p1"), .productName = QStringLiteral("Sukuma wiki"),
                            .quantity = 3, .unitPrice = 50, .costPrice = 30}},
         .subtotal = 150,
         .taxAmount = 0,
         .total = 150,
         .amountPaid = 150,
         .type = SaleType::cash};
  return s;
}

// Direct printing is on in all of these settings, so a test decides the outcome through the paper
// and the printer alone. An empty optional means that no default was chosen.
AppSettings settings(std::optional<QString> paper, std::optional<QString> printer) {
  AppSettings s;
  s.businessInfo.name = QStringLiteral("Mama Mboga Shop");
  s.directPrint = true;
  s.defaultPaperSize = std::move(paper);
  s.defaultPrinterName = std::move(printer);
  return s;
}

// Null when no print dialog is open under the fixture's window, which is how the tests tell that
// nothing was shown.
PrintDialog* dialogOf(Fixture& f) { return f.window->findChild<PrintDialog*>(); }

// Object name of the first selected tile, or an empty string when none is selected.
QString selectedTile(PrintDialog* d) {
  for (auto* tile : d->findChildren<PaperSizeTile*>())
    if (tile->isSelected()) return tile->objectName();
  return {};
}

}  // namespace

// Each test builds its own Fixture, whose printers and file dialogs are set up by the test and
// then read back, so no real printer or file picker takes part. The dialogs are judged through
// their child widgets' object names, which must stay in step with the strings used here.
class PrintingServicePrintTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A row may expect a print, a dialog or both. The dialog opens on A4 when a page size was tried
  // or refused by a PDF or XPS printer, and on 58 mm for rolls and for a missing printer or paper
  // size.
  void directPrintSendsTheReceiptOrFallsBackToTheDialog_data() {
    QTest::addColumn<std::optional<QString>>("paper");
    QTest::addColumn<std::optional<QString>>("printer");
    QTest::addColumn<bool>("printFails");
    QTest::addColumn<QString>("printedFile");  // empty: nothing sent
    QTest::addColumn<QString>("dialogTile");   // empty: no dialog
    // The stored A4 does not carry over: without a printer the dialog still starts on 58 mm.
    QTest::newRow("no default printer") << std::optional<QString>("a4") << std::optional<QString>() << false << ""
                                        << "paperSizeTile_thermal58";
    QTest::newRow("no default paper size") << std::optional<QString>() << std::optional<QString>("Thermal") << false << ""
                                           << "paperSizeTile_thermal58";
    QTest::newRow("a PDF printer") << std::optional<QString>("thermal58") << std::optional<QString>("Microsoft Print to PDF")
                                   << false << "" << "paperSizeTile_thermal58";
    // A printer whose name marks it as PDF or XPS is passed over before anything is sent, and the
    // page size keeps the dialog on A4.
    QTest::newRow("an XPS printer on A4") << std::optional<QString>("a4") << std::optional<QString>("XPS Document Writer")
                                          << false << "" << "paperSizeTile_a4";
    // Stored names match by exact case, so "Letter" is an unknown size and prints on the 80 mm
    // roll, not on a letter page.
    QTest::newRow("Letter spelt with a capital prints on 80 mm")
        << std::optional<QString>("Letter") << std::optional<QString>("Thermal") << false
        << "mama_mboga_shop_receipt_1A2B3C4D_thermal80.pdf" << "";
    QTest::newRow("thermal58 prints") << std::optional<QString>("thermal58") << std::optional<QString>("Thermal") << false
                                      << "mama_mboga_shop_receipt_1A2B3C4D_thermal58.pdf" << "";
    // A failed attempt is still recorded by the fixture, so this row expects both the 80 mm file
    // and the dialog.
    QTest::newRow("a failed 80 mm print opens the dialog on 58 mm")
        << std::optional<QString>("thermal80") << std::optional<QString>("Thermal") << true
        << "mama_mboga_shop_receipt_1A2B3C4D_thermal80.pdf" << "paperSizeTile_thermal58";
    QTest::newRow("a failed letter print opens the dialog on A4")
        << std::optional<QString>("letter") << std::optional<QString>("Thermal") << true
        << "mama_mboga_shop_receipt_1A2B3C4D_letter.pdf" << "paperSizeTile_a4";
  }
  void directPrintSendsTheReceiptOrFallsBackToTheDialog() {
    QFETCH(std::optional<QString>, paper);
    QFETCH(std::optional<QString>, printer);
    QFETCH(bool, printFails);
    QFETCH(QString, printedFile);
    QFETCH(QString, dialogTile);
    Fixture f;
    f.printers.printers = {"Thermal"};
    if (printFails) f.printers.printFailure = QStringLiteral("Printer not found: Thermal");
    // Waits until the print or its fall-back has finished, so both the recorded prints and the
    // dialog can be read straight afterwards.
    QCoro::waitFor(PrintingService::printDirect(f.root, *f.container, std::nullopt, sale(), settings(paper, printer)));
    if (printedFile.isEmpty()) {
      QVERIFY(f.printers.prints.empty());
    } else {
      // Exactly one attempt: a failed print is not sent again before the dialog opens.
      QCOMPARE(f.printers.prints.size(), size_t(1));
      // The file is placed in the private temp folder. Direct printing writes the receipt number
      // in capitals, 1A2B3C4D, while the dialog's file names below keep it in small letters.
      QCOMPARE(f.printers.prints[0].pdfPath, QDir(privatefiles::tempFolder()).filePath(printedFile));
      QCOMPARE(f.printers.prints[0].printerName, QStringLiteral("Thermal"));
      QVERIFY(f.printers.prints[0].bytes.startsWith("%PDF"));
    }
    PrintDialog* d = dialogOf(f);
    // Return here, because the checks below would read through a null dialog.
    if (dialogTile.isEmpty()) {
      QVERIFY(!d);
      return;
    }
    QVERIFY(d);
    QCOMPARE(selectedTile(d), dialogTile);
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("printDialogTitle"))->text(), QStringLiteral("Print Receipt"));
    // The fall-back says nothing of why.
    QCOMPARE(d->status(), std::nullopt);
  }

  // The print is set to fail, which would normally open the dialog. Deleting the page after the
  // task has started turns the QPointer null, and the fall-back must then stop instead of showing
  // a dialog for a page that is gone.
  void aDirectPrintWhosePageHasGoneOpensNothing() {
    Fixture f;
    f.printers.printFailure = QStringLiteral("Printer not found: Thermal");
    auto* page = new QWidget(f.root);
    QPointer<QObject> context(page);
    auto task = PrintingService::printDirect(context, *f.container, std::nullopt, sale(),
                                             settings(QStringLiteral("thermal58"), QStringLiteral("Thermal")));
    delete page;
    QCoro::waitFor(std::move(task));
    QVERIFY(!dialogOf(f));
  }

  void theReceiptDialogIsNamedAfterTheGroupOrTheBusiness_data() {
    QTest::addColumn<std::optional<QString>>("group");
    QTest::addColumn<QString>("file");
    QTest::newRow("business name") << std::optional<QString>() << "mama_mboga_shop_receipt_1a2b3c4d_a4.pdf";
    QTest::newRow("group name") << std::optional<QString>("Umoja Savings") << "umoja_savings_receipt_1a2b3c4d_a4.pdf";
    // A blank group name does not fall back to the business in the file name. It still counts as
    // given, and as nothing usable is left of it the file is called varnok. The printed heading
    // treats blanks differently and does use the business name.
    QTest::newRow("blank group name") << std::optional<QString>("   ") << "varnok_receipt_1a2b3c4d_a4.pdf";
  }
  void theReceiptDialogIsNamedAfterTheGroupOrTheBusiness() {
    QFETCH(std::optional<QString>, group);
    QFETCH(QString, file);
    Fixture f;
    // With no stored paper size the preview starts on A4, unlike the direct-print fall-back, which
    // starts on 58 mm.
    PrintingService::showPreview(f.root, *f.container, group, false, sale(), settings(std::nullopt, std::nullopt));
    PrintDialog* d = dialogOf(f);
    QVERIFY(d);
    QCOMPARE(selectedTile(d), QStringLiteral("paperSizeTile_a4"));
    QCOMPARE(d->findChildren<PaperSizeTile*>().size(), 4);
    QCOMPARE(d->safePdfFileName(), file);
  }

  void theStatementDialogOffersA4AndLetterAndAlwaysLaysOutA4() {
    Fixture f;
    // A sale of 450 less a payment of 200 leaves the 250 that is passed in as the balance.
    QList<StatementEntry> lines{{QDateTime(QDate(2026, 3, 1), QTime(10, 0)), QStringLiteral("Sale #1A2B3C4D"), 450,
                                 QStringLiteral("Sale")},
                                {QDateTime(QDate(2026, 3, 2), QTime(11, 0)), QStringLiteral("Payment"), -200,
                                 QStringLiteral("Payment")}};
    PrintingService::showStatementPreview(f.root, *f.container, QStringLiteral("Achieng Otieno"), lines,
                                          settings(std::nullopt, std::nullopt), 250);
    PrintDialog* d = dialogOf(f);
    QVERIFY(d);
    QCOMPARE(d->findChildren<PaperSizeTile*>().size(), 2);
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("printDialogTitle"))->text(), QStringLiteral("Print Statement"));
    // Letter is chosen on purpose: the file name follows the tile, but the saved page must still
    // be A4.
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("paperSizeTile_letter")), Qt::LeftButton);
    QCOMPARE(d->safePdfFileName(), QStringLiteral("print_statement_letter.pdf"));
    // The printer list loads after the dialog has opened; let it finish so that it does not
    // overlap with saving.
    QVERIFY(QTest::qWaitFor([d] { return !d->loadingPrinters(); }));
    const QString target = QDir(privatefiles::tempFolder()).filePath(QStringLiteral("statement-out.pdf"));
    // The answer has to be queued before the click, since the save asks for a file name as part of
    // handling it.
    f.dialogs.queueSave(target);
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("savePdfButton")), Qt::LeftButton);
    // Saving goes on after the click has returned, and the file is complete only once the dialog
    // is no longer busy.
    QVERIFY(QTest::qWaitFor([d] { return !d->busy(); }));
    QVERIFY2(!d->statusIsError(), qPrintable(d->status().value_or(QString())));
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const testsupport::PdfProbe pdf(written.readAll());
    // A4 is 595.28 × 841.89 pt, which rounds to 595 × 842. A page laid out as Letter would give
    // 612 × 792.
    QCOMPARE(pdf.pageSize(0).toSize(), QSize(595, 842));
    QVERIFY(pdf.contains(0, QStringLiteral("Achieng Otieno")));
  }
};

VARNOK_TEST_MAIN(PrintingServicePrintTest)
#include "printing_service_print_test.moc"

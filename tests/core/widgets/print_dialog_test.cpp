// The print dialog driven as the user drives it: paper tiles, the printer list, Save PDF
// and Print, over scripted printers and file dialogs.
#include "core/services/api_errors.h"
#include "core/utils/private_files.h"
#include "core/widgets/paper_size_tile.h"
#include "core/widgets/print_dialog.h"
#include "support/printing_fixture.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

// Lets these types be used as columns in the data tables, where QFETCH reads them back by type.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(PrintPaperSize)
using printingtest::Fixture;

namespace {

// Just enough to pass the dialog's check, which looks for %PDF at the start. It is not a document
// that could be rendered.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n% a small document\n%%EOF\n");

// What the dialog's generator was asked, and what it gives.
struct Generator {
  QByteArray bytes = kPdf;
  std::optional<QString> failure;
  // Above zero, the generator suspends and the dialog stays busy, leaving a test time to look at
  // it or close it.
  std::chrono::milliseconds delay{0};
  // Holds one entry per call, in order, so tests can check both which size was asked for and that
  // a second press asked for nothing.
  QList<PrintPaperSize> asked;
};

// The shared pointer is taken by value, so the coroutine keeps the Generator alive through the
// delay even if the dialog has closed by then. The size is recorded before the delay, so a call
// shows at once.
QCoro::Task<QByteArray> produce(std::shared_ptr<Generator> g, PrintPaperSize size) {
  g->asked << size;
  if (g->delay.count() > 0) co_await QCoro::sleepFor(g->delay);
  if (g->failure) throw PlainError(*g->failure);
  // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
  QByteArray bytes = g->bytes;
  co_return bytes;
}

// The order matters: the tiles must appear in the order of this list.
const QList<PrintPaperSize> kReceiptSizes{PrintPaperSize::a4, PrintPaperSize::thermal58, PrintPaperSize::thermal80,
                                          PrintPaperSize::letter};

// The lambda shares the Generator with the test, so changes the test makes to it and the sizes
// recorded in it are seen on both sides. Passing no suggested name makes the dialog build file
// names from its title.
PrintDialog::Options receiptOptions(
    std::shared_ptr<Generator> g, PrintPaperSize initial = PrintPaperSize::thermal58,
    std::optional<QString> suggested = QStringLiteral("mama_mboga_shop_receipt_1A2B3C4D")) {
  return {kReceiptSizes, [g](PrintPaperSize size) { return produce(g, size); }, initial,
          QStringLiteral("Print Receipt"), std::move(suggested)};
}

// show() is started and not awaited, because the dialog stays up while the test works with it. The
// result is nullptr if no dialog is found or if the printer search does not end in time.
PrintDialog* open(Fixture& f, PrintDialog::Options options) {
  async::start(PrintDialog::show(f.root, *f.container, std::move(options)), QStringLiteral("Test print dialog"));
  // Works without running the event loop first, so show() has to create the dialog before it first
  // suspends.
  auto* dialog = f.window->findChild<PrintDialog*>();
  if (dialog && !QTest::qWaitFor([dialog] { return !dialog->loadingPrinters(); })) return nullptr;
  return dialog;
}

// Searches all descendants by object name and type and gives nullptr when none fits. The object
// names are thus part of what these tests rely on.
template <class W = QWidget>
W* in(PrintDialog* d, const QString& name) {
  return d->findChild<W*>(name);
}

void click(PrintDialog* d, const QString& name) { QTest::mouseClick(in(d, name), Qt::LeftButton); }

// Relies on a press making the dialog busy before the click returns; otherwise the wait would end
// before the work began. If the dialog is deleted meanwhile, the guarded pointer turns null and
// the wait times out with false, without touching the freed object.
bool waitIdle(PrintDialog* d) {
  QPointer<PrintDialog> guarded(d);
  return QTest::qWaitFor([guarded] { return guarded && !guarded->busy(); });
}

// findChildren follows the order in which children were added to their parent, so the result
// reflects the order of the tiles as built.
QStringList tileNames(PrintDialog* d) {
  QStringList out;
  for (auto* tile : d->findChildren<PaperSizeTile*>()) out << tile->objectName();
  return out;
}

}  // namespace

// Each test builds its own Fixture, scripts the printers and file dialogs on it, opens the dialog,
// and then works through clicks and the status text. A save dialog with no queued answer counts as
// cancelled.
class PrintDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs before every test and every data row. A USERPROFILE from the host, or left by a test that
  // stopped early, would change the default save folder that other tests check.
  void init() { qunsetenv("USERPROFILE"); }

  void theDialogOffersItsSizesAndStartsOnTheInitialOne_data() {
    QTest::addColumn<QList<PrintPaperSize>>("sizes");
    QTest::addColumn<PrintPaperSize>("initial");
    QTest::addColumn<QStringList>("tiles");
    QTest::newRow("thermal receipt") << kReceiptSizes << PrintPaperSize::thermal58
                                     << QStringList{"paperSizeTile_a4", "paperSizeTile_thermal58",
                                                    "paperSizeTile_thermal80", "paperSizeTile_letter"};
    QTest::newRow("statement") << QList<PrintPaperSize>{PrintPaperSize::a4, PrintPaperSize::letter}
                               << PrintPaperSize::a4 << QStringList{"paperSizeTile_a4", "paperSizeTile_letter"};
  }
  void theDialogOffersItsSizesAndStartsOnTheInitialOne() {
    QFETCH(QList<PrintPaperSize>, sizes);
    QFETCH(PrintPaperSize, initial);
    QFETCH(QStringList, tiles);
    Fixture f;
    auto options = receiptOptions(std::make_shared<Generator>(), initial);
    options.sizes = sizes;
    auto* d = open(f, options);
    QCOMPARE(tileNames(d), tiles);
    // The tile's name is built from the size, so a4 is looked up as "paperSizeTile_a4".
    QVERIFY(in<PaperSizeTile>(d, QStringLiteral("paperSizeTile_") + paperSizeName(initial))->isSelected());
    QCOMPARE(in<QLabel>(d, QStringLiteral("printDialogTitle"))->text(), QStringLiteral("Print Receipt"));
  }

  void theFileNameIsTheSlugOfTheSuggestedNameOrTitleWithTheSize_data() {
    QTest::addColumn<std::optional<QString>>("suggested");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("expected");
    // The slug is in lower case and the size follows it: "..._1A2B3C4D" on thermal80 becomes
    // "..._1a2b3c4d_thermal80.pdf".
    QTest::newRow("receipt on 80 mm") << std::optional<QString>("mama_mboga_shop_receipt_1A2B3C4D") << "Print Receipt"
                                      << "paperSizeTile_thermal80"
                                      << "mama_mboga_shop_receipt_1a2b3c4d_thermal80.pdf";
    QTest::newRow("statement on A4") << std::optional<QString>() << "Print Statement"
                                     << "paperSizeTile_a4"
                                     << "print_statement_a4.pdf";
    QTest::newRow("statement on Letter") << std::optional<QString>() << "Print Statement"
                                         << "paperSizeTile_letter"
                                         << "print_statement_letter.pdf";
    // No character of this name survives in the slug. The fallback is the fixed word "receipt",
    // not the title, which would have given "print_receipt_a4.pdf".
    QTest::newRow("nothing left") << std::optional<QString>("¡¡ !!") << "Print Receipt"
                                  << "paperSizeTile_a4"
                                  << "receipt_a4.pdf";
  }
  void theFileNameIsTheSlugOfTheSuggestedNameOrTitleWithTheSize() {
    QFETCH(std::optional<QString>, suggested);
    QFETCH(QString, title);
    QFETCH(QString, tile);
    QFETCH(QString, expected);
    Fixture f;
    auto options = receiptOptions(std::make_shared<Generator>(), PrintPaperSize::a4, suggested);
    options.title = title;
    auto* d = open(f, options);
    // Every row starts on A4, so the thermal80 and letter rows also prove that the name follows
    // the tile picked last and not the initial size.
    click(d, tile);
    click(d, QStringLiteral("savePdfButton"));
    QVERIFY(waitIdle(d));
    // No answer is queued, so the save ends as cancelled, yet the request is recorded and its
    // proposed name can be checked.
    QCOMPARE(f.dialogs.saveRequests().size(), size_t(1));
    const auto& request = f.dialogs.saveRequests()[0];
    QCOMPARE(request.proposedName, expected);
    QCOMPARE(request.title, QStringLiteral("Save PDF"));
    QCOMPARE(request.extension, QStringLiteral("pdf"));
  }

  void withNoPrintersPrintIsDisabledAndSavePdfStillSaves() {
    Fixture f;
    QTemporaryDir out;
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    // The printer area is a stack of pages; with no printers the one on top is the message page,
    // not the list.
    QCOMPARE(in<QStackedWidget>(d, QStringLiteral("printerArea"))->currentWidget()->objectName(),
             QStringLiteral("noPrintersFound"));
    QVERIFY(!in(d, QStringLiteral("printButton"))->isEnabled());
    QVERIFY(in(d, QStringLiteral("retryPrintersButton"))->isVisible());

    // A name typed without the extension is written with it.
    f.dialogs.queueSave(out.filePath(QStringLiteral("kept/receipt")));
    click(d, QStringLiteral("savePdfButton"));
    QVERIFY(waitIdle(d));
    // The "kept" folder does not exist beforehand, so saving has to create it as well as add the
    // ending.
    const QString written = out.filePath(QStringLiteral("kept/receipt.pdf"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kPdf);
    // The status shows the path with the platform's separators, while the path handed over for
    // opening below stays as it was written.
    QCOMPARE(d->status(), std::optional(QStringLiteral("Saved: ") + QDir::toNativeSeparators(written)));
    QVERIFY(!d->statusIsError());
    QCOMPARE(f.printers.opened, QStringList{written});
    QVERIFY(in(d, QStringLiteral("printStatusLabel"))->isVisible());
  }

  void theVerifiedWriteAddsTheEndingAndRefusesWhatIsNotAPdf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("written");  // empty: refused
    QTest::newRow("no extension") << "report" << kPdf << "report.pdf";
    // The ending is recognised whatever its case, so no second ".pdf" is added.
    QTest::newRow("upper-case ending kept") << "Report.PDF" << kPdf << "Report.PDF";
    // A foreign extension is kept and added to, not replaced: "receipt.txt" becomes
    // "receipt.txt.pdf".
    QTest::newRow("other extension") << "receipt.txt" << kPdf << "receipt.txt.pdf";
    QTest::newRow("too short") << "a.pdf" << QByteArray("%PD") << "";
    QTest::newRow("no bytes") << "a.pdf" << QByteArray() << "";
    // The bytes do contain %PDF, but after "<html>"; only a match at the very start counts.
    QTest::newRow("a web page") << "a.pdf" << QByteArray("<html>%PDF</html>") << "";
  }
  void theVerifiedWriteAddsTheEndingAndRefusesWhatIsNotAPdf() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, written);
    QTemporaryDir dir;
    // The parent folder is missing at first, so the rows that succeed also prove that the write
    // creates it.
    const QString path = dir.filePath(QStringLiteral("new folder/") + name);
    if (written.isEmpty()) {
      try {
        PrintDialog::writeVerifiedPdf(path, bytes);
        // Reached only if nothing was thrown. QFAIL ends the test here, and an exception of
        // another type would pass the catch below and fail the test too.
        QFAIL("wrote bytes that are not a PDF");
      } catch (const FormatError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Receipt generator did not return PDF data."));
      }
      // The bytes are checked before the file is created, so a refusal leaves no empty file
      // behind.
      QVERIFY(!QFile::exists(path));
      return;
    }
    QCOMPARE(PrintDialog::writeVerifiedPdf(path, bytes), dir.filePath(QStringLiteral("new folder/") + written));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new folder/") + written)));
  }

  void aGeneratorGivingNoPdfShowsTheUnexpectedResponseSentence() {
    Fixture f;
    auto g = std::make_shared<Generator>();
    g->bytes = "<html></html>";
    auto* d = open(f, receiptOptions(g));
    // A path is queued so that the save is not cancelled; a cancelled one would report "Save
    // cancelled" and hide the error this test is after.
    f.dialogs.queueSave(QDir(privatefiles::tempFolder()).filePath(QStringLiteral("x.pdf")));
    click(d, QStringLiteral("savePdfButton"));
    QVERIFY(waitIdle(d));
    QCOMPARE(d->status(), std::optional(QStringLiteral("The server sent an unexpected response. Please try again.")));
    QVERIFY(d->statusIsError());
  }

  void theFirstPrinterInCharacterCodeOrderIsSelectedWhateverTheDefault() {
    Fixture f;
    f.store({.defaultPrinterName = QStringLiteral("brother")});
    f.printers.printers = {"brother", "Zebra", "HP LaserJet"};
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    // Sorted by character code, capitals come before small letters: H is 72, Z is 90 and b is 98.
    // "brother" therefore ends up last, although it is both the stored default and the first one
    // discovered.
    QCOMPARE(d->printers(), (QStringList{"HP LaserJet", "Zebra", "brother"}));
    QCOMPARE(d->selectedPrinter(), std::optional<QString>(QStringLiteral("HP LaserJet")));
    auto* field = in<QComboBox>(d, QStringLiteral("printerField"));
    QVERIFY(field->isVisible());
    QCOMPARE(field->currentText(), QStringLiteral("HP LaserJet"));
    QVERIFY(in(d, QStringLiteral("printButton"))->isEnabled());
  }

  void printSendsTheDocumentThroughAPrivateTemporaryFile() {
    Fixture f;
    f.printers.printers = {"Office Laser", "Thermal"};
    auto g = std::make_shared<Generator>();
    auto* d = open(f, receiptOptions(g));
    // activated is the signal Qt sends when a user picks an entry; changing the index from code
    // would not send it. Index 1 is "Thermal", which comes after "Office Laser" in the sorted
    // list.
    Q_EMIT in<QComboBox>(d, QStringLiteral("printerField"))->activated(1);
    click(d, QStringLiteral("paperSizeTile_thermal80"));
    click(d, QStringLiteral("printButton"));
    QVERIFY(waitIdle(d));
    // A single entry shows that the document is made once, on Print, and neither when the dialog
    // opens on thermal58 nor when a tile is clicked.
    QCOMPARE(g->asked, QList<PrintPaperSize>{PrintPaperSize::thermal80});
    QCOMPARE(f.printers.prints.size(), size_t(1));
    const auto& sent = f.printers.prints[0];
    QCOMPARE(sent.printerName, QStringLiteral("Thermal"));
    QCOMPARE(
        sent.pdfPath,
        QDir(privatefiles::tempFolder()).filePath(QStringLiteral("mama_mboga_shop_receipt_1a2b3c4d_thermal80.pdf")));
    QCOMPARE(sent.bytes, kPdf);
    // Masks out everything but the read bits for group and others; none of them may be set,
    // because receipts pass through this folder.
    QCOMPARE(QFileInfo(privatefiles::tempFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(d->status(), std::optional<QString>(QStringLiteral("Sent to \"Thermal\"")));
    QVERIFY(!d->statusIsError());
  }

  void aPdfPrinterSavesAndOpensTheFileInsteadOfPrinting() {
    Fixture f;
    QTemporaryDir out;
    f.printers.printers = {"Microsoft Print to PDF"};
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    click(d, QStringLiteral("printButton"));
    QVERIFY(waitIdle(d));
    // The first press has no queued answer. Its text differs from the "Save cancelled" of the Save
    // PDF button, and the success text below likewise begins with "Saved PDF: " and not "Saved: ".
    QCOMPARE(d->status(), std::optional<QString>(QStringLiteral("PDF save cancelled")));
    QVERIFY(!d->statusIsError());

    f.dialogs.queueSave(out.filePath(QStringLiteral("receipt.pdf")));
    click(d, QStringLiteral("printButton"));
    QVERIFY(waitIdle(d));
    QCOMPARE(d->status(),
             std::optional(QStringLiteral("Saved PDF: ") + QDir::toNativeSeparators(out.filePath("receipt.pdf"))));
    // Holds for both presses: neither the cancelled save nor the finished one sends anything to
    // the printer.
    QVERIFY(f.printers.prints.empty());
    QCOMPARE(f.printers.opened, QStringList{out.filePath(QStringLiteral("receipt.pdf"))});
  }

  void cancellingTheSaveDialogSaysSoAsASuccess() {
    Fixture f;
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    click(d, QStringLiteral("savePdfButton"));
    QVERIFY(waitIdle(d));
    QCOMPARE(d->status(), std::optional<QString>(QStringLiteral("Save cancelled")));
    QVERIFY(!d->statusIsError());
    QVERIFY(f.printers.opened.isEmpty());
  }

  void aFailedPrintShowsWhyAndLeavesTheDialogUsable_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    // A plain sentence is shown as it is, while the row with technical text expects a general one
    // in its place.
    QTest::newRow("printer gone") << "Printer not found: Thermal"
                                  << "Printer not found: Thermal";
    QTest::newRow("technical text") << "Start-Process : InvalidOperationException"
                                    << "Printing failed. Check the printer and try again.";
    QTest::newRow("never ends") << "timeout"
                                << "Printing timed out";
  }
  void aFailedPrintShowsWhyAndLeavesTheDialogUsable() {
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    Fixture f;
    f.printers.printers = {"Thermal"};
    f.printers.printFailure = failure;
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    click(d, QStringLiteral("printButton"));
    QVERIFY(waitIdle(d));
    QCOMPARE(d->status(), std::optional(shown));
    QVERIFY(d->statusIsError());
    // The failure must end the busy state in full, or the user would have to reopen the dialog to
    // try again.
    QVERIFY(in(d, QStringLiteral("printButton"))->isEnabled());
    QVERIFY(in(d, QStringLiteral("savePdfButton"))->isEnabled());
  }

  void whileBusyOnlyTheTilesAndRetryStayEnabled() {
    Fixture f;
    f.printers.printers = {"Thermal"};
    auto g = std::make_shared<Generator>();
    // Long enough for the checks after the press to run while the document is still being made.
    g->delay = 200ms;
    auto* d = open(f, receiptOptions(g));
    click(d, QStringLiteral("printButton"));
    // Checked straight after the click with no wait between, which is the behaviour that waitIdle
    // depends on.
    QVERIFY(d->busy());
    QCOMPARE(d->status(), std::nullopt);
    for (const char* name : {"printButton", "savePdfButton", "browseButton", "printerField"})
      QVERIFY2(!in(d, QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(in(d, QStringLiteral("printButtonSpinner"))->isVisible());
    QVERIFY(in(d, QStringLiteral("paperSizeTile_a4"))->isEnabled());
    // A second press while busy starts nothing.
    click(d, QStringLiteral("savePdfButton"));
    QVERIFY(waitIdle(d));
    // Still one call once the dialog is idle, so the second press was neither run nor queued for
    // later.
    QCOMPARE(g->asked.size(), 1);
    QVERIFY(!in(d, QStringLiteral("printButtonSpinner"))->isVisible());
  }

  void retryDiscoversAgainAndAFailedDiscoveryKeepsWhatWasThere() {
    Fixture f;
    f.printers.discoveryFails = true;
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    QCOMPARE(in<QStackedWidget>(d, QStringLiteral("printerArea"))->currentWidget()->objectName(),
             QStringLiteral("noPrintersFound"));
    f.printers.discoveryFails = false;
    f.printers.printers = {"Thermal"};
    click(d, QStringLiteral("retryPrintersButton"));
    QVERIFY(QTest::qWaitFor([d] { return !d->loadingPrinters(); }));
    QCOMPARE(d->selectedPrinter(), std::optional<QString>(QStringLiteral("Thermal")));
    // The failed search counts as well: one on opening and one on retry.
    QCOMPARE(f.printers.discoveries, 2);
  }

  void theSaveLocationStartsInDownloadsAndBrowseChangesItOnlyWhenPicked() {
    Fixture f;
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    const QString downloads =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    QCOMPARE(d->saveFolder(), downloads);
    QCOMPARE(in<QLabel>(d, QStringLiteral("saveFolderLabel"))->text(), downloads);
    // The answers are used in order: the first Browse is cancelled, the second picks a folder.
    f.printers.folderAnswers = {std::nullopt, QStringLiteral("/srv/receipts")};
    click(d, QStringLiteral("browseButton"));
    // Gives the cancelled answer a chance to be handled; without it the check below could pass
    // merely because nothing had happened yet.
    QCoreApplication::processEvents();
    QCOMPARE(d->saveFolder(), downloads);
    click(d, QStringLiteral("browseButton"));
    QVERIFY(QTest::qWaitFor([d] { return d->saveFolder() == QStringLiteral("/srv/receipts"); }));
    click(d, QStringLiteral("savePdfButton"));
    QVERIFY(waitIdle(d));
    // The picked folder is also where the next save dialog opens, not just what the label shows.
    QCOMPARE(f.dialogs.saveRequests().back().startFolder, QStringLiteral("/srv/receipts"));
  }

  void aMissingDownloadsFolderIsMadeBeforeTheSaveDialogOpensInIt() {
    Fixture f;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Deletes the folder with all its contents, wherever QStandardPaths points at that moment, so
    // that the dialog has to create it again.
    QVERIFY(QDir(downloads).removeRecursively());
    QVERIFY(!QDir(downloads).exists());
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    click(d, QStringLiteral("savePdfButton"));  // the picker is cancelled
    QVERIFY(waitIdle(d));
    QCOMPARE(f.dialogs.saveRequests().back().startFolder, QDir::toNativeSeparators(downloads));
    QVERIFY(QDir(downloads).exists());
  }

  void aWindowsProfileGivesItsDownloadsFolder() {
    // Set before the dialog opens, since its save folder is worked out from it. The value wins
    // over the platform's own Downloads folder, and the result keeps its backslashes on every
    // system.
    qputenv("USERPROFILE", "C:\\Users\\Jane");
    Fixture f;
    auto* d = open(f, receiptOptions(std::make_shared<Generator>()));
    QCOMPARE(d->saveFolder(), QStringLiteral("C:\\Users\\Jane\\Downloads"));
    qunsetenv("USERPROFILE");
  }

  // The printing work has to outlive the press that closes the dialog: the generator is still in
  // its 100 ms delay when close is clicked.
  void closingTheDialogWhilePrintingStillPrints() {
    Fixture f;
    f.printers.printers = {"Thermal"};
    auto g = std::make_shared<Generator>();
    g->delay = 100ms;
    auto* d = open(f, receiptOptions(g));
    click(d, QStringLiteral("printButton"));
    click(d, QStringLiteral("printDialogClose"));
    // waitIdle would not do here, because it needs the dialog to stay alive. The test waits for
    // the recorded print, then for the dialog to be gone from the window.
    QVERIFY(QTest::qWaitFor([&] { return f.printers.prints.size() == 1; }));
    QVERIFY(QTest::qWaitFor([&] { return !f.window->findChild<PrintDialog*>(); }));
  }
};

VARNOK_TEST_MAIN(PrintDialogTest)
#include "print_dialog_test.moc"

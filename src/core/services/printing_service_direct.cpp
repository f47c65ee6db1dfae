// Bringing receipts and statements to paper: the print dialog for one sale's receipt or
// a customer's statement, and direct printing to the default printer after a sale.
#include "core/services/print_presenter.h"
#include "core/services/printing_platform.h"
#include "core/services/printing_service.h"
#include "core/services/receipt_names.h"
#include "core/utils/async.h"
#include "core/utils/private_files.h"

#include <QDir>
#include <QPointer>

namespace {

// The screens' print dialog, when there are screens.
void present(QObject* context, state::ProviderContainer& container, PrintRequest request, QString what) {
  if (PrintPresenter* presenter = PrintPresenter::registered())
    presenter->present(context, container, std::move(request), std::move(what));
}

QList<PrintPaperSize> allSizes() { return {kPrintPaperSizes.begin(), kPrintPaperSizes.end()}; }

// The name receipts are filed by: the group name when one is given, even a blank one
// (which then slugs to "varnok"), else the business name.
QString fileNameBase(const std::optional<QString>& groupName, const AppSettings& settings) {
  return receiptnames::safeName(groupName ? *groupName : settings.businessInfo.name);
}

}  // namespace

void PrintingService::showPreview(QObject* context, state::ProviderContainer& container,
                                  std::optional<QString> groupName, bool thermal, Sale sale, AppSettings settings) {
  if (!context) return;
  const QString suggested =
      fileNameBase(groupName, settings) + QStringLiteral("_receipt_") + receiptnames::receiptNo(sale.id);
  PrintRequest request{
      .sizes = allSizes(),
      .generate = [groupName, sale,
                   settings](PrintPaperSize size) { return generateReceipt(groupName, sale, settings, size); },
      .initialSize = thermal ? PrintPaperSize::thermal58 : PrintPaperSize::a4,
      .title = QStringLiteral("Print Receipt"),
      .suggestedFileName = suggested,
  };
  present(context, container, std::move(request), QStringLiteral("Receipt print dialog"));
}

QCoro::Task<void> PrintingService::printDirect(QPointer<QObject> context, state::ProviderContainer& container,
                                               std::optional<QString> groupName, Sale sale, AppSettings settings) {
  if (!settings.defaultPaperSize || !settings.defaultPrinterName) {
    showPreview(context, container, groupName, true, sale, settings);
    co_return;
  }
  const PrintPaperSize size = paperSizeFromName(*settings.defaultPaperSize).value_or(PrintPaperSize::thermal80);
  const bool thermal = isThermal(size);
  const QString printer = *settings.defaultPrinterName;
  if (PrinterAccess::isPdfOrXps(printer)) {
    showPreview(context, container, groupName, thermal, sale, settings);
    co_return;
  }
  PrinterAccess* printers = container.read(printerAccessProvider);
  bool sent = false;
  try {
    const QByteArray bytes = co_await generateReceipt(groupName, sale, settings, size);
    const QString path = QDir(privatefiles::tempFolder())
                             .filePath(fileNameBase(groupName, settings) + QStringLiteral("_receipt_") +
                                       receiptnames::receiptNo(sale.id) + QLatin1Char('_') + paperSizeName(size) +
                                       QStringLiteral(".pdf"));
    privatefiles::writeFile(path, bytes);
    co_await printers->printTo(path, printer);
    sent = true;
  } catch (...) {
    // The dialog below lets the user print or save by hand; it says nothing of the cause.
  }
  if (!sent) showPreview(context, container, groupName, thermal, sale, settings);
}

void PrintingService::showStatementPreview(QObject* context, state::ProviderContainer& container, QString customerName,
                                           QList<StatementEntry> lines, AppSettings settings, double balance) {
  if (!context) return;
  PrintRequest request{
      .sizes = {PrintPaperSize::a4, PrintPaperSize::letter},
      // The statement is always laid out on A4; the chosen size only names the file.
      .generate = [customerName, lines, settings,
                   balance](PrintPaperSize) { return generateStatement(customerName, lines, settings, balance); },
      .initialSize = PrintPaperSize::a4,
      .title = QStringLiteral("Print Statement"),
      .suggestedFileName = std::nullopt,
  };
  present(context, container, std::move(request), QStringLiteral("Statement print dialog"));
}

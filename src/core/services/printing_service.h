#pragma once
// Receipts and customer statements as PDF documents: a sale's receipt on an A4 or Letter
// page or on a 58 or 80 mm thermal roll, and a customer's statement on A4. Each
// operation gives the finished document's bytes and writes no file; laying it out runs
// on a worker, so the window does not wait for it.
//
// Bringing them to paper: the print dialog for a receipt or a statement, and direct
// printing of a receipt to the default printer right after a sale. The dialog is the
// screens' (PrintPresenter, core/services/print_presenter.h): `context` is the widget it
// opens over.
//
//   PrintingService::showPreview(this, container, groupName, /*thermal*/ true, sale, settings);
//   async::start(PrintingService::printDirect(this, container, groupName, sale, settings), "Direct print");
#include "core/services/print_paper_size.h"
#include "core/state/provider.h"
#include "data/models/app_settings.h"
#include "data/models/sale.h"
#include "data/models/statement_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class PrintingService {
 public:
  PrintingService() = delete;

  // The receipt of `sale` for `size`: a page for a4 and letter, a roll for the thermal
  // sizes. The heading shows the group name, or the business name when the group name
  // is none or blank. Fails when a font does not load or the writer fails.
  [[nodiscard]] static QCoro::Task<QByteArray> generateReceipt(std::optional<QString> groupName, Sale sale,
                                                               AppSettings settings, PrintPaperSize size);

  // The statement of one customer, always on A4 whatever paper was chosen: the lines in
  // the order given and `balance` as the amount due (the lines are not summed).
  [[nodiscard]] static QCoro::Task<QByteArray> generateStatement(QString customerName, QList<StatementEntry> lines,
                                                                 AppSettings settings, double balance);

  // Opens the print dialog for the receipt of `sale` over `context`'s window (nothing when
  // `context` is gone) and does not wait for it: every size, Thermal 58 mm or A4 first,
  // the file named after the group (or the business) and the receipt number.
  static void showPreview(QObject* context, state::ProviderContainer& container, std::optional<QString> groupName,
                          bool thermal, Sale sale, AppSettings settings);
  // Prints the receipt at once on the default printer in the default paper size (80 mm
  // when the stored name matches none). Without both defaults, for a PDF or XPS printer,
  // and on any failure it opens the receipt dialog instead, if `context` is still there,
  // and says nothing of why. Never throws.
  [[nodiscard]] static QCoro::Task<void> printDirect(QPointer<QObject> context, state::ProviderContainer& container,
                                                     std::optional<QString> groupName, Sale sale, AppSettings settings);
  // Opens the print dialog for a customer's statement: A4 or Letter (the page is A4
  // either way), titled "Print Statement". Does not wait for it.
  static void showStatementPreview(QObject* context, state::ProviderContainer& container, QString customerName,
                                   QList<StatementEntry> lines, AppSettings settings, double balance);

 private:
  // The layouts themselves, pure functions of their inputs, run on a worker. `today`
  // is the statement's date of generation.
  [[nodiscard]] static QByteArray a4Receipt(const std::optional<QString>& groupName, const Sale& sale,
                                            const AppSettings& settings, PrintPaperSize size);
  [[nodiscard]] static QByteArray thermalReceipt(const std::optional<QString>& groupName, const Sale& sale,
                                                 const AppSettings& settings, PrintPaperSize size);
  [[nodiscard]] static QByteArray buildStatement(const QString& customerName, const QList<StatementEntry>& lines,
                                                 const AppSettings& settings, double balance, const QDateTime& today);
};

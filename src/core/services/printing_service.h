#pragma once
// Receipts and customer statements as PDF documents: a sale's receipt on an A4 or Letter
// page or on a 58 or 80 mm thermal roll, and a customer's statement on A4. Each
// operation gives the finished document's bytes and writes no file; laying it out runs
// on a worker, so the window does not wait for it.
#include "core/services/print_paper_size.h"
#include "data/models/sale.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/screens/statement_entry.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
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

 private:
  // The layouts themselves, pure functions of their inputs, run on a worker. `today`
  // is the statement's date of generation.
  [[nodiscard]] static QByteArray a4Receipt(const std::optional<QString>& groupName, const Sale& sale,
                                            const AppSettings& settings, PrintPaperSize size);
  [[nodiscard]] static QByteArray thermalReceipt(const std::optional<QString>& groupName, const Sale& sale,
                                                 const AppSettings& settings, PrintPaperSize size);
  [[nodiscard]] static QByteArray buildStatement(const QString& customerName, const QList<StatementEntry>& lines,
                                                 const AppSettings& settings, double balance,
                                                 const QDateTime& today);
};

/*
 * Turns a sale into the finished strings that both receipt layouts print, and starts the PDF work
 * for receipts and statements. The two generate functions move their inputs into a closure and
 * pass it to documents::produce together with the layout's typeface. When the closure runs, it
 * calls one of the private layouts, and the receipt ones begin with receiptcontent::of, so the A4
 * and thermal receipts agree on wording and figures.
 */
#include "core/services/printing_service.h"

#include "core/documents/document_task.h"
#include "core/services/receipt_content.h"
#include "core/services/receipt_names.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"

#include <cmath>

namespace receiptcontent {

Content of(const std::optional<QString>& groupName, const Sale& sale, const AppSettings& settings) {
  const BusinessInfo& business = settings.businessInfo;
  const ReceiptSettings& receipt = settings.receiptSettings;
  Content c;
  c.heading = receiptnames::headingName(groupName, business.name);
  c.businessName = business.name;
  // The address stays empty both when the setting hides it and when the business has none, so the
  // layouts test only for emptiness; the phone works the same way.
  if (receipt.showAddress && !business.address.isEmpty()) c.address = business.address;
  if (receipt.showPhone && !business.phone.isEmpty()) c.phone = QStringLiteral("Tel: ") + business.phone;
  c.receiptNo = receiptnames::receiptNo(sale.id);
  c.customer = sale.personName.isEmpty() ? QStringLiteral("Walk-in Customer") : sale.personName;
  c.payment = sale.type == SaleType::credit ? QStringLiteral("Credit") : QStringLiteral("Cash");
  c.date = Formatters::date(sale.createdAt);
  c.footer = receipt.footer;
  c.lines.reserve(sale.items.size());
  for (const SaleItem& item : sale.items) {
    c.lines.append({item.productName, QString::number(item.quantity), Formatters::currency(item.unitPrice),
                    Formatters::currency(item.unitPrice * static_cast<double>(item.quantity))});
  }
  c.hasTax = sale.taxAmount > 0;
  // Rounded to a whole percent for the label only: a rate of 0.125 gives 12.5 and prints as 13.
  // The tax amount is the sale's own figure and is not worked out from this.
  c.taxPercent = QString::number(std::round(sale.taxRate * 100), 'f', 0);
  c.taxAmount = Formatters::currency(sale.taxAmount);
  c.total = Formatters::currency(sale.total);
  c.amountPaid = Formatters::currency(sale.amountPaid);
  const double balance = sale.total - sale.amountPaid;
  // A sale of 50 with 60 paid has a balance of -10, so nothing is owed and the layouts show it as
  // paid in full.
  c.owes = balance > 0;
  c.balance = Formatters::currency(balance);
  return c;
}

}  // namespace receiptcontent

QCoro::Task<QByteArray> PrintingService::generateReceipt(std::optional<QString> groupName, Sale sale,
                                                         AppSettings settings, PrintPaperSize size) {
  return documents::produce(documents::Typeface::jakarta,
                            [groupName = std::move(groupName), sale = std::move(sale), settings = std::move(settings),
                             size] {
                              return isThermal(size) ? thermalReceipt(groupName, sale, settings, size)
                                                     : a4Receipt(groupName, sale, settings, size);
                            });
}

QCoro::Task<QByteArray> PrintingService::generateStatement(QString customerName, QList<StatementEntry> lines,
                                                           AppSettings settings, double balance) {
  return documents::produce(documents::Typeface::helvetica,
                            [customerName = std::move(customerName), lines = std::move(lines),
                             settings = std::move(settings), balance, today = clock_::now()] {
                              // The date was captured when the statement was asked for, not when
                              // the closure runs.
                              return buildStatement(customerName, lines, settings, balance, today);
                            });
}

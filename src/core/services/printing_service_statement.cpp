// The customer statement on A4, set in Helvetica's metrics: the business band, the
// customer and balance box, the table of sales and payments and the total due, with the
// header block and the footer line on every page.
#include "core/documents/document_fonts.h"
#include "core/documents/pdf_document.h"
#include "core/services/printing_service.h"
#include "core/services/receipt_content.h"
#include "core/utils/formatters.h"

#include <cmath>

using namespace documents;
using namespace receiptcontent;

namespace {

constexpr double kPageMargin = 72.0 / 2.54 * 2;  // 2 cm

// Keeps the statement in the typeface that generateStatement asks documents::produce for; changing
// one means changing the other.
TextStyle helvetica(double size, QColor color = Qt::black) { return style(Typeface::helvetica, size, color); }
TextStyle helveticaBold(double size, QColor color = Qt::black) { return helvetica(size, color).withBold(); }

// Takes the business details directly instead of going through receiptcontent::of. The receipt
// settings that hide the address or phone therefore have no effect here: each line shows whenever
// it is filled in.
NodePtr headerBlock(const QString& customerName, const BusinessInfo& business, double balance,
                    const QDateTime& today) {
  std::vector<NodePtr> left{text(business.name, helveticaBold(22, white()))};
  if (!business.address.isEmpty()) left.push_back(text(business.address, helvetica(9, white(0.75))));
  if (!business.phone.isEmpty()) left.push_back(text(QStringLiteral("Tel: ") + business.phone, helvetica(9, white(0.75))));
  const NodePtr right = column({text(QStringLiteral("STATEMENT"), helveticaBold(26, white()), {.align = Align::right}),
                                gap(4),
                                text(Formatters::date(today), helvetica(10, white(0.8)), {.align = Align::right})});
  const NodePtr band = box(row({flex(1, column(std::move(left))), natural(right)}, {.spacing = 16}),
                           {.padding = {20, 18, 20, 18}, .background = kBand, .radius = 8});

  const NodePtr preparedFor = column({text(QStringLiteral("PREPARED FOR"), helveticaBold(7.5, kGreyText)), gap(3),
                                      text(customerName, helveticaBold(14))});
  // Only a balance above zero is red. 150 prints red, while 0 and -20 both print green.
  const NodePtr due =
      column({text(QStringLiteral("BALANCE DUE"), helveticaBold(7.5, kGreyText), {.align = Align::right}), gap(3),
              text(Formatters::currency(balance), helveticaBold(18, balance > 0 ? kRed : kGreen),
                   {.align = Align::right})});
  const NodePtr details = box(row({flex(1, preparedFor), natural(due)}, {.spacing = 16}),
                              {.padding = {16, 12, 16, 12}, .background = kPaleBlue, .radius = 6});
  return column({band, gap(14), details, gap(16)});
}

// Lays out the entries in the order given, without sorting them or keeping a running sum, so the
// caller decides the order and the balance.
NodePtr lineTable(const QList<StatementEntry>& lines) {
  const TextStyle th = helveticaBold(9, white());
  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(lines.size());
  for (const StatementEntry& line : lines) {
    // The sign of an amount shows as colour and not as a minus: -200 prints as 200 in green, and
    // 200 prints in black. The type takes the same colour, so the two cells read together.
    const QColor tone = line.amount < 0 ? kGreen : QColor(Qt::black);
    rows.push_back({text(Formatters::shortDate(line.date), helvetica(9.5)), text(line.description, helvetica(9.5)),
                    text(line.type, helvetica(9.5, tone)),
                    text(Formatters::currency(std::abs(line.amount)), helveticaBold(9.5, tone))});
  }
  // There is no fixed column here. The shares add up to 9.5, so the description gets 4 / 9.5,
  // about 42 percent, of the shared width. The headings and row cells above follow this same
  // order, and a change to one needs the others changed too.
  return table({{RowItem::Sizing::flex, 2, Align::left},
                {RowItem::Sizing::flex, 4, Align::left},
                {RowItem::Sizing::flex, 1.5, Align::center},
                {RowItem::Sizing::flex, 2, Align::right}},
               {text(QStringLiteral("DATE"), th), text(QStringLiteral("DESCRIPTION"), th),
                text(QStringLiteral("TYPE"), th), text(QStringLiteral("AMOUNT"), th)},
               std::move(rows),
               {.headBackground = kBand,
                .headPadding = {8, 8, 8, 8},
                .cellPadding = {8, 6, 8, 6},
                .evenRow = Qt::white,
                .oddRow = kStripe,
                .rowRule = 0.3,
                .rowRuleColor = kRuleGrey});
}

// Repeats the balance from the header below the table, from the same value, so the two cannot
// differ. The text is white on the band whatever the sign. The width is a fixed number of points,
// where the receipt's totals block takes its width from the paper format.
NodePtr totalBox(double balance) {
  return box(row({flex(1, text(QStringLiteral("TOTAL BALANCE DUE"), helveticaBold(10, white()))),
                  natural(text(Formatters::currency(balance), helveticaBold(12, white())))},
                 {.spacing = 8, .cross = CrossAlign::center}),
             {.padding = {14, 10, 14, 10}, .background = kBand, .radius = 6, .width = 183.12})
      ->aligned(Align::right);
}

// The footer's note is styled italic where Helvetica has no italic face to give it, so
// it prints upright.
NodePtr footer(int page, int count) {
  // Made once per page, since the renderer passes in the page number and the page count.
  return column({rule(0.5, kRuleGrey), gap(5),
                 row({flex(1, text(QStringLiteral("This is a computer generated statement."), helvetica(8, kGreyText))),
                      natural(text(QStringLiteral("Page %1 of %2").arg(page).arg(count), helvetica(8, kGreyText)))},
                     {.spacing = 12})});
}

}  // namespace

// The date comes in as an argument, so the layout does not read the clock and its text depends
// only on what it is given.
QByteArray PrintingService::buildStatement(const QString& customerName, const QList<StatementEntry>& lines,
                                           const AppSettings& settings, double balance, const QDateTime& today) {
  // Built once and returned for each page, so the customer, date and balance at the top are the
  // same throughout.
  const NodePtr header = headerBlock(customerName, settings.businessInfo, balance, today);
  // The size is fixed to A4, which is why the function takes no paper size. Only the size is used
  // from the format; the margins are kPageMargin.
  const PageSetup setup{
      .size = paperFormat(PrintPaperSize::a4).size,
      .margins = {kPageMargin, kPageMargin, kPageMargin, kPageMargin},
      .header = [header](int, int) { return header; },
      .footer = [](int page, int count) { return footer(page, count); },
      .title = QStringLiteral("Statement ") + customerName,
  };
  // An empty list of entries still gives the headings and the total box, which does not depend on
  // the lines.
  return renderPdf(setup, {lineTable(lines), gap(20), totalBox(balance)});
}

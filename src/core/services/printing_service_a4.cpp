// The receipt on an A4 or Letter page: a band with the heading and the receipt number,
// the customer and payment box, the item table and the totals block, with the header
// block and the footer line on every page.
#include "core/documents/document_fonts.h"
#include "core/documents/pdf_document.h"
#include "core/services/printing_service.h"
#include "core/services/receipt_content.h"

using namespace documents;
using namespace receiptcontent;

namespace {

// In points, 72 to the inch: 72 / 2.54 * 2 is about 56.7.
constexpr double kPageMargin = 72.0 / 2.54 * 2;  // 2 cm on every side, Letter too

// Shadows nothing in the shared style helper: it only fixes the typeface, which has to match the
// one generateReceipt asks documents::produce for.
TextStyle jakarta(double size, QColor color = Qt::black) { return style(Typeface::jakarta, size, color); }

// "Label:  value": the label in grey bold, the value in regular.
NodePtr metaRow(const QString& label, const QString& value, Align align) {
  return spans({{label + QStringLiteral(":  "), jakarta(9, kGreyText).withBold()}, {value, jakarta(9)}},
               {.align = align});
}

// Stacks the coloured band over the details box. It uses nothing that changes from page to page,
// which lets a4Receipt build it once and repeat it.
NodePtr headerBlock(const Content& c) {
  std::vector<NodePtr> business{text(c.heading, jakarta(24, white()).withBold()), gap(2),
                                text(QStringLiteral("Varnok Business: ") + c.businessName, jakarta(9, white(0.78)))};
  // An empty address or phone adds no line at all, so the band has no blank row where one is
  // hidden or not filled in.
  if (!c.address.isEmpty()) business.push_back(text(c.address, jakarta(9, white(0.75))));
  if (!c.phone.isEmpty()) business.push_back(text(c.phone, jakarta(9, white(0.75))));

  // The receipt number sits in its own box so that it can have a darker background than the band
  // around it.
  const NodePtr chip = box(text(QStringLiteral("# ") + c.receiptNo, jakarta(10, white()).withBold()),
                           {.padding = {10, 4, 10, 4}, .background = kDeepBand, .radius = 4});
  const NodePtr title =
      column({text(QStringLiteral("RECEIPT"), jakarta(28, white()).withBold(), {.align = Align::right}), gap(4),
              chip->aligned(Align::right)});
  // The business column is the flexible side and the title keeps its natural width, so the room
  // left over goes to the names and the address.
  const NodePtr band = box(row({flex(1, column(std::move(business))), natural(title)}, {.spacing = 16}),
                           {.padding = {20, 18, 20, 18}, .background = kBand, .radius = 8});

  const NodePtr customer =
      column({text(QStringLiteral("CUSTOMER DETAILS"), jakarta(7.5, kGreyText).withBold()), gap(3),
              text(c.customer, jakarta(12).withBold()), gap(2),
              metaRow(QStringLiteral("Order No"), c.receiptNo, Align::left)});
  const NodePtr payment =
      column({text(QStringLiteral("PAYMENT DETAILS"), jakarta(7.5, kGreyText).withBold(), {.align = Align::right}),
              gap(3), metaRow(QStringLiteral("Date"), c.date, Align::right), gap(2),
              metaRow(QStringLiteral("Payment"), c.payment, Align::right), gap(2),
              metaRow(QStringLiteral("Status"), QStringLiteral("Completed"), Align::right)});
  const NodePtr details = box(row({flex(1, customer), natural(payment)}, {.spacing = 16}),
                              {.padding = {16, 12, 16, 12}, .background = kPaleBlue, .radius = 6});
  return column({band, gap(14), details, gap(16)});
}

// Prints the strings prepared by receiptcontent::of and does no arithmetic. Rows keep the order of
// the sale's items, and a sale without items gives a table with headings and no rows.
NodePtr itemTable(const Content& c) {
  const TextStyle th = jakarta(9, white()).withBold();
  const TextStyle td = jakarta(9.5);
  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(c.lines.size());
  for (const Line& line : c.lines) {
    rows.push_back({text(line.product, td), text(line.quantity, td), text(line.unitPrice, td), text(line.amount, td)});
  }
  // The column list, the headings and the cells of each row are matched by position, so a new
  // column has to be added to all three. Quantity takes a fixed 38 points; the rest is shared
  // 4:2:2, which gives the product half of it and the two money columns a quarter each.
  return table({{RowItem::Sizing::flex, 4, Align::left},
                {RowItem::Sizing::fixed, 38, Align::center},
                {RowItem::Sizing::flex, 2, Align::right},
                {RowItem::Sizing::flex, 2, Align::right}},
               {text(QStringLiteral("ITEM"), th), text(QStringLiteral("QTY"), th),
                text(QStringLiteral("UNIT PRICE"), th), text(QStringLiteral("TOTAL"), th)},
               std::move(rows),
               {.headBackground = kBand,
                .headPadding = {8, 8, 8, 8},
                .cellPadding = {8, 6, 8, 6},
                .evenRow = Qt::white,
                .oddRow = kStripe,
                .rowRule = 0.3,
                .rowRuleColor = kRuleGrey});
}

// Bold applies to the label and the value alike, while the colour applies to the value only.
NodePtr totalsRow(const QString& label, const QString& value, bool bold = false, QColor valueColor = Qt::black) {
  return box(row({flex(1, text(label, jakarta(9.5).withBold(bold))),
                  natural(text(value, jakarta(9.5, valueColor).withBold(bold)))},
                 {.spacing = 8}),
             {.padding = {2, 3, 2, 3}});
}

// Builds the list from top to bottom, leaving out the tax row when there is no tax, and ends with
// either the balance or the paid banner, never both.
NodePtr totalsBlock(const Content& c, double width) {
  std::vector<NodePtr> parts{rule(0.5, kRuleGrey)};
  if (c.hasTax) parts.push_back(totalsRow(QStringLiteral("Tax (") + c.taxPercent + QStringLiteral("%)"), c.taxAmount));
  parts.push_back(gap(4));
  const TextStyle bar = jakarta(13, white()).withBold();
  parts.push_back(box(row({flex(1, text(QStringLiteral("TOTAL"), bar)), natural(text(c.total, bar))}, {.spacing = 8}),
                      {.padding = {10, 7, 10, 7}, .background = kBand, .radius = 4}));
  parts.push_back(gap(6));
  parts.push_back(totalsRow(QStringLiteral("Amount Paid"), c.amountPaid));
  // With a total of 120 and 100 paid, a red Balance Due row shows 20; with 120 or more paid, the
  // green banner takes its place.
  if (c.owes) {
    parts.push_back(totalsRow(QStringLiteral("Balance Due"), c.balance, true, kRed));
  } else {
    parts.push_back(gap(4));
    parts.push_back(box(text(QStringLiteral("PAID IN FULL"), jakarta(10, white()).withBold(), {.align = Align::center}),
                        {.padding = {10, 5, 10, 5}, .background = kGreen, .radius = 4}));
  }
  parts.push_back(rule(0.5, kRuleGrey));
  // The width has to be set on the box before it is aligned, since the alignment wraps the
  // finished box and places it at the right edge.
  return box(column(std::move(parts)), {.width = width})->aligned(Align::right);
}

// Built anew for each page, unlike the header, because the page number changes. The note is the
// flexible side, so the page number keeps its natural width at the right.
NodePtr footer(const QString& note, int page, int count) {
  return column({rule(0.5, kRuleGrey), gap(5),
                 row({flex(1, text(note, jakarta(8.5, kGreyText).withItalic())),
                      natural(text(QStringLiteral("Page %1 of %2").arg(page).arg(count), jakarta(8, kGreyText)))},
                     {.spacing = 12, .cross = CrossAlign::center})});
}

}  // namespace

QByteArray PrintingService::a4Receipt(const std::optional<QString>& groupName, const Sale& sale,
                                      const AppSettings& settings, PrintPaperSize size) {
  const Content c = receiptcontent::of(groupName, sale, settings);
  // Supplies the page size and, for the width of the totals block, the format's own margin. The
  // page itself is set with kPageMargin on all sides.
  const PaperFormat format = paperFormat(size);
  // The block's width comes from the format's own margins, so on Letter it is narrower
  // than 42 % of the room between the 2 cm margins.
  const double totalsWidth = 0.42 * (format.size.width() - 2 * format.margin);
  // The header callback captures this node and returns the same one for each page, ignoring the
  // page numbers it is given.
  const NodePtr header = headerBlock(c);
  const QString note = c.footer;
  const PageSetup setup{
      .size = format.size,
      .margins = {kPageMargin, kPageMargin, kPageMargin, kPageMargin},
      .header = [header](int, int) { return header; },
      .footer = [note](int page, int count) { return footer(note, page, count); },
      .title = QStringLiteral("Receipt ") + c.receiptNo,
  };
  // Only the body is listed here, in reading order; the header and footer reach the renderer
  // through the page setup.
  return renderPdf(setup, {itemTable(c), gap(16), totalsBlock(c, totalsWidth), gap(12)});
}

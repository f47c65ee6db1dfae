// The receipt on a 58 or 80 mm thermal roll: one page as tall as its content, one column
// of centred headings, label-value rows, the item table and the totals. The 80 mm roll
// has a price column that the 58 mm roll leaves out, and its type is larger.
#include "core/documents/document_fonts.h"
#include "core/documents/pdf_document.h"
#include "core/services/printing_service.h"
#include "core/services/receipt_content.h"

using namespace documents;
using namespace receiptcontent;

namespace {

// Type sizes in points for one roll width. thermalReceipt fills them by position, so reordering
// the fields would silently swap sizes.
struct Sizes {
  double title;
  double base;
  double table;
  double total;
};

TextStyle jakarta(double size, QColor color = Qt::black) { return style(Typeface::jakarta, size, color); }

// The third argument grows with the line, 6.5 for the thin one and 7.2 for the thick one, so the
// part of it beyond the line itself stays at 6.
NodePtr divider(bool thick = false) {
  const double thickness = thick ? 1.2 : 0.5;
  return rule(thickness, kRuleGrey, thickness + 6);
}

NodePtr centred(const QString& content, const TextStyle& s) { return text(content, s, {.align = Align::center}); }

// Builds columns, headings and cells as three lists matched by position. On the wide roll the
// price goes in between quantity and total in each of them, under the same test; adding it to only
// some would shift the cells under wrong headings.
NodePtr itemTable(const Content& c, bool wide, const Sizes& sizes) {
  const TextStyle head = jakarta(sizes.table).withBold();
  // Cells are half a point smaller than the headings: 8 under 8.5 on the wide roll, 7 under 7.5 on
  // the narrow one.
  const TextStyle cell = jakarta(sizes.table - 0.5);
  // Beside the fixed quantity column, the product gets 3.5 of 7.7 shares on the wide roll, about
  // 45 percent, and 4 of 6.5 on the narrow one, about 62 percent, as no price column takes room
  // there.
  std::vector<TableColumn> columns{{RowItem::Sizing::flex, wide ? 3.5 : 4, Align::left},
                                   {RowItem::Sizing::fixed, wide ? 22.0 : 18.0, Align::center}};
  std::vector<NodePtr> heads{text(QStringLiteral("Item"), head), text(QStringLiteral("Qty"), head)};
  if (wide) {
    columns.push_back({RowItem::Sizing::flex, 2, Align::right});
    heads.push_back(text(QStringLiteral("Price"), head));
  }
  columns.push_back({RowItem::Sizing::flex, wide ? 2.2 : 2.5, Align::right});
  heads.push_back(text(QStringLiteral("Total"), head));

  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(c.lines.size());
  for (const Line& line : c.lines) {
    std::vector<NodePtr> cells{text(line.product, cell), text(line.quantity, cell)};
    if (wide) cells.push_back(text(line.unitPrice, cell));
    cells.push_back(text(line.amount, cell));
    rows.push_back(std::move(cells));
  }
  // A hair of room on either side keeps neighbouring cells from touching.
  return table(std::move(columns), std::move(heads), std::move(rows),
               {.headPadding = {1, 1.5, 1, 1.5}, .cellPadding = {1, 1.5, 1, 1.5}});
}

}  // namespace

QByteArray PrintingService::thermalReceipt(const std::optional<QString>& groupName, const Sale& sale,
                                           const AppSettings& settings, PrintPaperSize size) {
  const Content c = receiptcontent::of(groupName, sale, settings);
  // Any size other than thermal80 gets the narrow layout; generateReceipt sends only thermal sizes
  // here.
  const bool wide = size == PrintPaperSize::thermal80;
  const Sizes sizes = wide ? Sizes{13.5, 8.5, 8.5, 11.5} : Sizes{12, 7.5, 7.5, 9.5};
  const TextStyle base = jakarta(sizes.base);

  // The label keeps its natural width and the value fills the rest, aligned right, so the values
  // line up along the right edge. Bold covers both parts and the colour only the value. The
  // captures are references to locals, so the lambda must not outlive this call.
  const auto kvRow = [&](const QString& label, const QString& value, bool bold = false,
                         QColor valueColor = Qt::black) {
    return row({natural(text(label, base.withBold(bold))),
                flex(1, text(value, base.withBold(bold).withColor(valueColor), {.align = Align::right}))},
               {.spacing = 4});
  };

  // Everything goes into one list from top to bottom, so the order of the push_back calls is the
  // order on paper.
  std::vector<NodePtr> body{centred(c.heading, jakarta(sizes.title, kDeepBand).withBold()),
                            centred(c.businessName, jakarta(sizes.base - 0.5, kGreyText))};
  if (!c.address.isEmpty()) body.push_back(centred(c.address, jakarta(sizes.base - 1, kGreyText)));
  if (!c.phone.isEmpty()) body.push_back(centred(c.phone, jakarta(sizes.base - 1, kGreyText)));
  body.push_back(divider(true));
  body.push_back(centred(QStringLiteral("*** RECEIPT ***"), jakarta(sizes.base + 0.5).withBold()));
  body.push_back(gap(4));
  body.push_back(kvRow(QStringLiteral("Date:"), c.date));
  body.push_back(kvRow(QStringLiteral("Order No:"), c.receiptNo, true, kDeepBand));
  body.push_back(kvRow(QStringLiteral("Customer:"), c.customer));
  body.push_back(kvRow(QStringLiteral("Payment:"), c.payment));
  body.push_back(kvRow(QStringLiteral("Status:"), QStringLiteral("Paid / Completed")));
  body.push_back(divider());
  body.push_back(itemTable(c, wide, sizes));
  body.push_back(divider());
  // The tax row appears only for a tax amount above zero, whatever the rate says.
  if (c.hasTax) body.push_back(kvRow(QStringLiteral("Tax (") + c.taxPercent + QStringLiteral("%):"), c.taxAmount));
  body.push_back(divider(true));
  const TextStyle total = jakarta(sizes.total).withBold();
  body.push_back(row({natural(text(QStringLiteral("TOTAL:"), total)),
                      flex(1, text(c.total, total, {.align = Align::right}))},
                     {.spacing = 4}));
  body.push_back(divider(true));
  body.push_back(kvRow(QStringLiteral("Paid:"), c.amountPaid));
  // Exactly one of the two closing lines is printed. With 80 of 100 paid, the red row shows 20;
  // with the full 100 paid, the green line appears.
  if (c.owes) {
    body.push_back(kvRow(QStringLiteral("Balance Due:"), c.balance, true, kRed));
  } else {
    body.push_back(centred(QStringLiteral("PAID IN FULL"), base.withBold().withColor(kGreen)));
  }
  body.push_back(divider());
  body.push_back(centred(c.footer, jakarta(sizes.base - 1, kGreyText).withItalic()));
  // The page is as tall as its content, so this gap becomes blank paper after the footer text.
  body.push_back(gap(30));

  const PaperFormat format = paperFormat(size);
  // No header or footer callback is set, as the roll is a single page. The margins come from the
  // paper format, unlike on the A4 receipt, which sets its own.
  const PageSetup setup{.size = format.size, .margins = format.margins(), .title = QStringLiteral("Receipt ") + c.receiptNo};
  return renderPdf(setup, body);
}

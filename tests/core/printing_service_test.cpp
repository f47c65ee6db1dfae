// Receipts and statements read back from their PDFs: names and numbers, the page
// receipt's pages, header blocks and totals, the thermal rolls' widths and columns, the
// statement's lines and balance, and one picture of each kind to look at.
#include "core/services/print_paper_size.h"
#include "core/services/printing_service.h"
#include "core/services/receipt_names.h"
#include "core/utils/clock.h"
#include "support/pdf_probe.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTimeZone>

using testsupport::PdfProbe;

// Lets the paper size be used as a column type in the data tables.
Q_DECLARE_METATYPE(PrintPaperSize)

namespace {

// 14:07 in Nairobi is 11:07 UTC, so the printed day stays 5 March in nearly any time zone the
// tests run in.
const QDateTime kSoldAt(QDate(2025, 3, 5), QTime(14, 7), QTimeZone("Africa/Nairobi"));

// Builds a sale of equal lines, each 2 × 150 = 300. A negative paid amount means paid in full. For
// example, two lines with tax 96 and paid 1000 give subtotal 600, total 696 and an overpayment of
// 304.
Sale sale(int lines, SaleType type, double paid, double taxAmount = 0, QString buyer = QStringLiteral("Achieng")) {
  QList<SaleItem> items;
  double subtotal = 0;
  for (int i = 0; i < lines; ++i) {
    items.append(SaleItem{.productId = QStringLiteral("p%1").arg(i),
                          .productName = QStringLiteral("Item %1").arg(i + 1, 2, 10, QChar(u'0')),
                          .quantity = 2,
                          .unitPrice = 150,
                          .costPrice = 100});
    subtotal += 300;
  }
  const double total = subtotal + taxAmount;
  return Sale{.id = QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"),
              .customerId = std::nullopt,
              .personName = std::move(buyer),
              .items = items,
              .subtotal = subtotal,
              .taxAmount = taxAmount,
              .total = total,
              .amountPaid = paid < 0 ? total : paid,
              .type = type,
              .createdAt = kSoldAt};
}

// The footer and the contact details are filled in, so a test that expects one of them to be
// missing has to switch it off or clear it.
AppSettings settings(bool showAddress = true, bool showPhone = true) {
  AppSettings s;
  s.businessInfo = {.name = QStringLiteral("Mama Mboga Shop"),
                    .address = QStringLiteral("Moi Avenue, Nairobi"),
                    .phone = QStringLiteral("0712 345 678"),
                    .email = {}};
  s.receiptSettings.showAddress = showAddress;
  s.receiptSettings.showPhone = showPhone;
  s.receiptSettings.footer = QStringLiteral("Asante sana!");
  return s;
}

// Returns the finished PDF bytes. Waiting here also keeps the sale and the settings, which arrive
// as references and may be temporaries, alive until the coroutine is done.
QByteArray receipt(const Sale& s, PrintPaperSize size, const AppSettings& a = settings(),
                   std::optional<QString> group = QStringLiteral("Soko Group")) {
  return QCoro::waitFor(PrintingService::generateReceipt(std::move(group), s, a, size));
}

// The balance is passed on as given; it is not worked out from the lines.
QByteArray statement(QList<StatementEntry> lines, double balance, const AppSettings& a = settings()) {
  return QCoro::waitFor(PrintingService::generateStatement(QStringLiteral("Achieng Otieno"), std::move(lines), a, balance));
}

// Text on the page stays inside the margins, so nothing ran out of its box.
void verifyInsideMargins(const QSizeF& page, const QRectF& text, double margin) {
  // Half a point of tolerance on each side. On A4 with a margin of 56.69, text may start at 56.19
  // and must end by 539.09.
  QVERIFY2(text.left() >= margin - 0.5 && text.top() >= margin - 0.5, qPrintable(QStringLiteral("%1,%2").arg(text.left()).arg(text.top())));
  QVERIFY2(text.right() <= page.width() - margin + 0.5 && text.bottom() <= page.height() - margin + 0.5,
           qPrintable(QStringLiteral("%1,%2").arg(text.right()).arg(text.bottom())));
}

// The width of the band-coloured bar whose left end lies right of the page's middle: the
// TOTAL bar, which fills the totals block up to the right margin.
double totalsBlockWidth(const PdfProbe& pdf) {
  // Four pixels to the point, so the bar's left edge is found to about a quarter of a point.
  constexpr double kScale = 4;
  const QImage page = pdf.render(0, kScale);
  const QColor band = QColor::fromRgbF(0.05f, 0.31f, 0.43f);
  const auto isBand = [&](int x, int y) {
    const QColor c = page.pixelColor(x, y);
    // Channels may differ by up to 5 of 255, which absorbs rounding when the page is drawn.
    return qAbs(c.red() - band.red()) < 6 && qAbs(c.green() - band.green()) < 6 && qAbs(c.blue() - band.blue()) < 6;
  };
  // Starts at the page's right edge. If no bar is found, the result is about -56.69 and the
  // comparison in the test fails.
  int left = page.width();
  for (int y = 0; y < page.height(); ++y) {
    int x = 0;
    while (x < page.width() && !isBand(x, y)) ++x;
    // Only the first band pixel of a row counts. Rows where the colour already begins in the left
    // half belong to other parts of the page and are skipped.
    if (x < page.width() && x > page.width() / 2) left = std::min(left, x);
  }
  // Pixels go back to points, and the right margin of 56.69 is taken off. On A4 a bar starting at
  // 336.2 pt, about pixel 1345, gives 595.28 - 56.69 - 336.2 = 202.39.
  return pdf.pageSize(0).width() - 56.69 - left / kScale;
}

}  // namespace

// Most tests make a PDF with the helpers above and read it back through PdfProbe, so they judge
// what ends up on the page and not how it was laid out. Sizes are in points, 72 to the inch, with
// the origin at the top left.
class PrintingServiceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Widths are millimetres × 72 / 25.4, so 58 mm gives 164.41 pt. A height of 0 stands for a roll,
  // whose length depends on its contents.
  void paperSizesCarryTheirNamesAndFormats_data() {
    QTest::addColumn<PrintPaperSize>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("description");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("margin");
    QTest::newRow("a4") << PrintPaperSize::a4 << "a4" << "A4" << "210 × 297 mm" << 595.28 << 841.89 << 56.69;
    QTest::newRow("thermal58") << PrintPaperSize::thermal58 << "thermal58" << "Thermal 58 mm" << "58 mm × continuous"
                               << 164.41 << 0.0 << 5.67;
    QTest::newRow("thermal80") << PrintPaperSize::thermal80 << "thermal80" << "Thermal 80 mm" << "80 mm × continuous"
                               << 226.77 << 0.0 << 8.50;
    // The format carries a margin of 72 pt, but the receipt on Letter is laid out with 56.69 pt,
    // as the Letter test below checks. Don't take one for the other.
    QTest::newRow("letter") << PrintPaperSize::letter << "letter" << "Letter" << "216 × 279 mm" << 612.0 << 792.0 << 72.0;
  }
  void paperSizesCarryTheirNamesAndFormats() {
    QFETCH(PrintPaperSize, size);
    QFETCH(QString, name);
    QCOMPARE(paperSizeName(size), name);
    // The name is what gets stored, so it has to lead back to the same size.
    QCOMPARE(paperSizeFromName(name), size);
    QTEST(paperSizeLabel(size), "label");
    QTEST(paperSizeDescription(size), "description");
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, margin);
    QVERIFY(qAbs(paperFormat(size).size.width() - width) < 0.01);
    QVERIFY(qAbs(paperFormat(size).size.height() - height) < 0.01);
    QVERIFY(qAbs(paperFormat(size).margin - margin) < 0.01);
    QCOMPARE(paperFormat(size).isRoll(), height == 0);
  }

  // Case and blanks count, and an unknown or empty name gives no size instead of a default. The
  // choice of a fall-back is left to the caller.
  void storedNamesMatchOnlyExactly() {
    QCOMPARE(paperSizeFromName(QStringLiteral("Letter")), std::nullopt);
    QCOMPARE(paperSizeFromName(QStringLiteral("thermal 58")), std::nullopt);
    QCOMPARE(paperSizeFromName(QString()), std::nullopt);
  }

  // The number is the first eight characters in capitals, with no trimming. The slug is in small
  // letters, turns each run of other characters into one underscore, drops underscores at the
  // ends, and becomes varnok when nothing is left.
  void receiptNamesAndNumbers_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("receiptNo");
    QTest::addColumn<QString>("slug");
    QTest::newRow("uuid") << "1a2b3c4d-5e6f" << "1A2B3C4D" << "1a2b3c4d_5e6f";
    QTest::newRow("eight characters whole") << "ab12cd34" << "AB12CD34" << "ab12cd34";
    QTest::newRow("short") << "x9" << "X9" << "x9";
    // The two leading blanks count towards the eight characters, leaving room for "DUKA L" only.
    // In the slug, the blanks and the ampersand between Mama and Sons become a single underscore.
    QTest::newRow("punctuation and blanks") << "  Duka La Mama & Sons!  " << "  DUKA L" << "duka_la_mama_sons";
    QTest::newRow("business") << "Mama Mboga Shop" << "MAMA MBO" << "mama_mboga_shop";
    QTest::newRow("blanks only") << "    " << "    " << "varnok";
    QTest::newRow("punctuation only") << "&!? -" << "&!? -" << "varnok";
    // The é, the blank and the Ñ form one run and so one underscore, and the ú at the end is
    // dropped: caf_and. The number keeps these letters and puts them in capitals.
    QTest::newRow("letters outside a to z") << "Café Ñandú" << "CAFÉ ÑAN" << "caf_and";
  }
  void receiptNamesAndNumbers() {
    QFETCH(QString, input);
    QTEST(receiptnames::receiptNo(input), "receiptNo");
    QTEST(receiptnames::safeName(input), "slug");
  }

  // A blank group name counts as none, and outer blanks are cut off. The printer check goes by the
  // name alone, with PDF or XPS anywhere in it.
  void headingNameFallsBackToTheBusinessName() {
    const QString business = QStringLiteral("Mama Mboga Shop");
    QCOMPARE(receiptnames::headingName(QStringLiteral("  Soko Group "), business), QStringLiteral("Soko Group"));
    QCOMPARE(receiptnames::headingName(QStringLiteral("   "), business), business);
    QCOMPARE(receiptnames::headingName(std::nullopt, business), business);
    QVERIFY(receiptnames::isPdfOrXpsPrinter(QStringLiteral("Microsoft Print to PDF")));
    QVERIFY(receiptnames::isPdfOrXpsPrinter(QStringLiteral("Microsoft XPS Document Writer")));
    QVERIFY(!receiptnames::isPdfOrXpsPrinter(QStringLiteral("EPSON TM-T20")));
  }

  void pageReceiptRepeatsItsHeaderAndEndsWithTheTotals() {
    // Forty-five lines of 9.5 pt type fill three pages.
    const PdfProbe pdf(receipt(sale(45, SaleType::cash, -1), PrintPaperSize::a4));
    QVERIFY(pdf.loaded());
    QCOMPARE(pdf.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
      const QString page = pdf.text(p);
      QVERIFY(qAbs(pdf.pageSize(p).width() - 595.28) < 0.01 && qAbs(pdf.pageSize(p).height() - 841.89) < 0.01);
      QVERIFY(page.contains(QStringLiteral("Soko Group")));
      QVERIFY(page.contains(QStringLiteral("RECEIPT")));
      QVERIFY(page.contains(QStringLiteral("# 1A2B3C4D")));
      QVERIFY(page.contains(QStringLiteral("CUSTOMER DETAILS")));
      QVERIFY(page.contains(QStringLiteral("ITEM")));  // the table's head row, on every page
      QVERIFY(page.contains(QStringLiteral("Asante sana!")));
      QVERIFY(page.contains(QStringLiteral("Page %1 of 3").arg(p + 1)));
      // The totals belong to the last page alone; earlier pages must not show them.
      QCOMPARE(page.contains(QStringLiteral("Amount Paid")), p == 2);
    }
    const QString all = pdf.allText();
    // Each item appears exactly once, so no row is lost or printed twice where a page breaks.
    for (int i = 1; i <= 45; ++i) QCOMPARE(all.count(QStringLiteral("Item %1").arg(i, 2, 10, QChar(u'0'))), 1);
    // 45 lines × 300 = 13,500, with no tax added.
    QVERIFY(pdf.text(2).contains(QStringLiteral("KSh 13,500.00")));
  }

  void letterPageKeepsTwoCentimetreMarginsAndANarrowerTotalsBlock() {
    const PdfProbe a4(receipt(sale(3, SaleType::cash, -1), PrintPaperSize::a4));
    const PdfProbe letter(receipt(sale(3, SaleType::cash, -1), PrintPaperSize::letter));
    QCOMPARE(letter.pageCount(), 1);
    QCOMPARE(letter.pageSize(0), QSizeF(612, 792));
    // The same sale reads the same on both papers; only the placing differs.
    QCOMPARE(letter.text(0), a4.text(0));
    // The footer starts at the left margin and the page number ends at the right one.
    const QRectF text = letter.textBounds(0);
    QVERIFY2(qAbs(text.left() - 56.69) < 1.5, qPrintable(QString::number(text.left())));
    QVERIFY2(qAbs(text.right() - (612 - 56.69)) < 1.5, qPrintable(QString::number(text.right())));
    // The TOTAL bar fills the totals block, which reaches 196.56 pt in from the right
    // margin on Letter and 202.39 pt on A4.
    QVERIFY2(qAbs(totalsBlockWidth(letter) - 196.56) < 1, qPrintable(QString::number(totalsBlockWidth(letter))));
    QVERIFY2(qAbs(totalsBlockWidth(a4) - 202.39) < 1, qPrintable(QString::number(totalsBlockWidth(a4))));
  }

  void receiptTexts_data() {
    QTest::addColumn<PrintPaperSize>("size");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // receiptTexts switches on these values as plain numbers, 0 to 4, because the names are local
    // to this function. A new kind goes at the end and needs its own case there, or it falls into
    // the default, which is the receipt without a group name.
    enum { walkInCash, creditUnpaid, overpaidWithTax, switchesOff, noGroup };
    // Five rows for each paper size, with the size in the row's name so that a failure shows which
    // layout broke.
    for (PrintPaperSize size : kPrintPaperSizes) {
      const bool thermal = isThermal(size);
      const QString n = paperSizeName(size) + QStringLiteral(": ");
      // The sale has no buyer name, which must print as Walk-in Customer.
      QTest::newRow(qPrintable(n + "walk-in cash sale"))
          << size << int(walkInCash)
          << QStringList{"Walk-in Customer", "Cash", thermal ? "PAID IN FULL" : "PAID IN FULL",
                         thermal ? "Paid / Completed" : "Completed", "05 Mar 2025"}
          << QStringList{"Tax (", "Balance Due", "Credit"};
      // Two lines make 600. With nothing paid, the whole 600 is due, and the paid amount is still
      // shown as KSh 0.00.
      QTest::newRow(qPrintable(n + "credit sale, nothing paid"))
          << size << int(creditUnpaid)
          << QStringList{"Credit", "Balance Due", "KSh 0.00", "KSh 600.00", thermal ? "Paid / Completed" : "Completed"}
          << QStringList{"PAID IN FULL"};
      // Tax of 96 is 16% of the 600 subtotal, for a total of 696. Paying 1000 counts as paid in
      // full and must not show a negative balance.
      QTest::newRow(qPrintable(n + "overpaid with tax"))
          << size << int(overpaidWithTax) << QStringList{thermal ? "Tax (16%):" : "Tax (16%)", "KSh 96.00", "PAID IN FULL"}
          << QStringList{"Balance Due"};
      // The switches hide the address and the phone only; the business name still stands beside
      // the group's.
      QTest::newRow(qPrintable(n + "address and phone switched off"))
          << size << int(switchesOff) << QStringList{"Soko Group", "Mama Mboga Shop"}
          << QStringList{"Moi Avenue", "Tel: "};
      QTest::newRow(qPrintable(n + "no group name"))
          << size << int(noGroup) << QStringList{"Mama Mboga Shop", "Moi Avenue, Nairobi", "Tel: 0712 345 678"}
          << QStringList{"Soko Group"};
    }
  }
  void receiptTexts() {
    QFETCH(PrintPaperSize, size);
    QFETCH(int, kind);
    QByteArray bytes;
    switch (kind) {
      // A null buyer name makes this the walk-in sale, and -1 pays it in full.
      case 0: bytes = receipt(sale(2, SaleType::cash, -1, 0, QString()), size); break;
      case 1: bytes = receipt(sale(2, SaleType::credit, 0), size); break;
      case 2: bytes = receipt(sale(2, SaleType::cash, 1000, 96), size); break;
      case 3: bytes = receipt(sale(2, SaleType::cash, -1), size, settings(false, false)); break;
      default: bytes = receipt(sale(2, SaleType::cash, -1), size, settings(), std::nullopt); break;
    }
    const PdfProbe pdf(bytes);
    QCOMPARE(pdf.pageCount(), 1);
    const QString all = pdf.allText();
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    for (const QString& s : present) QVERIFY2(all.contains(s), qPrintable(s + " missing from: " + all));
    for (const QString& s : absent) QVERIFY2(!all.contains(s), qPrintable(s + " found in: " + all));
  }

  void thermalRollsHaveTheirWidthsColumnsAndGrowWithTheLines() {
    const PdfProbe narrow(receipt(sale(10, SaleType::cash, -1), PrintPaperSize::thermal58));
    const PdfProbe wide(receipt(sale(10, SaleType::cash, -1), PrintPaperSize::thermal80));
    const PdfProbe longRoll(receipt(sale(40, SaleType::cash, -1), PrintPaperSize::thermal58));
    QVERIFY(qAbs(narrow.pageSize(0).width() - 164.41) < 0.01);
    QVERIFY(qAbs(wide.pageSize(0).width() - 226.77) < 0.01);
    QVERIFY(!narrow.text(0).contains(QStringLiteral("Price")));
    // A line comes to 300 and the whole sale to 3,000, so KSh 150.00 can only be the unit price,
    // which the narrow roll leaves out along with its column.
    QVERIFY(!narrow.text(0).contains(QStringLiteral("KSh 150.00")));
    QVERIFY(wide.text(0).contains(QStringLiteral("Price")));
    QVERIFY(wide.text(0).contains(QStringLiteral("KSh 150.00")));
    // A roll grows instead of breaking, so even forty lines stay on one page.
    QCOMPARE(longRoll.pageCount(), 1);
    // Thirty more lines make the roll longer by thirty rows of 7 pt type and their room.
    const double grown = longRoll.pageSize(0).height() - narrow.pageSize(0).height();
    // Thirty rows at 9 to 14 pt each: the growth must lie between 270 and 420 pt.
    QVERIFY2(grown > 30 * 9 && grown < 30 * 14, qPrintable(QString::number(grown)));
  }

  void statementListsItsLinesAndTheGivenBalance() {
    const QList<StatementEntry> lines{
        {QDateTime(QDate(2025, 3, 7), QTime(9, 0)), QStringLiteral("Payment Received: M-Pesa"), -500,
         QStringLiteral("Payment")},
        {QDateTime(QDate(2025, 3, 5), QTime(14, 7)), QStringLiteral("Sale - 1 items"), 1200, QStringLiteral("Sale")}};
    // The statement prints the current day, so the clock is held at 1 April 2025 while this test
    // runs. It has to be set before the PDF is made.
    const clock_::ScopedFixedClock clock(QDateTime(QDate(2025, 4, 1), QTime(10, 0)));
    // 1,200 sold less 500 paid gives the balance of 700.
    const PdfProbe pdf(statement(lines, 700));
    QCOMPARE(pdf.pageCount(), 1);
    QVERIFY(qAbs(pdf.pageSize(0).width() - 595.28) < 0.01 && qAbs(pdf.pageSize(0).height() - 841.89) < 0.01);
    const QString page = pdf.text(0);
    for (const char* s : {"Mama Mboga Shop", "Moi Avenue, Nairobi", "Tel: 0712 345 678", "STATEMENT", "01 Apr 2025",
                             "PREPARED FOR", "Achieng Otieno", "BALANCE DUE", "KSh 700.00", "07/03/25",
                             "Payment Received: M-Pesa", "KSh 500.00", "05/03/25", "Sale - 1 items", "KSh 1,200.00",
                             "TOTAL BALANCE DUE", "This is a computer generated statement.", "Page 1 of 1"}) {
      // Simplifying turns line breaks and runs of blanks into single blanks, so a phrase is still
      // found when the page splits it over two lines.
      QVERIFY2(page.simplified().contains(QString::fromUtf8(s)), s);
    }
    QVERIFY(!page.contains(QStringLiteral("-KSh")));  // a payment shows without its sign
  }

  void statementWithoutLinesHasItsHeadRowAndTotal() {
    // The address and phone switches stay on here; it is the empty values that must keep their
    // lines, and the Tel: label, off the page.
    AppSettings bare = settings();
    bare.businessInfo.address.clear();
    bare.businessInfo.phone.clear();
    // An empty list is valid: the table keeps its head row, and the total prints as zero.
    const PdfProbe pdf(statement({}, 0, bare));
    QCOMPARE(pdf.pageCount(), 1);
    const QString page = pdf.text(0);
    QVERIFY(page.contains(QStringLiteral("DESCRIPTION")));
    QVERIFY2(page.simplified().contains(QStringLiteral("TOTAL BALANCE DUE")), qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("KSh 0.00")));
    QVERIFY(pdf.savePng(0, QStringLiteral("statement_empty")));
    QVERIFY(!page.contains(QStringLiteral("Tel:")));
  }

  void longStatementContinuesWithItsHeaderOnEveryPage() {
    QList<StatementEntry> lines;
    for (int i = 0; i < 70; ++i) {
      // Days run backwards from the sale date, so the newest line comes first. The amounts add up
      // to 9,415, not to the 7,000 passed below, and this test does not look at the balance.
      lines.append({kSoldAt.addDays(-i), QStringLiteral("Sale - %1 items").arg(i), 100.0 + i, QStringLiteral("Sale")});
    }
    const PdfProbe pdf(statement(lines, 7000));
    // At least three pages, so that there is a middle page besides the first and the last. The
    // exact number is left open, and the page count in the footer is checked against the real one.
    QVERIFY(pdf.pageCount() >= 3);
    for (int p = 0; p < pdf.pageCount(); ++p) {
      QVERIFY(pdf.text(p).contains(QStringLiteral("PREPARED FOR")));
      QVERIFY(pdf.text(p).contains(QStringLiteral("DESCRIPTION")));
      QVERIFY(pdf.text(p).contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pdf.pageCount())));
    }
  }

  // One picture of each kind, kept in the test's build folder to be looked at.
  void pictures_data() {
    // The kind picks the case in pictures, and the margin is the one the layout really uses, which
    // for Letter is 56.69 and not the 72 of its format.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("margin");
    QTest::newRow("a4 receipt") << 0 << "receipt_a4" << 56.69;
    QTest::newRow("letter receipt") << 1 << "receipt_letter" << 56.69;
    QTest::newRow("58 mm receipt") << 2 << "receipt_thermal58" << 5.67;
    QTest::newRow("80 mm receipt") << 3 << "receipt_thermal80" << 8.50;
    QTest::newRow("statement") << 4 << "statement" << 56.69;
  }
  void pictures() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(double, margin);
    // Six lines make 1,800, and 288 is 16% of that, so the total is 2,088. With 500 paid, 1,588
    // stays due, and the picture shows tax and balance together.
    Sale s = sale(6, SaleType::credit, 500, 288);
    // Too long for one line in a narrow column. If it ran out instead of wrapping, the margin
    // check below could catch it.
    s.items[2].productName = QStringLiteral("Unga wa Ngano Premium Home Baking Flour 2 kg, extra fine");
    // The long payment text tests wrapping in the statement as well. The lines add up to 1,200 +
    // 350 - 500 = 1,050, the balance given below.
    const QList<StatementEntry> lines{
        {kSoldAt, QStringLiteral("Payment Received: settled by M-Pesa after the month's end"), -500,
         QStringLiteral("Payment")},
        {kSoldAt.addDays(-2), QStringLiteral("Sale - 3 items"), 1200, QStringLiteral("Sale")},
        {kSoldAt.addDays(-9), QStringLiteral("Sale - 1 items"), 350, QStringLiteral("Sale")}};
    QByteArray bytes;
    switch (kind) {
      case 0: bytes = receipt(s, PrintPaperSize::a4); break;
      case 1: bytes = receipt(s, PrintPaperSize::letter); break;
      case 2: bytes = receipt(s, PrintPaperSize::thermal58); break;
      case 3: bytes = receipt(s, PrintPaperSize::thermal80); break;
      default: bytes = statement(lines, 1050); break;
    }
    const PdfProbe pdf(bytes);
    // One page each, so checking the margins of page 0 covers the whole document.
    QCOMPARE(pdf.pageCount(), 1);
    verifyInsideMargins(pdf.pageSize(0), pdf.textBounds(0), margin);
    // The narrow rolls are saved with a factor of 4 and the full pages with 2, so that small type
    // can still be read.
    QVERIFY(pdf.savePng(0, name, kind == 2 || kind == 3 ? 4 : 2));
  }
};

VARNOK_TEST_MAIN(PrintingServiceTest)
#include "printing_service_test.moc"

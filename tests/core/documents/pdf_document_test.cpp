// The document layer: tables break between rows with their head repeated, every page
// carries its header and "Page N of M", a roll is as tall as its content with its exact
// width, long texts wrap or end in an ellipsis, texts shared within a document or drawn
// together in one run stand as each would on its own, a text above a table with rounded
// corners is not cut by its clip, and what cannot fit fails.
#include "core/documents/document_fonts.h"
#include "core/documents/pdf_document.h"
#include "support/pdf_probe.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <functional>

using namespace documents;
using testsupport::PdfProbe;

namespace {

TextStyle plain(double size = 10) { return style(Typeface::helvetica, size); }

NodePtr rowsTable(int count) {
  std::vector<std::vector<NodePtr>> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back({text(QStringLiteral("row%1").arg(i, 3, 10, QChar(u'0')), plain()), text(QStringLiteral("x"), plain())});
  }
  return table({{RowItem::Sizing::flex, 3, Align::left}, {RowItem::Sizing::fixed, 40, Align::right}},
               {text(QStringLiteral("NAME"), plain().withBold()), text(QStringLiteral("QTY"), plain().withBold())},
               std::move(rows), {.headBackground = Qt::lightGray, .cellPadding = {4, 4, 4, 4}});
}

// The header runs across the page, as headers do: a viewer that guesses the direction
// of the text from how it covers the page then reads the lines across.
PageSetup smallPages() {
  return {.size = {300, 300},
          .margins = {20, 20, 20, 20},
          .header = [](int, int) { return text(QStringLiteral("HEADER of a document, across the width"), plain()); },
          .footer = [](int page, int count) { return text(QStringLiteral("Page %1 of %2").arg(page).arg(count), plain()); }};
}

// One text drawn into a rect: by the document layer, or by a QTextLayout of its own laid
// out at the rect's width, which is how the text must look.
struct Placed {
  NodePtr node;
  std::vector<Span> spans;
  Align align;
  QTextOption::WrapMode wrap;
  QRectF rect;
};

QByteArray onePage(const std::function<void(QPdfWriter&, QPainter&)>& draw) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QSizeF(300, 300), QPageSize::Point));
  writer.setPageMargins({});
  QPainter painter(&writer);
  draw(writer, painter);
  painter.end();
  return buffer.data();
}

void drawOwnLayout(QPdfWriter& writer, QPainter& painter, const Placed& p) {
  QString content;
  QList<QTextLayout::FormatRange> formats;
  for (const Span& s : p.spans) {
    QTextCharFormat format;
    format.setFont(s.style.font(), QTextCharFormat::FontPropertiesAll);
    format.setForeground(s.style.color);
    formats.append({static_cast<int>(content.size()), static_cast<int>(s.text.size()), format});
    content += s.text;
  }
  content.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(content, p.spans.front().style.font(), &writer);
  layout.setFormats(formats);
  QTextOption option(p.align == Align::right    ? Qt::AlignRight
                     : p.align == Align::center ? Qt::AlignHCenter
                                                : Qt::AlignLeft);
  option.setWrapMode(p.wrap);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(p.rect.width());
    line.setPosition({0, y});
    y += line.height();
  }
  layout.endLayout();
  layout.draw(&painter, p.rect.topLeft());
}

}  // namespace

class PdfDocumentTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { requireFonts(Typeface::helvetica); }

  void tableBreaksBetweenRowsWithItsHeadOnEveryPage() {
    const PdfProbe pdf(renderPdf(smallPages(), {rowsTable(40)}));
    QVERIFY(pdf.loaded());
    QVERIFY(pdf.pageCount() >= 3);
    QStringList seen;
    for (int p = 0; p < pdf.pageCount(); ++p) {
      const QString page = pdf.text(p);
      QCOMPARE(page.count(QStringLiteral("HEADER")), 1);
      QCOMPARE(page.count(QStringLiteral("NAME")), 1);
      QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pdf.pageCount())), qPrintable(page));
      const QRegularExpression rowName(QStringLiteral("row\\d{3}"));
      for (auto m = rowName.globalMatch(page); m.hasNext();) seen << m.next().captured();
    }
    // Every row once, in order, none lost at a break.
    QStringList expected;
    for (int i = 0; i < 40; ++i) expected << QStringLiteral("row%1").arg(i, 3, 10, QChar(u'0'));
    QCOMPARE(seen, expected);
  }

  // A report gives the same cell node to every row that shows the same text (a status,
  // a price); each row shows it in its own place, on every page, as a node of its own would.
  void aCellGivenToManyRowsIsDrawnInEachAsItsOwnWouldBe() {
    const auto statusTable = [](bool shared) {
      const NodePtr paid = text(QStringLiteral("Paid"), plain().withBold());
      std::vector<std::vector<NodePtr>> rows;
      for (int i = 0; i < 30; ++i) {
        rows.push_back({text(QStringLiteral("row%1").arg(i, 3, 10, QChar(u'0')), plain()),
                        shared ? paid : text(QStringLiteral("Paid"), plain().withBold())});
      }
      return table({{RowItem::Sizing::flex, 3, Align::left}, {RowItem::Sizing::fixed, 60, Align::center}},
                   {text(QStringLiteral("NAME"), plain()), text(QStringLiteral("STATUS"), plain())}, std::move(rows),
                   {.cellPadding = {4, 4, 4, 4}, .oddRow = Qt::lightGray, .rowRule = 0.6, .rowRuleColor = Qt::gray});
    };
    const PdfProbe shared(renderPdf(smallPages(), {statusTable(true)}));
    const PdfProbe own(renderPdf(smallPages(), {statusTable(false)}));
    QVERIFY(shared.pageCount() >= 2);
    QCOMPARE(shared.pageCount(), own.pageCount());
    int seen = 0;
    for (int p = 0; p < shared.pageCount(); ++p) {
      QCOMPARE(shared.text(p), own.text(p));
      QCOMPARE(shared.render(p, 2), own.render(p, 2));
      seen += int(shared.text(p).count(QStringLiteral("Paid")));
    }
    QCOMPARE(seen, 30);
  }

  void titleMovesToThePageOfTheTableItHeads() {
    // Enough room for the title but not for the table's head and first row.
    std::vector<NodePtr> body{gap(196), keepWithNext(text(QStringLiteral("TITLE"), plain())), rowsTable(3)};
    const PdfProbe pdf(renderPdf(smallPages(), body));
    QCOMPARE(pdf.pageCount(), 2);
    QVERIFY(!pdf.text(0).contains(QStringLiteral("TITLE")));
    QVERIFY(pdf.text(1).contains(QStringLiteral("TITLE")));
    QVERIFY(pdf.text(1).contains(QStringLiteral("row000")));
  }

  void rollIsAsTallAsItsContentAtItsExactWidth() {
    const double width = 58 * 72 / 25.4;
    const auto roll = [&](int blocks) {
      std::vector<NodePtr> body;
      for (int i = 0; i < blocks; ++i) body.push_back(box(gap(10), {.background = Qt::black}));
      return renderPdf({.size = {width, 0}, .margins = {5, 5, 5, 5}}, body);
    };
    const PdfProbe short_(roll(3));
    const PdfProbe long_(roll(40));
    QCOMPARE(short_.pageCount(), 1);
    QCOMPARE(long_.pageCount(), 1);
    QVERIFY(qAbs(short_.pageSize(0).width() - 164.41) < 0.01);
    QVERIFY(qAbs(short_.pageSize(0).height() - 40) < 0.01);
    QVERIFY(qAbs(long_.pageSize(0).height() - 410) < 0.01);
    // The drawing sits on the exact page: black from 5 pt down, white above it and below.
    const QImage image = long_.render(0, 4);
    QVERIFY(qGray(image.pixel(40, 4 * 5 + 2)) < 64);
    QVERIFY(qGray(image.pixel(40, 4 * 5 - 3)) > 192);
    QVERIFY(qGray(image.pixel(40, 4 * 405 - 2)) < 64);
    QVERIFY(qGray(image.pixel(40, 4 * 405 + 3)) > 192);
  }

  void longTextWrapsOrEndsInAnEllipsis() {
    QBuffer buffer;
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    const Context ctx{&writer};
    const QString words = QStringLiteral("A product name long enough to need more than one line here");
    const double oneLine = text(QStringLiteral("A"), plain())->height(ctx, 100);
    QVERIFY(text(words, plain())->height(ctx, 100) > 2.5 * oneLine);
    QCOMPARE(text(words, plain(), {.maxLines = 1})->height(ctx, 100), oneLine);
    // A typed line break starts a new line; the wider line is the natural width.
    const NodePtr twoLines = text(QStringLiteral("A\nA wider line"), plain());
    QCOMPARE(twoLines->height(ctx, 300), 2 * oneLine);
    QVERIFY(twoLines->naturalWidth(ctx) > 2 * text(QStringLiteral("A"), plain())->naturalWidth(ctx));
    const PdfProbe pdf(renderPdf({.size = {140, 0}, .margins = {20, 20, 20, 20}},
                                 {text(words, plain(), {.maxLines = 1})}));
    QVERIFY2(pdf.text(0).endsWith(QStringLiteral("…")), qPrintable(pdf.text(0)));
    QVERIFY(!pdf.text(0).contains(QStringLiteral("here")));
  }

  // Texts met again in a document share the layout that measured them and are drawn from
  // it, and texts of one style drawn one after another are written as one: each must still
  // stand, in its own font and colours, exactly where a layout of its own at its width
  // would draw it, wrapped where it wraps, and the page's text read in the same order.
  void sharedTextsAreDrawnAsTheirOwnLayoutsWould() {
    const TextStyle regular = plain(9);
    const TextStyle bold = plain(9).withBold();
    const TextStyle grey = plain(9).withColor(Qt::darkGray);
    const std::vector<Span> paid{{QStringLiteral("Paid"), regular}};
    const std::vector<Span> paidBold{{QStringLiteral("Paid"), bold}};
    const std::vector<Span> label{{QStringLiteral("Date:  "), grey.withBold()},
                                  {QStringLiteral("5 Mar 2025"), regular}};
    const std::vector<Span> name{{QStringLiteral("A product name that wraps onto a second line"), regular}};
    const std::vector<Span> typed{{QStringLiteral("Two\nlines here"), grey}};
    const auto one = QTextOption::NoWrap;
    const auto wraps = QTextOption::WordWrap;
    const std::vector<Placed> cases{
        {spans(paid), paid, Align::left, one, {10, 10, 60, 12}},
        {spans(paidBold), paidBold, Align::left, one, {10, 30, 60, 12}},
        {spans(paid, {.align = Align::right}), paid, Align::right, one, {10, 50, 60.3, 12}},
        {spans(paid)->aligned(Align::center), paid, Align::center, one, {10, 70, 61.7, 12}},
        // Wider than its cell: stands out into the padding on both sides.
        {spans(paidBold)->aligned(Align::center, 14), paidBold, Align::center, one, {150, 70, 15.3, 12}},
        {spans(label, {.align = Align::right}), label, Align::right, one, {10, 90, 200, 12}},
        {spans(name), name, Align::left, wraps, {10, 110, 120, 40}},
        {spans(name, {.align = Align::center}), name, Align::center, wraps, {150, 110, 120, 40}},
        {spans(typed, {.align = Align::right}), typed, Align::right, one, {10, 160, 100, 30}},
    };
    const auto drawAll = [&](bool gathered) {
      return onePage([&](QPdfWriter& writer, QPainter& painter) {
        TextShapes shapes;
        GlyphBatch batch(painter);
        const Context ctx{&writer, &shapes, gathered ? Layer::texts : Layer::all, gathered ? &batch : nullptr};
        for (const Placed& p : cases) {
          const QRectF rect(p.rect.topLeft(), QSizeF(p.rect.width(), p.node->height(ctx, p.rect.width())));
          p.node->paint(ctx, painter, rect);
        }
        batch.flush();
      });
    };
    const PdfProbe drawn(drawAll(false));
    const PdfProbe gathered(drawAll(true));
    const PdfProbe expected(onePage([&](QPdfWriter& writer, QPainter& painter) {
      for (const Placed& p : cases) drawOwnLayout(writer, painter, p);
    }));
    QVERIFY(drawn.text(0).contains(QStringLiteral("second line")));
    const QImage own = expected.render(0, 4);
    QCOMPARE(drawn.render(0, 4), own);
    QCOMPARE(gathered.render(0, 4), own);
    QCOMPARE(gathered.text(0), expected.text(0));
  }

  // A page's texts are gathered to be drawn together; those above a table with rounded
  // corners must not be drawn inside the clip that keeps its rows in those corners.
  void textAboveARoundedTableIsDrawn() {
    const NodePtr framed = table({{RowItem::Sizing::flex, 1, Align::left}}, {text(QStringLiteral("NAME"), plain())},
                                 {{text(QStringLiteral("row"), plain())}}, {.frameWidth = 1, .frameColor = Qt::gray, .frameRadius = 4});
    const PdfProbe pdf(renderPdf({.size = {200, 0}, .margins = {10, 10, 10, 10}},
                                 {box(text(QStringLiteral("TITLE"), plain(20)), {.width = 120}), framed}));
    const QImage page = pdf.render(0, 2);
    int ink = 0;
    for (int y = 2 * 10; y < 2 * 30; ++y)
      for (int x = 2 * 10; x < 2 * 80; ++x) ink += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
  }

  void blockTallerThanAPageFails() {
    QVERIFY_THROWS_EXCEPTION(DocumentError, (void)renderPdf(smallPages(), {gap(10), box(gap(400), {})}));
  }
};

VARNOK_TEST_MAIN(PdfDocumentTest)
#include "pdf_document_test.moc"

#include "core/documents/pdf_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#if defined(__ELF__)
#include <dlfcn.h>
#include <zlib.h>
#endif

namespace documents {
namespace {

// Rounding slack when rows are summed against a page's room.
constexpr double kSlack = 0.001;

// What a page shows of one body block: the whole block, or rows first..last of a flow.
struct Piece {
  const Node* node;
  const Flow* flow;
  size_t first;
  size_t last;
  double y;  // from the top of the body's room
  double height;
};
using Page = std::vector<Piece>;

class Paginator {
 public:
  Paginator(const Context& ctx, double width, double room) : m_ctx(ctx), m_width(width), m_room(room) {
    m_pages.emplace_back();
  }

  void add(const NodePtr& block, const NodePtr& next) {
    if (const Flow* flow = block->flow(); flow && !flow->rows.empty()) {
      addFlow(*block, *flow);
      return;
    }
    const double h = block->height(m_ctx, m_width);
    if (block->dropsAtPageTop()) {
      if (m_y == 0 && m_pages.size() > 1) return;
      if (m_y + h > m_room + kSlack) {
        newPage();
        return;
      }
    }
    double needed = h;
    if (block->keepsWithNext() && next) needed += leadHeight(*next);
    if (m_y > 0 && m_y + std::min(needed, m_room) > m_room + kSlack) newPage();
    if (h > m_room + kSlack) throw DocumentError("A block of the document is taller than a page");
    m_pages.back().push_back({block.get(), nullptr, 0, 0, m_y, h});
    m_y += h;
  }

  std::vector<Page> pages() && { return std::move(m_pages); }

 private:
  // The least of a block that must share a page with the title before it.
  double leadHeight(const Node& block) const {
    const Flow* flow = block.flow();
    if (!flow || flow->rows.empty()) return block.height(m_ctx, m_width);
    return flowHeight(m_ctx, *flow, m_width, 0, 1);
  }

  void addFlow(const Node& node, const Flow& flow) {
    const double head = flow.head ? flow.head->height(m_ctx, m_width) : 0;
    std::vector<double> heights;
    heights.reserve(flow.rows.size());
    for (const NodePtr& r : flow.rows) heights.push_back(r->height(m_ctx, m_width));
    size_t i = 0;
    while (i < heights.size()) {
      if (head + heights[i] > m_room + kSlack) throw DocumentError("A table row is taller than a page");
      if (m_y + head + heights[i] > m_room + kSlack) {
        newPage();
        continue;
      }
      const size_t first = i;
      double used = head;
      while (i < heights.size() && m_y + used + heights[i] <= m_room + kSlack) used += heights[i++];
      m_pages.back().push_back({&node, &flow, first, i, m_y, used});
      m_y += used;
      if (i < heights.size()) newPage();
    }
  }

  void newPage() {
    m_pages.emplace_back();
    m_y = 0;
  }

  const Context& m_ctx;
  double m_width;
  double m_room;
  double m_y = 0;
  std::vector<Page> m_pages;
};

void paintPiece(const Context& ctx, QPainter& painter, const Piece& piece, double left, double top, double width) {
  const QRectF rect(left, top + piece.y, width, piece.height);
  if (piece.flow) {
    paintFlow(ctx, painter, rect, *piece.flow, piece.first, piece.last);
  } else {
    piece.node->paint(ctx, painter, rect);
  }
}

QByteArray boxText(QSizeF size) {
  return QByteArray::number(size.width(), 'f', 6) + ' ' + QByteArray::number(size.height(), 'f', 6);
}

// QPdfWriter writes a page's box in whole points ("/MediaBox [0 0 164.000000 501.000000]"),
// so a 58 mm roll would lose 0.41 pt of its width. Where the exact figures take the same
// number of characters, they are written over Qt's, which leaves every offset of the file
// as it was; the drawing was shifted to match (see renderPdf).
QByteArray withExactPageBoxes(QByteArray pdf, const QByteArray& written, const QByteArray& exact) {
  const QByteArray key = "/MediaBox [0 0 " + written + ']';
  const QByteArray replacement = "/MediaBox [0 0 " + exact + ']';
  qsizetype at = 0;
  while ((at = pdf.indexOf(key, at)) >= 0) {
    pdf.replace(at, key.size(), replacement);
    at += replacement.size();
  }
  return pdf;
}

#if defined(__ELF__)
// Whether the PDF writer on this thread is writing one of our documents.
thread_local bool t_writingDocument = false;
#endif

// The PDF writer compresses every page's drawing at zlib's default level and has no
// setting for it: on a report of forty pages that was a third of its time. The fastest
// level takes a third of the time for a file a quarter larger, which is cheap beside a
// page's fonts and well worth it for a document written to be printed or looked at
// once. While one is alive, a stream the writer on this thread starts at the default
// level starts at the fastest (see deflateInit_ below); elsewhere nothing changes.
class FastDeflate {
 public:
#if defined(__ELF__)
  FastDeflate() : m_was(t_writingDocument) { t_writingDocument = true; }
  ~FastDeflate() { t_writingDocument = m_was; }

 private:
  bool m_was;
#endif
};

}  // namespace

QByteArray renderPdf(const PageSetup& setup, const std::vector<NodePtr>& body) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);  // one device unit is one point
  writer.setCreator(QStringLiteral("Varnok"));
  writer.setTitle(setup.title);
  TextShapes shapes;
  const Context ctx{&writer, &shapes};

  const double width = setup.size.width() - setup.margins.left() - setup.margins.right();
  const bool roll = setup.size.height() <= 0;
  const auto blockHeight = [&](const PageBlock& make) { return make ? make(1, 1)->height(ctx, width) : 0.0; };
  const double headerHeight = blockHeight(setup.header);
  const double footerHeight = blockHeight(setup.footer);

  std::vector<Page> pages;
  QSizeF pageSize = setup.size;
  if (roll) {
    Page page;
    double y = 0;
    for (const NodePtr& block : body) {
      const double h = block->height(ctx, width);
      page.push_back({block.get(), block->flow(), 0, block->flow() ? block->flow()->rows.size() : 0, y, h});
      y += h;
    }
    pages.push_back(std::move(page));
    pageSize.setHeight(setup.margins.top() + headerHeight + y + footerHeight + setup.margins.bottom());
  } else {
    const double room = setup.size.height() - setup.margins.top() - setup.margins.bottom() - headerHeight -
                        footerHeight;
    if (room <= 0) throw DocumentError("The page has no room for its body");
    Paginator paginator(ctx, width, room);
    for (size_t i = 0; i < body.size(); ++i) paginator.add(body[i], i + 1 < body.size() ? body[i + 1] : nullptr);
    pages = std::move(paginator).pages();
  }

  const QPageSize qtSize(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
  writer.setPageSize(qtSize);
  writer.setPageMargins(QMarginsF(), QPageLayout::Point);
  const QSizeF written = QPageLayout(qtSize, QPageLayout::Portrait, QMarginsF()).fullRectPoints().size();
  const QByteArray writtenText = boxText(written);
  const QByteArray exactText = boxText(pageSize);
  const bool exact = writtenText.size() == exactText.size();

  const FastDeflate fast;
  QPainter painter;
  if (!painter.begin(&writer)) throw DocumentError("The PDF writer could not start");
  painter.setRenderHint(QPainter::Antialiasing);
  // Qt turns the page upside down about its own whole-point height; moving the drawing
  // by the difference puts it where the exact box has its top.
  if (exact) painter.translate(0, written.height() - pageSize.height());
  const int count = static_cast<int>(pages.size());
  GlyphBatch glyphs(painter);
  for (int p = 0; p < count; ++p) {
    if (p > 0 && !writer.newPage()) throw DocumentError("The PDF writer could not add a page");
    const double left = setup.margins.left();
    const NodePtr header = setup.header ? setup.header(p + 1, count) : nullptr;
    const NodePtr footer = setup.footer ? setup.footer(p + 1, count) : nullptr;
    const double bodyTop = setup.margins.top() + headerHeight;
    const double footerTop = pageSize.height() - setup.margins.bottom() - footerHeight;
    // The fills and lines of the whole page, then its texts: nothing of one block overlaps
    // another, so the page looks as if each block were drawn whole in turn.
    for (const Layer layer : {Layer::fills, Layer::texts}) {
      const Context pass{ctx.device, ctx.shapes, layer, layer == Layer::texts ? &glyphs : nullptr};
      if (header) header->paint(pass, painter, QRectF(left, setup.margins.top(), width, headerHeight));
      for (const Piece& piece : pages[p]) paintPiece(pass, painter, piece, left, bodyTop, width);
      if (footer) footer->paint(pass, painter, QRectF(left, footerTop, width, footerHeight));
      glyphs.flush();
    }
  }
  if (!painter.end()) throw DocumentError("The PDF writer could not finish the document");
  buffer.close();
  return exact ? withExactPageBoxes(buffer.data(), writtenText, exactText) : buffer.data();
}

}  // namespace documents

#if defined(__ELF__)
// zlib's own entry, which the executable's definition stands in for in every library it
// loads (as the allocator's does): Qt's PDF writer reaches it for each page's stream.
// Outside a document, or for a level asked for by name, it is zlib's as it was.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
  using Init = int (*)(z_streamp, int, const char*, int);
  static const auto zlibsOwn = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit_"));
  if (!zlibsOwn) return Z_VERSION_ERROR;
  if (documents::t_writingDocument && level == Z_DEFAULT_COMPRESSION) level = Z_BEST_SPEED;
  return zlibsOwn(stream, level, version, streamSize);
}
#endif

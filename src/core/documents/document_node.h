#pragma once
// The vocabulary documents are described in: text runs, boxes, rows, columns, rules,
// gaps and tables. A document builds a tree of these nodes; the layer measures and
// paints it (pdf_document.h pages it). Every length is in points (1/72 inch), and no
// document places anything at a coordinate of its own.
//
//   const NodePtr total = box(row({flex(1, text("TOTAL", white)), natural(text(amount, white))}),
//                             {.padding = {10, 7, 10, 7}, .background = band, .radius = 4});
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace documents {

// A document that cannot be produced: a font that did not load, a block taller than a
// page, a writer that failed.
class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TextStyle {
  QString family{};
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  QColor color = Qt::black;

  [[nodiscard]] QFont font() const;
  [[nodiscard]] TextStyle withSize(double points) const;
  [[nodiscard]] TextStyle withBold(bool on = true) const;
  [[nodiscard]] TextStyle withItalic(bool on = true) const;
  [[nodiscard]] TextStyle withColor(QColor c) const;
};

struct Span {
  QString text;
  TextStyle style;
};

enum class Align { left, center, right };
enum class CrossAlign { top, center, stretch };

// A text of one style, as far as its shaping goes: its characters and its font.
struct ShapeKey {
  QString text;
  QString family;
  double size = 0;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};
inline size_t qHash(const ShapeKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.text, key.family, key.size, key.bold, key.italic);
}

// The texts of one document measured once each: a text met again in the same style (a
// status, a date, a price in every row) is drawn from the layout that measured it first.
// Belongs to one document, one thread and one device.
class TextShapes {
 public:
  struct Shape {
    double natural = 0;  // the widest line's advance
    // Shaped on lines as long as the text needs, left aligned, kept to be drawn.
    std::shared_ptr<const QTextLayout> layout;
  };
  [[nodiscard]] std::shared_ptr<const Shape>& operator[](const ShapeKey& key) { return m_shapes[key]; }

 private:
  QHash<ShapeKey, std::shared_ptr<const Shape>> m_shapes;
};

// Texts drawn one after another in one font and colour, written out as one: the PDF
// writer opens, colours and closes a text object for every drawing of glyphs, which in a
// table's row of cells was most of what it wrote besides the glyphs. Only consecutive
// texts join, so the page's text reads in the order it was drawn.
class GlyphBatch {
 public:
  explicit GlyphBatch(QPainter& painter) : m_painter(painter) {}
  GlyphBatch(const GlyphBatch&) = delete;
  GlyphBatch& operator=(const GlyphBatch&) = delete;
  // `layout` drawn at `at` in `color`, as QTextLayout::draw would place its glyphs.
  void add(const std::shared_ptr<const QTextLayout>& layout, QPointF at, const QColor& color);
  // Draws what is gathered; before anything else is drawn or the painter's state changes.
  void flush();

 private:
  struct Runs {
    std::shared_ptr<const QTextLayout> layout;  // held, so that its address is not reused
    QList<QGlyphRun> runs;
  };
  QPainter& m_painter;
  QHash<const QTextLayout*, Runs> m_runs;
  QRawFont m_font;
  QColor m_color;
  QList<quint32> m_indexes;
  QList<QPointF> m_positions;
};

// What one painting of a node draws. A page is drawn in two passes, its fills and lines
// first and its texts over them: the PDF writer then changes from filling to writing text
// twice a page rather than at every cell, each change a restore of its whole state.
enum class Layer { all, fills, texts };

// Measuring and painting share the device whose resolution the fonts are measured at,
// and the texts measured on it (none shared without `shapes`).
struct Context {
  QPaintDevice* device = nullptr;
  TextShapes* shapes = nullptr;
  Layer layer = Layer::all;
  GlyphBatch* glyphs = nullptr;  // where texts of one style go to be drawn; else drawn at once

  [[nodiscard]] bool drawsFills() const { return layer != Layer::texts; }
  [[nodiscard]] bool drawsTexts() const { return layer != Layer::fills; }
};

class Node;
using NodePtr = std::shared_ptr<const Node>;

// The pieces of a node that may break between pages: a head that repeats at the top of
// every part, the rows that are dealt out over the pages, and a frame drawn round each
// part on its page.
struct Flow {
  NodePtr head;  // may be null
  std::vector<NodePtr> rows;
  double frameWidth = 0;
  QColor frameColor;
  double frameRadius = 0;
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  virtual ~Node() = default;
  // The width the content takes when nothing wraps.
  [[nodiscard]] virtual double naturalWidth(const Context& ctx) const = 0;
  [[nodiscard]] virtual double height(const Context& ctx, double width) const = 0;
  virtual void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const = 0;

  // This node placed at its natural width by `align`, never wider than it is given plus
  // `overhang`: how far it may stand out into room around it (a table cell's padding).
  // Text takes the alignment itself, so that its wrapped lines follow it too.
  [[nodiscard]] virtual NodePtr aligned(Align align, double overhang = 0) const;
  // A node that may break between pages describes its pieces; others give none.
  [[nodiscard]] virtual const Flow* flow() const { return nullptr; }
  // A gap that would open a page is dropped there.
  [[nodiscard]] virtual bool dropsAtPageTop() const { return false; }
  // A title stays on the page of what follows it.
  [[nodiscard]] virtual bool keepsWithNext() const { return false; }
};

// Text that fits on one line stays on one line; longer text breaks between words, and a
// word too long for a line breaks where it must.
struct TextOptions {
  Align align = Align::left;
  // How far a line may stand out beyond the width before the text wraps or a word
  // breaks: a short figure in a narrow column keeps to one line, running into the
  // cell's padding.
  double overhang = 0;
  // With a positive limit the text takes at most that many lines, the last one cut
  // with an ellipsis when `elide` is on (else simply cut).
  int maxLines = 0;
  bool elide = true;
};

[[nodiscard]] NodePtr text(const QString& content, const TextStyle& style, TextOptions options = {});
// Several styles in one paragraph: "Date:  " in grey bold followed by the date.
[[nodiscard]] NodePtr spans(std::vector<Span> runs, TextOptions options = {});

// Empty room of a height.
[[nodiscard]] NodePtr gap(double height);

// A horizontal line across the width, centred in a band (the line's own thickness when
// the band is not given).
[[nodiscard]] NodePtr rule(double thickness, QColor color, double band = 0);

struct BoxStyle {
  QMarginsF padding{};  // left, top, right, bottom
  QColor background{};  // none when invalid
  double radius = 0;
  double borderWidth = 0;
  QColor borderColor{};
  double bottomRule = 0;  // a line along the bottom edge (table rows)
  QColor bottomRuleColor{};
  std::optional<double> width{};  // a fixed width; else the box fills what it is given
};
[[nodiscard]] NodePtr box(NodePtr child, BoxStyle style);

// Children one under the other, each filling the width.
[[nodiscard]] NodePtr column(std::vector<NodePtr> children);

// How a child of a row takes its width: fixed points, a share of what the fixed and
// natural children leave, or its natural width (shrunk when the row is too narrow).
struct RowItem {
  enum class Sizing { fixed, flex, natural };
  Sizing sizing;
  double value;
  NodePtr node;
};
[[nodiscard]] RowItem fixed(double width, NodePtr node);
[[nodiscard]] RowItem flex(double share, NodePtr node);
[[nodiscard]] RowItem natural(NodePtr node);

struct RowOptions {
  double spacing = 0;  // between neighbours
  CrossAlign cross = CrossAlign::top;
};
// Children side by side. With no flexible child the room left over goes between the
// children, so a first and a last child sit at the two edges.
[[nodiscard]] NodePtr row(std::vector<RowItem> items, RowOptions options = {});

struct TableColumn {
  RowItem::Sizing sizing = RowItem::Sizing::flex;  // fixed or flex
  double value = 1;
  Align align = Align::left;
};

struct TableStyle {
  QColor headBackground{};  // none when invalid
  QMarginsF headPadding{};
  QMarginsF cellPadding{};
  QColor evenRow = Qt::white;  // rows counted from 0
  QColor oddRow = Qt::white;
  double rowRule = 0;
  QColor rowRuleColor{};
  double frameWidth = 0;
  QColor frameColor{};
  double frameRadius = 0;
};
// A table whose head row repeats at the top of every page it continues on. Cells are
// placed by their column's alignment and centred in their row's height.
[[nodiscard]] NodePtr table(std::vector<TableColumn> columns, std::vector<NodePtr> head,
                            std::vector<std::vector<NodePtr>> rows, const TableStyle& style);

// The same node, kept on one page with what follows it.
[[nodiscard]] NodePtr keepWithNext(NodePtr node);

// The height of a flow's head and rows `first` to `last` (exclusive), and their painting
// with the head on top and the frame round them: how a page shows its part of a table.
[[nodiscard]] double flowHeight(const Context& ctx, const Flow& flow, double width, size_t first, size_t last);
void paintFlow(const Context& ctx, QPainter& painter, const QRectF& rect, const Flow& flow, size_t first,
               size_t last);

}  // namespace documents

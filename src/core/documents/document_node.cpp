#include "core/documents/document_node.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace documents {

QFont TextStyle::font() const {
  QFont f;
  f.setFamilies({family});
  f.setPointSizeF(size);
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  f.setItalic(italic);
  // Glyph positions as the font designs them, not snapped to a screen's pixels.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

TextStyle TextStyle::withSize(double points) const {
  TextStyle s = *this;
  s.size = points;
  return s;
}

TextStyle TextStyle::withBold(bool on) const {
  TextStyle s = *this;
  s.bold = on;
  return s;
}

TextStyle TextStyle::withItalic(bool on) const {
  TextStyle s = *this;
  s.italic = on;
  return s;
}

TextStyle TextStyle::withColor(QColor c) const {
  TextStyle s = *this;
  s.color = c;
  return s;
}

namespace {

constexpr double kUnbounded = 1e6;
// A hair more than a text's advance is its natural width, so that laying it out at
// exactly that width never breaks the line on a rounding difference.
constexpr double kBreakSlack = 0.01;

class AlignedNode final : public Node {
 public:
  AlignedNode(NodePtr child, Align align, double overhang)
      : m_child(std::move(child)), m_align(align), m_overhang(overhang) {}
  double naturalWidth(const Context& ctx) const override { return m_child->naturalWidth(ctx); }
  double height(const Context& ctx, double width) const override { return m_child->height(ctx, widthIn(ctx, width)); }
  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    const double w = widthIn(ctx, rect.width());
    double x = rect.left();
    if (m_align == Align::center) x += (rect.width() - w) / 2;
    if (m_align == Align::right) x += rect.width() - w;
    m_child->paint(ctx, painter, QRectF(x, rect.top(), w, rect.height()));
  }

 private:
  double widthIn(const Context& ctx, double width) const {
    return std::min(width + m_overhang, m_child->naturalWidth(ctx));
  }

  NodePtr m_child;
  Align m_align;
  double m_overhang;
};

Qt::Alignment qtAlignment(Align a) {
  switch (a) {
    case Align::center: return Qt::AlignHCenter;
    case Align::right: return Qt::AlignRight;
    case Align::left: break;
  }
  return Qt::AlignLeft;
}

// Where QTextLayout starts a line of `advance` points in a line `width` wide, worked in
// 64ths of a point with the width truncated as the layout works it: a line drawn from
// its measuring layout then stands exactly where a layout at the width would put it.
double lineOffset(Align align, double width, double advance) {
  if (align == Align::left) return 0;
  const int free = static_cast<int>(width * 64) - static_cast<int>(std::lround(advance * 64));
  return (align == Align::right ? free : free / 2) / 64.0;
}

class TextNode final : public Node {
 public:
  // The runs and their characters, shared by the text and its aligned copies.
  struct Content {
    explicit Content(std::vector<Span> runs) : spans(std::move(runs)) {
      for (const Span& s : spans) text += s.text;
      // A line break typed into a description or note starts a new line, as it did
      // where it was typed.
      text.replace(u'\n', QChar::LineSeparator);
    }
    std::vector<Span> spans;
    QString text;
  };

  TextNode(std::shared_ptr<const Content> content, TextOptions options)
      : m_content(std::move(content)), m_options(options) {}

  double naturalWidth(const Context& ctx) const override { return measured(ctx).natural + kBreakSlack; }

  double height(const Context& ctx, double width) const override { return laidOut(ctx, width).height; }

  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    if (!ctx.drawsTexts()) return;
    const Laid& laid = laidOut(ctx, rect.width());
    const QPointF at = rect.topLeft() + QPointF(laid.x, 0);
    // Only a text of one line joins others: the glyphs of a wrapped line's runs do not
    // always stand where the layout draws them.
    if (oneStyle() && ctx.glyphs && laid.layout->lineCount() == 1) {
      ctx.glyphs->add(laid.layout, at, m_content->spans.front().style.color);
      return;
    }
    if (ctx.glyphs) ctx.glyphs->flush();
    if (!oneStyle()) {
      laid.layout->draw(&painter, at);
      return;
    }
    // Text of one style carries no formats: it takes the colour from the pen, as a
    // format's colour would have given it. The pen is left so, as the next text most
    // often wants it; whatever strokes a line sets a pen of its own. The pen is not
    // cosmetic (its width is never used, text is filled): the PDF writer then moves the
    // page once for a run of texts instead of once in every text.
    painter.setPen(QPen(m_content->spans.front().style.color, 1));
    laid.layout->draw(&painter, at);
  }

  NodePtr aligned(Align align, double overhang) const override {
    TextOptions options = m_options;
    options.align = align;
    options.overhang = overhang;
    return std::make_shared<TextNode>(m_content, options);
  }

 private:
  struct Laid {
    double width = -1;
    double height = 0;
    double x = 0;  // how far the layout is drawn in from the left
    std::shared_ptr<const QTextLayout> layout;
  };

  bool oneStyle() const { return m_content->spans.size() <= 1; }

  QFont baseFont() const { return m_content->spans.empty() ? QFont() : m_content->spans.front().style.font(); }

  std::shared_ptr<QTextLayout> newLayout(const Context& ctx, const QString& content, Align align,
                                         QTextOption::WrapMode wrap) const {
    auto layout = std::make_shared<QTextLayout>(content, baseFont(), ctx.device);
    if (!oneStyle()) layout->setFormats(formats(content.size()));
    QTextOption option(qtAlignment(align));
    option.setWrapMode(wrap);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after the layout ends, for drawing.
    layout->setCacheEnabled(true);
    return layout;
  }

  const TextShapes::Shape& measured(const Context& ctx) const {
    if (m_measured) return *m_measured;
    // Texts of several styles are few (a label and its value) and each is shaped alone.
    if (!ctx.shapes || !oneStyle() || m_content->spans.empty()) {
      m_measured = measure(ctx);
      return *m_measured;
    }
    const TextStyle& style = m_content->spans.front().style;
    std::shared_ptr<const TextShapes::Shape>& shared =
        (*ctx.shapes)[{m_content->text, style.family, style.size, style.bold, style.italic}];
    if (!shared) shared = measure(ctx);
    m_measured = shared;
    return *m_measured;
  }

  std::shared_ptr<const TextShapes::Shape> measure(const Context& ctx) const {
    std::shared_ptr<QTextLayout> layout = newLayout(ctx, m_content->text, Align::left, QTextOption::NoWrap);
    layout->beginLayout();
    double widest = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(kUnbounded);
      widest = std::max(widest, line.naturalTextWidth());
    }
    layout->endLayout();
    return std::make_shared<const TextShapes::Shape>(TextShapes::Shape{widest, std::move(layout)});
  }

  QList<QTextLayout::FormatRange> formats(qsizetype length) const {
    QList<QTextLayout::FormatRange> ranges;
    qsizetype start = 0;
    for (size_t i = 0; i < m_content->spans.size() && start < length; ++i) {
      const Span& s = m_content->spans[i];
      // The last span reaches the end, which covers an ellipsis put in place of a cut.
      const qsizetype end = i + 1 == m_content->spans.size() ? length : std::min(length, start + s.text.size());
      QTextCharFormat format;
      format.setFont(s.style.font(), QTextCharFormat::FontPropertiesAll);
      format.setForeground(s.style.color);
      ranges.append({static_cast<int>(start), static_cast<int>(end - start), format});
      start = end;
    }
    return ranges;
  }

  // Lays `content` out at `width`; returns the start of the last line taken when the
  // line limit left text over, else -1.
  qsizetype layOut(const Context& ctx, const QString& content, double width, Laid& out) const {
    const double room = width + m_options.overhang;
    qsizetype cut = layOut(ctx, content, width, naturalWidth(ctx) <= room ? QTextOption::NoWrap : QTextOption::WordWrap, out);
    for (int i = 0; i < out.layout->lineCount(); ++i) {
      if (out.layout->lineAt(i).naturalTextWidth() > room) {
        cut = layOut(ctx, content, width, QTextOption::WrapAtWordBoundaryOrAnywhere, out);
        break;
      }
    }
    return cut;
  }

  qsizetype layOut(const Context& ctx, const QString& content, double width, QTextOption::WrapMode wrap,
                   Laid& out) const {
    std::shared_ptr<QTextLayout> layout = newLayout(ctx, content, m_options.align, wrap);
    layout->beginLayout();
    double y = 0;
    int lines = 0;
    qsizetype lastStart = 0;
    qsizetype end = 0;
    for (;;) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
      lastStart = line.textStart();
      end = line.textStart() + line.textLength();
      if (m_options.maxLines > 0 && ++lines == m_options.maxLines) break;
    }
    layout->endLayout();
    out.layout = std::move(layout);
    out.width = width;
    out.height = y;
    out.x = 0;
    return end < content.size() ? lastStart : -1;
  }

  const Laid& laidOut(const Context& ctx, double width) const {
    width = std::max(width, 1.0);
    if (m_laid.width == width) return m_laid;
    const TextShapes::Shape& m = measured(ctx);
    // One line that fits is drawn from the layout that measured it, moved to where the
    // alignment puts it in the width: at any width it would break nowhere.
    if (naturalWidth(ctx) <= width + m_options.overhang && m.layout->lineCount() == 1) {
      const QTextLine line = m.layout->lineAt(0);
      m_laid = {width, line.height(), lineOffset(m_options.align, width, line.horizontalAdvance()), m.layout};
      return m_laid;
    }
    const qsizetype cut = layOut(ctx, m_content->text, width, m_laid);
    if (cut >= 0 && m_options.elide) {
      const Span& last = m_content->spans.back();
      const QFontMetricsF metrics(last.style.font(), ctx.device);
      const QString tail = metrics.elidedText(m_content->text.mid(cut), Qt::ElideRight, width);
      layOut(ctx, m_content->text.left(cut) + tail, width, m_laid);
    }
    return m_laid;
  }

  std::shared_ptr<const Content> m_content;
  TextOptions m_options;
  mutable std::shared_ptr<const TextShapes::Shape> m_measured;
  mutable Laid m_laid;
};

class GapNode final : public Node {
 public:
  explicit GapNode(double h) : m_height(h) {}
  double naturalWidth(const Context&) const override { return 0; }
  double height(const Context&, double) const override { return m_height; }
  void paint(const Context&, QPainter&, const QRectF&) const override {}
  bool dropsAtPageTop() const override { return true; }

 private:
  double m_height;
};

class RuleNode final : public Node {
 public:
  RuleNode(double thickness, QColor color, double band)
      : m_thickness(thickness), m_color(color), m_band(std::max(band, thickness)) {}
  double naturalWidth(const Context&) const override { return 0; }
  double height(const Context&, double) const override { return m_band; }
  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    if (!ctx.drawsFills()) return;
    const double top = rect.top() + (m_band - m_thickness) / 2;
    painter.fillRect(QRectF(rect.left(), top, rect.width(), m_thickness), m_color);
  }

 private:
  double m_thickness;
  QColor m_color;
  double m_band;
};

class BoxNode final : public Node {
 public:
  BoxNode(NodePtr child, BoxStyle style) : m_child(std::move(child)), m_style(std::move(style)) {}

  double naturalWidth(const Context& ctx) const override {
    if (m_style.width) return *m_style.width;
    return m_child->naturalWidth(ctx) + horizontalInsets();
  }

  double height(const Context& ctx, double width) const override {
    const double inner = std::max(0.0, outerWidth(width) - horizontalInsets());
    return m_child->height(ctx, inner) + m_style.padding.top() + m_style.padding.bottom() +
           2 * m_style.borderWidth;
  }

  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    const QRectF outer(rect.topLeft(), QSizeF(outerWidth(rect.width()), rect.height()));
    if (ctx.drawsFills()) paintFills(painter, outer);
    const double b = m_style.borderWidth;
    const QRectF inner = outer.adjusted(m_style.padding.left() + b, m_style.padding.top() + b,
                                        -(m_style.padding.right() + b), -(m_style.padding.bottom() + b));
    m_child->paint(ctx, painter, inner);
  }

 private:
  void paintFills(QPainter& painter, const QRectF& outer) const {
    const double r = m_style.radius;
    if (m_style.background.isValid()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(m_style.background);
      if (r > 0) {
        painter.drawRoundedRect(outer, r, r);
      } else {
        painter.drawRect(outer);
      }
    }
    if (m_style.bottomRule > 0) {
      painter.fillRect(QRectF(outer.left(), outer.bottom() - m_style.bottomRule, outer.width(), m_style.bottomRule),
                       m_style.bottomRuleColor);
    }
    if (m_style.borderWidth > 0) {
      const double half = m_style.borderWidth / 2;
      painter.setPen(QPen(m_style.borderColor, m_style.borderWidth));
      painter.setBrush(Qt::NoBrush);
      const QRectF edge = outer.adjusted(half, half, -half, -half);
      if (r > 0) {
        painter.drawRoundedRect(edge, std::max(0.0, r - half), std::max(0.0, r - half));
      } else {
        painter.drawRect(edge);
      }
    }
  }

  double horizontalInsets() const {
    return m_style.padding.left() + m_style.padding.right() + 2 * m_style.borderWidth;
  }
  double outerWidth(double given) const { return m_style.width ? *m_style.width : given; }

  NodePtr m_child;
  BoxStyle m_style;
};

class ColumnNode final : public Node {
 public:
  explicit ColumnNode(std::vector<NodePtr> children) : m_children(std::move(children)) {}
  double naturalWidth(const Context& ctx) const override {
    double w = 0;
    for (const NodePtr& c : m_children) w = std::max(w, c->naturalWidth(ctx));
    return w;
  }
  double height(const Context& ctx, double width) const override {
    double h = 0;
    for (const NodePtr& c : m_children) h += c->height(ctx, width);
    return h;
  }
  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    double y = rect.top();
    for (const NodePtr& c : m_children) {
      const double h = c->height(ctx, rect.width());
      c->paint(ctx, painter, QRectF(rect.left(), y, rect.width(), h));
      y += h;
    }
  }

 private:
  std::vector<NodePtr> m_children;
};

class RowNode final : public Node {
 public:
  RowNode(std::vector<RowItem> items, RowOptions options) : m_items(std::move(items)), m_options(options) {}

  double naturalWidth(const Context& ctx) const override {
    double w = spacingTotal();
    for (const RowItem& item : m_items) {
      w += item.sizing == RowItem::Sizing::fixed ? item.value : item.node->naturalWidth(ctx);
    }
    return w;
  }

  double height(const Context& ctx, double width) const override {
    const Placement& p = place(ctx, width);
    if (p.height < 0) {
      p.height = 0;
      for (size_t i = 0; i < m_items.size(); ++i) {
        p.height = std::max(p.height, m_items[i].node->height(ctx, p.widths[i]));
      }
    }
    return p.height;
  }

  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    const Placement& p = place(ctx, rect.width());
    for (size_t i = 0; i < m_items.size(); ++i) {
      const double w = p.widths[i];
      double top = rect.top();
      double h = rect.height();
      if (m_options.cross != CrossAlign::stretch) {
        h = m_items[i].node->height(ctx, w);
        if (m_options.cross == CrossAlign::center) top += (rect.height() - h) / 2;
      }
      m_items[i].node->paint(ctx, painter, QRectF(rect.left() + p.xs[i], top, w, h));
    }
  }

 private:
  // Where the children stand at one width, kept: a row is measured for its page, again
  // with its part of a table, and painted at the same width.
  struct Placement {
    double width = -1;
    std::vector<double> xs;
    std::vector<double> widths;
    mutable double height = -1;  // measured when first asked
  };

  double spacingTotal() const { return m_items.empty() ? 0 : m_options.spacing * double(m_items.size() - 1); }

  const Placement& place(const Context& ctx, double width) const {
    if (m_placed.width == width) return m_placed;
    const size_t n = m_items.size();
    Placement& p = m_placed;
    p.width = width;
    p.height = -1;
    p.xs.assign(n, 0);
    p.widths.assign(n, 0);
    double fixedSum = 0;
    double naturalSum = 0;
    double flexSum = 0;
    for (size_t i = 0; i < n; ++i) {
      const RowItem& item = m_items[i];
      switch (item.sizing) {
        case RowItem::Sizing::fixed:
          p.widths[i] = item.value;
          fixedSum += item.value;
          break;
        case RowItem::Sizing::natural:
          p.widths[i] = item.node->naturalWidth(ctx);
          naturalSum += p.widths[i];
          break;
        case RowItem::Sizing::flex: flexSum += item.value; break;
      }
    }
    const double free = std::max(0.0, width - fixedSum - spacingTotal());
    // Natural children give way when they do not fit beside the fixed ones.
    if (naturalSum > free) {
      const double scale = naturalSum > 0 ? free / naturalSum : 0;
      for (size_t i = 0; i < n; ++i) {
        if (m_items[i].sizing == RowItem::Sizing::natural) p.widths[i] *= scale;
      }
      naturalSum = free;
    }
    const double left = free - naturalSum;
    double between = m_options.spacing;
    if (flexSum > 0) {
      for (size_t i = 0; i < n; ++i) {
        if (m_items[i].sizing == RowItem::Sizing::flex) p.widths[i] = left * m_items[i].value / flexSum;
      }
    } else if (n > 1) {
      between += left / double(n - 1);
    }
    double x = 0;
    for (size_t i = 0; i < n; ++i) {
      p.xs[i] = x;
      x += p.widths[i] + between;
    }
    return p;
  }

  std::vector<RowItem> m_items;
  RowOptions m_options;
  mutable Placement m_placed;
};

class TableNode final : public Node {
 public:
  explicit TableNode(Flow flow) : m_flow(std::move(flow)) {}
  double naturalWidth(const Context& ctx) const override {
    double w = m_flow.head ? m_flow.head->naturalWidth(ctx) : 0;
    for (const NodePtr& r : m_flow.rows) w = std::max(w, r->naturalWidth(ctx));
    return w;
  }
  double height(const Context& ctx, double width) const override {
    return flowHeight(ctx, m_flow, width, 0, m_flow.rows.size());
  }
  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    paintFlow(ctx, painter, rect, m_flow, 0, m_flow.rows.size());
  }
  const Flow* flow() const override { return &m_flow; }

 private:
  Flow m_flow;
};

class KeptNode final : public Node {
 public:
  explicit KeptNode(NodePtr inner) : m_inner(std::move(inner)) {}
  double naturalWidth(const Context& ctx) const override { return m_inner->naturalWidth(ctx); }
  double height(const Context& ctx, double width) const override { return m_inner->height(ctx, width); }
  void paint(const Context& ctx, QPainter& painter, const QRectF& rect) const override {
    m_inner->paint(ctx, painter, rect);
  }
  const Flow* flow() const override { return m_inner->flow(); }
  bool keepsWithNext() const override { return true; }

 private:
  NodePtr m_inner;
};

}  // namespace

void GlyphBatch::add(const std::shared_ptr<const QTextLayout>& layout, QPointF at, const QColor& color) {
  Runs& laid = m_runs[layout.get()];
  if (!laid.layout) laid = {layout, layout->glyphRuns()};
  for (const QGlyphRun& run : laid.runs) {
    if (run.rawFont() != m_font || color != m_color) {
      flush();
      m_font = run.rawFont();
      m_color = color;
    }
    m_indexes.append(run.glyphIndexes());
    for (const QPointF& p : run.positions()) m_positions.append(p + at);
  }
}

void GlyphBatch::flush() {
  if (m_indexes.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(m_font);
  run.setGlyphIndexes(m_indexes);
  run.setPositions(m_positions);
  // As TextNode::paint sets it: a text takes its colour from the pen.
  m_painter.setPen(QPen(m_color, 1));
  m_painter.drawGlyphRun(QPointF(), run);
  m_indexes.clear();
  m_positions.clear();
}

NodePtr Node::aligned(Align align, double overhang) const {
  return std::make_shared<AlignedNode>(shared_from_this(), align, overhang);
}

NodePtr text(const QString& content, const TextStyle& style, TextOptions options) {
  return std::make_shared<TextNode>(std::make_shared<const TextNode::Content>(std::vector<Span>{{content, style}}),
                                    options);
}

NodePtr spans(std::vector<Span> runs, TextOptions options) {
  return std::make_shared<TextNode>(std::make_shared<const TextNode::Content>(std::move(runs)), options);
}

NodePtr gap(double height) { return std::make_shared<GapNode>(height); }

NodePtr rule(double thickness, QColor color, double band) {
  return std::make_shared<RuleNode>(thickness, color, band);
}

NodePtr box(NodePtr child, BoxStyle style) { return std::make_shared<BoxNode>(std::move(child), std::move(style)); }

NodePtr column(std::vector<NodePtr> children) { return std::make_shared<ColumnNode>(std::move(children)); }

RowItem fixed(double width, NodePtr node) { return {RowItem::Sizing::fixed, width, std::move(node)}; }
RowItem flex(double share, NodePtr node) { return {RowItem::Sizing::flex, share, std::move(node)}; }
RowItem natural(NodePtr node) { return {RowItem::Sizing::natural, 0, std::move(node)}; }

NodePtr row(std::vector<RowItem> items, RowOptions options) {
  return std::make_shared<RowNode>(std::move(items), options);
}

NodePtr table(std::vector<TableColumn> columns, std::vector<NodePtr> head, std::vector<std::vector<NodePtr>> rows,
              const TableStyle& style) {
  // A cell node given again in the same column (a status, a price shared by the rows that
  // show it) is placed once: its rows share the placed node and what it measured. The
  // given node is held with it, so that its address stays its own.
  QHash<std::pair<size_t, const Node*>, std::pair<NodePtr, NodePtr>> placed;
  const auto line = [&](std::vector<NodePtr> cells, const QMarginsF& padding, BoxStyle rowStyle) {
    std::vector<RowItem> items;
    items.reserve(columns.size());
    for (size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
      const TableColumn& c = columns[i];
      std::pair<NodePtr, NodePtr>& known = placed[{i, cells[i].get()}];
      if (!known.second) {
        // What stands out of a cell runs into its padding on the side its alignment leaves.
        const double overhang = c.align == Align::left    ? padding.right()
                                : c.align == Align::right ? padding.left()
                                                          : 2 * std::min(padding.left(), padding.right());
        known = {cells[i], box(cells[i]->aligned(c.align, overhang), {.padding = padding})};
      }
      items.push_back({c.sizing, c.value, known.second});
    }
    return box(row(std::move(items), {.cross = CrossAlign::center}), std::move(rowStyle));
  };
  Flow flow;
  flow.frameWidth = style.frameWidth;
  flow.frameColor = style.frameColor;
  flow.frameRadius = style.frameRadius;
  if (!head.empty()) flow.head = line(std::move(head), style.headPadding, {.background = style.headBackground});
  placed.clear();  // the head's cells have the head's padding
  flow.rows.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    flow.rows.push_back(line(std::move(rows[i]), style.cellPadding,
                             {.background = i % 2 == 0 ? style.evenRow : style.oddRow,
                              .bottomRule = style.rowRule,
                              .bottomRuleColor = style.rowRuleColor}));
  }
  return std::make_shared<TableNode>(std::move(flow));
}

NodePtr keepWithNext(NodePtr node) { return std::make_shared<KeptNode>(std::move(node)); }

double flowHeight(const Context& ctx, const Flow& flow, double width, size_t first, size_t last) {
  double h = flow.head ? flow.head->height(ctx, width) : 0;
  for (size_t i = first; i < last; ++i) h += flow.rows[i]->height(ctx, width);
  return h;
}

void paintFlow(const Context& ctx, QPainter& painter, const QRectF& rect, const Flow& flow, size_t first,
               size_t last) {
  const double total = flowHeight(ctx, flow, rect.width(), first, last);
  const QRectF area(rect.topLeft(), QSizeF(rect.width(), total));
  // What was gathered before is drawn outside the frame's clip, the rows' texts inside it.
  if (ctx.glyphs) ctx.glyphs->flush();
  painter.save();
  if (flow.frameRadius > 0) {
    // Row backgrounds stay inside the rounded frame.
    QPainterPath corners;
    corners.addRoundedRect(area, flow.frameRadius, flow.frameRadius);
    painter.setClipPath(corners, Qt::IntersectClip);
  }
  double y = area.top();
  const auto paintPiece = [&](const NodePtr& piece) {
    const double h = piece->height(ctx, area.width());
    piece->paint(ctx, painter, QRectF(area.left(), y, area.width(), h));
    y += h;
  };
  if (flow.head) paintPiece(flow.head);
  for (size_t i = first; i < last; ++i) paintPiece(flow.rows[i]);
  if (ctx.glyphs) ctx.glyphs->flush();
  painter.restore();
  if (flow.frameWidth > 0 && ctx.drawsFills()) {
    const double half = flow.frameWidth / 2;
    painter.setPen(QPen(flow.frameColor, flow.frameWidth));
    painter.setBrush(Qt::NoBrush);
    const double r = std::max(0.0, flow.frameRadius - half);
    painter.drawRoundedRect(area.adjusted(half, half, -half, -half), r, r);
  }
}

}  // namespace documents

/*
 * Checks what widgets and item delegates really draw by painting them on a device that keeps the
 * texts and their boxes instead of pixels. QPainter feeds the engine, which turns each text into a
 * Drawn entry, and the check functions compare those entries with the expected text and bounds.
 * The money label check paints nothing and asks each label for its current fit. Checks that return
 * a string give an empty one on success and a description of the first problem otherwise.
 */
#include "support/painted_text.h"

#include "shared/widgets/money_text.h"

#include <QAbstractItemView>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextItem>

namespace paintedtext {

class Recorder::Engine : public QPaintEngine {
 public:
  // Claiming all features keeps QPainter from emulating missing ones with other shapes, which
  // would lose the texts.
  Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override {
    // Only the transform starts afresh: the texts of an earlier painting on the same recorder stay
    // in the list.
    m_transform = QTransform();
    return true;
  }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    // The state holds valid values just for what its dirty flags name, so the transform is kept
    // for the texts that follow.
    if (state.state() & QPaintEngine::DirtyTransform) m_transform = state.transform();
  }
  // Only the texts count; every other shape is let go.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    // The position given is on the baseline. At (10, 30) with ascent 12, descent 4 and width 50,
    // the box starts at (10, 18) and measures 50 by 16, before the transform maps it to device
    // coordinates.
    const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
    drawn.append({item.text(), m_transform.mapRect(box), item.font()});
  }
  [[nodiscard]] Type type() const override { return QPaintEngine::User; }

  QList<Drawn> drawn;

 private:
  QTransform m_transform;
};

Recorder::Recorder(QSize size) : m_size(size), m_engine(std::make_unique<Engine>()) {}
// Defined here because destroying the owned engine needs its complete type.
Recorder::~Recorder() = default;
QPaintEngine* Recorder::paintEngine() const { return m_engine.get(); }
const QList<Drawn>& Recorder::drawn() const { return m_engine->drawn; }

int Recorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    // This is 25.4 mm per inch at 96 dots per inch in whole numbers: 960 pixels give 254 mm. It
    // has to agree with the resolution reported below, by which a 12 point font comes out 16
    // pixels high.
    case PdmWidthMM: return m_size.width() * 254 / 960;
    case PdmHeightMM: return m_size.height() * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
  }
}

namespace {

void paintOn(QPaintDevice* device, QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view->viewport());
  // initFrom() sets the whole viewport as the rectangle. The row's own is in viewport coordinates,
  // which is why the callers make their devices as large as the viewport.
  option.rect = view->visualRect(index);
  option.font = view->font();
  option.fontMetrics = view->fontMetrics();
  option.widget = view;
  // Replaces the state taken from the viewport, so that focus or the mouse being over it cannot
  // change the picture.
  option.state = QStyle::State_Enabled;
  QPainter painter(device);
  view->itemDelegate()->paint(&painter, option, index);
}

}  // namespace

QList<Drawn> paintRow(QAbstractItemView* view, const QModelIndex& index) {
  Recorder recorder(view->viewport()->size());
  paintOn(&recorder, view, index);
  return recorder.drawn();
}

QImage rowPicture(QAbstractItemView* view, const QModelIndex& index, const QColor& background) {
  QImage picture(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  // A new image has undefined pixels, and the delegate need not cover them all.
  picture.fill(background);
  paintOn(&picture, view, index);
  return picture;
}

// The figure counts as whole when drawn as one text or as its two lines in consecutive texts. The
// first such match is checked against the bounds and then against all other texts that are not
// blank, so a second copy of the figure on top of it is reported too.
QString checkWhole(const QList<Drawn>& drawn, const QString& figure, const QRectF& bounds) {
  QStringList seen;
  for (const Drawn& d : drawn) seen << QStringLiteral("\"%1\"").arg(d.text);
  const QString shown = QStringLiteral(" (drew %1)").arg(seen.join(QStringLiteral(", ")));
  const QStringList lines = moneytext::twoLines(figure);
  QList<qsizetype> at;
  for (qsizetype i = 0; i < drawn.size() && at.isEmpty(); ++i) {
    if (drawn[i].text == figure) at = {i};
    else if (lines.size() == 2 && i + 1 < drawn.size() && drawn[i].text == lines[0] && drawn[i + 1].text == lines[1])
      at = {i, i + 1};
  }
  if (at.isEmpty()) return QStringLiteral("\"%1\" is not drawn whole").arg(figure) + shown;
  for (qsizetype i : at) {
    // Glyphs may overhang their advance by a pixel.
    if (!bounds.adjusted(-1, -1, 1, 1).contains(drawn[i].box))
      return QStringLiteral("\"%1\" leaves its card").arg(figure) + shown;
    for (qsizetype j = 0; j < drawn.size(); ++j) {
      if (at.contains(j) || drawn[j].text.trimmed().isEmpty()) continue;
      // Both boxes shrink by a pixel on each side, so they must overlap by more than 2 pixels in
      // both directions to count. Boxes from 0 to 50 and from 48 to 80 still pass.
      if (drawn[i].box.adjusted(1, 1, -1, -1).intersects(drawn[j].box.adjusted(1, 1, -1, -1)))
        return QStringLiteral("\"%1\" is drawn over \"%2\"").arg(figure, drawn[j].text) + shown;
    }
  }
  return {};
}

QString checkLabelWhole(QWidget* label) {
  const auto* asLabel = qobject_cast<QLabel*>(label);
  if (!asLabel) return QStringLiteral("%1 is no label").arg(label->objectName());
  Recorder recorder(label->size());
  // Leaves out the window background; the recorded boxes are in the label's own coordinates.
  label->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
  QStringList texts;
  for (const Drawn& d : recorder.drawn()) {
    texts << d.text;
    if (!QRectF(label->rect()).adjusted(-1, -1, 1, 1).contains(d.box))
      return QStringLiteral("%1 draws \"%2\" beyond its %3 pixels").arg(label->objectName(), d.text).arg(label->width());
  }
  // Joining with spaces accepts a text wrapped between words, while an elided or clipped wording
  // differs and is reported.
  if (texts.join(QLatin1Char(' ')) != asLabel->text())
    return QStringLiteral("%1 draws \"%2\" for \"%3\"")
        .arg(label->objectName(), texts.join(QLatin1Char('|')), asLabel->text());
  return {};
}

QStringList cutMoneyLabels(QWidget* root) {
  QStringList cut;
  for (MoneyLabel* label : root->findChildren<MoneyLabel*>()) {
    // Visibility is judged relative to the root, so the root itself need not be on screen.
    if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
    const moneytext::Fit fit = label->currentFit();
    const QString what = label->objectName() + QStringLiteral(": ") + label->text();
    if (!fit.shown()) {
      // Withheld is right only when not even the floor's size fits.
      if (label->width() >= label->minimumSizeHint().width()) cut << what + QStringLiteral(" (withheld with room)");
      // A withheld label has no lines to compare or measure.
      continue;
    }
    if (fit.lines.join(QLatin1Char(' ')) != label->text()) cut << what + QStringLiteral(" (drawn otherwise)");
    if (fit.width() > label->contentsRect().width()) cut << what + QStringLiteral(" (wider than its label)");
    // Each widget around it clips it: it must lie across inside every one of them.
    for (QWidget* around = label->parentWidget(); around; around = around->parentWidget()) {
      const int left = label->mapTo(around, QPoint(0, 0)).x();
      // A label 120 wide at 90 inside a widget 200 wide ends at 210 and is cut. Only the nearest
      // widget that cuts it is named.
      if (left < 0 || left + label->width() > around->width()) {
        cut << what + QStringLiteral(" (cut by %1)").arg(around->objectName());
        break;
      }
      // Tested last, so that the root's own edges are checked before the climb stops.
      if (around == root) break;
    }
  }
  return cut;
}

}  // namespace paintedtext

/*
 * Paints a week of bars against a money axis and slides them from the old values to the new on one
 * progress number. setBars() keeps what is on screen as the start, swaps in the new bars and
 * starts a tween that changes m_progress and repaints; shownValue() and shownMaxY() blend start
 * and target by it. Geometry runs from plotArea() through barSlot() to barRect(), and barAt()
 * tests the same slots the painting uses, so pointer and picture agree. The mouse handlers keep
 * m_hovered, from which paintEvent() draws the value box.
 */
#include "shared/widgets/seven_day_bar_chart.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "shared/widgets/tween.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kTopInset = 8;  // room for the top value label, centred on its grid line
constexpr qreal kTipPaddingX = 10;
constexpr qreal kTipPaddingY = 6;
constexpr qreal kTipMargin = 8;
constexpr int kTipTextSize = 12;

SevenDays emptyDays() {
  const std::array<int, 0> none{};
  return sevenDayBars(
      clock_::now(), none, [](int) { return qint64(0); }, [](int) { return 0.0; });
}

// A rod with its top corners rounded; the radius shrinks for a bar lower or narrower than it.
QPainterPath roundedTopBar(const QRectF& r, qreal radius) {
  // A bar 2 high and 24 wide gets a radius of 2 instead of 6; without the limit the arcs would
  // reach below the bar's foot, or cross in a narrow bar.
  const qreal rr = std::min({radius, r.height(), r.width() / 2});
  QPainterPath path;
  path.moveTo(r.bottomLeft());
  path.lineTo(r.left(), r.top() + rr);
  path.arcTo(QRectF(r.left(), r.top(), 2 * rr, 2 * rr), 180, -90);
  path.lineTo(r.right() - rr, r.top());
  path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
  path.lineTo(r.bottomRight());
  path.closeSubpath();
  return path;
}

}  // namespace

double chartMaxY(const SevenDays& bars) {
  double top = 0;
  for (const DayBar& b : bars) top = std::max(top, b.value);
  return top > 0 ? top : 10000;
}

QList<double> axisValues(double maxY) {
  QList<double> values;
  // Written as a negation so that NaN is turned away along with zero and negatives.
  if (!(maxY > 0)) return values;
  // maxY * k / 5 rather than k steps of maxY / 5: the top label lands on maxY itself, where
  // adding steps can overshoot it by a rounding error and lose the label.
  for (int k = 1; k <= 5; ++k) values.append(maxY * k / 5);
  return values;
}

SevenDayBarChart::SevenDayBarChart(QWidget* parent) : SevenDayBarChart(Style{}, parent) {}

SevenDayBarChart::SevenDayBarChart(Style style, QWidget* parent) : QWidget(parent), m_style(style) {
  setObjectName(QStringLiteral("sevenDayBarChart"));
  // Without tracking, Qt sends move events only while a button is down, and pointing at a bar
  // would show nothing.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(m_style.height);
  m_bars = emptyDays();
  m_fromMaxY = chartMaxY(m_bars);
}

void SevenDayBarChart::setStyle(Style style) {
  m_style = style;
  setFixedHeight(m_style.height);
  updateGeometry();
  update();
}

void SevenDayBarChart::setBars(const SevenDays& bars) {
  // Must run before m_bars and m_progress change, since shownValue() reads both. A bar halfway
  // from 100 to 200 shows 150, and the next change starts from that 150 rather than jumping.
  for (int i = 0; i < 7; ++i) m_from[size_t(i)] = shownValue(i);
  m_fromMaxY = shownMaxY();
  m_bars = bars;
  stopTween(m_animation);
  m_progress = 0;
  m_animation = tween(
      this, 0, 1, kAnimation, QEasingCurve::Linear,
      [this](qreal p) {
        m_progress = p;
        update();
      },
      [this] { m_animation = nullptr; });
  update();
}

double SevenDayBarChart::shownValue(int bar) const {
  const double to = m_bars[size_t(bar)].value;
  return m_from[size_t(bar)] + (to - m_from[size_t(bar)]) * m_progress;
}

// The scale moves with the bars: going from a top of 10000 to 20000, halfway the chart is drawn
// against 15000, so a bar whose value stays the same shrinks smoothly.
double SevenDayBarChart::shownMaxY() const { return m_fromMaxY + (maxY() - m_fromMaxY) * m_progress; }

// Uses the final top, while paintEvent() labels the blended one, so the two can differ during an
// animation.
QStringList SevenDayBarChart::axisLabels() const {
  QStringList labels;
  for (double v : axisValues(maxY())) labels.append(Formatters::compactCurrency(v));
  return labels;
}

QStringList SevenDayBarChart::dayLabels() const {
  QStringList labels;
  for (const DayBar& b : m_bars) labels.append(b.label);
  return labels;
}

QString SevenDayBarChart::toolTipFor(int bar) const {
  if (bar < 0 || bar > 6) return {};
  return Formatters::compactCurrency(m_bars[size_t(bar)].value);
}

QSize SevenDayBarChart::sizeHint() const { return {kAxisLabelWidth + 7 * (m_style.barWidth + 16), m_style.height}; }

QSize SevenDayBarChart::minimumSizeHint() const { return {kAxisLabelWidth + 7 * 12, m_style.height}; }

QRectF SevenDayBarChart::plotArea() const {
  return QRectF(kAxisLabelWidth, kTopInset, std::max(0, width() - kAxisLabelWidth),
                std::max(0, height() - kTopInset - kDayLabelHeight));
}

QRectF SevenDayBarChart::barSlot(int bar) const {
  const QRectF plot = plotArea();
  // Bars keep their width while seven fit with room between them; a window too narrow
  // for that gets thinner bars rather than bars that overlap.
  const qreal barWidth = std::min<qreal>(m_style.barWidth, plot.width() / 7 * 0.75);
  // Seven bars leave eight equal gaps, the outer two included. A plot 328 wide with bars of 24 has
  // gaps of (328 - 168) / 8 = 20, so bars start 20, 64, 108 and so on from its left.
  const qreal gap = (plot.width() - 7 * barWidth) / 8;
  const qreal left = plot.left() + gap * (bar + 1) + barWidth * bar;
  return QRectF(left, plot.top(), barWidth, plot.height());
}

QRectF SevenDayBarChart::barRect(int bar) const {
  const QRectF slot = barSlot(bar);
  const double top = shownMaxY();
  const double share = top > 0 ? std::clamp(shownValue(bar) / top, 0.0, 1.0) : 0.0;
  const qreal h = slot.height() * share;
  return QRectF(slot.left(), slot.bottom() - h, slot.width(), h);
}

int SevenDayBarChart::barAt(const QPointF& point) const {
  const QRectF plot = plotArea();
  if (point.y() < 0 || point.y() > height() || point.x() < plot.left()) return -1;
  for (int i = 0; i < 7; ++i) {
    const QRectF slot = barSlot(i);
    // Each column takes half the gap on either side; a point on the shared border goes to the
    // earlier bar, and the outer halves of the two end gaps belong to none.
    const qreal gap = i < 6 ? barSlot(i + 1).left() - slot.right() : plot.right() - slot.right();
    if (point.x() >= slot.left() - gap / 2 && point.x() <= slot.right() + gap / 2) return i;
  }
  return -1;
}

void SevenDayBarChart::setHovered(int bar) {
  if (bar == m_hovered) return;
  m_hovered = bar;
  update();
}

void SevenDayBarChart::mouseMoveEvent(QMouseEvent* event) {
  setHovered(barAt(event->position()));
  QWidget::mouseMoveEvent(event);
}

void SevenDayBarChart::mousePressEvent(QMouseEvent* event) {
  setHovered(barAt(event->position()));
  QWidget::mousePressEvent(event);
}

void SevenDayBarChart::leaveEvent(QEvent* event) {
  setHovered(-1);
  QWidget::leaveEvent(event);
}

void SevenDayBarChart::paintEvent(QPaintEvent*) {
  const ThemeColors& c = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = plotArea();
  const double top = shownMaxY();

  // Grid lines at 0 and every fifth of the top, with their labels (none at 0).
  p.setFont(AppFonts::sized(font(), kAxisLabelSize, QFont::Medium));
  const QList<double> ticks = axisValues(top);
  const auto yOf = [&](double v) { return plot.bottom() - plot.height() * (top > 0 ? v / top : 0); };
  p.setPen(QPen(c.outline, 1));
  p.drawLine(QPointF(plot.left(), plot.bottom() - 0.5), QPointF(plot.right(), plot.bottom() - 0.5));
  for (double v : ticks) {
    // A 1 pixel line centred on a half pixel fills one row; on a whole number antialiasing would
    // smear it across two.
    const qreal y = std::round(yOf(v)) + 0.5;
    p.setPen(QPen(c.outline, 1));
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.setPen(c.mutedText);
    p.drawText(QRectF(0, y - 8, kAxisLabelWidth - kAxisLabelGap, 16), Qt::AlignRight | Qt::AlignVCenter,
               Formatters::compactCurrency(v));
  }

  // Bars and weekdays.
  p.setFont(AppFonts::sized(font(), m_style.dayLabelSize, QFont::Medium));
  for (int i = 0; i < 7; ++i) {
    const QRectF bar = barRect(i);
    if (bar.height() > 0) p.fillPath(roundedTopBar(bar, kBarRadius), AppColors::brandBlue);
    const QRectF slot = barSlot(i);
    p.setPen(c.mutedText);
    p.drawText(QRectF(slot.center().x() - 30, plot.bottom() + kDayLabelGap, 60, kDayLabelHeight - kDayLabelGap),
               Qt::AlignHCenter | Qt::AlignTop, m_bars[size_t(i)].label);
  }

  // The pointed-at bar's value above it, kept inside the chart.
  if (m_hovered >= 0) {
    // The text is the final value even while the bar is still moving, but the box follows the
    // bar's shown height.
    const QString text = toolTipFor(m_hovered);
    const QFont tipFont = AppFonts::sized(font(), kTipTextSize, QFont::Bold);
    p.setFont(tipFont);
    const QSizeF textSize = QFontMetricsF(tipFont).size(Qt::TextSingleLine, text);
    const QSizeF box(textSize.width() + 2 * kTipPaddingX, textSize.height() + 2 * kTipPaddingY);
    const QRectF bar = barRect(m_hovered);
    qreal x = bar.center().x() - box.width() / 2;
    qreal y = bar.top() - kTipMargin - box.height();
    // The inner max keeps the upper bound from falling below 0 in a narrow widget; std::clamp
    // needs its bounds in order.
    x = std::clamp<qreal>(x, 0, std::max<qreal>(0, width() - box.width()));
    // A bar that fills the plot leaves no room above, so the box stops at the widget's top edge
    // and overlaps the bar.
    y = std::max<qreal>(0, y);
    const QRectF tip(QPointF(x, y), box);
    const bool dark = AppTheme::current().isDark();
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? AppColors::darkStrongOutline : AppColors::withAlpha(AppColors::lightText, 0.88));
    p.drawRoundedRect(tip, 6, 6);
    p.setPen(AppColors::white);
    p.drawText(tip, Qt::AlignCenter, text);
  }
}

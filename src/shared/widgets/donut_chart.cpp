/*
 * Paints a ring of coloured sections and moves it from one set of values to the next. setSections
 * keeps the sweeps now on screen as the starting point, replaces the sections and starts a tween
 * that takes m_progress from 0 to 1. Each step asks for a repaint, and paintEvent gets its angles
 * from shownSweeps, which blends the kept sweeps with the target ones.
 */
#include "shared/widgets/donut_chart.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/tween.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The ring between the two radii from `start` through `sweep` degrees, clockwise from the
// top (Qt's angles run anticlockwise from three o'clock).
QPainterPath ringSegment(const QPointF& centre, qreal inner, qreal outer, qreal start, qreal sweep) {
  const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
  const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
  // Clockwise from the top becomes anticlockwise from three o'clock: a start of 90 gives 0 here,
  // and the outer arc then takes a negative sweep to run clockwise.
  const qreal qtStart = 90 - start;
  QPainterPath path;
  // A whole turn has no ends to join, so it is two circles, and the odd-even rule leaves the inner
  // one empty.
  if (sweep >= 360) {
    path.addEllipse(outerBox);
    path.addEllipse(innerBox);
    path.setFillRule(Qt::OddEvenFill);
    return path;
  }
  path.arcMoveTo(outerBox, qtStart);
  path.arcTo(outerBox, qtStart, -sweep);
  // The inner arc runs back the other way; arcTo adds the straight edge that joins it to the outer
  // one.
  path.arcTo(innerBox, qtStart - sweep, sweep);
  path.closeSubpath();
  return path;
}

// A strip `gap` wide along the ray at `angle` degrees clockwise from the top.
QPainterPath gapStrip(const QPointF& centre, qreal length, qreal angle, qreal gap) {
  const qreal rad = angle * std::numbers::pi / 180;
  const QPointF dir(std::sin(rad), -std::cos(rad));
  // A quarter turn from the ray and half a gap long, so the two sides lie one gap apart; at angle
  // 0 it is (gap / 2, 0).
  const QPointF side(-dir.y() * gap / 2, dir.x() * gap / 2);
  QPainterPath strip;
  strip.moveTo(centre + side);
  strip.lineTo(centre + side + dir * length);
  strip.lineTo(centre - side + dir * length);
  strip.lineTo(centre - side);
  strip.closeSubpath();
  return strip;
}

}  // namespace

DonutChart::DonutChart(QWidget* parent) : DonutChart(Style{}, parent) {}

DonutChart::DonutChart(Style style, QWidget* parent) : QWidget(parent), m_style(style) {
  setObjectName(QStringLiteral("donutChart"));
  setFixedSize(m_style.size, m_style.size);
}

double DonutChart::total() const {
  double sum = 0;
  for (const Section& s : m_sections) sum += std::max(0.0, s.value);
  return sum;
}

QList<qreal> DonutChart::sweeps() const {
  QList<qreal> result;
  const double sum = total();
  // Values 30, -5 and 10 total 40 and give 270, 0 and 90 degrees; a section without a share keeps
  // its place in the list.
  for (const Section& s : m_sections) result.append(sum > 0 ? 360.0 * std::max(0.0, s.value) / sum : 0.0);
  return result;
}

QList<qreal> DonutChart::shownSweeps() const {
  QList<qreal> to = sweeps();
  // With a different number of sections there is no pairing to blend, so the new sweeps show at
  // once.
  if (m_fromSweeps.size() != to.size()) return to;
  for (qsizetype i = 0; i < to.size(); ++i) to[i] = m_fromSweeps[i] + (to[i] - m_fromSweeps[i]) * m_progress;
  return to;
}

void DonutChart::setSections(const QList<Section>& sections) {
  // Taken before m_sections and m_progress change, since it is worked out from both; a change in
  // mid-animation thus goes on from what is on screen.
  m_fromSweeps = shownSweeps();
  m_sections = sections;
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

void DonutChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(width() / 2.0, height() / 2.0);
  const qreal inner = m_style.centreRadius;
  const qreal outer = m_style.centreRadius + m_style.sectionRadius;
  const QList<qreal> shown = shownSweeps();

  qreal drawn = 0;
  for (qreal s : shown) drawn += s;
  if (drawn <= 0) {
    p.fillPath(ringSegment(centre, inner, outer, 0, 360), AppTheme::current().colors().outline);
    return;
  }

  // The gaps are cut along every boundary between two sections that show.
  int visible = 0;
  for (qreal s : shown) visible += s > 0 ? 1 : 0;
  QPainterPath gaps;
  // A lone section has no neighbour, and a strip would cut a slit in its ring.
  if (visible > 1) {
    qreal at = 0;
    for (qreal s : shown) {
      // One pixel longer than the radius, so the cut passes right through the outer edge.
      if (s > 0) gaps.addPath(gapStrip(centre, outer + 1, at, m_style.sectionGap));
      at += s;
    }
  }
  qreal start = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (shown[i] <= 0) continue;
    QPainterPath segment = ringSegment(centre, inner, outer, start, shown[i]);
    if (!gaps.isEmpty()) segment = segment.subtracted(gaps);
    p.fillPath(segment, m_sections[i].color);
    start += shown[i];
  }
}

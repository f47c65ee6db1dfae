#pragma once
// A bar chart of the last seven calendar days: one rounded blue bar a day, today at the
// right, the weekday under each bar, compact money up the left, horizontal grid lines.
// The days and their sums come from sevenDayBars() (core/utils/seven_days.h).
//
//   auto* chart = new SevenDayBarChart(SevenDayBarChart::Style{24, 200, 11});
//   chart->setBars(sevenDayBars(clock_::now(), sales,
//                               [](const Sale& s) { return s.createdAt.toMSecsSinceEpoch(); },
//                               [](const Sale& s) { return s.total; }));
#include "core/utils/seven_days.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

// The chart's top: the largest value, or 10000 when none is above 0.
[[nodiscard]] double chartMaxY(const SevenDays& bars);
// The values of the left axis labels, every fifth of maxY from one fifth up to maxY
// itself; none at 0.
[[nodiscard]] QList<double> axisValues(double maxY);

class SevenDayBarChart : public QWidget {
  Q_OBJECT
 public:
  struct Style {
    int barWidth = 24;
    int height = 200;       // of the whole chart, axis labels included
    int dayLabelSize = 11;  // pixel size of the weekday labels
  };
  static constexpr int kAxisLabelWidth = 60;  // reserved left of the bars
  static constexpr int kAxisLabelGap = 4;     // between a value label and the bars
  static constexpr int kDayLabelHeight = 22;  // reserved under the bars
  static constexpr int kDayLabelGap = 8;      // between the bars' foot and a weekday
  static constexpr int kAxisLabelSize = 10;
  static constexpr qreal kBarRadius = 6;
  static constexpr std::chrono::milliseconds kAnimation{150};

  explicit SevenDayBarChart(QWidget* parent = nullptr);
  explicit SevenDayBarChart(Style style, QWidget* parent = nullptr);

  void setStyle(Style style);
  [[nodiscard]] Style style() const { return m_style; }

  // New bars animate from the ones shown (linearly, 150 ms) unless motion is reduced.
  void setBars(const SevenDays& bars);
  [[nodiscard]] const SevenDays& bars() const { return m_bars; }
  [[nodiscard]] double maxY() const { return chartMaxY(m_bars); }
  // The compact-money texts of the left axis, bottom to top.
  [[nodiscard]] QStringList axisLabels() const;
  [[nodiscard]] QStringList dayLabels() const;
  // The value a bar's tooltip shows: its value in compact money.
  [[nodiscard]] QString toolTipFor(int bar) const;
  // The bar the pointer is on (-1 for none) and the tooltip shown for it ("" for none).
  [[nodiscard]] int hoveredBar() const { return m_hovered; }
  [[nodiscard]] QString shownToolTip() const { return m_hovered < 0 ? QString() : toolTipFor(m_hovered); }
  // Where bar i stands at full value and at its shown height, in widget coordinates.
  [[nodiscard]] QRectF barSlot(int bar) const;
  [[nodiscard]] QRectF barRect(int bar) const;
  // The bar under `point` (its whole column, so an empty day can be pointed at), or -1.
  [[nodiscard]] int barAt(const QPointF& point) const;
  // True while a change is still animating.
  [[nodiscard]] bool isAnimating() const { return m_animation != nullptr; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] QRectF plotArea() const;
  [[nodiscard]] double shownValue(int bar) const;
  [[nodiscard]] double shownMaxY() const;
  void setHovered(int bar);

  Style m_style;
  SevenDays m_bars;
  std::array<double, 7> m_from{};
  double m_fromMaxY = 10000;
  qreal m_progress = 1;
  int m_hovered = -1;
  QPointer<QVariantAnimation> m_animation;
};

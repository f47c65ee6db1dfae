#pragma once
// A ring chart of a few amounts, each section sized by its share of their total and drawn
// clockwise from the top, with a small gap between sections and an empty centre. When the
// total is not above 0 every section is empty and only a faint track of the ring shows, so
// the chart keeps its place and shape.
//
//   auto* donut = new DonutChart;   // 120 x 120, ring 25 wide around a centre of radius 30
//   donut->setSections({{cash, AppColors::green}, {credit, AppColors::orange}});
#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

class DonutChart : public QWidget {
  Q_OBJECT
 public:
  struct Section {
    double value = 0;
    QColor color;
  };
  struct Style {
    int size = 120;            // width and height
    qreal sectionRadius = 25;  // the ring's width
    qreal centreRadius = 30;   // the empty centre's radius
    qreal sectionGap = 2;      // pixels between neighbouring sections
  };
  static constexpr std::chrono::milliseconds kAnimation{150};

  explicit DonutChart(QWidget* parent = nullptr);
  explicit DonutChart(Style style, QWidget* parent = nullptr);

  // New sections animate from the shown ones (linearly, 150 ms) unless motion is reduced.
  void setSections(const QList<Section>& sections);
  [[nodiscard]] const QList<Section>& sections() const { return m_sections; }
  [[nodiscard]] Style style() const { return m_style; }
  // The sum of the sections' values above 0; negative values count as empty.
  [[nodiscard]] double total() const;
  // Each section's share of the ring in degrees; all 0 when the total is not above 0.
  [[nodiscard]] QList<qreal> sweeps() const;
  [[nodiscard]] bool isEmpty() const { return !(total() > 0); }
  [[nodiscard]] bool isAnimating() const { return m_animation != nullptr; }

  [[nodiscard]] QSize sizeHint() const override { return {m_style.size, m_style.size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QList<qreal> shownSweeps() const;

  Style m_style;
  QList<Section> m_sections;
  QList<qreal> m_fromSweeps;
  qreal m_progress = 1;
  QPointer<QVariantAnimation> m_animation;
};

#pragma once
// A small circular progress indicator: an arc that turns while motion is on, and stands
// still (but visible) while it is reduced.
#include <QColor>
#include <QWidget>

class QVariantAnimation;

class BusyIndicator : public QWidget {
  Q_OBJECT
 public:
  // Without a colour it uses the theme's primary colour at paint time.
  explicit BusyIndicator(int diameter, QColor color = {}, qreal strokeWidth = 0, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int m_diameter;
  QColor m_color;
  qreal m_stroke;
  qreal m_angle = 0.0;
  QVariantAnimation* m_spin;  // Owned (child).
};

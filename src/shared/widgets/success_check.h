#pragma once
// The drawn check mark of a confirmed payment or a completed sale, for a progress from
// 0 to 1: over the first 60 % a pale disc grows and a ring fades in; from 40 % to the end
// the tick is drawn stroke by stroke. Everything in one colour.
//
//   auto* check = new SuccessCheck(AppColors::green);   // 100 x 100
//   tween(check, 0, 1, 700ms, Motion::easeOut(), [check](qreal p) { check->setProgress(p); });
#include <QColor>
#include <QWidget>

class QPainter;

// Paints the mark into the square `box` for progress `p`.
void paintSuccessCheck(QPainter& painter, const QRectF& box, qreal p, const QColor& color);

class SuccessCheck : public QWidget {
  Q_OBJECT
 public:
  explicit SuccessCheck(QColor color, int size = 100, QWidget* parent = nullptr);

  void setProgress(qreal progress);
  [[nodiscard]] qreal progress() const { return m_progress; }
  [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
  int m_size;
  qreal m_progress = 0;
};

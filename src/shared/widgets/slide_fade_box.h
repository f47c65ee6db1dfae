#pragma once
// Entrance and switch animations draw a widget shifted and faded without moving it: its
// place in the layout stays, and the shifted picture is not cut off at its own edges.
#include <QGraphicsEffect>
#include <QPointF>
#include <QPointer>
#include <QWidget>

// Draws its widget `offset` pixels away at `opacity`.
class SlideFadeEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit SlideFadeEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  void setPresence(QPointF offset, qreal opacity);
  [[nodiscard]] QPointF offset() const { return m_offset; }
  [[nodiscard]] qreal opacity() const { return m_opacity; }
  [[nodiscard]] QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  QPointF m_offset;
  qreal m_opacity = 1.0;
};

// Holds one child in a layout place of the child's size and draws it shifted by a
// fraction of its own size and faded: the pieces of an entrance animation. At rest
// (offset zero, fully opaque) nothing is wrapped around its painting.
class SlideFadeBox : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of `child`.
  explicit SlideFadeBox(QWidget* child, QWidget* parent = nullptr);

  // `offset` in fractions of the box's width and height; `opacity` from 0 to 1.
  void setPresence(QPointF offset, qreal opacity);

  [[nodiscard]] QWidget* child() const { return m_child; }
  [[nodiscard]] qreal opacity() const { return m_opacity; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();
  // Takes on the child's own size limits (a fixed width, say).
  void adoptLimits();

  QWidget* m_child;  // Owned (child).
  QPointer<SlideFadeEffect> m_effect;
  QPointF m_offset;
  qreal m_opacity = 1.0;
};

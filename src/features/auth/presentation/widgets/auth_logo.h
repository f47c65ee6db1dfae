#pragma once
// The application's logo for the sign-in pages, drawn from the embedded image, optionally
// on a tinted circle. It can be drawn grown or shrunk about its centre and faded, for
// entrance animations, without changing the place it takes in a layout. Its face is drawn
// from the image once per size, tint and pixel ratio (shared by every logo of that look)
// and copied on every paint, so an entrance's frames do not draw the image again. A logo
// whose face is not drawn yet has it drawn on a worker as it is made, ready by its first
// paint.
#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class AuthLogo : public QWidget {
  Q_OBJECT
 public:
  // `logoSize` is the image's side; with `onCircle` the tinted circle around it is
  // `circleSize` across.
  AuthLogo(int logoSize, bool onCircle, int circleSize = 0, QWidget* parent = nullptr);

  void setPresence(qreal scale, qreal opacity);
  [[nodiscard]] qreal presenceScale() const { return m_scale; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The logo (on its circle) at full size, `circleSize` across.
  [[nodiscard]] QPixmap face(qreal devicePixelRatio);

  int m_logoSize;
  bool m_onCircle;
  int m_circleSize;
  qreal m_scale = 1.0;
  qreal m_opacity = 1.0;
  QFuture<QImage> m_pending;  // the face drawn on a worker, for the look below
  qreal m_pendingRatio = 0;
  QRgb m_pendingTint = 0;
};

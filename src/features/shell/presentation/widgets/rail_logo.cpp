/*
 * Draws the app logo as a square whose fixed size can be changed later, with the corner radius
 * applied as a clip while painting.
 */
#include "features/shell/presentation/widgets/rail_logo.h"

#include "core/theme/app_logo.h"

#include <QPainter>
#include <QPainterPath>

namespace shell {

RailLogo::RailLogo(int size, int radius, QWidget* parent) : QWidget(parent), m_size(size), m_radius(radius) {
  setObjectName(QStringLiteral("railLogo"));
  setFixedSize(size, size);
}

void RailLogo::setLogoSize(int size, int radius) {
  m_size = size;
  m_radius = radius;
  setFixedSize(size, size);
  update();
}

void RailLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (m_radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, m_size, m_size), m_radius, m_radius);
    p.setClipPath(clip);
  }
  // Requested at the widget's device pixel ratio, so the logo stays sharp on high-density screens.
  p.drawPixmap(QRect(0, 0, m_size, m_size), AppLogo::pixmap(m_size, devicePixelRatioF()));
}

}  // namespace shell

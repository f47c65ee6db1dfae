#include "features/auth/presentation/widgets/auth_logo.h"

#include "core/theme/app_logo.h"
#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>

AuthLogo::AuthLogo(int logoSize, bool onCircle, int circleSize, QWidget* parent)
    : QWidget(parent), m_logoSize(logoSize), m_onCircle(onCircle),
      m_circleSize(onCircle ? std::max(circleSize, logoSize) : logoSize) {
  setObjectName(QStringLiteral("logo"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AuthLogo::sizeHint() const { return {m_circleSize, m_circleSize}; }

void AuthLogo::setPresence(qreal scale, qreal opacity) {
  m_scale = std::max(0.0, scale);
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  update();
}

QPixmap AuthLogo::face(qreal devicePixelRatio) const {
  QColor tint = AppTheme::current().colors().primary;
  tint.setAlphaF(0.10f);
  const QString key = QStringLiteral("authLogo:%1:%2:%3:%4")
                          .arg(m_logoSize)
                          .arg(m_onCircle ? m_circleSize : 0)
                          .arg(m_onCircle ? tint.rgba() : 0u)
                          .arg(devicePixelRatio);
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;
  const qreal side = m_circleSize;
  picture = QPixmap((QSizeF(side, side) * devicePixelRatio).toSize());
  picture.setDevicePixelRatio(devicePixelRatio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_onCircle) {
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(QPointF(side / 2, side / 2), side / 2, side / 2);
  }
  QSvgRenderer renderer(AppLogo::resourcePath);
  const qreal s = m_logoSize;
  if (renderer.isValid()) renderer.render(&p, QRectF((side - s) / 2, (side - s) / 2, s, s));
  p.end();
  QPixmapCache::insert(key, picture);
  return picture;
}

void AuthLogo::paintEvent(QPaintEvent*) {
  if (m_scale <= 0.0 || m_opacity <= 0.0) return;
  const QPixmap picture = face(devicePixelRatioF());
  QPainter p(this);
  p.setOpacity(m_opacity);
  const qreal side = m_circleSize * m_scale;
  const QRectF target(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  if (m_scale == 1.0) {
    p.drawPixmap(target.topLeft(), picture);
  } else {
    // Grown or shrunk only while it comes in.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, picture, QRectF(picture.rect()));
  }
}

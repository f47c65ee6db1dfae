#include "features/auth/presentation/widgets/auth_logo.h"

#include "core/theme/app_logo.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtConcurrent>

#include <algorithm>

namespace {

// What a face looks like: one picture per look, shared by every logo of that look.
struct Look {
  int logoSize;
  int circleSize;  // 0 without the circle
  QRgb tint;       // 0 without the circle
  qreal devicePixelRatio;
};

// The look of a logo in the current theme.
Look lookOf(int logoSize, bool onCircle, int circleSize, qreal devicePixelRatio) {
  QColor tint = AppTheme::current().colors().primary;
  tint.setAlphaF(0.10f);
  return Look{logoSize, onCircle ? circleSize : 0, onCircle ? tint.rgba() : 0u, devicePixelRatio};
}

QString cacheKey(const Look& look) {
  return QStringLiteral("authLogo:%1:%2:%3:%4")
      .arg(look.logoSize)
      .arg(look.circleSize)
      .arg(look.tint)
      .arg(look.devicePixelRatio);
}

// Any thread: a QImage, the SVG renderer and a painter on it need no event loop.
QImage drawFace(const Look& look) {
  const qreal side = look.circleSize > 0 ? look.circleSize : look.logoSize;
  QImage picture((QSizeF(side, side) * look.devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(look.devicePixelRatio);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  if (look.circleSize > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(look.tint));
    p.drawEllipse(QPointF(side / 2, side / 2), side / 2, side / 2);
  }
  QSvgRenderer renderer(AppLogo::resourcePath);
  const qreal s = look.logoSize;
  if (renderer.isValid()) renderer.render(&p, QRectF((side - s) / 2, (side - s) / 2, s, s));
  p.end();
  return picture;
}

}  // namespace

AuthLogo::AuthLogo(int logoSize, bool onCircle, int circleSize, QWidget* parent)
    : QWidget(parent), m_logoSize(logoSize), m_onCircle(onCircle),
      m_circleSize(onCircle ? std::max(circleSize, logoSize) : logoSize) {
  setObjectName(QStringLiteral("logo"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The face is drawn on a worker while the page is built and polished: on the first
  // frame, on the event loop, its circle and image took a few milliseconds. A face drawn
  // for another look than the one painted is not used.
  const Look look = lookOf(m_logoSize, m_onCircle, m_circleSize, devicePixelRatioF());
  QPixmap cached;
  if (!QPixmapCache::find(cacheKey(look), &cached)) {
    m_pendingRatio = look.devicePixelRatio;
    m_pendingTint = look.tint;
    m_pending = QtConcurrent::run(async::workers(), [look] { return drawFace(look); });
  }
}

QSize AuthLogo::sizeHint() const { return {m_circleSize, m_circleSize}; }

void AuthLogo::setPresence(qreal scale, qreal opacity) {
  m_scale = std::max(0.0, scale);
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  update();
}

QPixmap AuthLogo::face(qreal devicePixelRatio) {
  const Look look = lookOf(m_logoSize, m_onCircle, m_circleSize, devicePixelRatio);
  const QString key = cacheKey(look);
  QPixmap picture;
  if (QPixmapCache::find(key, &picture)) return picture;
  const bool drawn = m_pending.isValid() && m_pendingRatio == look.devicePixelRatio && m_pendingTint == look.tint;
  picture = QPixmap::fromImage(drawn ? m_pending.result() : drawFace(look));
  m_pending = {};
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

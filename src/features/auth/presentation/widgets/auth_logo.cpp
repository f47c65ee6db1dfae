#include "features/auth/presentation/widgets/auth_logo.h"

#include "core/theme/app_logo.h"
#include "core/theme/app_theme.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

AuthLogo::AuthLogo(int logoSize, bool onCircle, int circleSize, QWidget* parent)
    : QWidget(parent), m_logoSize(logoSize), m_onCircle(onCircle),
      m_circleSize(onCircle ? std::max(circleSize, logoSize) : logoSize),
      m_renderer(new QSvgRenderer(AppLogo::resourcePath, this)) {
  setObjectName(QStringLiteral("logo"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AuthLogo::sizeHint() const { return {m_circleSize, m_circleSize}; }

void AuthLogo::setPresence(qreal scale, qreal opacity) {
  m_scale = std::max(0.0, scale);
  m_opacity = std::clamp(opacity, 0.0, 1.0);
  update();
}

void AuthLogo::paintEvent(QPaintEvent*) {
  if (m_scale <= 0.0 || m_opacity <= 0.0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(m_opacity);
  const QPointF centre = QRectF(rect()).center();
  p.translate(centre);
  p.scale(m_scale, m_scale);
  if (m_onCircle) {
    QColor tint = AppTheme::current().colors().primary;
    tint.setAlphaF(0.10f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(QPointF(0, 0), m_circleSize / 2.0, m_circleSize / 2.0);
  }
  const qreal s = m_logoSize;
  if (m_renderer->isValid()) m_renderer->render(&p, QRectF(-s / 2, -s / 2, s, s));
}

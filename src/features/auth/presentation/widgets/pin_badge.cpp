#include "features/auth/presentation/widgets/pin_badge.h"

#include "core/utils/motion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr std::chrono::milliseconds kAccentDuration{300};
// The circle is twice the icon across.
constexpr qreal kCircleFactor = 2.0;

QColor blend(const QColor& from, const QColor& to, qreal t) {
  const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
  return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                          lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

}  // namespace

PinBadge::PinBadge(Glyph icon, QColor accent, Swap swap, std::chrono::milliseconds swapDuration, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_accent(accent), m_accentFrom(accent), m_accentTarget(accent),
      m_swap(swap), m_swapDuration(swapDuration), m_accentAnimation(new QVariantAnimation(this)),
      m_swapAnimation(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("pinBadge"));
  m_accentAnimation->setStartValue(0.0);
  m_accentAnimation->setEndValue(1.0);
  connect(m_accentAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_accent = blend(m_accentFrom, m_accentTarget, v.toReal());
    update();
  });
  m_swapAnimation->setStartValue(0.0);
  m_swapAnimation->setEndValue(1.0);
  connect(m_swapAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_swapProgress = v.toReal();
    update();
  });
}

void PinBadge::setIconSize(int size) {
  m_iconSize = size;
  updateGeometry();
  update();
}

QSize PinBadge::sizeHint() const {
  const int d = static_cast<int>(std::ceil(m_iconSize * kCircleFactor));
  return {d, d};
}

void PinBadge::setAccent(const QColor& accent) {
  if (accent == m_accentTarget) return;
  m_accentFrom = m_accent;
  m_accentTarget = accent;
  m_accentAnimation->stop();
  m_accentAnimation->setDuration(Motion::durationMs(kAccentDuration));
  Motion::run(m_accentAnimation);
}

void PinBadge::setIcon(const Glyph& icon) {
  if (icon == m_icon) return;
  m_previousIcon = m_icon;
  m_icon = icon;
  m_swapProgress = 0.0;
  m_swapAnimation->stop();
  m_swapAnimation->setDuration(Motion::durationMs(m_swapDuration));
  Motion::run(m_swapAnimation);
  update();
}

void PinBadge::paintBadge(QPainter& p, const Glyph& icon, qreal scale, qreal opacity) const {
  if (opacity <= 0.0 || scale <= 0.0) return;
  p.save();
  p.setOpacity(opacity);
  const QPointF centre = QRectF(rect()).center();
  p.translate(centre);
  p.scale(scale, scale);
  const qreal r = m_iconSize * kCircleFactor / 2.0;
  QColor tint = m_accent;
  tint.setAlphaF(0.12f);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawEllipse(QPointF(0, 0), r, r);
  const qreal s = m_iconSize;
  icon.paint(&p, QRectF(-s / 2, -s / 2, s, s), m_accent);
  p.restore();
}

void PinBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t = m_swapProgress;
  if (t >= 1.0 || m_previousIcon.isNull()) {
    paintBadge(p, m_icon, 1.0, 1.0);
    return;
  }
  if (m_swap == Swap::ScaleFade) {
    paintBadge(p, m_previousIcon, 1.0 - t, 1.0 - t);
    paintBadge(p, m_icon, t, t);
    return;
  }
  // Cross-fade: one circle, two icons.
  const QPointF centre = QRectF(rect()).center();
  const qreal r = m_iconSize * kCircleFactor / 2.0;
  QColor tint = m_accent;
  tint.setAlphaF(0.12f);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawEllipse(centre, r, r);
  const qreal s = m_iconSize;
  const QRectF box(centre.x() - s / 2, centre.y() - s / 2, s, s);
  p.setOpacity(1.0 - t);
  m_previousIcon.paint(&p, box, m_accent);
  p.setOpacity(t);
  m_icon.paint(&p, box, m_accent);
}

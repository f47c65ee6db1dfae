/*
 * Paints an icon on a tinted circle and animates changes of either. Each setter records the old
 * and new value and starts a tween whose steps store the progress and ask for a repaint;
 * paintEvent() then draws from that state alone. Accent and icon run on separate tweens, so both
 * can change at once.
 */
#include "features/auth/presentation/widgets/pin_badge.h"

#include "core/theme/app_colors.h"
#include "shared/widgets/tween.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr std::chrono::milliseconds kAccentDuration{300};
// The circle is twice the icon across.
constexpr qreal kCircleFactor = 2.0;

}  // namespace

PinBadge::PinBadge(Glyph icon, QColor accent, Swap swap, std::chrono::milliseconds swapDuration, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_accent(accent), m_accentFrom(accent), m_accentTarget(accent),
      m_swap(swap), m_swapDuration(swapDuration) {
  setObjectName(QStringLiteral("pinBadge"));
}

void PinBadge::setIconSize(int size) {
  m_iconSize = size;
  updateGeometry();
  update();
}

QSize PinBadge::sizeHint() const {
  // Rounded up so the circle is not cut off: an icon size of 28 gives 56 by 56.
  const int d = static_cast<int>(std::ceil(m_iconSize * kCircleFactor));
  return {d, d};
}

void PinBadge::setAccent(const QColor& accent) {
  // Compared with the target, not the painted colour, so repeating a request during a blend does
  // not restart it.
  if (accent == m_accentTarget) return;
  // Starts from the colour painted now, so a change in mid-blend goes on without a jump.
  m_accentFrom = m_accent;
  m_accentTarget = accent;
  stopTween(m_accentAnimation);
  m_accentAnimation = tween(this, 0.0, 1.0, kAccentDuration, QEasingCurve(QEasingCurve::Linear), [this](qreal t) {
    m_accent = AppColors::mix(m_accentFrom, m_accentTarget, t);
    update();
  });
}

void PinBadge::setIcon(const Glyph& icon) {
  if (icon == m_icon) return;
  // A swap still running is dropped: its incoming icon becomes the outgoing one of the new swap.
  m_previousIcon = m_icon;
  m_icon = icon;
  stopTween(m_swapAnimation);
  m_swapAnimation = tween(this, 0.0, 1.0, m_swapDuration, QEasingCurve(QEasingCurve::Linear), [this](qreal t) {
    m_swapProgress = t;
    update();
  });
}

void PinBadge::paintBadge(QPainter& p, const Glyph& icon, qreal scale, qreal opacity) const {
  if (opacity <= 0.0 || scale <= 0.0) return;
  p.save();
  p.setOpacity(opacity);
  const QPointF centre = QRectF(rect()).center();
  // The origin moves to the centre before scaling, so the badge grows and shrinks about its
  // middle.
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
  // Both badges are drawn whole: at t = 0.25 the old one has scale and opacity 0.75, the new one
  // 0.25.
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
  // Only the icons fade; the circle was painted once at its full tint, so it stays steady
  // throughout.
  p.setOpacity(1.0 - t);
  m_previousIcon.paint(&p, box, m_accent);
  p.setOpacity(t);
  m_icon.paint(&p, box, m_accent);
}

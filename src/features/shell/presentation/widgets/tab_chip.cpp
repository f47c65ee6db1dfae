/*
 * Draws a tab whose look follows one number, m_t, from 0 (inactive) to 1 (active). setState
 * records the new state and calls animateTo, which feeds setDecoration at once or through an
 * animation; setDecoration stores the value, tints the close button and asks for a repaint, and
 * paintEvent blends its colours from it. sizeHint, resizeEvent and paintEvent repeat the same
 * horizontal measures, so a change to one has to be made in all three.
 */
#include "features/shell/presentation/widgets/tab_chip.h"

#include "core/theme/app_colors.h"
#include "core/utils/motion.h"
#include "features/shell/navigation_table.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "features/shell/presentation/widgets/tab_close_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace shell {

using AppColors::mix;
using AppColors::withAlpha;

TabChip::TabChip(int navIndex, QWidget* parent) : PaintedButton(parent), m_navIndex(navIndex) {
  const ShellEntry& entry = shellEntry(navIndex);
  m_label = entry.title;
  m_icon = entry.icon;
  m_activeIcon = entry.activeIcon;
  setObjectName(QStringLiteral("tab_%1").arg(navIndex));
  setAccessibleName(m_label);
  setFixedHeight(kTabBarHeight - 16);
  // Tabs keep their width; the strip scrolls instead of squeezing the labels.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_close = new TabCloseButton(this);
  m_close->setObjectName(QStringLiteral("tabClose_%1").arg(navIndex));
  m_close->setAccessibleName(QStringLiteral("Close ") + m_label);
  m_close->hide();
  connect(m_close, &QAbstractButton::clicked, this, &TabChip::closeRequested);
}

void TabChip::setState(bool active, bool closable) {
  // The first call goes through even when active equals the default false, and it jumps to its
  // look, so a new tab does not fade in.
  const bool first = !m_initialised;
  m_initialised = true;
  if (closable != m_closable) {
    m_closable = closable;
    m_close->setVisible(closable);
    updateGeometry();
  }
  if (active == m_active && !first) return;
  m_active = active;
  setProperty("active", active);
  animateTo(active ? 1.0 : 0.0, first);
  updateGeometry();
}

// Measured in the active tab's ExtraBold whatever the state, so activation does not change the
// width. A 100 px label gives 14 + 16 + 8 + 100 + 14 = 152, or 176 with the close button.
QSize TabChip::sizeHint() const {
  const QFontMetrics fm(sizedFont(13, QFont::ExtraBold));
  const int w = 14 + 16 + 8 + fm.horizontalAdvance(m_label) + (m_closable ? 8 + 16 : 0) + 14;
  return {w, kTabBarHeight - 16};
}

void TabChip::resizeEvent(QResizeEvent* event) {
  PaintedButton::resizeEvent(event);
  m_close->move(width() - 14 - 16, (height() - 16) / 2);
}

void TabChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors();
  const QRectF box = QRectF(rect());
  QPainterPath top;
  // The path reaches 10 px below the chip and the clip cuts that part off, so only the top corners
  // look round.
  top.addRoundedRect(box.adjusted(0, 0, 0, 10), 10, 10);
  p.setClipRect(box);
  if (m_t > 0.0 || underMouse()) {
    QColor fill = withAlpha(c.primary, 0.08 * m_t);
    if (underMouse() && m_t < 1.0) fill = mix(withAlpha(c.fieldHover, 1.0 - m_t), withAlpha(c.primary, 0.08), m_t);
    p.fillPath(top, fill);
  }
  if (m_t > 0.0) {
    p.fillRect(QRectF(box.left(), box.bottom() - 3 + 1, box.width(), 3), withAlpha(c.primary, m_t));
  }
  const QColor fg = mix(c.mutedText, c.primary, m_t);
  const QColor text = mix(c.text, c.primary, m_t);
  // Icon and font weight are not blended like the colours; both switch halfway.
  const Glyph& glyph = m_t >= 0.5 ? m_activeIcon : m_icon;
  glyph.paint(&p, QRectF(14, height() / 2.0 - 8, 16, 16), fg);
  p.setPen(text);
  p.setFont(sizedFont(13, m_t >= 0.5 ? QFont::ExtraBold : QFont::Medium));
  const int right = m_closable ? width() - 14 - 16 - 8 : width() - 14;
  p.drawText(QRectF(38, 0, right - 38, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

void TabChip::setDecoration(double t) {
  m_t = t;
  // The close button is tinted here, never from paintEvent: its repaint repaints this chip
  // behind it, and tinting it while painting would never stop.
  m_close->setTint(t);
  update();
}

void TabChip::animateTo(double target, bool instant) {
  // A change midway stops the running animation, and the next one starts from the current m_t, so
  // the look does not jump.
  if (m_animation) m_animation->stop();
  if (instant || !Motion::enabled()) {
    setDecoration(target);
    return;
  }
  auto* a = new QVariantAnimation(this);
  a->setStartValue(m_t);
  a->setEndValue(target);
  a->setDuration(Motion::durationMs(kTabDecoration));
  a->setEasingCurve(Motion::easeOut());
  connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setDecoration(v.toReal()); });
  m_animation = a;
  Motion::run(a, QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace shell

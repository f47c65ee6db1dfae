/*
 * Draws a 16 px disc with a cross over it, both in one tint mixed from muted to primary by
 * m_activeness. The owner sets that value through setTint; hovering only makes the disc denser.
 */
#include "features/shell/presentation/widgets/tab_close_button.h"

#include "core/theme/app_colors.h"
#include "features/shell/presentation/widgets/shell_style.h"

#include <QPainter>

namespace shell {

TabCloseButton::TabCloseButton(QWidget* parent) : PaintedButton(parent) {
  setFixedSize(16, 16);
  setToolTip(QStringLiteral("Close tab"));
  setFocusPolicy(Qt::NoFocus);
}

void TabCloseButton::setTint(double activeness) {
  // An unchanged value asks for no repaint, so repeated calls cannot keep this button and the tab
  // behind it repainting.
  if (activeness == m_activeness) return;
  m_activeness = activeness;
  update();
}

void TabCloseButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors();
  const QColor tint = AppColors::mix(c.mutedText, c.primary, m_activeness);
  p.setPen(Qt::NoPen);
  p.setBrush(AppColors::withAlpha(tint, underMouse() ? 0.22 : 0.12));
  p.drawEllipse(QRectF(rect()));
  // An 11 px cross, centred.
  const QPointF m = QRectF(rect()).center();
  const qreal h = 3.2;
  p.setPen(QPen(tint, 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(m + QPointF(-h, -h), m + QPointF(h, h));
  p.drawLine(m + QPointF(-h, h), m + QPointF(h, -h));
}

}  // namespace shell

/*
 * Lays out and paints the sign-out button from one flag: m_extended picks both the size limits and
 * the arrangement that paintEvent draws. The constructor and setExtended set the limits, sizeHint
 * reports the matching size, and the repaint places icon and label by the same flag.
 */
#include "features/shell/presentation/widgets/sign_out_button.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "features/shell/presentation/widgets/shell_style.h"

#include <QPainter>

namespace shell {

SignOutButton::SignOutButton(bool extended, QWidget* parent) : PaintedButton(parent), m_extended(extended) {
  setObjectName(QStringLiteral("railSignOutButton"));
  setToolTip(kSignOut);
  setAccessibleName(kSignOut);
  if (extended) {
    setFixedHeight(48);
  } else {
    setFixedSize(64, 56);
  }
}

void SignOutButton::setExtended(bool extended) {
  m_extended = extended;
  if (extended) {
    // The compact form pins the width to 64 through both limits, so both are released here;
    // otherwise a button that was once compact could not widen again.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(48);
  } else {
    setFixedSize(64, 56);
  }
  update();
}

QSize SignOutButton::sizeHint() const { return m_extended ? QSize(kExtendedRailWidth - 24, 48) : QSize(64, 56); }

void SignOutButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor red = colors().error;
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(red, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 12, 12);
  }
  const Glyph icon = AppIcons::line(kSignOutIcon);
  p.setPen(red);
  if (m_extended) {
    icon.paint(&p, QRectF(16, height() / 2.0 - 11, 22, 22), red);
    p.setFont(sizedFont(14, QFont::DemiBold));
    // The label starts 14 px past the icon (16 + 22 + 14 = 52) and ends 4 px before the right
    // edge.
    p.drawText(QRectF(52, 0, width() - 56, height()), Qt::AlignLeft | Qt::AlignVCenter, kSignOut);
  } else {
    icon.paint(&p, QRectF(width() / 2.0 - 11, 8, 22, 22), red);
    p.setFont(sizedFont(11, QFont::DemiBold));
    p.drawText(QRectF(0, 34, width(), 16), Qt::AlignHCenter | Qt::AlignTop, kSignOut);
  }
}

}  // namespace shell

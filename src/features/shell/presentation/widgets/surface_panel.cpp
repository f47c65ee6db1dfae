/*
 * Paints the surface first and the outlines over it; the edge flags are bits, so Top | Bottom (3)
 * draws both lines.
 */
#include "features/shell/presentation/widgets/surface_panel.h"

#include "features/shell/presentation/widgets/shell_style.h"

#include <QPainter>

namespace shell {

void SurfacePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), colors().surface);
  if (m_edges & Top) p.fillRect(QRect(0, 0, width(), 1), colors().outline);
  if (m_edges & Bottom) p.fillRect(QRect(0, height() - 1, width(), 1), colors().outline);
}

}  // namespace shell

#include "core/theme/app_logo.h"

#include <QPainter>
#include <QSvgRenderer>

namespace AppLogo {

QPixmap pixmap(int size, qreal devicePixelRatio) {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QSvgRenderer renderer(resourcePath);
  if (!renderer.isValid()) return pm;
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, size, size));
  return pm;
}

QIcon icon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(pixmap(size));
  return icon;
}

}  // namespace AppLogo

/*
 * Renders the logo's SVG into square pixmaps, one for a screen or a set of sizes for a window
 * icon.
 */
#include "core/theme/app_logo.h"

#include <QPainter>
#include <QSvgRenderer>

namespace AppLogo {
namespace {

QPixmap drawn(QSvgRenderer& renderer, int size, qreal devicePixelRatio) {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  // An SVG that did not load leaves the pixmap transparent but at its full size, so a layout keeps
  // its space.
  if (!renderer.isValid()) return pm;
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, size, size));
  return pm;
}

}  // namespace

QPixmap pixmap(int size, qreal devicePixelRatio) {
  QSvgRenderer renderer(resourcePath);
  return drawn(renderer, size, devicePixelRatio);
}

QIcon icon() {
  // One parse of the file for every size.
  QSvgRenderer renderer(resourcePath);
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawn(renderer, size, 1.0));
  return icon;
}

}  // namespace AppLogo

/*
 * Copies a widget's rectangle row by row out of the window's last raster frame, giving a null
 * image whenever that frame cannot be used.
 */
#include "shared/widgets/window_picture.h"

#include "core/utils/heap.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstring>

QImage windowPicture(const QWidget* widget, QImage* reuse) {
  QWidget* window = widget->window();
  QBackingStore* store = window->backingStore();
  if (!store || !window->isVisible()) return {};
  const QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  const auto* frame = static_cast<const QImage*>(device);
  const qreal ratio = frame->devicePixelRatio();
  const QPoint origin = widget->mapTo(window, QPoint(0, 0));
  // The frame is in device pixels: at ratio 1.5 an origin of (10, 20) becomes (15, 30).
  const QRect area(QPointF(origin * ratio).toPoint(), (QSizeF(widget->size()) * ratio).toSize());
  // The copy below works in bytes, so pixels must fill whole ones.
  if (area.isEmpty() || !frame->rect().contains(area) || frame->depth() % 8 != 0) return {};
  QImage picture;
  if (reuse && reuse->size() == area.size() && reuse->format() == frame->format() && reuse->isDetached())
    picture = std::move(*reuse);
  if (picture.isNull()) {
    picture = QImage(area.size(), frame->format());
    if (picture.isNull()) return frame->copy(area);
    heap::mapInAdvance(picture.bits(), size_t(picture.sizeInBytes()));
  }
  const qsizetype offset = qsizetype(area.x()) * frame->depth() / 8;
  const qsizetype bytes = qsizetype(area.width()) * frame->depth() / 8;
  for (int y = 0; y < area.height(); ++y)
    std::memcpy(picture.scanLine(y), frame->constScanLine(area.y() + y) + offset, size_t(bytes));
  picture.setDevicePixelRatio(ratio);
  // Both images now share one block; isDetached() refuses it next time while the caller still
  // holds the returned picture.
  if (reuse) *reuse = picture;
  return picture;
}

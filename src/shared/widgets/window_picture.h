#pragma once
// What the window last showed where `widget` stands, copied from the window's backing
// store (an image on the raster backends): a copy of that part of the last frame, where
// QWidget::grab() paints the whole widget again into a fresh block, every tile, chart and
// label of a screen, and takes a page fault every 4 KB of the new block as it goes.
//
//   QImage picture = windowPicture(leaving, &m_lastPicture);
//   if (picture.isNull()) picture = leaving->grab().toImage();
//
// Null where the window keeps no such frame (not shown yet, another backing store) or
// the widget is not wholly inside it. With `reuse`, the picture is taken into that
// image's block when it has the size and format and nothing else holds it (a picture
// taken before, no longer shown), and `reuse` is left holding the new one; a new block is
// mapped in one go before it is written.
class QImage;
class QWidget;

[[nodiscard]] QImage windowPicture(const QWidget* widget, QImage* reuse = nullptr);

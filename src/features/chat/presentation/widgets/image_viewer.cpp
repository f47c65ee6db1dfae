/*
 * Turns an image string into a picture on black inside a barrier dialog. The constructor settles
 * m_shows at once for Base64 text and refused addresses; for a loadable address it starts load(),
 * which fills m_picture later and asks for a repaint. paintEvent() draws from those two fields, so
 * a later change to them needs update(). show() builds the viewer, hands it to the dialog and
 * waits for the dialog's result.
 */
#include "features/chat/presentation/widgets/image_viewer.h"

#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/async.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/ui.h"

#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace {
constexpr int kInset = 12;
}

ImageViewer::ImageViewer(QString image, NetworkImageLoader* loader, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("imageViewer"));
  auto* close = ui::iconButton(AppIcons::material(QStringLiteral("close")), QStringLiteral("Close"),
                               QStringLiteral("imageViewerClose"), 26);
  close->setParent(this);
  close->setIcon(AppIcons::material(QStringLiteral("close")).icon(AppColors::white));
  connect(close, &QToolButton::clicked, this, [this] { BarrierDialog::close(this); });
  m_close = close;
  if (ChatImages::isAddress(image)) {
    if (NetworkImageLoader::isLoadable(image)) {
      // m_shows keeps its default, Loading, so the arc is painted until load() ends.
      async::start(load(std::move(image), loader), QStringLiteral("Load chat picture"));
    } else {
      m_shows = Shows::Broken;
    }
    return;
  }
  bool valid = false;
  m_picture = ChatImages::decodeBase64(image, &valid);
  // Valid text that yields a null image is Blank, painted as plain black, not Broken.
  m_shows = !valid ? Shows::Broken : m_picture.isNull() ? Shows::Blank : Shows::Picture;
}

QCoro::Task<void> ImageViewer::load(QString address, NetworkImageLoader* loader) {
  // The viewer can be deleted while the download is suspended; after co_await no member may be
  // touched unless this pointer still holds.
  QPointer self(this);
  NetworkImageLoader& from = loader ? *loader : NetworkImageLoader::instance();
  QCoro::Task<QImage> loading = from.load(std::move(address));
  QImage image = co_await std::move(loading);
  if (!self) co_return;
  m_picture = std::move(image);
  m_shows = m_picture.isNull() ? Shows::Broken : Shows::Picture;
  update();
}

void ImageViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_close->adjustSize();
  m_close->move(width() - m_close->width() - 8, 8);
}

void ImageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), Qt::black);
  const QRectF iconBox(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48);
  switch (m_shows) {
    case Shows::Picture: {
      QSizeF size = m_picture.deviceIndependentSize();
      const QSizeF room = QSizeF(width(), height());
      // In a room of 800 x 600, a 2000 x 1000 picture shrinks to 800 x 400, while a 300 x 200 one
      // keeps its size.
      if (size.width() > room.width() || size.height() > room.height()) size.scale(room, Qt::KeepAspectRatio);
      const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
      p.drawImage(target, m_picture);
      break;
    }
    case Shows::Broken: AppIcons::material(QStringLiteral("broken_image")).paint(&p, iconBox, AppColors::white); break;
    case Shows::Loading:
      p.setPen(QPen(AppColors::white, 3, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree: from twelve o'clock, 270 degrees
      // clockwise.
      p.drawArc(iconBox.adjusted(10, 10, -10, -10), 90 * 16, -270 * 16);
      break;
    case Shows::Blank: break;
  }
}

QCoro::Task<void> ImageViewer::show(QWidget* over, QString image, NetworkImageLoader* loader) {
  auto* viewer = new ImageViewer(std::move(image), loader);
  auto* dialog = BarrierDialog::open(
      over, viewer, true, [](const QRect& area, QWidget*) { return area.adjusted(kInset, kInset, -kInset, -kInset); });
  QCoro::Task<QVariant> closed = dialog->result();
  (void)co_await std::move(closed);
}

/*
 * Paints a tinted disc and, over it, a picture, a glyph or text, as shows() decides from the
 * address and the image held. setPicture() starts a load in a coroutine, whose result comes back
 * through loaded() and triggers a repaint. A generation number ties each load to the address that
 * asked for it, so a late answer to an earlier address is dropped.
 */
#include "features/groups/presentation/widgets/group_avatar.h"

#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/utils/async.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// The arguments are taken by value because the coroutine can outlive the call that started it. The
// widget may be destroyed during the wait, so the QPointer is tested afterwards.
QCoro::Task<void> fetch(QPointer<GroupAvatar> avatar, quint64 generation, QString address,
                        std::function<void(quint64, const QImage&)> deliver) {
  const QImage image = co_await NetworkImageLoader::instance().load(std::move(address));
  if (avatar) deliver(generation, image);
}

}  // namespace

GroupAvatar::GroupAvatar(int diameter, QColor tint, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_disc(AppColors::withAlpha(tint, 0.15)), m_foreground(tint) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TranslucentBackground);
}

void GroupAvatar::setColors(QColor disc, QColor foreground) {
  m_disc = disc;
  m_foreground = foreground;
  update();
}

void GroupAvatar::setFallbackText(const QString& text) {
  m_text = text;
  update();
}

void GroupAvatar::setFallbackGlyph(const Glyph& glyph) {
  m_glyph = glyph;
  update();
}

void GroupAvatar::setPicture(const std::optional<QString>& address) {
  const QString wanted = address ? address->trimmed() : QString();
  if (wanted == m_address) return;
  m_address = wanted;
  m_picture = QImage();
  // Raised even when the address is cleared, so a load still under way can't bring the old picture
  // back. With A loading as 1 and B as 2, A's late image carries 1 and loaded() ignores it.
  const quint64 generation = ++m_generation;
  update();
  if (m_address.isEmpty() || !NetworkImageLoader::isLoadable(m_address)) return;
  QPointer<GroupAvatar> self(this);
  async::start(fetch(self, generation, m_address,
                     [self](quint64 g, const QImage& image) {
                       if (self) self->loaded(g, image);
                     }),
               QStringLiteral("Group picture"));
}

void GroupAvatar::loaded(quint64 generation, const QImage& image) {
  if (generation != m_generation || image.isNull()) return;
  m_picture = image;
  update();
  Q_EMIT pictureShown();
}

GroupAvatar::Shows GroupAvatar::shows() const {
  if (m_address.isEmpty()) return Shows::Fallback;
  // Empty covers a load under way as well as an address that was refused or failed.
  return m_picture.isNull() ? Shows::Empty : Shows::Picture;
}

void GroupAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF disc(0, 0, m_diameter, m_diameter);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_disc);
  painter.drawEllipse(disc);
  switch (shows()) {
    case Shows::Picture: {
      QPainterPath circle;
      circle.addEllipse(disc);
      painter.setClipPath(circle);
      // Cover the disc: scale the shorter side to the diameter and centre the rest.
      const QSizeF size = QSizeF(m_picture.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
      // A 200 by 100 picture on a 44-pixel disc scales to 88 by 44 and starts at x = -22; the clip
      // cuts off 22 pixels at each side.
      const QRectF target(disc.center() - QPointF(size.width() / 2, size.height() / 2), size);
      painter.drawImage(target, m_picture);
      break;
    }
    case Shows::Fallback:
      if (!m_glyph.isNull()) {
        const qreal inset = m_diameter * 0.25;
        m_glyph.paint(&painter, disc.adjusted(inset, inset, -inset, -inset), m_foreground);
      } else if (!m_text.isEmpty()) {
        QFont font = this->font();
        // Two fifths of the diameter, in whole pixels: 44 gives 17. Diameters under 25 would fall
        // below 10 and are held there.
        font.setPixelSize(qMax(10, m_diameter * 2 / 5));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(m_foreground);
        painter.drawText(disc, Qt::AlignCenter, m_text);
      }
      break;
    case Shows::Empty: break;
  }
}

/*
 * Shows a photo, a spinner or initials in a disc and turns clicks inside it into taps. A change of
 * address or loader goes through reload(), which picks the state by way of setShows(); a download
 * comes back later through loaded(), where the generation number tells whether it is still wanted.
 * paintEvent() draws only from members, so the spinner and ink animations just store a value and
 * ask for a repaint.
 */
#include "shared/widgets/user_avatar.h"

#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/utils/motion.h"

#include <QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Width of the ring, and also how far the photo is inset so that it ends where the ring begins.
constexpr qreal kRing = 2.0;

// The parameters are taken by value because the coroutine outlives the call that starts it.
// `deliver` captures a bare `this`, so the QPointer is checked after the wait: an avatar deleted
// meanwhile is not touched.
QCoro::Task<void> loadPhoto(QPointer<UserAvatar> avatar, NetworkImageLoader* loader, QString address,
                            std::function<void(const QImage&)> deliver) {
  const QImage image = co_await loader->load(std::move(address));
  if (avatar) deliver(image);
}

}  // namespace

UserAvatar::UserAvatar(std::optional<QString> photoUrl, QString initials, double size, std::function<void()> onTap,
                       QWidget* parent)
    : QWidget(parent), m_initials(std::move(initials)), m_size(std::max(1.0, size)) {
  setObjectName(QStringLiteral("userAvatar"));
  // The widget is rounded up to whole pixels while the drawing keeps the exact size: 44.5 gives a
  // 45 by 45 widget with a disc 44.5 across.
  setFixedSize(qCeil(m_size), qCeil(m_size));
  setAttribute(Qt::WA_TranslucentBackground);
  setOnTap(std::move(onTap));
  // Comes last because it calls reload(), which may start a download at once from the shared
  // loader; a later setLoader() loads again and the first answer is dropped.
  setPhotoUrl(std::move(photoUrl));
}

void UserAvatar::setLoader(NetworkImageLoader* loader) {
  m_loader = loader;
  reload();
}

void UserAvatar::setPhotoUrl(std::optional<QString> photoUrl) {
  if (photoUrl) *photoUrl = photoUrl->trimmed();
  // A blank address counts as none, so photoUrl() then reports no value.
  if (photoUrl && photoUrl->isEmpty()) photoUrl.reset();
  m_photoUrl = std::move(photoUrl);
  reload();
}

void UserAvatar::setInitials(QString initials) {
  m_initials = std::move(initials);
  update();
}

void UserAvatar::setOnTap(std::function<void()> onTap) {
  m_onTap = std::move(onTap);
  setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void UserAvatar::reload() {
  // Raised on every reload, even one that ends in initials. If load 3 is still running when the
  // address is removed, the count becomes 4 and the late answer for 3 is ignored.
  const quint64 generation = ++m_generation;
  m_photo = QImage();
  // Only web addresses are fetched; a local path or any other scheme shows the initials.
  if (!m_photoUrl || !NetworkImageLoader::isLoadable(*m_photoUrl)) {
    setShows(Shows::Initials);
    return;
  }
  // The QPointer turns null if a loader set earlier has been destroyed, and the shared one takes
  // over.
  NetworkImageLoader* loader = m_loader ? m_loader.data() : &NetworkImageLoader::instance();
  if (auto hit = loader->cached(*m_photoUrl)) {
    m_photo = *hit;
    setShows(Shows::Photo);
    return;
  }
  // Must come before loadPhoto(): a QCoro task runs at once up to its first real wait, so an
  // answer that is ready immediately would otherwise be overwritten by Loading.
  setShows(Shows::Loading);
  loadPhoto(this, loader, *m_photoUrl, [this, generation](const QImage& image) { loaded(generation, image); });
}

void UserAvatar::loaded(quint64 generation, const QImage& image) {
  if (generation != m_generation) return;  // the address changed meanwhile
  m_photo = image;
  setShows(image.isNull() ? Shows::Initials : Shows::Photo);
}

// The spinner runs only while loading with motion on. With motion off the Loading state still
// paints its arc, standing still.
void UserAvatar::setShows(Shows shows) {
  m_shows = shows;
  if (shows == Shows::Loading && Motion::enabled()) {
    if (!m_spinner) {
      auto* spinner = new QVariantAnimation(this);
      spinner->setStartValue(0.0);
      spinner->setEndValue(360.0);
      spinner->setDuration(1000);
      // Loops until stop() is called, which also deletes the animation.
      spinner->setLoopCount(-1);
      connect(spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spin = v.toReal();
        update();
      });
      m_spinner = spinner;
      spinner->start(QAbstractAnimation::DeleteWhenStopped);
    }
  } else if (m_spinner) {
    m_spinner->stop();
  }
  update();
}

// Painted from the back: tinted disc, then content, then ink, and the ring last so that it stays
// crisp over the edges of the rest.
void UserAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF disc(0, 0, m_size, m_size);
  QColor fill = AppColors::brandBlue;
  fill.setAlphaF(0.1);
  QColor ring = AppColors::brandBlue;
  ring.setAlphaF(0.3);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(disc);

  const QRectF inner = disc.adjusted(kRing, kRing, -kRing, -kRing);
  switch (m_shows) {
    case Shows::Photo: {
      QPainterPath clip;
      clip.addEllipse(inner);
      painter.save();
      painter.setClipPath(clip);
      // Cover the circle: scale to fill, crop the overflow evenly.
      const QSizeF size = QSizeF(m_photo.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
      QRectF target(QPointF(), size);
      target.moveCenter(inner.center());
      painter.drawImage(target, m_photo);
      painter.restore();
      break;
    }
    case Shows::Loading: {
      const qreal side = m_size / 2;
      QRectF arc(0, 0, side, side);
      arc.moveCenter(disc.center());
      QPen pen(AppColors::brandBlue, 2.0);
      pen.setCapStyle(Qt::RoundCap);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock.
      // Subtracting the spin from 90 starts at the top and turns clockwise; the span leaves a
      // quarter open.
      painter.drawArc(arc, qRound((90 - m_spin) * 16), 270 * 16);
      break;
    }
    case Shows::Initials: {
      QFont font = AppFonts::font(std::max(1, qRound(0.4 * m_size)), QFont::Bold);
      painter.setFont(font);
      painter.setPen(AppColors::brandBlue);
      painter.drawText(disc, Qt::AlignCenter, m_initials);
      break;
    }
  }

  if (m_inkAlpha > 0.0) {
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.setClipPath(clip);
    QColor ink = AppColors::brandBlue;
    ink.setAlphaF(0.18 * m_inkAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // At full ink the radius equals the diameter, so the splash covers the disc even when pressed
    // at its very edge.
    const qreal radius = m_ink * m_size;
    painter.drawEllipse(m_inkCentre, radius, radius);
    painter.setClipping(false);
  }

  painter.setPen(QPen(ring, kRing));
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so insetting by half the width keeps the whole stroke inside the
  // disc.
  painter.drawEllipse(disc.adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2));
}

void UserAvatar::mousePressEvent(QMouseEvent* event) {
  if (!m_onTap || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  // Without motion there is no splash, but the accepted press still leads to a tap on release.
  if (!Motion::enabled()) return;
  m_inkCentre = event->position();
  m_inkAlpha = 1.0;
  if (m_inkAnimation) m_inkAnimation->stop();
  auto* grow = new QVariantAnimation(this);
  grow->setStartValue(0.0);
  grow->setEndValue(1.0);
  grow->setDuration(250);
  grow->setEasingCurve(Motion::easeOut());
  connect(grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_ink = v.toReal();
    update();
  });
  m_inkAnimation = grow;
  grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void UserAvatar::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_onTap || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  if (Motion::enabled()) {
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(m_inkAlpha);
    fade->setEndValue(0.0);
    fade->setDuration(200);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_inkAlpha = v.toReal();
      // The splash goes on spreading as it fades, so a quick click still fills the disc: at alpha
      // 1 the ink is at least 0.5, at alpha 0 it is 1.
      m_ink = std::max(m_ink, 1.0 - m_inkAlpha * 0.5);
      update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  const QPointF centre = QPointF(m_size / 2, m_size / 2);
  const QPointF d = event->position() - centre;
  // Only a release inside the circle counts. On a 44 pixel avatar the point (2, 2) lies about 28
  // from the centre, beyond the radius of 22, so the corners do nothing, nor does dragging off
  // before letting go.
  if (std::hypot(d.x(), d.y()) <= m_size / 2) {
    Q_EMIT tapped();
    if (m_onTap) m_onTap();
  }
}

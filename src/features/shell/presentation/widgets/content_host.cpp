#include "features/shell/presentation/widgets/content_host.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/heap.h"
#include "core/utils/motion.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/window_picture.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cstring>

namespace shell {

namespace {

// The picture of the screen that left, fading out over the new one.
class Snapshot : public QWidget {
 public:
  Snapshot(QImage picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {
    setObjectName(QStringLiteral("leavingScreenPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOpacity(qreal o) {
    m_opacity = o;
    // A held picture stays opaque while it covers the screen whole: the screen beneath
    // is first painted at the fade's first step, not in the turn that made it whole.
    if (o < 1.0) setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.drawImage(0, 0, m_picture);
  }

 private:
  QImage m_picture;
  qreal m_opacity = 1.0;
};

// A screen left behind must not outlive a window that never paints again (hidden or
// minimised): it goes after this long at the latest.
constexpr std::chrono::milliseconds kRetireAtLatest{500};

// How many turns the picture of the screen that left stands over a new one still coming
// together before it goes anyway.
constexpr int kTurnsToHold = 60;

}  // namespace

ContentHost::ContentHost(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("shellContent")); }

bool ContentHost::showScreen(int key, const std::function<QWidget*()>& build) {
  if (key == m_key && m_current) return false;
  // What the window shows now, taken before anything changes: it fades out over the new
  // screen, or stands over it while the new one comes together.
  const bool leaving = m_current && isVisible();
  QImage picture;
  if (leaving) picture = shownPicture();
  if (m_current) {
    QWidget* old = m_current;
    AppNavigator::markLeaving(old);  // it lives until deleted, but is no longer shown
    old->hide();
    retire(old);
  }
  m_key = key;
  QWidget* screen = build();
  screen->setParent(this);
  screen->setGeometry(screenRect());
  m_current = screen;
  screen->show();
  screen->lower();
  const bool building = StagedBuild::stillBuilding(screen);
  if (leaving && (Motion::enabled() || building)) startSnapshot(picture, building);
  if (!leaving && m_picture.isNull())
    async::start(preparePictureBlock(), QStringLiteral("The content's picture block"));
  Q_EMIT resized();
  return true;
}

QCoro::Task<void> ContentHost::preparePictureBlock() {
  // The first screen's picture, at the first tap, went into a fresh block whose pages
  // the tap itself mapped (some 10 ms at 1280 by 800): the block is made on a worker
  // now, in the window's format and the content's size, for the first picture to go in.
  QBackingStore* store = window()->backingStore();
  const QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) co_return;
  const QImage::Format format = static_cast<const QImage*>(device)->format();
  const QSize size = (QSizeF(screenRect().size()) * devicePixelRatioF()).toSize();
  if (size.isEmpty()) co_return;
  QPointer<ContentHost> self(this);
  auto making = async::compute([size, format] {
    QImage block(size, format);
    if (!block.isNull()) std::memset(block.bits(), 0, size_t(block.sizeInBytes()));
    return block;
  });
  QImage block = co_await std::move(making);
  if (self && m_picture.isNull()) m_picture = std::move(block);
}

QImage ContentHost::shownPicture() {
  // Into the last picture's block when nothing shows it any more (its fade is over): a
  // fresh block of the window's size took a page fault every 4 KB as it was first written.
  QImage picture = windowPicture(m_current, &m_picture);
  if (!picture.isNull()) return picture;
  m_picture = QImage();
  return m_current->grab().toImage();
}

void ContentHost::retire(QWidget* old) {
  if (m_retired.isEmpty()) {
    qApp->installEventFilter(this);
    QTimer::singleShot(kRetireAtLatest, this, &ContentHost::destroyRetired);
  }
  m_retired.append(old);
}

bool ContentHost::eventFilter(QObject* watched, QEvent* event) {
  // The first paint of anything in the new screen: it is on screen, so what left goes
  // after this turn's painting.
  if (event->type() == QEvent::Paint && !m_retired.isEmpty() && m_current && watched->isWidgetType() &&
      (watched == m_current || m_current->isAncestorOf(static_cast<QWidget*>(watched))))
    QTimer::singleShot(0, this, &ContentHost::destroyRetired);
  return QWidget::eventFilter(watched, event);
}

void ContentHost::destroyRetired() {
  if (m_retired.isEmpty()) return;
  qApp->removeEventFilter(this);
  for (const QPointer<QWidget>& old : std::exchange(m_retired, {}))
    if (old) old->deleteLater();
  heap::releaseFreedWhenQuiet();  // a screen over a shop's lists leaves much behind it
}

void ContentHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_current) m_current->setGeometry(screenRect());
  if (m_snapshot) m_snapshot->setGeometry(screenRect());
  Q_EMIT resized();
}

QRect ContentHost::screenRect() const { return rect().adjusted(0, 0, 0, -m_bottomInset); }

void ContentHost::setBottomInset(int pixels) {
  pixels = std::max(0, pixels);
  if (pixels == m_bottomInset) return;
  m_bottomInset = pixels;
  if (m_current) m_current->setGeometry(screenRect());
  if (m_snapshot) m_snapshot->setGeometry(screenRect());
  update();
}

void ContentHost::paintEvent(QPaintEvent*) {
  if (m_bottomInset == 0) return;
  // The band in the page's colour, so the screen seems to go on under what floats there.
  QPainter p(this);
  p.fillRect(QRect(0, height() - m_bottomInset, width(), m_bottomInset), AppTheme::current().colors().background);
}

void ContentHost::startSnapshot(const QImage& picture, bool hold) {
  if (m_snapshot) m_snapshot->deleteLater();
  auto* snapshot = new Snapshot(picture, this);
  snapshot->setGeometry(screenRect());
  // Held, it covers the new screen whole, which is not painted beneath it meanwhile.
  snapshot->setAttribute(Qt::WA_OpaquePaintEvent, hold);
  snapshot->show();
  snapshot->raise();
  m_snapshot = snapshot;
  if (hold) {
    awaitWholeScreen(kTurnsToHold);
    return;
  }
  fadeSnapshot();
}

void ContentHost::awaitWholeScreen(int turnsLeft) {
  QWidget* held = m_snapshot;
  QTimer::singleShot(0, held, [this, held, turnsLeft] {
    if (held != m_snapshot) return;  // a later switch put its own picture up
    if (turnsLeft > 0 && StagedBuild::stillBuilding(m_current)) {
      awaitWholeScreen(turnsLeft - 1);
      return;
    }
    fadeSnapshot();
  });
}

void ContentHost::fadeSnapshot() {
  QPointer<Snapshot> guarded(static_cast<Snapshot*>(m_snapshot.data()));
  if (!guarded) return;
  if (!Motion::enabled()) {
    guarded->setAttribute(Qt::WA_OpaquePaintEvent, false);
    guarded->deleteLater();
    return;
  }
  auto* out = new QVariantAnimation(guarded);
  out->setStartValue(1.0);
  out->setEndValue(0.0);
  out->setDuration(Motion::durationMs(kContentFade));
  out->setEasingCurve(Motion::easeIn());
  QObject::connect(out, &QVariantAnimation::valueChanged, guarded, [guarded](const QVariant& v) {
    if (guarded) guarded->setOpacity(v.toReal());
  });
  QObject::connect(out, &QVariantAnimation::finished, guarded, [guarded] {
    if (guarded) guarded->deleteLater();
  });
  Motion::run(out);
}

}  // namespace shell

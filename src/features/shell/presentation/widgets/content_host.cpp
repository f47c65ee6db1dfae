#include "features/shell/presentation/widgets/content_host.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/heap.h"
#include "core/utils/motion.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/window_picture.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>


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

}  // namespace

ContentHost::ContentHost(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("shellContent")); }

bool ContentHost::showScreen(int key, const std::function<QWidget*()>& build) {
  if (key == m_key && m_current) return false;
  const bool animate = Motion::enabled() && m_current && isVisible();
  if (animate) startSnapshot(shownPicture());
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
  Q_EMIT resized();
  return true;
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

void ContentHost::startSnapshot(const QImage& picture) {
  if (m_snapshot) m_snapshot->deleteLater();
  auto* snapshot = new Snapshot(picture, this);
  snapshot->setGeometry(screenRect());
  snapshot->show();
  snapshot->raise();
  m_snapshot = snapshot;
  auto* out = new QVariantAnimation(snapshot);
  out->setStartValue(1.0);
  out->setEndValue(0.0);
  out->setDuration(Motion::durationMs(kContentFade));
  out->setEasingCurve(Motion::easeIn());
  QPointer<Snapshot> guarded(snapshot);
  QObject::connect(out, &QVariantAnimation::valueChanged, snapshot, [guarded](const QVariant& v) {
    if (guarded) guarded->setOpacity(v.toReal());
  });
  QObject::connect(out, &QVariantAnimation::finished, snapshot, [guarded] {
    if (guarded) guarded->deleteLater();
  });
  Motion::run(out);
}

}  // namespace shell

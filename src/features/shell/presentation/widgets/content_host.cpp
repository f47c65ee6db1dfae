#include "features/shell/presentation/widgets/content_host.h"

#include "core/utils/app_navigator.h"
#include "core/utils/heap.h"
#include "core/utils/motion.h"
#include "features/shell/presentation/widgets/shell_style.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace shell {

namespace {

// The picture of the screen that left, fading out over the new one.
class Snapshot : public QWidget {
 public:
  Snapshot(QPixmap picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {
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
    p.drawPixmap(0, 0, m_picture);
  }

 private:
  QPixmap m_picture;
  qreal m_opacity = 1.0;
};

}  // namespace

ContentHost::ContentHost(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("shellContent")); }

bool ContentHost::showScreen(int key, const std::function<QWidget*()>& build) {
  if (key == m_key && m_current) return false;
  const bool animate = Motion::enabled() && m_current && isVisible();
  if (animate) startSnapshot(m_current->grab());
  if (m_current) {
    QWidget* old = m_current;
    AppNavigator::markLeaving(old);  // it lives until deleted, but is no longer shown
    old->hide();
    old->deleteLater();
    heap::releaseFreedWhenQuiet();  // a screen over a shop's lists leaves much behind it
  }
  m_key = key;
  QWidget* screen = build();
  screen->setParent(this);
  screen->setGeometry(rect());
  m_current = screen;
  screen->show();
  screen->lower();
  if (animate) fadeIn(screen);
  Q_EMIT resized();
  return true;
}

void ContentHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_current) m_current->setGeometry(rect());
  if (m_snapshot) m_snapshot->setGeometry(rect());
  Q_EMIT resized();
}

void ContentHost::startSnapshot(const QPixmap& picture) {
  if (m_snapshot) m_snapshot->deleteLater();
  auto* snapshot = new Snapshot(picture, this);
  snapshot->setGeometry(rect());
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

void ContentHost::fadeIn(QWidget* screen) {
  auto* effect = new QGraphicsOpacityEffect(screen);
  effect->setOpacity(0.0);
  screen->setGraphicsEffect(effect);
  auto* in = new QVariantAnimation(screen);
  in->setStartValue(0.0);
  in->setEndValue(1.0);
  in->setDuration(Motion::durationMs(kContentFade));
  in->setEasingCurve(Motion::easeOut());
  QPointer<QGraphicsOpacityEffect> guarded(effect);
  QPointer<QWidget> target(screen);
  QObject::connect(in, &QVariantAnimation::valueChanged, screen, [guarded](const QVariant& v) {
    if (guarded) guarded->setOpacity(v.toReal());
  });
  // An opacity effect costs every repaint; the screen stands without one once it is in.
  QObject::connect(in, &QVariantAnimation::finished, screen, [target, guarded] {
    if (target && guarded && target->graphicsEffect() == guarded) target->setGraphicsEffect(nullptr);
  });
  Motion::run(in, QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace shell

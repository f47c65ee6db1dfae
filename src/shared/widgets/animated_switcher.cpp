#include "shared/widgets/animated_switcher.h"

#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/window_picture.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How many turns an arrival as a picture waits for a child that is still building before
// it comes as it is.
constexpr int kTurnsToWait = 60;

// An arriving picture is painted in bands this many pixels high, as many a turn as fit
// in this many milliseconds (at least one).
constexpr int kBandHeight = 100;
constexpr qint64 kBandTurnMs = 6;

}  // namespace

// Paints the leaving children's pictures over the switcher's children, the newest on top,
// and an arriving child's picture beneath them.
class AnimatedSwitcher::Curtain : public QWidget {
 public:
  explicit Curtain(AnimatedSwitcher* switcher) : QWidget(switcher), m_switcher(switcher) {
    setObjectName(QStringLiteral("switcherCurtain"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Slot& current = m_switcher->m_current;
    if (current.held || !current.arriving.isNull()) {
      // Opaque: the child beneath is not drawn until it is in place.
      QRegion open(rect());
      if (!current.arriving.isNull()) {
        const QPointF at = m_switcher->offsetAt(current.presence);
        p.drawPixmap(at, current.arriving);
        open -= QRect(at.toPoint(), current.arriving.deviceIndependentSize().toSize());
      }
      for (const QRect& r : open) p.fillRect(r, palette().color(QPalette::Window));
    }
    for (const Slot& slot : m_switcher->m_leaving) {
      if (!slot.widget || slot.picture.isNull()) continue;
      const qreal opacity = m_switcher->opacityAt(slot.presence);
      if (opacity <= 0.0) continue;
      p.setOpacity(opacity);
      p.drawPixmap(QPointF(slot.pictureAt) + m_switcher->offsetAt(slot.presence), slot.picture);
    }
  }

 private:
  AnimatedSwitcher* m_switcher;
};

AnimatedSwitcher::AnimatedSwitcher(Transition transition, QWidget* parent)
    : QWidget(parent), m_transition(std::move(transition)), m_curtain(new Curtain(this)) {}

AnimatedSwitcher::~AnimatedSwitcher() = default;

bool AnimatedSwitcher::show(const QString& key, const std::function<QWidget*()>& build, Arrival arrival) {
  if (m_current.widget && m_current.key == key) return false;
  // A switch that waited for its picture goes on from where it stands.
  release();
  QWidget* child = build();
  m_history.append(key);
  const bool asPicture = arrival == Arrival::AsPicture && m_current.widget &&
                         Motion::duration(m_transition.duration).count() > 0;

  if (m_current.widget) {
    m_leaving.push_back(m_current);
    Slot& out = m_leaving.back();
    // The old child stops taking input at once, and stops counting as shown; only its
    // picture leaves.
    AppNavigator::markLeaving(out.widget);
    out.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    out.widget->clearFocus();
    if (asPicture) {
      // Its picture stands still, in its place, until the new child's is there.
      out.held = true;
      out.pictureAt = out.widget->pos();
      takeLeavingPicture(out);
    } else {
      animate(out, 0.0);
    }
  }
  // The first child is simply there, as the page it starts with; only a change animates.
  m_current = Slot{key, child, nullptr, nullptr, m_history.size() == 1 ? 1.0 : 0.0, {}, {}};
  m_current.held = asPicture;
  child->setParent(this);
  child->installEventFilter(this);
  child->setGeometry(rect());
  child->show();
  // Leaving pictures run on top of the new child, as they fade out.
  updateCurtain();
  updateGeometry();
  if (asPicture) {
    awaitWhole(kTurnsToWait);
  } else {
    animate(m_current, 1.0);
  }
  return true;
}

void AnimatedSwitcher::awaitWhole(int turnsLeft) {
  QPointer<QWidget> child = m_current.widget;
  QTimer::singleShot(0, this, [this, child, turnsLeft] {
    if (!child || child != m_current.widget || !m_current.held) return;
    if (turnsLeft > 0 && child->property(kStillBuilding).toBool()) {
      awaitWhole(turnsLeft - 1);
      return;
    }
    // Whole: its layout takes the next turn, its picture the one after.
    QTimer::singleShot(0, this, [this, child] {
      QTimer::singleShot(0, this, [this, child] {
        if (child && child == m_current.widget && m_current.held)
          async::start(takeArrivingPicture(child), QStringLiteral("The arriving picture"));
      });
    });
  });
}

QCoro::Task<void> AnimatedSwitcher::takeArrivingPicture(QPointer<QWidget> child) {
  // The picture's block is made on a worker, in the window's format, filled: made here,
  // a page fault every 4 KB of it as it was first written held one turn 10 to 35 ms. The
  // child is then painted into it a band at a time, as many bands a turn as fit in a part
  // of a frame: painted whole in one turn, the shell held the loop 20 to 40 ms.
  QPointer<AnimatedSwitcher> self(this);
  const qreal ratio = devicePixelRatioF();
  const QSize size = (QSizeF(child->size()) * ratio).toSize();
  const QColor fill = palette().color(QPalette::Window);
  QImage::Format format = QImage::Format_RGB32;
  QBackingStore* store = window()->backingStore();
  const QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (device && device->devType() == QInternal::Image) format = static_cast<const QImage*>(device)->format();
  auto making = async::compute([size, format, fill] {
    QImage block(size, format);
    block.fill(fill);
    return block;
  });
  QImage block = co_await std::move(making);
  if (!self || !child || child != m_current.widget || !m_current.held) co_return;
  block.setDevicePixelRatio(ratio);
  // In its own format, so its pixels are taken over rather than copied.
  m_painting = QPixmap::fromImage(std::move(block), Qt::NoFormatConversion);
  m_paintedTo = 0;
  // Its bands from the next turn on, after what the turns since the layout's left to do.
  QTimer::singleShot(0, this, [this, child] { paintArrivingBands(child); });
}

void AnimatedSwitcher::paintArrivingBands(QPointer<QWidget> child) {
  if (!child || child != m_current.widget || !m_current.held) {
    m_painting = QPixmap();
    return;
  }
  QElapsedTimer turn;
  turn.start();
  const int height = child->height();
  m_rendering = true;
  while (m_paintedTo < height && (m_paintedTo == 0 || turn.elapsed() < kBandTurnMs)) {
    const QRect band(0, m_paintedTo, child->width(), std::min(kBandHeight, height - m_paintedTo));
    child->render(&m_painting, band.topLeft(), QRegion(band));
    m_paintedTo = band.bottom() + 1;
    if (turn.elapsed() >= kBandTurnMs) break;
  }
  m_rendering = false;
  if (m_paintedTo < height) {
    QTimer::singleShot(0, this, [this, child] { paintArrivingBands(child); });
    return;
  }
  m_current.arriving = std::exchange(m_painting, QPixmap());
  release();
}

void AnimatedSwitcher::release() {
  // Found again one by one: a leaving child with nothing left to run is gone at once.
  std::vector<QPointer<QWidget>> held;
  for (Slot& slot : m_leaving) {
    if (!slot.held) continue;
    slot.held = false;
    held.emplace_back(slot.widget);
  }
  for (const QPointer<QWidget>& widget : held) {
    if (Slot* slot = widget ? find(widget) : nullptr) animate(*slot, 0.0);
  }
  if (m_current.held) {
    m_current.held = false;
    if (m_current.widget) animate(m_current, 1.0);
  }
  updateCurtain();
}

void AnimatedSwitcher::updateCurtain() {
  const bool leaving = std::any_of(m_leaving.begin(), m_leaving.end(), [](const Slot& s) { return s.widget != nullptr; });
  const bool opaque = m_current.held || !m_current.arriving.isNull();
  // Opaque while it stands for the new child too: what lies beneath is not painted.
  m_curtain->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  m_curtain->setGeometry(rect());
  m_curtain->setVisible(leaving || opaque);
  m_curtain->raise();
  m_curtain->update();
}

void AnimatedSwitcher::takeLeavingPicture(Slot& slot) {
  // Taken once: from here on only the picture is composited, not the child.
  const QPixmap shown = shownPicture(slot);
  slot.widget->setGraphicsEffect(nullptr);
  slot.effect = nullptr;
  slot.picture = shown.isNull() ? slot.widget->grab() : shown;
  slot.widget->hide();
}

bool AnimatedSwitcher::isAnimating() const {
  if (m_current.animation) return true;
  return std::any_of(m_leaving.begin(), m_leaving.end(), [](const Slot& s) { return s.widget != nullptr; });
}

AnimatedSwitcher::Slot* AnimatedSwitcher::find(QWidget* widget) {
  if (m_current.widget == widget) return &m_current;
  for (auto& slot : m_leaving) {
    if (slot.widget == widget) return &slot;
  }
  return nullptr;
}

QPointF AnimatedSwitcher::offsetAt(qreal presence) const {
  const qreal away = 1.0 - m_transition.slideCurve.valueForProgress(std::clamp(presence, 0.0, 1.0));
  return {m_transition.slideFrom.x() * away * width(), m_transition.slideFrom.y() * away * height()};
}

qreal AnimatedSwitcher::opacityAt(qreal presence) const {
  return m_transition.fadeCurve.valueForProgress(std::clamp(presence, 0.0, 1.0));
}

void AnimatedSwitcher::animate(Slot& slot, qreal target) {
  if (slot.animation) slot.animation->stop();
  const bool leaving = target <= 0.0;
  if (leaving && slot.widget) {
    // A child that was still coming in leaves from where it stands.
    slot.pictureAt = slot.widget->pos() + (slot.effect ? slot.effect->offset().toPoint() : QPoint());
    slot.presence = 1.0;
  }
  const auto full = Motion::duration(m_transition.duration);
  const int duration = static_cast<int>(std::lround(full.count() * std::abs(target - slot.presence)));
  QPointer<QWidget> widget = slot.widget;

  const auto settle = [this, widget, target] {
    if (!widget || target <= 0.0) {
      m_leaving.erase(std::remove_if(m_leaving.begin(), m_leaving.end(),
                                     [&](const Slot& s) { return s.widget == widget || !s.widget; }),
                      m_leaving.end());
      updateCurtain();
      if (!widget) return;
      widget->hide();
      // It may be deep in a call of its own (a callback that switched it away).
      widget->deleteLater();
      return;
    }
    if (Slot* s = find(widget)) {
      s->presence = 1.0;
      s->animation = nullptr;
      // In place: the child is shown itself from here on.
      s->arriving = QPixmap();
      apply(*s);
      widget->setGraphicsEffect(nullptr);
      s->effect = nullptr;
      updateCurtain();
    }
  };

  if (duration <= 0) {
    slot.presence = target;
    settle();
    return;
  }
  if (leaving) {
    if (slot.picture.isNull()) takeLeavingPicture(slot);
    updateCurtain();
  } else if (!slot.arriving.isNull()) {
    // Its picture comes in; the child waits in its place beneath.
  } else if (m_transition.fadeIn && !slot.effect) {
    slot.effect = new SlideFadeEffect(slot.widget);
    slot.widget->setGraphicsEffect(slot.effect);
  }
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(slot.presence);
  animation->setEndValue(target);
  animation->setDuration(duration);
  slot.animation = animation;
  connect(animation, &QVariantAnimation::valueChanged, this, [this, widget](const QVariant& v) {
    if (!widget) return;
    if (Slot* s = find(widget)) {
      s->presence = v.toReal();
      apply(*s);
    }
  });
  connect(animation, &QAbstractAnimation::finished, this, settle);
  apply(slot);
  Motion::run(animation, QAbstractAnimation::DeleteWhenStopped);
}

QPixmap AnimatedSwitcher::shownPicture(const Slot& slot) const {
  // A child standing in its place with nothing over it is on screen as the window last
  // showed it: that frame is copied rather than the whole page painted again (the
  // sign-in page's picture, as the shell comes, is a window's size).
  const bool alone = std::none_of(m_leaving.begin(), m_leaving.end(),
                                  [&](const Slot& s) { return s.widget && s.widget != slot.widget; });
  if (alone && slot.painted && !slot.effect && slot.widget->isVisible() && slot.widget->geometry() == rect()) {
    QImage shown = windowPicture(slot.widget);
    if (!shown.isNull()) return QPixmap::fromImage(std::move(shown));
  }
  return {};
}

void AnimatedSwitcher::apply(const Slot& slot) {
  if (!slot.widget) return;
  if (!slot.picture.isNull() || !slot.arriving.isNull() || slot.held) {
    m_curtain->update();
    return;
  }
  const QPointF offset = offsetAt(slot.presence);
  if (slot.effect) {
    slot.widget->setGeometry(rect());
    slot.effect->setPresence(offset, opacityAt(slot.presence));
  } else {
    // Moved rather than drawn shifted: nothing is wrapped around its painting.
    slot.widget->setGeometry(rect().translated(offset.toPoint()));
  }
}

QSize AnimatedSwitcher::sizeHint() const {
  QSize hint(0, 0);
  if (m_current.widget) hint = hint.expandedTo(m_current.widget->sizeHint());
  for (const auto& slot : m_leaving) {
    if (slot.widget) hint = hint.expandedTo(slot.widget->sizeHint());
  }
  return hint;
}

QSize AnimatedSwitcher::minimumSizeHint() const {
  QSize hint(0, 0);
  if (m_current.widget) hint = hint.expandedTo(m_current.widget->minimumSizeHint());
  for (const auto& slot : m_leaving) {
    if (slot.widget) hint = hint.expandedTo(slot.widget->minimumSizeHint());
  }
  return hint;
}

bool AnimatedSwitcher::hasHeightForWidth() const {
  return m_current.widget && m_current.widget->hasHeightForWidth();
}

int AnimatedSwitcher::heightForWidth(int width) const {
  int height = m_current.widget ? m_current.widget->heightForWidth(width) : -1;
  for (const auto& slot : m_leaving) {
    if (slot.widget && slot.widget->hasHeightForWidth()) height = std::max(height, slot.widget->heightForWidth(width));
  }
  return height;
}

void AnimatedSwitcher::resizeEvent(QResizeEvent*) {
  m_curtain->setGeometry(rect());
  if (m_current.widget && (m_current.held || !m_current.arriving.isNull())) m_current.widget->setGeometry(rect());
  apply(m_current);
}

bool AnimatedSwitcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && watched == m_current.widget) updateGeometry();
  if (watched == m_current.widget) {
    if (event->type() == QEvent::Paint && !m_rendering) m_current.painted = true;
    else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) m_current.painted = false;
  }
  return QWidget::eventFilter(watched, event);
}

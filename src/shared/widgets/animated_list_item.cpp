#include "shared/widgets/animated_list_item.h"

#include "core/utils/motion.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace Entrance {

EntranceStyle chatMessage(bool ownMessage) { return {20ms, 220ms, {ownMessage ? 0.08 : -0.08, 0.0}}; }
EntranceStyle dashboardCards() { return {80ms, 300ms, {0.0, 0.15}}; }
EntranceStyle productsList() { return {40ms, 250ms, {0.0, 0.12}}; }
EntranceStyle customersList() { return {45ms, 260ms, {0.0, 0.12}}; }
EntranceStyle recentSales() { return {60ms, 250ms, {0.0, 0.12}}; }
EntranceStyle groupMembers() { return {55ms, 260ms, {0.0, 0.12}}; }
EntranceStyle posGrid() { return {30ms, 220ms, {0.0, 0.08}}; }
EntranceStyle salesHistory() { return {40ms, 250ms, {0.0, 0.12}}; }

namespace {
Frame frameForProgress(const EntranceStyle& style, qreal t) {
  static const QEasingCurve fade = Motion::easeOut();
  static const QEasingCurve slide = Motion::easeOutCubic();
  return Frame{fade.valueForProgress(t), style.beginOffset * (1.0 - slide.valueForProgress(t))};
}
}  // namespace

Frame frameAt(const EntranceStyle& style, int index, std::chrono::milliseconds elapsed) {
  const auto since = elapsed - style.stagger * index;
  if (style.duration.count() <= 0) return since.count() >= 0 ? Frame{} : frameForProgress(style, 0.0);
  const qreal t = std::clamp(qreal(since.count()) / qreal(style.duration.count()), 0.0, 1.0);
  return frameForProgress(style, t);
}

}  // namespace Entrance

AnimatedListItem::AnimatedListItem(QWidget* child, int index, EntranceStyle style, QWidget* parent)
    : AnimatedListItem(child, index, style, Painting::Live, parent) {}

AnimatedListItem::AnimatedListItem(QWidget* child, int index, EntranceStyle style, Painting painting, QWidget* parent)
    : QWidget(parent), m_child(child), m_index(std::max(0, index)), m_style(style) {
  setObjectName(QStringLiteral("animatedListItem"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_child) {
    layout->addWidget(m_child);
    setSizePolicy(m_child->sizePolicy());
  }
  if (!Motion::enabled()) {
    m_started = m_finished = true;  // shown as it is, without fade or slide
    return;
  }
  m_still = painting == Painting::Still && m_child;
  if (m_still) watchChild(true);
  apply(0.0);
}

void AnimatedListItem::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_scheduled || m_started) return;
  m_scheduled = true;
  if (delay().count() == 0) {
    start();
    return;
  }
  m_delay = new QTimer(this);
  m_delay->setSingleShot(true);
  connect(m_delay, &QTimer::timeout, this, &AnimatedListItem::start);
  m_delay->start(delay());
}

void AnimatedListItem::start() {
  if (m_started) return;
  m_started = true;
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(static_cast<int>(m_style.duration.count()));
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toReal()); });
  connect(animation, &QAbstractAnimation::finished, this, [this] { apply(1.0); });
  m_animation = animation;
  Motion::run(animation, QAbstractAnimation::DeleteWhenStopped);
}

void AnimatedListItem::finish() {
  if (m_delay) m_delay->stop();
  if (m_animation) m_animation->stop();
  m_started = true;
  apply(1.0);
}

void AnimatedListItem::childChanged() {
  // A picture not taken yet will show the change anyway.
  if (!m_picture.isNull()) goLive();
}

Entrance::Frame AnimatedListItem::frameFor(qreal t) const {
  return Entrance::frameAt(m_style, 0, std::chrono::milliseconds(qRound(t * m_style.duration.count())));
}

void AnimatedListItem::apply(qreal t) {
  m_t = t;
  if (!m_child) return;
  if (t >= 1.0) {
    m_finished = true;
    m_child->setGraphicsEffect(nullptr);
    m_child->move(0, 0);
    if (m_still) {
      m_still = false;
      watchChild(false);
      m_picture = QPixmap();
      update();
    }
    return;
  }
  if (m_still) {
    if (m_child->pos() != outOfSight()) m_child->move(outOfSight());
    update();
    return;
  }
  const Entrance::Frame frame = frameFor(t);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_child->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(m_child);
    m_child->setGraphicsEffect(effect);
  }
  effect->setOpacity(frame.opacity);
  m_child->move(qRound(frame.offset.x() * m_child->width()), qRound(frame.offset.y() * m_child->height()));
}

void AnimatedListItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_finished) apply(m_t);  // the layout has just put the child back in place
}

bool AnimatedListItem::event(QEvent* event) {
  const bool done = QWidget::event(event);
  switch (event->type()) {
    case QEvent::LayoutRequest:
      // The row's layout has just put the card back in its place.
      if (m_still && !m_finished) apply(m_t);
      break;
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
      // The card out of sight leaves the row itself under the pointer: the user reaches
      // for the card, which must be there to take it.
      goLive();
      break;
    default: break;
  }
  return done;
}

void AnimatedListItem::paintEvent(QPaintEvent* /*event*/) {
  if (!m_still || m_finished || !m_child) return;
  const Entrance::Frame frame = frameFor(m_t);
  if (frame.opacity <= 0.0) return;
  const qreal ratio = devicePixelRatioF();
  if (m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != m_child->size() ||
      m_picture.devicePixelRatio() != ratio) {
    QPixmap picture(m_child->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // What rendering sends the card (a late polish, a pending layout) is no change of it.
    m_taking = true;
    m_child->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_taking = false;
    m_picture = std::move(picture);
    ++m_picturesTaken;
  }
  QPainter painter(this);
  painter.setOpacity(frame.opacity);
  painter.drawPixmap(QPoint(qRound(frame.offset.x() * m_child->width()), qRound(frame.offset.y() * m_child->height())),
                     m_picture);
}

void AnimatedListItem::watchChild(bool on) {
  if (!m_child) return;
  QList<QWidget*> watched = m_child->findChildren<QWidget*>();
  watched.prepend(m_child);
  for (QWidget* w : std::as_const(watched)) {
    if (on) {
      w->installEventFilter(this);
    } else {
      w->removeEventFilter(this);
    }
  }
}

void AnimatedListItem::goLive() {
  if (!m_still || m_finished) return;
  m_still = false;
  watchChild(false);
  m_picture = QPixmap();
  update();
  apply(m_t);  // the card under the effect, where the picture was
}

bool AnimatedListItem::eventFilter(QObject* watched, QEvent* event) {
  if (!m_still || m_finished || m_taking) return false;
  const bool taken = !m_picture.isNull();
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      if (watched == m_child && (event->type() == QEvent::Move || !taken)) {
        // The row's layout puts the card back in place whenever it lays the row out.
        if (m_child->pos() != outOfSight()) m_child->move(outOfSight());
        break;
      }
      if (taken) goLive();
      break;
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
      if (taken) goLive();
      break;
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::Enter: goLive(); break;
    default: break;
  }
  return false;
}

StaggeredEntrance::StaggeredEntrance(EntranceStyle style, QObject* parent)
    : QObject(parent), m_style(style), m_ticker(new QTimer(this)) {
  m_ticker->setInterval(16);
  connect(m_ticker, &QTimer::timeout, this, [this] {
    if (!isRunning()) m_ticker->stop();
    Q_EMIT frameChanged();
  });
}

void StaggeredEntrance::start(QAbstractItemView* view, int rowCount) {
  start(rowCount);
  if (m_rowCount == 0 || !view) return;
  // Measured when the viewport next paints: only then are its size and its rows the
  // ones on screen (a list filled while its screen is built is not laid out yet).
  m_view = view;
  view->viewport()->installEventFilter(this);
}

bool StaggeredEntrance::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && m_view && watched == m_view->viewport()) {
    watched->removeEventFilter(this);
    measure();
    m_view = nullptr;
  }
  return QObject::eventFilter(watched, event);
}

void StaggeredEntrance::measure() {
  const QRect area = m_view->viewport()->rect();
  if (area.isEmpty()) return;
  // From the bottom edge up, the first line that meets a row, and along it the row with
  // the highest index (a grid holds several rows on a line). Nothing met at all: the
  // view shows no row, and nothing needs to move.
  int last = -1;
  const int step = std::max(1, area.width() / 16);
  for (int y = area.bottom(); y >= area.top() && last < 0; y -= 4)
    for (int x = area.left(); x <= area.right(); x += step)
      if (const QModelIndex index = m_view->indexAt(QPoint(x, y)); index.isValid()) last = std::max(last, index.row());
  m_rowCount = std::min(m_rowCount, last + 1);
}

void StaggeredEntrance::start(int rowCount) {
  if (m_view) m_view->viewport()->removeEventFilter(this);
  m_view = nullptr;
  m_rowCount = Motion::enabled() ? std::max(0, rowCount) : 0;
  m_startedAt = Motion::frameTime();
  m_repainted.reset();
  if (m_rowCount > 0) m_ticker->start();
  Q_EMIT frameChanged();
}

std::chrono::milliseconds StaggeredEntrance::elapsed() const { return Motion::frameTime() - *m_startedAt; }

bool StaggeredEntrance::isRunning() const {
  if (m_rowCount == 0 || !m_startedAt) return false;
  return elapsed() < m_style.stagger * (m_rowCount - 1) + m_style.duration;
}

Entrance::Frame StaggeredEntrance::frame(int row) const {
  if (row < 0 || row >= m_rowCount || !m_startedAt) return {};
  return Entrance::frameAt(m_style, row, elapsed());
}

void StaggeredEntrance::repaintMoving(QAbstractItemView* view) {
  if (!view) return;
  QWidget* viewport = view->viewport();
  const QAbstractItemModel* model = view->model();
  const std::optional<std::chrono::milliseconds> before = m_repainted;
  m_repainted = m_startedAt ? std::optional(elapsed()) : std::nullopt;
  if (!before || !m_repainted || !isRunning() || !model || m_style.stagger.count() <= 0) {
    viewport->update();
    return;
  }
  // Row i moves from i x stagger to i x stagger + duration after the start: the rows whose
  // stretch meets the time since the last frame, and no other, look different now.
  const qint64 stagger = m_style.stagger.count();
  const qint64 from = before->count() - m_style.duration.count();
  const int first = int(std::max<qint64>(0, from < 0 ? 0 : from / stagger));
  const int last = int(std::min<qint64>(m_rowCount - 1, m_repainted->count() / stagger));
  QRegion moving;
  for (int row = first; row <= last; ++row) {
    const QRect rect = view->visualRect(model->index(row, 0, view->rootIndex()));
    if (rect.isEmpty()) continue;
    // Drawn shifted by up to the offset, with a ring or an edge's anti-aliasing beside it.
    const int dx = int(std::ceil(std::abs(m_style.beginOffset.x()) * rect.width())) + 2;
    const int dy = int(std::ceil(std::abs(m_style.beginOffset.y()) * rect.height())) + 2;
    moving += rect.adjusted(-dx, -dy, dx, dy);
  }
  if (!moving.isEmpty()) viewport->update(moving);
}

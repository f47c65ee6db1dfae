#include "features/chat/presentation/widgets/message_entrance.h"

#include "core/utils/motion.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

using std::chrono::milliseconds;

namespace {
// The two directions share their timing.
const EntranceStyle kTiming = Entrance::chatMessage(true);
}  // namespace

MessageEntrance::MessageEntrance(QAbstractItemView* view) : QObject(view), m_view(view), m_ticker(new QTimer(this)) {
  m_steady.start();
  m_clock = [this] { return milliseconds(m_steady.elapsed()); };
  m_ticker->setInterval(16);
  connect(m_ticker, &QTimer::timeout, this, [this] {
    // One last frame once everything has settled, so the rows are painted in place.
    if (!moving(m_clock())) m_ticker->stop();
    Q_EMIT frameChanged();
  });
  view->viewport()->installEventFilter(this);
}

void MessageEntrance::setClock(Clock clock) { m_clock = std::move(clock); }

bool MessageEntrance::eventFilter(QObject* watched, QEvent* event) {
  // Before the viewport paints: the rows it is about to show are the ones in view.
  if (event->type() == QEvent::Paint && m_view && watched == m_view->viewport()) track();
  return QObject::eventFilter(watched, event);
}

void MessageEntrance::track() {
  const int count = m_view->model() ? m_view->model()->rowCount() : 0;
  const QRect area = m_view->viewport()->rect();
  if (!Motion::enabled() || count == 0 || area.isEmpty()) {
    m_since.clear();
    m_first = m_last = -1;
    m_ticker->stop();
    return;
  }
  // Rows span the list's width, so its middle line meets every row in view; nothing at
  // an edge means the list ends before it.
  const int x = area.center().x();
  const QModelIndex top = m_view->indexAt(QPoint(x, area.top()));
  const QModelIndex bottom = m_view->indexAt(QPoint(x, area.bottom()));
  const int first = top.isValid() ? top.row() : 0;
  const int last = std::max(first, bottom.isValid() ? bottom.row() : count - 1);
  if (first == m_first && last == m_last) return;

  const milliseconds now = m_clock();
  QHash<int, milliseconds> since;
  since.reserve(last - first + 1);
  for (int row = first; row <= last; ++row) since.insert(row, m_since.value(row, now));
  m_since = std::move(since);
  m_first = first;
  m_last = last;
  if (!m_ticker->isActive() && moving(now)) m_ticker->start();
}

milliseconds MessageEntrance::settlesAfter(int row) {
  return kTiming.stagger * Entrance::chatIndex(row) + kTiming.duration;
}

bool MessageEntrance::moving(milliseconds now) const {
  for (auto it = m_since.cbegin(); it != m_since.cend(); ++it)
    if (now - it.value() < settlesAfter(it.key())) return true;
  return false;
}

bool MessageEntrance::isRunning() const { return m_ticker->isActive(); }

Entrance::Frame MessageEntrance::frame(int row, bool ownMessage) const {
  const auto it = m_since.constFind(row);
  if (it == m_since.cend() || !Motion::enabled()) return {};
  const milliseconds elapsed = m_clock() - it.value();
  if (elapsed >= settlesAfter(row)) return {};
  return Entrance::frameAt(Entrance::chatMessage(ownMessage), Entrance::chatIndex(row), elapsed);
}

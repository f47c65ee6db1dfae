#include "support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace testenv {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  // Wakes a wait with nothing to do, so the deadline is kept even when no event comes.
  QTimer wake;
  wake.setSingleShot(true);
  while (!done()) {
    const qint64 left = deadline.remainingTime();
    if (left <= 0) return done();
    wake.start(int(std::min<qint64>(left, 50)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A deleteLater() of the loop's top level is not run by processEvents() alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace testenv

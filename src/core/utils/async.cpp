#include "core/utils/async.h"

#include "core/utils/attempt.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace async {

QThreadPool* workers() {
  // Made once, on whichever thread asks first, and owned by the application, so it waits
  // for its work as the application ends, as Qt's global pool does.
  static const QPointer<QThreadPool> s_pool = [] {
    auto* pool = new QThreadPool;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      pool->moveToThread(app->thread());
      pool->setParent(app);
    }
    return QPointer<QThreadPool>(pool);
  }();
  return s_pool;
}

QString describe(std::exception_ptr failure) {
  if (!failure) return QStringLiteral("unknown error");
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QString describeCurrent() { return describe(std::current_exception()); }

void logFailure(const QString& prefix, const std::exception_ptr& failure) { devlog::write(prefix + describe(failure)); }

namespace {

// Owns the task for as long as it runs; the frame of this coroutine is kept alive by
// QCoro's eager start until the awaited task settles.
QCoro::Task<void> guarded(QCoro::Task<void> task, QString what) {
  try {
    co_await std::move(task);
  } catch (...) {
    logFailure(what + QStringLiteral(" failed: "), std::current_exception());
  }
}

}  // namespace

void start(QCoro::Task<void> task, QString what) {
  // The wrapper never throws, so dropping it loses nothing.
  [[maybe_unused]] auto running = guarded(std::move(task), std::move(what));
}

}  // namespace async

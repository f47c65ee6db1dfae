#pragma once
// The one way to start a coroutine that nobody awaits, and the one failure boundary.
//
// QCoro 0.8 keeps an exception thrown by a dropped task inside its promise, so it is
// lost without a word. `async::start` runs the task to its end and writes
// "<what> failed: <cause>" to the developer log for anything it throws; it never throws
// itself. Code that must show a failure to the user catches it inside the task; what
// reaches this boundary is what nobody could handle.
//
//   async::start(refresh(), QStringLiteral("Products refresh"));
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>

class QThreadPool;

namespace async {

// The technical text of a failure, for the log: what() of a std::exception, else
// "unknown error".
[[nodiscard]] QString describe(std::exception_ptr failure);
// The same for the exception being handled (inside a catch block).
[[nodiscard]] QString describeCurrent();

void start(QCoro::Task<void> task, QString what);

namespace detail {
template <class T>
QCoro::Task<void> dropResult(QCoro::Task<T> task) {
  co_await std::move(task);
}
}  // namespace detail

// The same for a task whose result nobody needs (a pushed page's answer, say). A
// Task<void> takes the plain overload above.
template <class T>
void start(QCoro::Task<T> task, QString what) {
  start(detail::dropResult(std::move(task)), std::move(what));
}

// The application's worker threads, a pool of its own: Qt's raster engine fills large
// areas on its global pool and waits for them, so a paint must never queue behind a
// decode of tens of thousands of records.
QThreadPool* workers();

// Runs `work` on a worker thread (of workers()) and resumes the caller on its own thread with the
// result (or its exception). For pure functions over values the caller copied in:
// laying out a PDF, reading a large answer, summing months of sales. `work` must touch
// no QObject and no state that the event loop thread may change meanwhile.
//
//   auto layout = async::compute([lines] { return layOutReceipt(lines); });
//   const QByteArray pdf = co_await std::move(layout);
//
// Name the task before awaiting it: GCC 12 destroys the captures of a lambda built
// inside the co_await expression twice.
template <class F>
auto compute(F work) -> QCoro::Task<std::invoke_result_t<F>> {
  co_return co_await QtConcurrent::run(workers(), std::move(work));
}

}  // namespace async

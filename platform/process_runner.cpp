/*
 * Runs a child process inside a coroutine: the signals of a QProcess and an optional timer report
 * into one shared Ending, which the awaiting code turns into a result or an exception. The process
 * object has no parent, so run arranges its deletion itself once an ending has arrived. The
 * recording runner starts nothing; it stores the call, takes the program's next scripted answer
 * and imitates its delay, time limit or start failure.
 */
#include "platform/process_runner.h"

#include "core/utils/completion.h"

#include <QCoroTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

struct Ending {
  enum class Kind { Finished, FailedToStart, TimedOut } kind = Kind::Finished;
  int exitCode = 0;
  QString error;
};

}  // namespace

QCoro::Task<ProcessResult> SystemProcessRunner::run(QString program, QStringList arguments,
                                                    std::optional<std::chrono::milliseconds> timeLimit) {
  auto* process = new QProcess;
  process->setStandardInputFile(QProcess::nullDevice());
  auto ended = Completion<Ending>::create();
  QObject::connect(process, &QProcess::finished, process, [ended](int code, QProcess::ExitStatus status) {
    // The exit code is not meaningful after a crash, so -1 replaces it and a test for 0 sees a
    // failure.
    ended->complete(Ending{Ending::Kind::Finished, status == QProcess::CrashExit ? -1 : code, {}});
  });
  // Only a failed start completes here, because finished never follows it; after a crash finished
  // does come.
  QObject::connect(process, &QProcess::errorOccurred, process, [ended, process](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      ended->complete(Ending{Ending::Kind::FailedToStart, -1, process->errorString()});
  });
  if (timeLimit) {
    // As a child of the process, the timer is deleted with it.
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, process,
                     [ended] { ended->complete(Ending{Ending::Kind::TimedOut, -1, {}}); });
    timer->start(*timeLimit);
  }
  // Started after the connections, since a failed start can be signalled before start returns.
  process->start(program, arguments);

  const Ending ending = co_await Completion<Ending>::wait(ended);
  ProcessResult result{ending.exitCode, QString::fromLocal8Bit(process->readAllStandardOutput()),
                       QString::fromLocal8Bit(process->readAllStandardError())};
  if (ending.kind == Ending::Kind::TimedOut) {
    process->kill();
    // Deleted once it has really ended, so no zombie is left behind.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // If the process had already ended, finished will not come again, so the deletion is requested
    // here.
    if (process->state() == QProcess::NotRunning) process->deleteLater();
  } else {
    process->deleteLater();
  }
  if (ending.kind == Ending::Kind::FailedToStart)
    throw ProcessStartError((program + QStringLiteral(" could not be started: ") + ending.error).toStdString());
  if (ending.kind == Ending::Kind::TimedOut)
    throw ProcessTimeout((program + QStringLiteral(" did not end within its time limit")).toStdString());
  co_return result;
}

QCoro::Task<ProcessResult> RecordingProcessRunner::run(QString program, QStringList arguments,
                                                       std::optional<std::chrono::milliseconds> timeLimit) {
  m_calls.push_back(Call{program, arguments, timeLimit});
  if (onCall) onCall(m_calls.back());
  Script answer;
  // With no script left, the default answer stands: exit code 0, no output, no delay.
  if (auto it = m_scripts.find(program); it != m_scripts.end() && !it->second.empty()) {
    answer = std::move(it->second.front());
    it->second.pop_front();
  }
  if (answer.cannotStart) throw ProcessStartError((program + QStringLiteral(" could not be started")).toStdString());
  // A delay equal to the limit still succeeds: with a limit of 100 ms, 100 returns normally, while
  // 101 throws after 100 ms.
  if (timeLimit && answer.delay > *timeLimit) {
    co_await QCoro::sleepFor(*timeLimit);
    throw ProcessTimeout((program + QStringLiteral(" did not end within its time limit")).toStdString());
  }
  if (answer.delay.count() > 0) co_await QCoro::sleepFor(answer.delay);
  co_return ProcessResult{answer.exitCode, answer.standardOutput, answer.standardError};
}

QStringList RecordingProcessRunner::programs() const {
  QStringList out;
  for (const Call& c : m_calls) out << c.program;
  return out;
}

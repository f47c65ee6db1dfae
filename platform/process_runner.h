#pragma once
// Child processes as awaitable calls: start a program with a list of arguments (never a
// shell string), wait for it on the event loop, and get its exit code and both outputs.
//
//   const ProcessResult r = co_await runner.run(QStringLiteral("lpstat"), {QStringLiteral("-e")});
//   if (r.exitCode == 0) ... r.standardOutput ...
//
// A program that cannot be started throws ProcessStartError; one that outlives its time
// limit is killed and throws ProcessTimeout. A program that crashes ends with a non-zero
// exit code.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

struct ProcessResult {
  int exitCode = 0;
  QString standardOutput;
  QString standardError;
};

struct ProcessStartError : std::runtime_error { using std::runtime_error::runtime_error; };
struct ProcessTimeout : std::runtime_error { using std::runtime_error::runtime_error; };

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // No time limit when `timeLimit` is empty. Standard input is the null device.
  [[nodiscard]] virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                                       std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) = 0;
};

// Runs real programs through QProcess; outputs are decoded with the system's 8-bit
// encoding (UTF-8 here).
class SystemProcessRunner : public ProcessRunner {
 public:
  QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                 std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) override;
};

// Tests: answers each program as scripted, after an optional delay, and remembers every
// call. A program without a script left ends at once with exit code 0 and no output.
class RecordingProcessRunner : public ProcessRunner {
 public:
  struct Script {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    bool cannotStart = false;
    std::chrono::milliseconds delay{0};
  };
  struct Call {
    QString program;
    QStringList arguments;
    std::optional<std::chrono::milliseconds> timeLimit;
  };

  QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                 std::optional<std::chrono::milliseconds> timeLimit = std::nullopt) override;

  // Answers for the next runs of `program`, in order.
  void script(const QString& program, Script answer) { m_scripts[program].push_back(std::move(answer)); }
  [[nodiscard]] const std::vector<Call>& calls() const { return m_calls; }
  [[nodiscard]] QStringList programs() const;
  // Called with each call as it starts (a test reads a script file while it exists).
  std::function<void(const Call&)> onCall;

 private:
  std::map<QString, std::deque<Script>> m_scripts;
  std::vector<Call> m_calls;
};

// Runs every registered figure, or those whose name starts with one of the arguments,
// and prints one line per figure. Not run by the tests: `./scripts/bench`.
#include "bench/bench.h"

#include "core/utils/heap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace bench {

void Report::ratio(const QString& what, double valueMs, double floorMs, const QString& floorName) {
  compare(what, valueMs, floorMs, QStringLiteral("ms"), floorName);
}

void Report::compare(const QString& what, double value, double floor, const QString& unit, const QString& floorName) {
  const double r = floor > 0 ? value / floor : 0;
  line(QStringLiteral("%1: %2 %3 vs %4 %3 (%5), %6x")
           .arg(what)
           .arg(value, 0, 'f', 2)
           .arg(unit)
           .arg(floor, 0, 'f', 2)
           .arg(floorName)
           .arg(r, 0, 'f', 2));
}

void Report::value(const QString& what, double value, const QString& unit) {
  line(QStringLiteral("%1: %2 %3").arg(what).arg(value, 0, 'f', 2).arg(unit));
}

void Report::line(const QString& text) {
  std::fputs(qPrintable(m_prefix + text + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

std::vector<Figure>& registry() {
  static std::vector<Figure> figures;
  return figures;
}

std::vector<Child>& children() {
  static std::vector<Child> all;
  return all;
}

ChildRun runChild(const QString& name, const QStringList& args, int timeoutMs,
                  const QHash<QString, QString>& environment) {
  return runProgram(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child"), name} + args,
                    environment, timeoutMs);
}

QHash<QString, QString> realWindow() {
  if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !qEnvironmentVariableIsEmpty("DISPLAY"))
    return {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
            {QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY")}};
  static QProcess* server = nullptr;
  static QString display;
  if (!server) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return {};
    // A display number no other server holds; Xvfb writes it to the descriptor given.
    server = new QProcess;
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (!out.contains('\n') && server->state() != QProcess::NotRunning && waited.elapsed() < 10'000) {
      server->waitForReadyRead(100);
      out += server->readAllStandardOutput();
    }
    display = out.contains('\n') ? u':' + QString::fromLatin1(out.trimmed()) : QString();
    qAddPostRoutine([] {
      server->terminate();
      server->waitForFinished(3000);
      delete server;
    });
  }
  if (display.isEmpty()) return {};
  return {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}, {QStringLiteral("DISPLAY"), display}};
}

ChildRun runProgram(const QString& program, const QStringList& args, const QHash<QString, QString>& environment,
                    int timeoutMs) {
  ChildRun run;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (auto it = environment.cbegin(); it != environment.cend(); ++it) env.insert(it.key(), it.value());
  process.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  process.start(program, args);
  QByteArray pending;
  const auto readLines = [&] {
    pending += process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending.left(end)).trimmed();
      pending.remove(0, end + 1);
      if (line == QLatin1String("frame")) {
        if (run.frameMs < 0) run.frameMs = double(clock.nsecsElapsed()) / 1e6;
      } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
        run.values.insert(line.left(eq), line.mid(eq + 1));
      }
    }
  };
  while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
    process.waitForReadyRead(5);
    readLines();
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  readLines();
  run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  return run;
}

namespace {
std::vector<LongestEvent*>& watches() {
  static std::vector<LongestEvent*> all;
  return all;
}
}  // namespace

LongestEvent::LongestEvent() { watches().push_back(this); }
LongestEvent::~LongestEvent() { std::erase(watches(), this); }
void LongestEvent::seen(double ms, const QString& what) {
  if (ms <= m_ms) return;
  m_ms = ms;
  m_what = what;
}

double residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

namespace {
double cpuClockMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
}  // namespace

double threadCpuMs() { return cpuClockMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuClockMs(CLOCK_PROCESS_CPUTIME_ID); }

double timeMs(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

std::vector<double> samplesMs(int runs, const std::function<void()>& work) {
  work();  // warm-up
  std::vector<double> out;
  out.reserve(static_cast<size_t>(std::max(runs, 1)));
  for (int i = 0; i < std::max(runs, 1); ++i) out.push_back(timeMs(work));
  std::sort(out.begin(), out.end());
  return out;
}

double medianMs(int runs, const std::function<void()>& work) {
  const auto s = samplesMs(runs, work);
  return s[s.size() / 2];
}

double worstMs(int runs, const std::function<void()>& work) { return samplesMs(runs, work).back(); }

}  // namespace bench

namespace {

// With VARNOK_BENCH_SLOW_EVENTS=<ms>, every event whose delivery (with all it ran, nested
// events included) held the loop at least that long is written to standard error with its
// type and receiver: what a stall figure is made of, told without a profiler. Beside its
// wall time each gives the loop thread's processor time in it and its time waiting to run
// (the kernel's schedstat), and when it began (CLOCK_MONOTONIC, as `perf record -k
// CLOCK_MONOTONIC` stamps its samples): an event long in wall time but short in both was
// the thread asleep (a sync to disk, a lock), one long in the wait was the machine's load.
class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_thresholdMs = qEnvironmentVariableIntValue("VARNOK_BENCH_SLOW_EVENTS");
    if (m_thresholdMs > 0) m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  }
  ~TimedApplication() override {
    if (m_schedstat >= 0) ::close(m_schedstat);
  }
  TimedApplication(const TimedApplication&) = delete;
  TimedApplication& operator=(const TimedApplication&) = delete;

  bool notify(QObject* receiver, QEvent* event) override {
    // Only the event loop's own deliveries: the network's and the workers' threads deliver
    // through here too, and would be taken for stalls (and hide the loop's own while they run).
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    if ((m_thresholdMs <= 0 && bench::watches().empty()) || m_depth > 0) {
      ++m_depth;
      const bool done = QApplication::notify(receiver, event);
      --m_depth;
      return done;
    }
    const int type = int(event->type());
    // Named before the delivery, which may delete the receiver; the full chain only for
    // the slow events' log, as it costs more than a short event.
    const char* className = receiver->metaObject()->className();
    QString name;
    // A socket notifier or a timer says little of itself: its owners say whose it is.
    for (QObject* o = receiver; m_thresholdMs > 0 && o && name.size() < 200; o = o->parent()) {
      if (!name.isEmpty()) name += QStringLiteral(" < ");
      name += QString::fromLatin1(o->metaObject()->className()) +
              (o->objectName().isEmpty() ? QString() : u'#' + o->objectName());
      if (o->isWidgetType()) break;
    }
    const Sched before = sched();
    QElapsedTimer t;
    t.start();
    ++m_depth;
    const bool done = QApplication::notify(receiver, event);
    --m_depth;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (bench::LongestEvent* watch : bench::watches()) {
      if (ms > watch->ms())
        watch->seen(ms, QStringLiteral("type %1 to %2").arg(type).arg(name.isEmpty() ? QString::fromLatin1(className) : name));
    }
    if (m_thresholdMs > 0 && ms >= m_thresholdMs) {
      const Sched after = sched();
      std::fprintf(stderr,
                   "slow event %7.1f ms (on the processor %.1f, waiting to run %.1f) at %.3f s: type %d to %s\n", ms,
                   after.runMs - before.runMs, after.waitMs - before.waitMs, double(t.msecsSinceReference()) / 1e3,
                   type, qPrintable(name));
    }
    return done;
  }

 private:
  struct Sched {
    double runMs = 0;
    double waitMs = 0;
  };
  // The loop thread's time on the processor and waiting for it so far; zeros when the
  // kernel keeps no such figures.
  [[nodiscard]] Sched sched() const {
    if (m_schedstat < 0) return {};
    char text[96];
    const ssize_t n = ::pread(m_schedstat, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    text[n] = 0;
    char* end = nullptr;
    const double run = std::strtod(text, &end);
    const double wait = std::strtod(end, nullptr);
    return {run / 1e6, wait / 1e6};
  }

  int m_thresholdMs = 0;
  int m_depth = 0;
  int m_schedstat = -1;
};

}  // namespace

int main(int argc, char** argv) {
  heap::limitArenas();  // as the application does
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  TimedApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  if (app.arguments().value(1) == QLatin1String("--child")) {
    const QString name = app.arguments().value(2);
    for (const auto& child : bench::children()) {
      if (name == QLatin1String(child.name)) return child.run(app.arguments().mid(3));
    }
    return 2;
  }
  const QStringList wanted = app.arguments().mid(1);
  if (wanted == QStringList{QStringLiteral("--list")}) {
    for (const auto& figure : bench::registry()) std::printf("%s\n", figure.name);
    return 0;
  }
  // A name picks the figures it starts; "=name" that figure alone.
  const auto picked = [&](const QString& name) {
    return std::any_of(wanted.begin(), wanted.end(), [&](const QString& w) {
      return w.startsWith(u'=') ? name == w.mid(1) : name.startsWith(w);
    });
  };
  bench::Report report;
  int ran = 0;
  for (const auto& figure : bench::registry()) {
    const QString name = QString::fromLatin1(figure.name);
    if (!wanted.isEmpty() && !picked(name)) continue;
    figure.run(report);
    ++ran;
  }
  if (ran == 0) report.line(QStringLiteral("no figures"));
  return 0;
}

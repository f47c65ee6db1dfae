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

namespace bench {

void Report::ratio(const QString& what, double valueMs, double floorMs, const QString& floorName) {
  const double r = floorMs > 0 ? valueMs / floorMs : 0;
  line(QStringLiteral("%1: %2 ms vs %3 ms (%4), %5x")
           .arg(what)
           .arg(valueMs, 0, 'f', 2)
           .arg(floorMs, 0, 'f', 2)
           .arg(floorName)
           .arg(r, 0, 'f', 2));
}

void Report::value(const QString& what, double value, const QString& unit) {
  line(QStringLiteral("%1: %2 %3").arg(what).arg(value, 0, 'f', 2).arg(unit));
}

void Report::line(const QString& text) {
  std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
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

ChildRun runChild(const QString& name, const QStringList& args, int timeoutMs) {
  return runProgram(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child"), name} + args, {},
                    timeoutMs);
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

double residentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

double timeMs(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

namespace {
std::vector<double> samples(int runs, const std::function<void()>& work) {
  work();  // warm-up
  std::vector<double> out;
  out.reserve(static_cast<size_t>(std::max(runs, 1)));
  for (int i = 0; i < std::max(runs, 1); ++i) out.push_back(timeMs(work));
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

double medianMs(int runs, const std::function<void()>& work) {
  const auto s = samples(runs, work);
  return s[s.size() / 2];
}

double worstMs(int runs, const std::function<void()>& work) { return samples(runs, work).back(); }

}  // namespace bench

namespace {

// With VARNOK_BENCH_SLOW_EVENTS=<ms>, every event whose delivery (with all it ran, nested
// events included) held the loop at least that long is written to standard error with its
// type and receiver: what a stall figure is made of, told without a profiler.
class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_thresholdMs = qEnvironmentVariableIntValue("VARNOK_BENCH_SLOW_EVENTS");
  }

  bool notify(QObject* receiver, QEvent* event) override {
    // Only the event loop's own deliveries: the network's and the workers' threads deliver
    // through here too, and would be taken for stalls (and hide the loop's own while they run).
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    if (m_thresholdMs <= 0 || m_depth > 0) {
      ++m_depth;
      const bool done = QApplication::notify(receiver, event);
      --m_depth;
      return done;
    }
    const int type = int(event->type());
    QString name;
    // A socket notifier or a timer says little of itself: its owners say whose it is.
    for (QObject* o = receiver; o && name.size() < 200; o = o->parent()) {
      if (!name.isEmpty()) name += QStringLiteral(" < ");
      name += QString::fromLatin1(o->metaObject()->className()) +
              (o->objectName().isEmpty() ? QString() : u'#' + o->objectName());
      if (o->isWidgetType()) break;
    }
    QElapsedTimer t;
    t.start();
    ++m_depth;
    const bool done = QApplication::notify(receiver, event);
    --m_depth;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (ms >= m_thresholdMs) std::fprintf(stderr, "slow event %7.1f ms: type %d to %s\n", ms, type, qPrintable(name));
    return done;
  }

 private:
  int m_thresholdMs = 0;
  int m_depth = 0;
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
  bench::Report report;
  int ran = 0;
  for (const auto& figure : bench::registry()) {
    const QString name = QString::fromLatin1(figure.name);
    if (!wanted.isEmpty() &&
        std::none_of(wanted.begin(), wanted.end(), [&](const QString& w) { return name.startsWith(w); }))
      continue;
    figure.run(report);
    ++ran;
  }
  if (ran == 0) report.line(QStringLiteral("no figures"));
  return 0;
}

// Runs every registered figure, or those whose name starts with one of the arguments,
// and prints one line per figure. Not run by the tests: `./scripts/bench`.
#include "bench/bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QStandardPaths>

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

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QStringList wanted = app.arguments().mid(1);
  bench::Report report;
  int ran = 0;
  for (const auto& figure : bench::registry()) {
    const QString name = QString::fromLatin1(figure.name);
    if (!wanted.isEmpty() && std::none_of(wanted.begin(), wanted.end(), [&](const QString& w) { return name.startsWith(w); }))
      continue;
    figure.run(report);
    ++ran;
  }
  if (ran == 0) report.line(QStringLiteral("no figures"));
  return 0;
}

#pragma once
// The benchmark registry. Each figure is measured beside a floor taken in the same run
// (a plain parse of the same bytes, an empty list view, a bare window, the 16 ms frame),
// because these machines are shared and noisy: the ratio is the figure that matters.
//
//   BENCH_FIGURE("products.decode", [](bench::Report& r) {
//     const auto floor = bench::medianMs(20, [&] { plainParse(bytes); });
//     const auto value = bench::medianMs(20, [&] { readProducts(bytes); });
//     r.ratio("decode 10,000 products", value, floor, "plain nlohmann parse");
//   });
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace bench {

class Report {
 public:
  // "<what>: 12.30 ms vs 4.10 ms (<floorName>), 3.00x"
  void ratio(const QString& what, double valueMs, double floorMs, const QString& floorName);
  // The same for a figure in another unit: "<what>: 120.00 bytes vs 900.00 bytes (<floorName>), 0.13x".
  void compare(const QString& what, double value, double floor, const QString& unit, const QString& floorName);
  // "<what>: <value> <unit>" for figures without a floor of their own (counts, bytes).
  void value(const QString& what, double value, const QString& unit);
  void line(const QString& text);
  // Put before every line that follows ("in a real window: "); empty for none.
  void setPrefix(const QString& prefix) { m_prefix = prefix; }

 private:
  QString m_prefix;
};

struct Figure {
  const char* name;
  std::function<void(Report&)> run;
};

std::vector<Figure>& registry();

struct Registrar {
  Registrar(const char* name, std::function<void(Report&)> run) { registry().push_back({name, std::move(run)}); }
};

// A figure's own process, for what must start from nothing (start-up, memory) or must
// not share the runner's heap: `varnok-bench --child <name> <args>` runs it instead of
// the figures. It prints "key=value" lines, and "frame" once its first frame is painted.
struct Child {
  const char* name;
  std::function<int(const QStringList& args)> run;
};
std::vector<Child>& children();
struct ChildRegistrar {
  ChildRegistrar(const char* name, std::function<int(const QStringList&)> run) {
    children().push_back({name, std::move(run)});
  }
};

// What one child printed, and the milliseconds from its start to its "frame" line
// (negative when it printed none); `ok` is false when it failed or ran out of time.
struct ChildRun {
  bool ok = false;
  double frameMs = -1;
  QHash<QString, QString> values;
  [[nodiscard]] double number(const QString& key) const { return values.value(key).toDouble(); }
};
ChildRun runChild(const QString& name, const QStringList& args = {}, int timeoutMs = 120'000,
                  const QHash<QString, QString>& environment = {});
// What a child needs to run in a real window rather than offscreen: the display of the
// runner's own X server when it has one (QT_QPA_PLATFORM=xcb and DISPLAY set), else an
// Xvfb started once for the run (ended with it); empty when neither is there.
[[nodiscard]] QHash<QString, QString> realWindow();
// The same for another program, started with `environment` added to the runner's own, its
// time counted from the exec.
ChildRun runProgram(const QString& program, const QStringList& args, const QHash<QString, QString>& environment,
                    int timeoutMs = 120'000);

// The longest one event's delivery (with all it ran, nested events included) held the
// event loop while this watch lives: the longest a frame or a key waited, told by the
// runner's own event dispatch rather than a probe timer that would wake the loop itself.
class LongestEvent {
 public:
  LongestEvent();
  ~LongestEvent();
  LongestEvent(const LongestEvent&) = delete;
  LongestEvent& operator=(const LongestEvent&) = delete;
  [[nodiscard]] double ms() const { return m_ms; }
  // What that event was: its type and its receiver's class.
  [[nodiscard]] const QString& what() const { return m_what; }
  void seen(double ms, const QString& what);

 private:
  double m_ms = 0;
  QString m_what;
};

// The resident memory of this process in megabytes.
double residentMb();

// Milliseconds of one call.
double timeMs(const std::function<void()>& work);
// The processor time the calling thread, or the whole process, has used so far, in ms.
double threadCpuMs();
double processCpuMs();
// The median of `runs` calls, after one warm-up call.
double medianMs(int runs, const std::function<void()>& work);
// Every one of `runs` calls, in milliseconds, after one warm-up call; sorted.
std::vector<double> samplesMs(int runs, const std::function<void()>& work);
// The worst of `runs` calls, after one warm-up call.
double worstMs(int runs, const std::function<void()>& work);

}  // namespace bench

#define BENCH_CONCAT_(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT_(a, b)
#define BENCH_FIGURE(name, ...) \
  static const ::bench::Registrar BENCH_CONCAT(benchFigure_, __LINE__) { name, __VA_ARGS__ }
#define BENCH_CHILD(name, ...) \
  static const ::bench::ChildRegistrar BENCH_CONCAT(benchChild_, __LINE__) { name, __VA_ARGS__ }

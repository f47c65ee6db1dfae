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
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace bench {

class Report {
 public:
  // "<what>: 12.30 ms vs 4.10 ms (<floorName>), 3.00x"
  void ratio(const QString& what, double valueMs, double floorMs, const QString& floorName);
  // "<what>: <value> <unit>" for figures without a floor of their own (counts, bytes).
  void value(const QString& what, double value, const QString& unit);
  void line(const QString& text);
};

struct Figure {
  const char* name;
  std::function<void(Report&)> run;
};

std::vector<Figure>& registry();

struct Registrar {
  Registrar(const char* name, std::function<void(Report&)> run) { registry().push_back({name, std::move(run)}); }
};

// Milliseconds of one call.
double timeMs(const std::function<void()>& work);
// The median of `runs` calls, after one warm-up call.
double medianMs(int runs, const std::function<void()>& work);
// The worst of `runs` calls, after one warm-up call.
double worstMs(int runs, const std::function<void()>& work);

}  // namespace bench

#define BENCH_CONCAT_(a, b) a##b
#define BENCH_CONCAT(a, b) BENCH_CONCAT_(a, b)
#define BENCH_FIGURE(name, ...) static const ::bench::Registrar BENCH_CONCAT(benchFigure_, __LINE__){name, __VA_ARGS__}

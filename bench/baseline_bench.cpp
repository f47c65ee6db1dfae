// The floor every window figure is compared with: a bare Qt window's first paint.
#include "bench/bench.h"

#include <QApplication>
#include <QWidget>

namespace {

BENCH_FIGURE("baseline.window", [](bench::Report& r) {
  const double paint = bench::medianMs(10, [] {
    QWidget w;
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();
    (void)w.grab();
  });
  r.value(QStringLiteral("bare window, show and first paint"), paint, QStringLiteral("ms"));
});

}  // namespace

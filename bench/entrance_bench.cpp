// Entrances at a desktop window's size (1280 x 800, the application's sheet, motion on),
// every frame after the page's first timed from its paint request to the end of its
// painting, against the 16 ms frame; each page is opened afresh for each round, as a
// visit does, after one warm round:
// - groups.entrance: the group management page's member cards over the demo shop's
//   eight members;
// - pin.entrance: the PIN unlock page's content rising and fading in.
#include "bench/bench.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/groups/presentation/screens/group_management_screen.h"
#include "shared/widgets/animated_list_item.h"
#include "support/service_fixture.h"
#include "support/service_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Times each paint of one window: the paint request is delivered from inside the filter.
class FrameTimes : public QObject {
 public:
  explicit FrameTimes(QWidget* window) : m_window(window) { window->installEventFilter(this); }
  QList<double> frames;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_inside || watched != m_window || event->type() != QEvent::UpdateRequest) return false;
    m_inside = true;
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::sendEvent(watched, event);
    frames << double(clock.nsecsElapsed()) / 1e6;
    m_inside = false;
    return true;
  }

 private:
  QWidget* m_window;
  bool m_inside = false;
};

// The demo user's session against a service of its own, in a desktop window's setting.
struct Setting {
  Motion::ScopedMotion motion{true};
  ServiceFixture service;
  std::unique_ptr<ServiceSession> session;
  Setting() {
    AppFonts::load();
    AppTheme::apply(AppTheme::light());
    if (service.isRunning()) session = std::make_unique<ServiceSession>(service, ServiceFixture::demoEmail());
  }
};

// Opens the page `make` builds in a fresh window for a warm round and then each timed
// one, waits until `cameIn` says its entrance is over, and reports the median frame and
// the median of each visit's worst frame; false when a page never came in.
bool reportEntrance(bench::Report& r, const QString& what, const std::function<QWidget*()>& make,
                    const std::function<bool(QWidget*)>& cameIn) {
  const int runs =
      qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("VARNOK_BENCH_RUNS") : 5;
  QList<double> frames;
  QList<double> worst;
  for (int round = 0; round <= runs; ++round) {
    AppNavigator window;
    window.resize(1280, 800);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QWidget* page = make();
    window.push(page, Route{.transition = Route::Transition::None});
    FrameTimes times(&window);
    const bool done = QTest::qWaitFor([&] { return cameIn(page); }, 10'000);
    if (!done || times.frames.size() < 2) return false;
    if (round == 0) continue;                            // warm: the first round fills the glyph and style caches
    const QList<double> entrance = times.frames.mid(1);  // the page's own first paint is the visit's
    frames << entrance;
    worst << *std::max_element(entrance.begin(), entrance.end());
  }
  std::sort(frames.begin(), frames.end());
  std::sort(worst.begin(), worst.end());
  r.ratio(QStringLiteral("%1 coming in, a frame's paint, median of %2").arg(what).arg(frames.size()),
          frames.at(frames.size() / 2), 16.0, QStringLiteral("the 16 ms frame"));
  r.ratio(QStringLiteral("%1 coming in, the worst frame of a visit, median of %2").arg(what).arg(runs),
          worst.at(worst.size() / 2), 16.0, QStringLiteral("the 16 ms frame"));
  return true;
}

BENCH_FIGURE("groups.entrance", [](bench::Report& r) {
  Setting setting;
  if (!setting.session) {
    r.line(QStringLiteral("groups.entrance: the service did not start"));
    return;
  }
  if (!setting.session->activate(ServiceFixture::businessGroupName())) {
    r.line(QStringLiteral("groups.entrance: the demo shop is not there"));
    return;
  }
  const bool shown = reportEntrance(
      r, QStringLiteral("member cards"), [&] { return new GroupManagementScreen(*setting.session->container); },
      [](QWidget* page) {
        const auto rows = page->findChildren<AnimatedListItem*>();
        return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [](auto* row) { return row->hasFinished(); });
      });
  if (!shown) r.line(QStringLiteral("groups.entrance: the cards never came in"));
});

BENCH_FIGURE("pin.entrance", [](bench::Report& r) {
  Setting setting;
  if (!setting.session) {
    r.line(QStringLiteral("pin.entrance: the service did not start"));
    return;
  }
  // The entrance takes 700 ms.
  QElapsedTimer since;
  const bool shown = reportEntrance(
      r, QStringLiteral("PIN page"),
      [&] {
        since.start();
        return new PinLoginScreen(*setting.session->container, [] {});
      },
      [&](QWidget*) { return since.elapsed() >= 900; });
  if (!shown) r.line(QStringLiteral("pin.entrance: the page never came in"));
});

}  // namespace

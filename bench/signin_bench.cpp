// The sign-in page, motion on as users have it: its first frame (the page built, laid out
// and painted, as at start) beside a page of one label, and one frame of its entrance
// beside the 16 ms frame. Warm: the glyphs and pictures of the first run are cached for
// the others, so the start-up figure (scale.startup) stays the one that times a cold
// start.
#include "bench/bench.h"
#include "core/state/provider.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/login_screen.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace {

BENCH_FIGURE("signin.paint", [](bench::Report& r) {
  Motion::ScopedMotion motion(true);
  (void)AppFonts::load();
  AppTheme::apply(AppTheme::light());
  state::ProviderContainer container;
  // A page put into a window already on screen, laid out and painted there: the window's
  // own making (a fresh buffer, its page faults) is left out of both figures.
  QWidget host;
  host.resize(1280, 800);
  host.show();
  QApplication::processEvents();
  const auto shown = [&](QWidget* page) {
    page->setParent(&host);
    page->setGeometry(host.rect());
    page->show();
    QApplication::processEvents();
    delete page;
  };
  const double bare = bench::medianMs(10, [&] {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Sign in"), page);
    label->move(600, 390);
    shown(page);
  });
  const double first = bench::medianMs(10, [&] { shown(new LoginScreen(container)); });
  r.ratio(QStringLiteral("sign-in page built, laid out and first painted"), first, bare,
          QStringLiteral("a page of one label, the same"));

  // One frame of the entrance, half-way: the animation held at a moment, the page's
  // column (logo, title, form, button) rendered again.
  AppNavigator window;
  window.resize(1280, 800);
  auto* page = new LoginScreen(container);
  async::start(window.push(page), QStringLiteral("Showing the sign-in page"));
  window.show();
  QApplication::processEvents();
  QVariantAnimation* entrance = nullptr;
  for (auto* animation : page->findChildren<QVariantAnimation*>()) {
    if (animation->duration() >= 1000) entrance = animation;
  }
  if (!entrance) {
    r.line(QStringLiteral("sign-in entrance: no entrance running"));
    return;
  }
  entrance->pause();
  QWidget* column = page->findChild<QWidget*>(QStringLiteral("logo"))->parentWidget();
  // Into one picture made once, so the figure is the painting and not a fresh buffer's
  // page faults.
  QPixmap target(column->size());
  int step = 0;
  const double frame = bench::medianMs(30, [&] {
    entrance->setCurrentTime(500 + (step++ % 2) * 16);
    column->render(&target);
  });
  r.ratio(QStringLiteral("one frame of the sign-in entrance, half-way"), frame, 16.0,
          QStringLiteral("the 16 ms frame"));
});

}  // namespace

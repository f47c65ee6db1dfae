// Start-up: the QApplication, then the environment file and the saved session, each
// awaited, and the root window inside the application's one provider container, while a
// thread of its own registers the fonts the first page draws (fontconfig read while the
// QApplication is made), waited for as the root makes that page; the other fonts and the
// TLS library, on workers, after its first frame. The payload cache opens at its first use.
#include "app/first_frame_probe.h"
#include "app/my_app.h"
#include "app/start_up.h"
#include "core/state/provider.h"
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "core/utils/heap.h"
#include "core/widgets/screen_services.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/shell/presentation/screens/app_scaffold.h"

#include <QApplication>
#include <QCoroTask>
#include <QLocale>
#include <QTimer>

#include <memory>

namespace {

constexpr std::chrono::milliseconds kPrepareAfterFirstFrame{300};

// The page the root shows first; everything the user sees grows from it. Its fonts are
// waited for here, the first text of the root being the page's: what the root does
// before (its theme, the navigator) measures none.
const MyApp::GateFactory kGate = [](state::ProviderContainer& c) -> QWidget* {
  AppFonts::loadFirstPage();
  return new AuthWrapper(c);
};

struct Root {
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<MyApp> window;
};

QCoro::Task<void> start(Root* root) {
  co_await runStartUp(defaultStartUpSteps());
  AuthWrapper::setShellFactory(
      [](state::ProviderContainer& c) -> QWidget* { return new AppScaffold(c, AppScaffold::Build::FrontScreenLater); });
  root->container = std::make_unique<state::ProviderContainer>();
  root->window = std::make_unique<MyApp>(*root->container, kGate);
  // What the first page does not need is made ready on workers a moment after its first
  // frame, which waits only for what it shows and shares no processor with them. A
  // Material icon asked for sooner waits for the fonts.
  QObject::connect(root->window.get(), &MyApp::firstFrameShown, root->window.get(), [] {
    QTimer::singleShot(kPrepareAfterFirstFrame, qApp, &prepareAfterFirstFrame);
  });
  root->window->show();
}

}  // namespace

int main(int argc, char** argv) {
  heap::limitArenas();
  AppFonts::warmUp();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Varnok"));
  QApplication::setApplicationVersion(QStringLiteral(VARNOK_VERSION));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  AppFonts::startFirstPage();
  registerScreenServices();
  firstframe::installIfAsked();

  Root root;
  async::start(start(&root), QStringLiteral("Start-up"));
  const int code = QApplication::exec();
  // Widgets end their subscriptions before the container goes.
  root.window.reset();
  root.container.reset();
  return code;
}

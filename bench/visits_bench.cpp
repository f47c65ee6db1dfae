// What users meet as they move about a shop of a real size (--seed-scale, and a group
// conversation of 5,000 messages), motion on, the theme's sheet applied, in a window of
// 1280 x 800 that first showed the PIN page, as at a start with a stored session:
// - the first load, from the PIN's last digit to the settled shell: the total and the
//   longest event meanwhile;
// - a tap on the rail to Dashboard, Reports, Settings and Chat: to the screen's first
//   paint, to its settled content, and the longest event meanwhile; Chat fetches the
//   conversation's newest 200 messages at each visit, as the application does, beside
//   the same page fetched plainly and shown as plain text in a list;
// - Reports visited again, with the bytes that visit receives beside the first's.
// Settled is one second with no event of a frame's length or more and no answer with a
// body (a 304 of an idle poll does not count).
#include "bench/bench.h"
#include "bench/paint_seen.h"
#include "core/services/pin_service.h"
#include "core/state/provider.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/chat/presentation/screens/chat_screen.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/shell/presentation/screens/app_scaffold.h"
#include "features/shell/presentation/widgets/nav_button.h"
#include "features/shell/presentation/widgets/nav_rail.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

namespace {

constexpr int kConversation = 5000;

void print(const QString& key, double value) {
  std::printf("%s=%.3f\n", qPrintable(key), value);
  std::fflush(stdout);
}

// Watches the loop and the answers until the screen is settled: a second with no event of
// 16 ms or more (seen as a 50 ms probe that came late) and no answer with a body.
class Settle {
 public:
  explicit Settle(QNetworkAccessManager* network) {
    m_clock.start();
    m_probe.setInterval(50);
    m_probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_probe, &QTimer::timeout, [this] {
      const double now = at();
      if (now - m_lastProbe >= 50 + 16) m_busy = now;
      m_lastProbe = now;
    });
    m_probe.start();
    if (network) {
      m_answers = QObject::connect(network, &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 304) m_busy = at();
        if (status != 304) m_bytes += reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      });
    }
  }
  ~Settle() { QObject::disconnect(m_answers); }
  Settle(const Settle&) = delete;
  Settle& operator=(const Settle&) = delete;

  // Runs the loop until settled (or `timeoutMs`); the milliseconds from the start to the
  // end of the last busy moment, negative when it never settled.
  double wait(const std::function<bool()>& ready = {}, int timeoutMs = 120'000) {
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if ((!ready || ready()) && at() - m_busy >= 1000) loop.quit();
      if (at() >= timeoutMs) loop.quit();
    });
    check.start();
    loop.exec();
    return at() >= timeoutMs ? -1 : m_busy;
  }
  [[nodiscard]] qint64 bytes() const { return m_bytes; }

 private:
  double at() const { return double(m_clock.nsecsElapsed()) / 1e6; }
  QElapsedTimer m_clock;
  QTimer m_probe;
  double m_lastProbe = 0;
  double m_busy = 0;
  qint64 m_bytes = 0;
  QMetaObject::Connection m_answers;
};

QWidget* screenOf(AuthWrapper& gate) {
  auto* shell = qobject_cast<AppScaffold*>(gate.currentChild());
  return shell ? shell->currentScreen() : nullptr;
}

// With the argument "first-load" the session ends after the first load: its figure alone,
// for runs enough to see its slowest.
BENCH_CHILD("visits", [](const QStringList& args) {
  Motion::ScopedMotion motion(true);
  AppFonts::load();
  AppTheme::apply(AppTheme::light());
  ServiceFixture service({QStringLiteral("--seed-scale")});
  if (!service.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
    return 1;
  }
  ServiceClient client(service);
  const QString token = client.token(ServiceFixture::demoEmail());
  const QString group = client.shopId(token);
  for (int i = 0; i < kConversation; ++i) {
    const Json message{{"message", "Message number " + std::to_string(i) + " about the stock count and the float"}};
    const int status = client.send("POST", QStringLiteral("/groups/%1/messages").arg(group), message, token).status;
    if (status != 201 && status != 200) {
      std::fprintf(stderr, "The conversation could not be written\n");
      return 1;
    }
  }

  // The shell as the application makes it: its front screen on a later turn, beneath
  // the PIN page's picture.
  AuthWrapper::setShellFactory(
      [](state::ProviderContainer& c) -> QWidget* { return new AppScaffold(c, AppScaffold::Build::FrontScreenLater); });
  ServiceSession s(service, ServiceFixture::demoEmail(), ServiceSession::kOwnPeriods);
  if (!s.activate(ServiceFixture::businessGroupName())) return 1;
  QCoro::waitFor(PinService().setPin(QStringLiteral("2580")));
  auto* network = s.api.findChild<QNetworkAccessManager*>();

  // The window at a start with a stored session: the PIN page, its entrance over.
  QWidget window;
  window.resize(1280, 800);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* gate = new AuthWrapper(*s.container, &window);
  layout->addWidget(gate);
  window.show();
  if (!QTest::qWaitFor([&] { return gate->currentKey() == QLatin1String("pin_login"); }, 30'000)) {
    std::fprintf(stderr, "The PIN page did not come (%s)\n", qPrintable(gate->currentKey()));
    return 1;
  }
  QTest::qWait(2000);
  for (const Qt::Key key : {Qt::Key_2, Qt::Key_5, Qt::Key_8}) QTest::keyClick(gate->currentChild(), key);
  QTest::qWait(300);
  {
    bench::LongestEvent longest;
    Settle settle(network);
    QElapsedTimer clock;
    clock.start();
    std::fprintf(stderr, "the first load begins\n");
    QTest::keyClick(gate->currentChild(), Qt::Key_0);
    const double total = settle.wait([&] { return screenOf(*gate) != nullptr; });
    if (total < 0) return 1;
    print(QStringLiteral("first_load_ms"), total);
    print(QStringLiteral("first_load_longest_ms"), longest.ms());
    std::fprintf(stderr, "first load's longest event: %s\n", qPrintable(longest.what()));
  }
  if (args.value(0) == QLatin1String("first-load")) return 0;
  auto* shell = qobject_cast<AppScaffold*>(gate->currentChild());
  auto* rail = shell ? shell->findChild<shell::NavRail*>() : nullptr;
  if (!rail) return 1;
  const auto button = [&](const QString& title) -> shell::NavButton* {
    for (auto* b : rail->findChildren<shell::NavButton*>())
      if (b->label() == title) return b;
    return nullptr;
  };
  const auto tap = [&](const QString& title, const QString& key, const std::function<bool()>& ready = {}) {
    shell::NavButton* b = button(title);
    if (!b) return false;
    bench::LongestEvent longest;
    Settle settle(network);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(b, Qt::LeftButton);
    QWidget* screen = shell->currentScreen();
    if (!screen) return false;
    PaintSeen painted(screen);
    if (!painted.wait()) return false;
    const double paintMs = double(clock.nsecsElapsed()) / 1e6;
    print(key + QStringLiteral("_paint_ms"), paintMs);
    // A visit built over turns has no late probe at all, so the last busy moment can be
    // the tap itself: it is settled no sooner than it was first painted.
    const double waited = settle.wait(ready);
    const double settled = waited < 0 ? waited : std::max(waited, paintMs);
    print(key + QStringLiteral("_settled_ms"), settled);
    print(key + QStringLiteral("_longest_ms"), longest.ms());
    print(key + QStringLiteral("_bytes"), double(settle.bytes()));
    std::fprintf(stderr, "%s: longest event %s\n", qPrintable(key), qPrintable(longest.what()));
    return settled >= 0;
  };
  const auto chatShown = [&] {
    auto* chat = qobject_cast<ChatScreen*>(shell->currentScreen());
    ChatPanel* panel = chat ? chat->openPanel() : nullptr;
    return panel && panel->messageList()->model() && panel->messageList()->model()->rowCount() >= 200;
  };
  const QList<std::tuple<QString, QString, std::function<bool()>>> visits{
      {QStringLiteral("Reports"), QStringLiteral("reports"), {}},
      {QStringLiteral("Settings"), QStringLiteral("settings"), {}},
      {QStringLiteral("Chat"), QStringLiteral("chat"), chatShown},
      {QStringLiteral("Dashboard"), QStringLiteral("dashboard"), {}},
      {QStringLiteral("Reports"), QStringLiteral("reports_again"), {}},
      {QStringLiteral("Chat"), QStringLiteral("chat_again"), chatShown}};
  for (const auto& [title, key, ready] : visits) {
    if (!tap(title, key, ready)) std::fprintf(stderr, "The visit of %s did not settle\n", qPrintable(title));
  }

  // The chat's floor: the same page fetched plainly and shown as plain text in a list of
  // the same size, to its first paint.
  QList<double> plain;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer clock;
    clock.start();
    const ServiceAnswer answer =
        client.send("GET", QStringLiteral("/groups/%1/messages?limit=200&canonical=true").arg(group), {}, token);
    QStringList texts;
    if (answer.json.is_object() && answer.json.contains("messages"))
      for (const Json& m : answer.json["messages"]) texts << QString::fromStdString(m.value("message", std::string()));
    QStringListModel model(texts);
    QListView view;
    view.resize(900, 800);
    view.setWordWrap(true);
    view.setModel(&model);
    view.scrollToBottom();
    PaintSeen painted(&view);
    view.show();
    (void)painted.wait();
    plain << double(clock.nsecsElapsed()) / 1e6;
    if (texts.size() < 200) return 1;
  }
  std::sort(plain.begin(), plain.end());
  print(QStringLiteral("chat_plain_ms"), plain.at(plain.size() / 2));
  return 0;
});

BENCH_FIGURE("visits", [](bench::Report& r) {
  const bench::ChildRun run = bench::runChild(QStringLiteral("visits"), {}, 900'000);
  if (!run.ok) {
    r.line(QStringLiteral("visits: the child process failed"));
    return;
  }
  const auto n = [&](const QString& key) { return run.number(key); };
  const QString frame = QStringLiteral("the 16 ms frame");
  r.value(QStringLiteral("first load from the PIN's last digit to the settled shell"), n(QStringLiteral("first_load_ms")),
          QStringLiteral("ms"));
  r.ratio(QStringLiteral("longest event of the first load"), n(QStringLiteral("first_load_longest_ms")), 16, frame);
  const QList<std::pair<QString, QString>> visits{{QStringLiteral("reports"), QStringLiteral("Reports")},
                                                  {QStringLiteral("settings"), QStringLiteral("Settings")},
                                                  {QStringLiteral("chat"), QStringLiteral("Chat (5,000 messages)")},
                                                  {QStringLiteral("dashboard"), QStringLiteral("Dashboard")},
                                                  {QStringLiteral("reports_again"), QStringLiteral("Reports again")},
                                                  {QStringLiteral("chat_again"), QStringLiteral("Chat again")}};
  for (const auto& [key, title] : visits) {
    if (!run.values.contains(key + QStringLiteral("_settled_ms")) || n(key + QStringLiteral("_settled_ms")) < 0) {
      r.line(QStringLiteral("tap on the rail to %1: no such entry, or it never settled").arg(title));
      continue;
    }
    r.ratio(QStringLiteral("tap on the rail to %1, to its first paint").arg(title), n(key + QStringLiteral("_paint_ms")),
            16, frame);
    r.ratio(QStringLiteral("tap on the rail to %1, longest event").arg(title), n(key + QStringLiteral("_longest_ms")), 16,
            frame);
    r.value(QStringLiteral("tap on the rail to %1, settled").arg(title), n(key + QStringLiteral("_settled_ms")),
            QStringLiteral("ms"));
  }
  r.ratio(QStringLiteral("Chat opened from the rail to its newest 200 messages, settled"), n(QStringLiteral("chat_settled_ms")),
          n(QStringLiteral("chat_plain_ms")), QStringLiteral("the same page fetched plainly into a plain list"));
  r.compare(QStringLiteral("Reports visited again, the bytes received"), n(QStringLiteral("reports_again_bytes")),
            n(QStringLiteral("reports_bytes")), QStringLiteral("bytes"), QStringLiteral("its first visit's"));
});

// The sign-in page idle after start, motion on: the longest event of its first three
// seconds after its first frame (its entrance, and whatever else the start left to run:
// the whole sheet put in place of the gate's among it, as the root does), in a process
// of its own so that nothing is warm.
BENCH_CHILD("signin_idle", [](const QStringList&) {
  Motion::ScopedMotion motion(true);
  AppFonts::load();
  AppTheme::apply(AppTheme::light(), AppTheme::Sheet::Gate);
  state::ProviderContainer container;
  QWidget window;
  window.resize(1280, 800);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new LoginScreen(container);
  layout->addWidget(page);
  PaintSeen painted(page);
  window.show();
  if (!painted.wait()) return 1;
  QTimer::singleShot(AppTheme::kWholeSheetAfterFirstFrame, [] { AppTheme::applyWholeSheet(); });
  bench::LongestEvent longest;
  QEventLoop loop;
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  loop.exec();
  print(QStringLiteral("longest_ms"), longest.ms());
  std::fprintf(stderr, "sign-in page's longest event: %s\n", qPrintable(longest.what()));
  return 0;
});

BENCH_FIGURE("signin.idle", [](bench::Report& r) {
  QList<double> longest;
  for (int i = 0; i < 5; ++i) {
    const bench::ChildRun run = bench::runChild(QStringLiteral("signin_idle"));
    if (!run.ok) {
      r.line(QStringLiteral("signin.idle: the child process failed"));
      return;
    }
    longest << run.number(QStringLiteral("longest_ms"));
  }
  std::sort(longest.begin(), longest.end());
  r.ratio(QStringLiteral("longest event in the first 3 s of an idle sign-in page"), longest.at(longest.size() / 2), 16,
          QStringLiteral("the 16 ms frame"));
});

}  // namespace

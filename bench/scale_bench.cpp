// A real shop's size, as users meet it: the executable's start to its painted sign-in page
// against a bare Qt Widgets program of its own; then, in a process of its own signed in to
// the local service seeded with --seed-scale (motion on, the real payload cache, every
// screen open in a tab of the shell, which comes into the window that showed the sign-in
// page, as in the application): the event loop's worst stall (a probe timer's
// lateness) while every list first loads and during a 200 of the sales list with its
// screen in front, each screen's visit, the memory after every screen and after an idle
// period, the CPU of that idle period, the POS search keystroke to the changed grid, an
// unchanged poll against a full one, and each screen's first paint against an empty list
// view.
#include "bench/bench.h"
#include "bench/paint_seen.h"
#include "bench/pos_keystrokes.h"
#include "bench/stall_watch.h"
#include "core/providers/group_provider.h"
#include "core/services/outbox_sender.h"
#include "core/services/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/heap.h"
#include "core/utils/motion.h"
#include "data/repositories/record_notifier.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/products/services/products_api.h"
#include "features/sales/providers/sales_provider.h"
#include "features/shell/navigation_table.h"
#include "features/shell/presentation/screens/app_scaffold.h"
#include "features/shell/presentation/widgets/tab_strip.h"
#include "features/stock/providers/stock_provider.h"
#include "shared/widgets/animated_switcher.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>

extern "C" {
// jemalloc's control entry point, there where the bench links jemalloc.
int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue, std::size_t newLength)
    __attribute__((weak));
}

namespace {

void print(const QString& key, double value) {
  std::printf("%s=%.3f\n", qPrintable(key), value);
  std::fflush(stdout);
  // Beside the slow events, so each stands in the stretch it belongs to.
  if (qEnvironmentVariableIntValue("VARNOK_BENCH_SLOW_EVENTS") > 0) std::fprintf(stderr, "-- %s\n", qPrintable(key));
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// With VARNOK_BENCH_PERF_CTL naming the control fifo of a `perf record -D -1
// --control=fifo:<fifo>`, the profile covers only the stretches between these calls.
void profile(bool on) {
  static const QByteArray fifo = qgetenv("VARNOK_BENCH_PERF_CTL");
  if (fifo.isEmpty()) return;
  if (FILE* f = std::fopen(fifo.constData(), "w")) {
    std::fputs(on ? "enable\n" : "disable\n", f);
    std::fclose(f);
  }
}

// The allocator's own view beside the resident size: what is in use, and what it holds
// free (freed but not given back), in megabytes.
void printHeap(const QString& at) {
  // With VARNOK_BENCH_HEAP_DUMP naming a folder and MALLOC_CONF=prof:true, jemalloc's
  // profile of what is in use at this moment goes there as <at>.heap (read with jeprof).
  if (const QByteArray folder = qgetenv("VARNOK_BENCH_HEAP_DUMP"); !folder.isEmpty() && mallctl) {
    const QByteArray file = folder + '/' + at.toUtf8() + ".heap";
    const char* name = file.constData();
    (void)mallctl("prof.dump", nullptr, nullptr, &name, sizeof(name));
  }
  const heap::Usage usage = heap::usage();
  print(QStringLiteral("heap_used_") + at + QStringLiteral("_mb"), double(usage.inUse) / 1048576.0);
  print(QStringLiteral("heap_free_") + at + QStringLiteral("_mb"), double(usage.heldFree) / 1048576.0);
  print(QStringLiteral("heap_jemalloc"), std::strcmp(usage.allocator, "jemalloc") == 0 ? 1 : 0);
  print(QStringLiteral("heap_releases_") + at, double(heap::quietReleasesDone()));
  // What of the resident size is the process's own (anonymous) and what is mapped from
  // files (libraries, fonts, the cache database), from the kernel's own summary.
  QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
  if (rollup.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : rollup.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 2) continue;
      const double mb = fields.at(1).toDouble() / 1024.0;
      if (fields.at(0) == "Anonymous:") print(QStringLiteral("rss_anon_") + at + QStringLiteral("_mb"), mb);
      if (fields.at(0) == "Rss:") print(QStringLiteral("rss_total_") + at + QStringLiteral("_mb"), mb);
    }
  }
}

// Whether no answer is on its way to `api` and no worker is busy (reading one).
bool answersIn(ApiService& api) {
  for (auto* network : api.findChildren<QNetworkAccessManager*>()) {
    for (auto* reply : network->findChildren<QNetworkReply*>())
      if (reply->isRunning()) return false;
  }
  return async::workers()->activeThreadCount() == 0;
}

// Memory is read after the work it follows once the application has given back what the
// work freed: once the answers it asked for are in and read (on a loaded machine the
// group reports a visit asks for were still arriving, two bodies of some 60 MB each),
// past the quiet moment, and once the release asked for last has run (a cache write that
// ends late asks again, and the walk itself takes a while).
constexpr int kSettleMs = int(heap::kQuietPeriod.count()) + 500;
void settleMemory(ApiService& api) {
  (void)QTest::qWaitFor([&] { return answersIn(api); }, 120'000);
  QTest::qWait(kSettleMs);
  (void)QTest::qWaitFor([] { return !heap::releasePending(); }, 20'000);
}

// The requests the client's network access sends, and the body bytes that come back.
struct Traffic {
  int requests = 0;
  int unchanged = 0;
  qint64 bytes = 0;
  QHash<QString, int> byPath;  // "GET /groups/<id>/products 304"
  void watch(ApiService& api) {
    auto* network = api.findChild<QNetworkAccessManager*>();
    if (!network) return;
    QObject::connect(network, &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
      ++requests;
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (status == 304) ++unchanged;
      byPath[reply->url().path() + QStringLiteral("_") + QString::number(status)] += 1;
      bytes += reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    });
  }
};

// What wakes the event loop: every event delivered, counted by its type and its
// receiver's class ("Timer QPropertyAnimation"), and every timer event by the object.
class EventCount : public QObject {
 public:
  EventCount() { qApp->installEventFilter(this); }
  ~EventCount() override { qApp->removeEventFilter(this); }
  [[nodiscard]] const QHash<QString, int>& counts() const { return m_counts; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QString what = QString::number(int(event->type()));
    if (event->type() == QEvent::Timer) what = QStringLiteral("Timer");
    else if (event->type() == QEvent::Paint) what = QStringLiteral("Paint");
    else if (event->type() == QEvent::MetaCall) what = QStringLiteral("MetaCall");
    else if (event->type() == QEvent::UpdateRequest) what = QStringLiteral("UpdateRequest");
    QString name = QString::fromLatin1(watched->metaObject()->className());
    if (!watched->objectName().isEmpty()) name += u'#' + watched->objectName();
    m_counts[what + u' ' + name] += 1;
    return false;
  }

 private:
  QHash<QString, int> m_counts;
};

// ---- processes of their own ----

// What one visit of a screen through its tab costs: from the tap to the screen's first
// painted frame, and the worst stall meanwhile.
struct Visit {
  double paintMs = -1;
  double stallMs = 0;
};

Visit visitTab(AppScaffold& shell, shell::TabStrip& tabs, int position) {
  StallWatch watch;
  QElapsedTimer t;
  t.start();
  Q_EMIT tabs.tabTapped(position);
  Visit visit;
  if (QWidget* screen = shell.currentScreen()) {
    PaintSeen painted(screen);
    if (painted.wait()) visit.paintMs = double(t.nsecsElapsed()) / 1e6;
  }
  visit.stallMs = watch.worstMs();
  return visit;
}

// Signed in to a service seeded at scale as a till runs: motion on, the real payload cache,
// every screen the user may see open in a tab of the shell, and the application's own poll
// periods.
BENCH_CHILD("scale", [](const QStringList& args) {
  const int idleSeconds = args.value(0, QStringLiteral("60")).toInt();
  Motion::ScopedMotion motion(true);
  AppFonts::load();
  // The application's sheet and palette, as the window has them: without them the shell
  // and its screens polish nothing and paint the style's bare controls.
  AppTheme::apply(AppTheme::light());
  QElapsedTimer seeding;
  seeding.start();
  // VARNOK_BENCH_SCALE=4: a shop four times that size (the service's --seed-scale-factor).
  const int scale = std::max(1, qEnvironmentVariableIntValue("VARNOK_BENCH_SCALE"));
  ServiceFixture service(
      {QStringLiteral("--seed-scale"), QStringLiteral("--seed-scale-factor"), QString::number(scale)});
  if (!service.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
    return 1;
  }
  print(QStringLiteral("seed_s"), double(seeding.elapsed()) / 1000.0);
  print(QStringLiteral("scale"), scale);
  AuthWrapper::setShellFactory([](state::ProviderContainer& c) -> QWidget* { return new AppScaffold(c); });
  ServiceSession s(service, ServiceFixture::demoEmail(), ServiceSession::kOwnPeriods);
  if (!s.activate(ServiceFixture::businessGroupName())) return 1;
  Traffic traffic;
  traffic.watch(s.api);
  const QString group = s.activeGroupId();
  ServiceClient client(service);
  const QString token = client.token(ServiceFixture::demoEmail());

  // Every screen open in a tab, the Sales screen in front, as the shell restores them.
  const QList<int> visible = AppScaffold::visibleNavItems(s.container->read(groupPermissionsProvider));
  {
    QStringList open;
    for (int index : visible) open << QString::number(index);
    auto settings = prefs::open();
    settings->setValue(QStringLiteral("desktop_open_tabs"), open);
    settings->setValue(QStringLiteral("desktop_active_tab"), int(ShellScreen::Sales));
  }

  // The window as the application has it when the shell comes: on screen for a while,
  // its sign-in page painted (its window buffer made and filled once), and the shell
  // switched in as the sign-in gate switches to it (its front screen built on a later
  // turn beneath the sign-in page's picture, then the two pictures cross-faded): a shell
  // shown in a window of its own would time the first fill of a fresh window buffer,
  // which users never meet at this moment.
  // The window's own start, as MyApp has it: the outbox's sender, which opens the outbox
  // once a user is signed in (in the application, at the sign-in, before the shell).
  (void)s.container->read(outboxSenderProvider);
  QWidget window;
  window.resize(1280, 800);
  auto* windowLayout = new QVBoxLayout(&window);
  windowLayout->setContentsMargins(0, 0, 0, 0);
  AnimatedSwitcher::Transition gateSwitch{std::chrono::milliseconds(450), Motion::easeInOut(), Motion::easeOutCubic(),
                                          QPointF(0, 0.04)};
  gateSwitch.fadeIn = false;  // as the gate's (auth_wrapper.cpp)
  auto* gate = new AnimatedSwitcher(gateSwitch, &window);
  windowLayout->addWidget(gate);
  (void)gate->show(QStringLiteral("login"), [&] { return new LoginScreen(*s.container); });
  {
    PaintSeen signInPainted(gate);
    window.show();
    if (!signInPainted.wait()) return 1;
    QTest::qWait(1500);  // the sign-in page's entrance
  }

  // Every list's first load (no cache yet: all answered 200), the Sales screen in front.
  StallWatch loading;
  QElapsedTimer loadClock;
  loadClock.start();
  AppScaffold* shown = nullptr;
  (void)gate->show(
      QStringLiteral("main"), [&] { return shown = new AppScaffold(*s.container, AppScaffold::Build::FrontScreenLater); },
      AnimatedSwitcher::Arrival::AsPicture);
  AppScaffold& shell = *shown;
  // Held while they are measured and let go before the idle period, which keeps only what
  // the screen in front watches, as the application does.
  std::vector<state::ProviderSubscription> held;
  const auto hold = [&](const auto& provider) -> auto& {
    held.push_back(s.container->listen(provider, [](auto&) {}, false));
    return s.container->read(provider);
  };
  auto& products = hold(productsProvider);
  auto& stockIn = hold(stockInProvider);
  auto& stockOut = hold(stockOutProvider);
  auto& customers = hold(customersProvider);
  auto& sales = hold(salesProvider);
  // Waited for on a plain event loop, as the probe's figure is the loop's alone.
  const bool loaded = spinUntil(
      [&] {
        return products.state().size() >= 10'000 * scale && stockIn.loaded() && stockOut.loaded() &&
               customers.state().size() >= 2'000 * scale && sales.state().size() >= 50'000 * scale;
      },
      300'000);
  if (!loaded) return 1;
  print(QStringLiteral("load_all_ms"), double(loadClock.elapsed()));
  spinFor(300);  // the cross-fade and the entrance of what arrived
  loading.stop();
  print(QStringLiteral("stall_loading_ms"), loading.worstMs());
  if (args.value(1) == QLatin1String("first-load")) return 0;
  print(QStringLiteral("products"), double(products.state().size()));
  print(QStringLiteral("sales_lines"), double(sales.state().size()));
  print(QStringLiteral("stock_out_lines"), double(stockOut.state().records.size()));
  print(QStringLiteral("customers"), double(customers.state().size()));
  print(QStringLiteral("open_tabs"), double(shell.openTabs().size()));
  settleMemory(s.api);
  print(QStringLiteral("rss_lists_mb"), bench::residentMb());
  printHeap(QStringLiteral("lists"));

  // Every screen visited through its tab, each given a moment to settle.
  auto* tabs = shell.findChild<shell::TabStrip*>();
  if (!tabs) return 1;
  const auto positionOf = [&](ShellScreen screen) { return int(shell.openTabs().indexOf(int(screen))); };
  for (int position = 0; position < shell.openTabs().size(); ++position) {
    const QString title = QString(shellEntry(shell.openTabs().at(position)).title).remove(u' ');
    const Visit visit = visitTab(shell, *tabs, position);
    print(QStringLiteral("visit_") + title + QStringLiteral("_ms"), visit.paintMs);
    print(QStringLiteral("visit_stall_") + title + QStringLiteral("_ms"), visit.stallMs);
    QTest::qWait(700);
  }
  settleMemory(s.api);
  print(QStringLiteral("rss_screens_mb"), bench::residentMb());
  printHeap(QStringLiteral("screens"));

  // Back to the Sales screen, built afresh over the kept list.
  const Visit back = visitTab(shell, *tabs, positionOf(ShellScreen::Sales));
  print(QStringLiteral("revisit_sales_ms"), back.paintMs);
  print(QStringLiteral("revisit_sales_stall_ms"), back.stallMs);
  QTest::qWait(700);

  // Another till's write changes the group, so the next poll of the sales list is a 200 of
  // every line, read while the Sales screen is in front.
  int written = 0;
  const auto otherTillWrites = [&] {
    const Json customer{{"id", "c-bench-" + std::to_string(++written)},
                        {"name", "Bench"},
                        {"phone", "0700"},
                        {"email", nullptr},
                        {"address", nullptr},
                        {"balance", 0.0},
                        {"creditLimit", 0.0},
                        {"notes", nullptr},
                        {"isActive", true}};
    return client.send("POST", QStringLiteral("/groups/") + group + QStringLiteral("/customers"), customer, token)
               .status == 201;
  };
  // Or it rings up a sale, so the next 200 brings one new line at the top of the history.
  int sold = 0;
  const auto otherTillSells = [&] {
    const Product& product = products.state().first();
    const Json sale{{"items", Json::array({Json{{"productId", product.id.toStdString()},
                                                {"productName", product.name.toStdString()},
                                                {"unitPrice", product.sellingPrice},
                                                {"costPrice", product.buyingPrice},
                                                {"quantity", 1}}})},
                    {"isCredit", false},
                    {"customerId", ""},
                    {"personName", "Bench " + std::to_string(++sold)}};
    return client.send("POST", QStringLiteral("/groups/") + group + QStringLiteral("/sales"), sale, token).status ==
           201;
  };
  const auto stallOfRefresh = [&](auto& notifier, const QString& key, bool sells = false) {
    if (!(sells ? otherTillSells() : otherTillWrites())) return;
    const QByteArray before = notifier.etag();
    StallWatch watch;
    QElapsedTimer t;
    t.start();
    profile(true);
    QCoro::waitFor(notifier.refresh());
    profile(false);
    // The refresh returns once the notifier holds the new list; the screens showing it work
    // their rows out on workers and take them afterwards, and that is the user's wait too.
    settleMemory(s.api);
    print(key, watch.worstMs());
    print(key + QStringLiteral("_changed"), notifier.etag() != before ? 1 : 0);
  };
  stallOfRefresh(sales, QStringLiteral("stall_sales_200_ms"));
  settleMemory(s.api);
  print(QStringLiteral("rss_after_sales_200_mb"), bench::residentMb());
  printHeap(QStringLiteral("sales_200"));
  // Memory stays flat over more of them: three more 200s, each after a write of its own.
  for (int round = 2; round <= 4; ++round) {
    stallOfRefresh(sales, QStringLiteral("stall_sales_200_%1_ms").arg(round));
    settleMemory(s.api);
    print(QStringLiteral("rss_after_sales_200_%1_mb").arg(round), bench::residentMb());
  }
  // And a 200 that changes the list shown: one new sale.
  stallOfRefresh(sales, QStringLiteral("stall_sales_200_new_sale_ms"), true);
  print(QStringLiteral("sales_lines_after_sale"), double(sales.state().size()));
  QTest::qWait(700);

  // The POS in front: a 200 of the products, then search keystrokes to the changed grid.
  (void)visitTab(shell, *tabs, positionOf(ShellScreen::Pos));
  QTest::qWait(1500);
  stallOfRefresh(products, QStringLiteral("stall_products_200_ms"));
  QTest::qWait(500);
  if (auto* search = shell.findChild<QLineEdit*>(QStringLiteral("posSearchField"))) {
    auto* grid = shell.findChild<QListView*>(QStringLiteral("posProductGrid"));
    const QList<double> keys = timePosKeystrokes(search, grid, 5, 30);
    if (!keys.isEmpty()) {
      print(QStringLiteral("pos_key_median_ms"), keys.at(keys.size() / 2));
      print(QStringLiteral("pos_key_worst_ms"), keys.last());
      print(QStringLiteral("pos_keys"), double(keys.size()));
    }
  }

  // A poll of the products answered 304 against one answered 200.
  ProductsApi api(&s.api);
  const QByteArray tag = products.etag();
  const double unchanged = bench::medianMs(9, [&] { QCoro::waitFor(products.refresh()); });
  const double full = bench::medianMs(9, [&] {
    const ApiResponse answer = QCoro::waitFor(api.fetchProductsAnswer(group, QByteArray()));
    (void)records::decode<Product>(answer.body, std::function<QList<Product>(const Json&)>(&ProductsApi::readProducts));
  });
  print(QStringLiteral("tag_known"), tag.isEmpty() ? 0 : 1);
  print(QStringLiteral("poll_304_ms"), unchanged);
  print(QStringLiteral("poll_200_ms"), full);

  // Each screen of the table built on its own at scale, against an empty list view.
  const double emptyView = bench::medianMs(5, [] {
    QListView view;
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();
    (void)view.grab();
  });
  print(QStringLiteral("paint_empty_ms"), emptyView);
  for (const ShellEntry& entry : shellEntries()) {
    if (!entry.factory) continue;
    const double paint = bench::medianMs(3, [&] {
      std::unique_ptr<QWidget> screen(entry.factory(*s.container));
      screen->resize(1280, 800);
      screen->show();
      QApplication::processEvents();
      (void)screen->grab();
    });
    print(QStringLiteral("paint_screen_") + QString(entry.title).remove(u' ') + QStringLiteral("_ms"), paint);
  }

  // An idle period at the POS with every screen open in tabs and every poll running, as a
  // till idles: the lists brought up to date after the writes above (as the polls that
  // follow another till's writes bring them), nothing written meanwhile, and nothing held
  // but what the screens hold. Else the period holds a 200 of the whole sales list.
  (void)visitTab(shell, *tabs, positionOf(ShellScreen::Pos));
  QCoro::waitFor(products.refresh());
  QCoro::waitFor(stockIn.refresh());
  QCoro::waitFor(stockOut.refresh());
  QCoro::waitFor(customers.refresh());
  QCoro::waitFor(sales.refresh());
  held.clear();
  QTest::qWait(6000);
  traffic.requests = 0;
  traffic.unchanged = 0;
  traffic.bytes = 0;
  traffic.byPath.clear();
  // The idle CPU is read on a plain event loop with no probe running: a test wait polls,
  // and the probe timer wakes the loop 250 times a second, which would be counted too.
  // VARNOK_BENCH_IDLE_EVENTS=1 also counts what the loop delivered meanwhile (which costs
  // a little CPU of its own).
  std::unique_ptr<EventCount> events;
  if (qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_EVENTS") > 0) events = std::make_unique<EventCount>();
  const double cpuBefore = cpuSeconds();
  QElapsedTimer idle;
  idle.start();
  {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(idleSeconds), &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double wall = double(idle.elapsed()) / 1000.0;
  if (events) {
    QList<std::pair<int, QString>> sorted;
    for (auto it = events->counts().cbegin(); it != events->counts().cend(); ++it) sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(40, sorted.size()); ++i)
      std::fprintf(stderr, "idle event %8.1f/min  %s\n", sorted.at(i).first * 60.0 / wall, qPrintable(sorted.at(i).second));
    events.reset();
  }
  print(QStringLiteral("idle_s"), wall);
  print(QStringLiteral("idle_cpu_percent"), 100.0 * (cpuSeconds() - cpuBefore) / wall);
  print(QStringLiteral("idle_requests_per_min"), traffic.requests * 60.0 / wall);
  print(QStringLiteral("idle_unchanged_per_min"), traffic.unchanged * 60.0 / wall);
  print(QStringLiteral("idle_bytes_per_min"), double(traffic.bytes) * 60.0 / wall);
  const QHash<QString, int> idlePaths = traffic.byPath;
  print(QStringLiteral("rss_idle_mb"), bench::residentMb());
  printHeap(QStringLiteral("idle"));
  {
    // Then the worst stall of a further stretch of idling, with the probe.
    StallWatch idleWatch;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(std::max(10, idleSeconds / 3)), &loop, &QEventLoop::quit);
    loop.exec();
    print(QStringLiteral("idle_stall_ms"), idleWatch.worstMs());
  }
  // With VARNOK_BENCH_IDLE_30MIN=1, the memory once more after half an hour of idling.
  if (qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_30MIN") > 0) {
    QEventLoop loop;
    QTimer::singleShot(std::max<qint64>(0, 30 * 60'000 - idle.elapsed()), &loop, &QEventLoop::quit);
    loop.exec();
    print(QStringLiteral("idle_30min_s"), double(idle.elapsed()) / 1000.0);
    print(QStringLiteral("rss_idle_30min_mb"), bench::residentMb());
    printHeap(QStringLiteral("idle_30min"));
  }
  for (auto it = idlePaths.cbegin(); it != idlePaths.cend(); ++it)
    print(QStringLiteral("idle_path_") + it.key(), it.value() * 60.0 / wall);
  return 0;
});

// ---- the figures ----

double median(const QList<double>& values) {
  QList<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
}

// The application's executable from exec to its first painted sign-in page (motion on, as
// users have it), against a Qt Widgets program of its own to its first painted window.
BENCH_FIGURE("scale.startup", [](bench::Report& r) {
  QTemporaryDir home;
  const QString env = home.filePath(QStringLiteral("bench.env"));
  QFile file(env);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write("BASE_URL=http://127.0.0.1:9\nAPI_KEY=bench\n");
  file.close();
  const QHash<QString, QString> environment{
      {QStringLiteral("HOME"), home.path()},
      {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config"))},
      {QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data"))},
      {QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache"))},
      {QStringLiteral("VARNOK_ENV_FILE"), env},
      {QStringLiteral("VARNOK_REDUCE_MOTION"), QStringLiteral("0")},
      {QStringLiteral("VARNOK_FIRST_FRAME_PROBE"), QStringLiteral("1")},
  };
  QList<double> bareFrame, appFrame, appRss, content;
  for (int i = 0; i < 7; ++i) {
    const bench::ChildRun bare = bench::runProgram(QStringLiteral(VARNOK_BARE_WINDOW_PATH), {}, environment);
    const bench::ChildRun app = bench::runProgram(QStringLiteral(VARNOK_APP_PATH), {}, environment);
    if (!bare.ok || !app.ok || bare.frameMs < 0 || app.frameMs < 0) {
      r.line(QStringLiteral("start-up: a program failed or painted nothing"));
      return;
    }
    bareFrame << bare.frameMs;
    appFrame << app.frameMs;
    appRss << app.number(QStringLiteral("rss_mb"));
    content << app.number(QStringLiteral("content_percent"));
  }
  r.ratio(QStringLiteral("exec to the painted sign-in page (goal at most 1.3x)"), median(appFrame), median(bareFrame),
          QStringLiteral("a bare Qt Widgets program, exec to its first frame"));
  r.line(QStringLiteral("the sign-in page's first frame: %1 % of its pixels differ from the background (%2)")
             .arg(median(content), 0, 'f', 1)
             .arg(median(content) >= 1.0 ? QStringLiteral("content") : QStringLiteral("blank")));
  r.value(QStringLiteral("RSS at the sign-in page"), median(appRss), QStringLiteral("MB"));
});

// The first part of the session alone, quicker to repeat and to profile.
// Where the session runs: offscreen, and in a real window (an X server's, or an Xvfb of
// the run's own) when there is one, whose buffers and their first fills are a real
// window's: the lines of that run say so before them.
QList<std::pair<QString, QHash<QString, QString>>> places() {
  QList<std::pair<QString, QHash<QString, QString>>> all{{QString(), {}}};
  if (const auto window = bench::realWindow(); !window.isEmpty())
    all.append({QStringLiteral("in a real window: "), window});
  return all;
}

BENCH_FIGURE("scale.first_load", [](bench::Report& r) {
  for (const auto& [where, environment] : places()) {
    r.setPrefix(where);
    const bench::ChildRun run = bench::runChild(
        QStringLiteral("scale"), {QStringLiteral("0"), QStringLiteral("first-load")}, 600'000, environment);
    if (!run.ok) {
      r.line(QStringLiteral("scale first load: the child process failed"));
      continue;
    }
    r.value(QStringLiteral("every list's first load at scale, the Sales screen in front"),
            run.number(QStringLiteral("load_all_ms")), QStringLiteral("ms"));
    r.ratio(QStringLiteral("worst event-loop stall while every list first loads (goal under 1x)"),
            run.number(QStringLiteral("stall_loading_ms")), 16.0, QStringLiteral("the 16 ms frame"));
  }
  r.setPrefix({});
});

void reportSession(bench::Report& r, const bench::ChildRun& run);

BENCH_FIGURE("scale.session", [](bench::Report& r) {
  const int idleSeconds = qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_SECONDS") > 0
                              ? qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_SECONDS")
                              : 60;
  const bool longIdle = qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_30MIN") > 0;
  for (const auto& [where, environment] : places()) {
    r.setPrefix(where);
    const bench::ChildRun run = bench::runChild(QStringLiteral("scale"), {QString::number(idleSeconds)},
                                                longIdle ? 3'600'000 : 1'800'000, environment);
    if (!run.ok) {
      r.line(QStringLiteral("scale session: the child process failed"));
      continue;
    }
    reportSession(r, run);
  }
  r.setPrefix({});
});

void reportSession(bench::Report& r, const bench::ChildRun& run) {
  const auto n = [&](const char* key) { return run.number(QString::fromLatin1(key)); };
  const auto memory = [&](const QString& what, const char* key) {
    r.line(QStringLiteral("%1: %2 MB (goal at most 150 MB)").arg(what).arg(n(key), 0, 'f', 1));
  };
  const auto frame = [&](const QString& what, const char* key) {
    r.ratio(what + QStringLiteral(" (goal under 1x)"), n(key), 16.0, QStringLiteral("the 16 ms frame"));
  };
  r.value(QStringLiteral("seeding the service at scale"), n("seed_s"), QStringLiteral("s"));
  r.line(QStringLiteral("at scale: %1 products, %2 sales lines, %3 stock-out lines, %4 customers; %5 tabs open")
             .arg(n("products"))
             .arg(n("sales_lines"))
             .arg(n("stock_out_lines"))
             .arg(n("customers"))
             .arg(n("open_tabs")));
  r.value(QStringLiteral("every list's first load at scale, the Sales screen in front"), n("load_all_ms"),
          QStringLiteral("ms"));
  frame(QStringLiteral("worst event-loop stall while every list first loads"), "stall_loading_ms");
  frame(QStringLiteral("worst event-loop stall during a 200 of the sales list, Sales in front"), "stall_sales_200_ms");
  frame(QStringLiteral("worst event-loop stall during a 200 of the sales list bringing one new sale, Sales in front"),
        "stall_sales_200_new_sale_ms");
  if (n("sales_lines_after_sale") <= n("sales_lines")) r.line(QStringLiteral("  (the new sale did not show)"));
  frame(QStringLiteral("worst event-loop stall during a 200 of the products, the POS in front"),
        "stall_products_200_ms");
  if (n("stall_sales_200_ms_changed") < 1) r.line(QStringLiteral("  (the sales poll was not a 200)"));
  frame(QStringLiteral("POS search keystroke to the changed grid at 10,000 products, median"), "pos_key_median_ms");
  frame(QStringLiteral("POS search keystroke to the changed grid at 10,000 products, worst of %1").arg(n("pos_keys")),
        "pos_key_worst_ms");
  memory(QStringLiteral("RSS with every list loaded"), "rss_lists_mb");
  memory(QStringLiteral("RSS after every screen was visited"), "rss_screens_mb");
  memory(QStringLiteral("RSS after one more 200 of the sales list"), "rss_after_sales_200_mb");
  r.line(QStringLiteral("RSS after a 2nd, 3rd and 4th 200 of the sales list: %1 / %2 / %3 MB (goal flat); worst "
                        "stalls %4 / %5 / %6 ms")
             .arg(n("rss_after_sales_200_2_mb"), 0, 'f', 1)
             .arg(n("rss_after_sales_200_3_mb"), 0, 'f', 1)
             .arg(n("rss_after_sales_200_4_mb"), 0, 'f', 1)
             .arg(n("stall_sales_200_2_ms"), 0, 'f', 1)
             .arg(n("stall_sales_200_3_ms"), 0, 'f', 1)
             .arg(n("stall_sales_200_4_ms"), 0, 'f', 1));
  memory(QStringLiteral("RSS after the idle period"), "rss_idle_mb");
  if (run.values.contains(QStringLiteral("rss_idle_30min_mb")))
    memory(QStringLiteral("RSS after 30 minutes idle"), "rss_idle_30min_mb");
  for (const char* at : {"lists", "screens", "sales_200", "idle", "idle_30min"}) {
    if (!run.values.contains(QStringLiteral("heap_used_%1_mb").arg(QLatin1String(at)))) continue;
    const auto mb = [&](const char* name) { return n((std::string(name) + at + "_mb").c_str()); };
    r.line(QStringLiteral("  at %1: %7 %2 MB in use, %3 MB held free; resident %4 MB anonymous, %5 MB "
                          "mapped from files; %6 releases so far")
               .arg(QString::fromLatin1(at))
               .arg(mb("heap_used_"), 0, 'f', 1)
               .arg(mb("heap_free_"), 0, 'f', 1)
               .arg(mb("rss_anon_"), 0, 'f', 1)
               .arg(mb("rss_total_") - mb("rss_anon_"), 0, 'f', 1)
               .arg(n((std::string("heap_releases_") + at).c_str()))
               .arg(n("heap_jemalloc") > 0 ? QStringLiteral("jemalloc") : QStringLiteral("the allocator")));
  }
  r.ratio(QStringLiteral("poll of 10,000 products answered 304 (goal at most 0.05x)"), n("poll_304_ms"),
          n("poll_200_ms"), QStringLiteral("answered 200 and read"));
  const double empty = n("paint_empty_ms");
  for (auto it = run.values.cbegin(); it != run.values.cend(); ++it) {
    if (it.key().startsWith(QLatin1String("paint_screen_"))) {
      r.ratio(QStringLiteral("%1 screen built at scale, first paint").arg(it.key().mid(13).chopped(3)),
              it.value().toDouble(), empty, QStringLiteral("empty list view"));
    }
  }
  for (auto it = run.values.cbegin(); it != run.values.cend(); ++it) {
    if (it.key().startsWith(QLatin1String("visit_")) && !it.key().startsWith(QLatin1String("visit_stall_"))) {
      const QString name = it.key().mid(6).chopped(3);
      r.line(QStringLiteral("visiting %1 through its tab: %2 ms to its first paint, worst stall %3 ms")
                 .arg(name)
                 .arg(it.value().toDouble(), 0, 'f', 1)
                 .arg(run.number(QStringLiteral("visit_stall_") + name + QStringLiteral("_ms")), 0, 'f', 1));
    }
  }
  r.ratio(QStringLiteral("back to the Sales screen through its tab, to its first paint (goal at most 10x)"),
          n("revisit_sales_ms"), empty, QStringLiteral("empty list view"));
  r.line(QStringLiteral("CPU over %1 s idle at the POS, motion on, %2 tabs open, every poll running: %3 % (goal "
                        "under 1 %)")
             .arg(n("idle_s"), 0, 'f', 0)
             .arg(n("open_tabs"))
             .arg(n("idle_cpu_percent"), 0, 'f', 2));
  frame(QStringLiteral("worst event-loop stall while idle"), "idle_stall_ms");
  r.value(QStringLiteral("requests per minute, idle"), n("idle_requests_per_min"), QStringLiteral("requests"));
  r.value(QStringLiteral("of them answered 304"), n("idle_unchanged_per_min"), QStringLiteral("requests"));
  r.value(QStringLiteral("body bytes per minute, idle"), n("idle_bytes_per_min"), QStringLiteral("bytes"));
  for (auto it = run.values.cbegin(); it != run.values.cend(); ++it) {
    if (it.key().startsWith(QLatin1String("idle_path_")))
      r.value(QStringLiteral("  per minute: ") + it.key().mid(10), it.value().toDouble(), QStringLiteral("requests"));
  }
}

}  // namespace

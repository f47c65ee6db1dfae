// A real shop's size: start-up and memory against a bare window, each list at ten
// thousands of records signed in against the local service seeded with --seed-scale,
// what an idle minute costs with every poll running, an unchanged poll against a full
// one, the screens' first paint, and the longest the event loop waits while a full
// list arrives. Start-up and memory are measured in processes of their own.
#include "bench/bench.h"

#include "app/my_app.h"
#include "app/start_up.h"
#include "core/providers/group_provider.h"
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "data/repositories/record_notifier.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/customers/providers/customers_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/products/services/products_api.h"
#include "features/sales/providers/sales_provider.h"
#include "features/shell/navigation_table.h"
#include "features/shell/presentation/screens/app_scaffold.h"
#include "features/stock/providers/stock_provider.h"
#include "support/service_fixture.h"
#include "support/service_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

void print(const QString& key, double value) {
  std::printf("%s=%.3f\n", qPrintable(key), value);
  std::fflush(stdout);
}

void printFrame() {
  std::puts("frame");
  std::fflush(stdout);
}

// Calls `then` once, on the turn after the first paint at which `ready` holds.
class FirstFrame : public QObject {
 public:
  FirstFrame(std::function<bool()> ready, std::function<void()> then)
      : m_ready(std::move(ready)), m_then(std::move(then)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
      QTimer::singleShot(0, this, [this] {
        if (m_done || !m_ready()) return;
        m_done = true;
        m_then();
      });
    }
    return false;
  }

 private:
  std::function<bool()> m_ready;
  std::function<void()> m_then;
  bool m_done = false;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The largest gap between the turns of a 1 ms timer while it runs.
class StallWatch {
 public:
  StallWatch() {
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const double now = double(m_clock.nsecsElapsed()) / 1e6;
      m_worst = std::max(m_worst, now - m_last);
      m_last = now;
    });
    m_clock.start();
    m_timer.start();
  }
  [[nodiscard]] double worstMs() const { return m_worst; }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  double m_worst = 0;
};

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

// ---- processes of their own ----

BENCH_CHILD("bare", [](const QStringList&) {
  QWidget window;
  window.resize(1280, 800);
  FirstFrame frame([] { return true; }, [] {
    printFrame();
    print(QStringLiteral("rss_mb"), bench::residentMb());
    QCoreApplication::quit();
  });
  window.show();
  return QApplication::exec();
});

// The application's own start, up to the painted sign-in page.
BENCH_CHILD("signin", [](const QStringList&) {
  QTemporaryDir dir;
  const QString env = dir.filePath(QStringLiteral("bench.env"));
  QFile file(env);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write("BASE_URL=http://127.0.0.1:9\nAPI_KEY=bench\n");
  file.close();
  qputenv("VARNOK_ENV_FILE", env.toUtf8());
  AppFonts::load();
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<MyApp> window;
  const auto start = [&]() -> QCoro::Task<void> {
    co_await runStartUp(defaultStartUpSteps());
    container = std::make_unique<state::ProviderContainer>();
    window = std::make_unique<MyApp>(*container, [](state::ProviderContainer& c) -> QWidget* { return new AuthWrapper(c); });
    window->resize(1280, 800);
    window->show();
  };
  FirstFrame frame(
      [&] {
        if (!window) return false;
        auto* email = window->findChild<QLineEdit*>(QStringLiteral("emailField"));
        return email && email->isVisible();
      },
      [] {
        printFrame();
        print(QStringLiteral("rss_mb"), bench::residentMb());
        QCoreApplication::quit();
      });
  async::start(start(), QStringLiteral("Bench start-up"));
  const int code = QApplication::exec();
  window.reset();
  container.reset();
  return code;
});

// Signed in to a service seeded at scale, every list held with its own poll period.
BENCH_CHILD("scale", [](const QStringList& args) {
  const int idleSeconds = args.value(0, QStringLiteral("60")).toInt();
  AppFonts::load();
  QElapsedTimer seeding;
  seeding.start();
  ServiceFixture service({QStringLiteral("--seed-scale")});
  if (!service.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
    return 1;
  }
  print(QStringLiteral("seed_s"), double(seeding.elapsed()) / 1000.0);
  AuthWrapper::setShellFactory([](state::ProviderContainer& c) -> QWidget* { return new AppScaffold(c); });
  ServiceSession s(service, ServiceFixture::demoEmail(), ServiceSession::kOwnPeriods);
  if (!s.activate(ServiceFixture::businessGroupName())) return 1;
  Traffic traffic;
  traffic.watch(s.api);

  AppScaffold shell(*s.container);
  shell.resize(1280, 800);
  shell.show();
  QTest::qWait(200);
  print(QStringLiteral("rss_shell_mb"), bench::residentMb());

  // Every list, loaded by its first fetch (no cache yet: all answered 200).
  StallWatch loading;
  auto& products = s.hold(productsProvider);
  auto& stockIn = s.hold(stockInProvider);
  auto& stockOut = s.hold(stockOutProvider);
  auto& customers = s.hold(customersProvider);
  auto& sales = s.hold(salesProvider);
  QElapsedTimer loadClock;
  loadClock.start();
  const bool loaded = QTest::qWaitFor(
      [&] {
        return products.state().size() >= 10'000 && stockIn.loaded() && stockOut.loaded() &&
               customers.state().size() >= 2'000 && sales.state().size() >= 50'000;
      },
      300'000);
  if (!loaded) return 1;
  print(QStringLiteral("load_all_ms"), double(loadClock.elapsed()));
  print(QStringLiteral("stall_loading_ms"), loading.worstMs());
  print(QStringLiteral("products"), double(products.state().size()));
  print(QStringLiteral("sales_lines"), double(sales.state().size()));
  print(QStringLiteral("stock_out_lines"), double(stockOut.state().records.size()));
  print(QStringLiteral("customers"), double(customers.state().size()));
  QTest::qWait(500);
  print(QStringLiteral("rss_lists_mb"), bench::residentMb());

  // One full answer of each large list, on its own, with the loop watched.
  const auto stallOf = [&](const char* key, auto&& fetchOnce) {
    StallWatch watch;
    fetchOnce();
    print(QString::fromLatin1(key), watch.worstMs());
  };
  const QString group = s.activeGroupId();
  {
    // A fresh notifier without cache knows no tag: its first poll is answered 200.
    DataStore store;
    records::Services services{&s.api, nullptr, &s.lifecycle};
    stallOf("stall_products_200_ms", [&] {
      ProductsNotifier fresh(&store, group, services, std::chrono::hours(1));
      QTest::qWaitFor([&] { return fresh.state().size() >= 10'000; }, 60'000);
      fresh.dispose();
    });
    stallOf("stall_sales_200_ms", [&] {
      SalesNotifier fresh(&store, group, services, SalesNotifier::Links{}, std::chrono::hours(1));
      QTest::qWaitFor([&] { return fresh.state().size() >= 50'000; }, 60'000);
      fresh.dispose();
    });
    stallOf("stall_stock_out_200_ms", [&] {
      StockOutNotifier fresh(group, services, std::chrono::hours(1));
      QTest::qWaitFor([&] { return fresh.loaded(); }, 60'000);
      fresh.dispose();
    });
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

  // Each screen of the table at scale, against an empty list view.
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

  // An idle minute in the shell with every poll running.
  QTest::qWait(1000);
  traffic.requests = 0;
  traffic.unchanged = 0;
  traffic.bytes = 0;
  traffic.byPath.clear();
  const double cpuBefore = cpuSeconds();
  QElapsedTimer idle;
  idle.start();
  QTest::qWait(idleSeconds * 1000);
  const double wall = double(idle.elapsed()) / 1000.0;
  print(QStringLiteral("idle_s"), wall);
  print(QStringLiteral("idle_cpu_percent"), 100.0 * (cpuSeconds() - cpuBefore) / wall);
  print(QStringLiteral("idle_requests_per_min"), traffic.requests * 60.0 / wall);
  print(QStringLiteral("idle_unchanged_per_min"), traffic.unchanged * 60.0 / wall);
  print(QStringLiteral("idle_bytes_per_min"), double(traffic.bytes) * 60.0 / wall);
  print(QStringLiteral("rss_idle_mb"), bench::residentMb());
  for (auto it = traffic.byPath.cbegin(); it != traffic.byPath.cend(); ++it)
    print(QStringLiteral("idle_path_") + it.key(), it.value() * 60.0 / wall);
  return 0;
});

// ---- the figures ----

double median(const QList<double>& values) {
  QList<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted.isEmpty() ? 0 : sorted.at(sorted.size() / 2);
}

BENCH_FIGURE("scale.startup", [](bench::Report& r) {
  QList<double> bareFrame, bareRss, signInFrame, signInRss;
  for (int i = 0; i < 5; ++i) {
    const bench::ChildRun bare = bench::runChild(QStringLiteral("bare"));
    const bench::ChildRun signIn = bench::runChild(QStringLiteral("signin"));
    if (!bare.ok || !signIn.ok || bare.frameMs < 0 || signIn.frameMs < 0) {
      r.line(QStringLiteral("start-up: a child process failed"));
      return;
    }
    bareFrame << bare.frameMs;
    bareRss << bare.number(QStringLiteral("rss_mb"));
    signInFrame << signIn.frameMs;
    signInRss << signIn.number(QStringLiteral("rss_mb"));
  }
  r.ratio(QStringLiteral("start to the painted sign-in page (goal at most 1.3x)"), median(signInFrame),
          median(bareFrame), QStringLiteral("bare Qt window, start to first frame"));
  r.line(QStringLiteral("RSS at the sign-in page: %1 MB vs %2 MB (bare window), %3x")
             .arg(median(signInRss), 0, 'f', 1)
             .arg(median(bareRss), 0, 'f', 1)
             .arg(median(signInRss) / std::max(median(bareRss), 0.001), 0, 'f', 2));
});

BENCH_FIGURE("scale.session", [](bench::Report& r) {
  const int idleSeconds = qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_SECONDS") > 0
                              ? qEnvironmentVariableIntValue("VARNOK_BENCH_IDLE_SECONDS")
                              : 60;
  const bench::ChildRun bare = bench::runChild(QStringLiteral("bare"));
  const bench::ChildRun run = bench::runChild(QStringLiteral("scale"), {QString::number(idleSeconds)}, 1'800'000);
  if (!run.ok) {
    r.line(QStringLiteral("scale session: the child process failed"));
    return;
  }
  const double bareMb = bare.number(QStringLiteral("rss_mb"));
  const auto memory = [&](const QString& what, const QString& key, const QString& goal) {
    const double mb = run.number(key);
    r.line(QStringLiteral("%1: %2 MB vs %3 MB (bare window), %4x%5")
               .arg(what)
               .arg(mb, 0, 'f', 1)
               .arg(bareMb, 0, 'f', 1)
               .arg(mb / std::max(bareMb, 0.001), 0, 'f', 2)
               .arg(goal));
  };
  r.value(QStringLiteral("seeding the service at scale"), run.number(QStringLiteral("seed_s")), QStringLiteral("s"));
  r.line(QStringLiteral("at scale: %1 products, %2 sales lines, %3 stock-out lines, %4 customers")
             .arg(run.number(QStringLiteral("products")))
             .arg(run.number(QStringLiteral("sales_lines")))
             .arg(run.number(QStringLiteral("stock_out_lines")))
             .arg(run.number(QStringLiteral("customers"))));
  memory(QStringLiteral("RSS in the shell, before the lists"), QStringLiteral("rss_shell_mb"), QString());
  memory(QStringLiteral("RSS in the shell with every list loaded at scale"), QStringLiteral("rss_lists_mb"),
         QStringLiteral(" (goal at most 150 MB)"));
  memory(QStringLiteral("RSS after the idle minute"), QStringLiteral("rss_idle_mb"), QString());
  r.value(QStringLiteral("every list's first load at scale"), run.number(QStringLiteral("load_all_ms")),
          QStringLiteral("ms"));
  r.ratio(QStringLiteral("worst event-loop stall while every list loads at scale"),
          run.number(QStringLiteral("stall_loading_ms")), 16.0, QStringLiteral("the 16 ms frame"));
  r.ratio(QStringLiteral("worst event-loop stall during a 200 fetch of 10,000 products"),
          run.number(QStringLiteral("stall_products_200_ms")), 16.0, QStringLiteral("the 16 ms frame"));
  r.ratio(QStringLiteral("worst event-loop stall during a 200 fetch of 50,000 sales lines"),
          run.number(QStringLiteral("stall_sales_200_ms")), 16.0, QStringLiteral("the 16 ms frame"));
  r.ratio(QStringLiteral("worst event-loop stall during a 200 fetch of the stock-out lines"),
          run.number(QStringLiteral("stall_stock_out_200_ms")), 16.0, QStringLiteral("the 16 ms frame"));
  r.ratio(QStringLiteral("poll of 10,000 products answered 304"), run.number(QStringLiteral("poll_304_ms")),
          run.number(QStringLiteral("poll_200_ms")), QStringLiteral("answered 200 and read"));
  const double empty = run.number(QStringLiteral("paint_empty_ms"));
  for (auto it = run.values.cbegin(); it != run.values.cend(); ++it) {
    if (!it.key().startsWith(QLatin1String("paint_screen_"))) continue;
    const QString name = it.key().mid(13).chopped(3);
    r.ratio(QStringLiteral("%1 screen at scale, first paint").arg(name), it.value().toDouble(), empty,
            QStringLiteral("empty list view"));
  }
  const double idleCpu = run.number(QStringLiteral("idle_cpu_percent"));
  r.line(QStringLiteral("CPU over %1 s idle in the shell with every poll running: %2 % (goal under 1 %)")
             .arg(run.number(QStringLiteral("idle_s")), 0, 'f', 0)
             .arg(idleCpu, 0, 'f', 2));
  r.value(QStringLiteral("requests per minute, idle"), run.number(QStringLiteral("idle_requests_per_min")),
          QStringLiteral("requests"));
  r.value(QStringLiteral("of them answered 304"), run.number(QStringLiteral("idle_unchanged_per_min")),
          QStringLiteral("requests"));
  r.value(QStringLiteral("body bytes per minute, idle"), run.number(QStringLiteral("idle_bytes_per_min")),
          QStringLiteral("bytes"));
  for (auto it = run.values.cbegin(); it != run.values.cend(); ++it) {
    if (it.key().startsWith(QLatin1String("idle_path_")))
      r.value(QStringLiteral("  per minute: ") + it.key().mid(10), it.value().toDouble(), QStringLiteral("requests"));
  }
});

}  // namespace

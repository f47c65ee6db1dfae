// The lists of a shop's size (--seed-scale) as the first load after the PIN makes them,
// with this device's credit sale and customer payment waiting in the outbox, in a
// container made afresh (an empty data store), two ways:
//   * "kept": the cache of the run that fetched them, which keeps what it read (the
//     lists are laid over, nothing decoded);
//   * "stored": a cache opened afresh on the same file, as at a start (each list decoded
//     from the file too).
// Per list, the thread CPU of its making; and the longest event from the event that makes
// the four until every list is shown.
#include "bench/bench.h"
#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/record_outbox.h"
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/repositories/record_notifier.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "support/service_fixture.h"
#include "support/service_session.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRounds = 5;

void print(const QString& key, double value) {
  std::printf("%s=%.3f\n", qPrintable(key), value);
  std::fflush(stdout);
}

BENCH_CHILD("cached_start", [](const QStringList&) {
  ServiceFixture service({QStringLiteral("--seed-scale")});
  if (!service.isRunning()) {
    std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
    return 1;
  }
  ServiceSession s(service, ServiceFixture::demoEmail());
  if (!s.activate(ServiceFixture::businessGroupName())) return 1;
  const QString group = s.activeGroupId();
  // The last run: each list fetched and cached, a credit sale and a payment of this device
  // still to be sent.
  auto& sales = s.hold(salesProvider);
  auto& customers = s.hold(customersProvider);
  QCoro::waitFor(sales.refresh());
  QCoro::waitFor(customers.refresh());
  QCoro::waitFor(s.hold(expensesProvider).refresh());
  QCoro::waitFor(s.hold(incomeProvider).refresh());
  if (customers.state().isEmpty() || sales.state().isEmpty()) return 1;
  const Customer& buyer = customers.state().first();
  Sale sale{.customerId = buyer.id,
            .personName = buyer.name,
            .items = {SaleItem{.productId = QStringLiteral("p1"),
                               .productName = QStringLiteral("Sugar 1kg"),
                               .quantity = 1,
                               .unitPrice = 150,
                               .costPrice = 100}},
            .subtotal = 150,
            .taxAmount = 0,
            .total = 150,
            .amountPaid = 0,
            .type = SaleType::credit,
            .createdAt = QDateTime::currentDateTimeUtc()};
  sales.addSale(sale);
  customers.recordPayment(buyer.id, PaymentMethod::cash, std::nullopt, 50);
  QTest::qWait(3000);  // the cache's writes, on its own thread

  const QList<std::pair<QString, std::function<qsizetype(state::ProviderContainer&)>>> lists{
      {QStringLiteral("sales"), [](state::ProviderContainer& c) { return c.read(salesProvider).state().size(); }},
      {QStringLiteral("customers"),
       [](state::ProviderContainer& c) { return c.read(customersProvider).state().size(); }},
      {QStringLiteral("expenses"), [](state::ProviderContainer& c) { return c.read(expensesProvider).state().size(); }},
      {QStringLiteral("income"), [](state::ProviderContainer& c) { return c.read(incomeProvider).state().size(); }}};
  for (int round = 0; round < 2 * kRounds; ++round) {
    const bool stored = round % 2 == 1;
    const QString way = stored ? QStringLiteral("stored_") : QStringLiteral("kept_");
    LocalCacheService fresh(s.dir.path());
    QCoro::waitFor(fresh.init());
    LocalCacheService* cache = stored ? &fresh : &s.cache;
    std::vector<state::Override> overrides{
        apiServiceProvider.overrideWith([&s](state::Ref&) { return &s.api; }),
        localCacheProvider.overrideWith([cache](state::Ref&) { return cache; }),
        recordOutboxProvider.overrideWith([&s](state::Ref&) { return &s.outbox; }),
        lifecycleSourceProvider.overrideWith([&s](state::Ref&) -> LifecycleSource* { return &s.lifecycle; }),
        groupPollIntervalProvider.overrideWith(
            [](state::Ref&) { return std::chrono::milliseconds(std::chrono::hours(1)); }),
    };
    for (const char* name : {"sales", "customers", "income", "expenses"})
      overrides.push_back(records::pollIntervalProvider(QString::fromLatin1(name)).overrideWith([](state::Ref&) {
        return std::chrono::milliseconds(std::chrono::hours(1));
      }));
    state::ProviderContainer c(std::move(overrides));
    auto& session = c.read(authStateProvider);
    if (!QTest::qWaitFor([&] { return session.state().loaded; })) return 1;
    QCoro::waitFor(c.read(authProvider).signIn(ServiceFixture::demoEmail(), service.demoPassword()));
    auto& groups = c.read(groupProvider);
    if (!QTest::qWaitFor([&] { return !groups.state().isLoading && groups.state().activeGroup; }, 10000)) return 1;
    for (const BusinessGroup& g : groups.state().groups)
      if (g.id == group) groups.selectGroup(g);
    QTest::qWait(200);

    std::vector<state::ProviderSubscription> held;
    bench::LongestEvent longest;
    const auto make = [&](const QString& key, auto& provider) {
      const double before = bench::threadCpuMs();
      held.push_back(c.listen(
          provider, [](auto&) {}, false));
      print(way + key + QStringLiteral("_cpu_ms"), bench::threadCpuMs() - before);
    };
    QTimer::singleShot(0, &c, [&] {
      make(QStringLiteral("sales"), salesProvider);
      make(QStringLiteral("customers"), customersProvider);
      make(QStringLiteral("expenses"), expensesProvider);
      make(QStringLiteral("income"), incomeProvider);
    });
    if (!QTest::qWaitFor([&] { return held.size() == 4; })) return 1;
    const bool shown = QTest::qWaitFor(
        [&] { return std::all_of(lists.cbegin(), lists.cend(), [&](const auto& l) { return l.second(c) > 0; }); },
        30'000);
    QTest::qWait(300);
    if (!shown) return 1;
    print(way + QStringLiteral("longest_ms"), longest.ms());
    std::fprintf(stderr, "%s: longest event %s\n", qPrintable(way), qPrintable(longest.what()));
    held.clear();
  }
  return 0;
});

BENCH_FIGURE("cached_start", [](bench::Report& r) {
  const bench::ChildRun run = bench::runChild(QStringLiteral("cached_start"), {}, 600'000);
  if (!run.ok) {
    r.line(QStringLiteral("cached_start: the child process failed"));
    return;
  }
  const auto n = [&](const QString& key) { return run.number(key); };
  const QString frame = QStringLiteral("the 16 ms frame");
  for (const char* way : {"kept", "stored"}) {
    const QString w = QLatin1String(way) + QStringLiteral("_");
    for (const char* list : {"sales", "customers", "expenses", "income"})
      r.ratio(QStringLiteral("%1 notifier made at shop scale, cache %2, thread CPU")
                  .arg(QLatin1String(list), QLatin1String(way)),
              n(w + QLatin1String(list) + QStringLiteral("_cpu_ms")), 16, frame);
    r.ratio(QStringLiteral("cache %1: longest event until the four lists are shown").arg(QLatin1String(way)),
            n(w + QStringLiteral("longest_ms")), 16, frame);
  }
});

}  // namespace

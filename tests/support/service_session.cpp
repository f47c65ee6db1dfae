/*
 * Signs one user in to a running service through the application's own providers, while api,
 * cache, outbox and lifecycle source are the session's own members. The constructor loads the
 * service's environment, initialises the cache, builds the container from the overrides, waits for
 * the stored session and then signs in, running the event loop while it waits. The overrides hand
 * out pointers into this object, so the container must not outlive it.
 */
#include "support/service_session.h"

#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/services/preferences.h"
#include "core/services/secret_store.h"
#include "data/repositories/record_notifier.h"
#include "support/service_fixture.h"

#include <QCoroTask>
#include <QTest>

using namespace std::chrono_literals;

ServiceSession::ServiceSession(const ServiceFixture& service, const QString& email,
                               std::chrono::milliseconds recordPollInterval, std::vector<state::Override> extra)
    : api(std::make_unique<MemorySecretStore>()), cache(dir.path()), outbox(dir.filePath(QStringLiteral("outbox"))) {
  if (!ApiConstants::loadEnvironmentFrom(service.envFile())) qFatal("the service's environment did not load");
  QCoro::waitFor(cache.init());
  std::vector<state::Override> overrides{
      apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
      localCacheProvider.overrideWith([this](state::Ref&) { return &cache; }),
      recordOutboxProvider.overrideWith([this](state::Ref&) { return &outbox; }),
      lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
  };
  // kOwnPeriods is zero and leaves each poll period alone. With 50 ms, say, the seven record kinds
  // below poll every 50 ms, while groups still poll hourly.
  if (recordPollInterval != kOwnPeriods) {
    overrides.push_back(
        groupPollIntervalProvider.overrideWith([](state::Ref&) { return std::chrono::milliseconds(1h); }));
    for (const char* name : {"products", "stockIn", "stockOut", "sales", "customers", "income", "expenses"}) {
      overrides.push_back(
          records::pollIntervalProvider(QString::fromLatin1(name)).overrideWith([recordPollInterval](state::Ref&) {
            return recordPollInterval;
          }));
    }
  }
  for (state::Override& o : extra) overrides.push_back(std::move(o));
  container = std::make_unique<state::ProviderContainer>(std::move(overrides));
  auto& session = container->read(authStateProvider);
  if (!QTest::qWaitFor([&] { return session.state().loaded; })) qFatal("the session never loaded");
  QCoro::waitFor(container->read(authProvider).signIn(email, service.demoPassword()));
}

// Subscriptions go before the container they listen to. Preferences are cleared last, once the
// container's providers are gone, so the next session in this process starts without this one's
// settings.
ServiceSession::~ServiceSession() {
  m_held.clear();
  container.reset();
  prefs::open()->clear();
}

bool ServiceSession::activate(const QString& groupName) {
  auto& groups = container->read(groupProvider);
  // Waits for the first load to end with some group active, for up to ten seconds; a user without
  // an active group gets false here.
  if (!QTest::qWaitFor([&] { return !groups.state().isLoading && groups.state().activeGroup; }, 10000)) return false;
  for (const BusinessGroup& g : groups.state().groups) {
    if (g.name == groupName) {
      groups.selectGroup(g);
      return true;
    }
  }
  return false;
}

QString ServiceSession::activeGroupId() { return container->read(activeGroupIdProvider).value_or(QString()); }

#pragma once
// One user signed in to a running varnok-service (ServiceFixture), with a container of
// the real providers, a cache in a temporary folder, a window that stays in the
// foreground, and a chosen group active. Record providers poll only when asked
// (refresh()), unless a poll interval is given; kOwnPeriods keeps the application's own
// periods for every poll (the groups' too), as a signed-in window runs.
//
//   ServiceFixture service;
//   ServiceSession s(service, ServiceFixture::demoEmail());
//   QVERIFY(s.activate(ServiceFixture::businessGroupName()));
//   auto& products = s.hold(productsProvider);
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/record_outbox.h"
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

class ServiceFixture;

class ServiceSession {
 public:
  // `extra` overrides more providers (a test's file dialogs, say).
  ServiceSession(const ServiceFixture& service, const QString& email,
                 std::chrono::milliseconds recordPollInterval = std::chrono::hours(1),
                 std::vector<state::Override> extra = {});
  ~ServiceSession();

  static constexpr std::chrono::milliseconds kOwnPeriods{0};

  [[nodiscard]] bool signedIn() const { return api.user().has_value(); }
  // Loads the groups and makes the one with this name active; false when it is not there.
  [[nodiscard]] bool activate(const QString& groupName);
  [[nodiscard]] QString activeGroupId();
  // The provider's value, kept alive (auto-disposed providers go once nobody listens).
  template <class T>
  T& hold(const state::Provider<T>& provider) {
    m_held.push_back(container->listen(
        provider, [](auto&) {}, false));
    return container->read(provider);
  }

  ApiService api;
  QTemporaryDir dir;
  LocalCacheService cache;
  RecordOutbox outbox;  // in its own folder, so no two sessions share money records
  FakeLifecycleSource lifecycle;
  std::unique_ptr<state::ProviderContainer> container;

 private:
  std::vector<state::ProviderSubscription> m_held;
};

#pragma once
// What a record notifier test needs: a fake service the client points at, a cache in a
// temporary folder, a window that stays in the foreground and a fresh DataStore.
//
//   RecordHarness h;
//   h.fake.enqueue(FakeHttpService::json(200, Json{{"products", Json::array()}}));
//   ProductsNotifier n(&h.store, QStringLiteral("g1"), h.services(), 1h);
//   QVERIFY(h.waitForRequests(1));
//
// A container with the same services, for provider tests, comes from container(); its
// active group id starts as "g1" and changes with setGroup(); its outbox is `outbox`.
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/record_outbox.h"
#include "core/services/secret_store.h"
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/repositories/data_store.h"
#include "data/repositories/record_notifier.h"
#include "support/fake_http_service.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

class RecordHarness {
 public:
  RecordHarness();
  ~RecordHarness();

  [[nodiscard]] records::Services services() { return records::Services{&api, &cache, &lifecycle}; }
  // Waits until the fake has seen `count` requests in all.
  [[nodiscard]] bool waitForRequests(int count, int timeoutMs = 5000);
  // Writes a cache entry for the group as a notifier would.
  void seedCache(const QString& name, const QString& groupId, Json payload);
  // Signs the client in as `userId` (one request to the fake), as the outbox sender
  // needs before it posts that user's rows.
  void signIn(const QString& userId = QStringLiteral("u1"));

  // A container with these services, the store below, the active group "g1" and every
  // record poll period set to `pollInterval`; `more` adds overrides of other providers.
  [[nodiscard]] std::unique_ptr<state::ProviderContainer> container(
      std::chrono::milliseconds pollInterval = std::chrono::hours(1), std::vector<state::Override> more = {});
  // Changes the active group of a container made here.
  static void setGroup(state::ProviderContainer& container, std::optional<QString> groupId);

  FakeHttpService fake;
  ApiService api;
  QTemporaryDir dir;
  LocalCacheService cache;
  FakeLifecycleSource lifecycle;
  DataStore store;
  RecordOutbox outbox;  // the container's money outbox, in its own folder
};

/*
 * Runs the real API client, cache and outbox against a fake HTTP service and a temporary folder.
 * The constructor points the client's environment at the fake and readies the cache; the
 * destructor waits for open connections to end. container() hands the same members to providers,
 * and a group source private to this file lets setGroup() switch the group they see.
 */
#include "support/record_harness.h"

#include "core/providers/group_provider.h"
#include "support/test_environment.h"

#include <QCoroTask>
#include <QTcpSocket>
#include <QTest>

namespace {

// The active group id as a notifier of its own, so a test can switch groups.
class TestGroupSource : public state::StateNotifier<std::optional<QString>> {
 public:
  TestGroupSource() : StateNotifier(QStringLiteral("g1")) {}
  void set(std::optional<QString> g) { setState(std::move(g)); }
};

// Each container builds its own source, so switching the group in one leaves another's alone.
const state::Provider<TestGroupSource> testGroupSourceProvider{
    "testGroupSource", [](state::Ref&) { return std::make_unique<TestGroupSource>(); }};

}  // namespace

// The cache and the outbox take their paths from `dir`, so `dir` has to be declared before both.
RecordHarness::RecordHarness()
    : api(std::make_unique<MemorySecretStore>()), cache(dir.path()), outbox(dir.filePath(QStringLiteral("outbox"))) {
  testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"));
  QCoro::waitFor(cache.init());
}

RecordHarness::~RecordHarness() {
  // Let every answer reach the client before it goes, so that no request of this test
  // times out in the middle of a later one. Held answers are cut off.
  const auto drained = [this] { return fake.findChildren<QTcpSocket*>().isEmpty(); };
  // Waits up to 2 s for the sockets to go, and up to 2 s more once the port is closed.
  if (!QTest::qWaitFor(drained, 2000)) {
    fake.closePort();
    (void)QTest::qWaitFor(drained, 2000);
  }
}

bool RecordHarness::waitForRequests(int count, int timeoutMs) {
  // The count is a total, not what arrives from now on: after signIn() has made the first request,
  // the next one is number 2.
  return QTest::qWaitFor([&] { return fake.requests().size() >= count; }, timeoutMs);
}

void RecordHarness::seedCache(const QString& name, const QString& groupId, Json payload) {
  QCoro::waitFor(cache.writePayload(name, std::move(payload), groupId));
}

void RecordHarness::signIn(const QString& userId) {
  const std::string id = userId.toStdString();
  fake.enqueue(FakeHttpService::json(200, Json{{"user", {{"id", id}, {"email", id + "@shop.test"}}},
                                               {"accessToken", "token-" + id},
                                               {"refreshToken", "refresh-" + id}}));
  QCoro::waitFor(api.signIn(userId + QStringLiteral("@shop.test"), QStringLiteral("pw")));
}

// Has an effect only where activeGroupIdProvider watches the source, as the override in
// container() does.
void RecordHarness::setGroup(state::ProviderContainer& container, std::optional<QString> groupId) {
  container.read(testGroupSourceProvider).set(std::move(groupId));
}

std::unique_ptr<state::ProviderContainer> RecordHarness::container(std::chrono::milliseconds pollInterval,
                                                                    std::vector<state::Override> more) {
  // The overrides hand out addresses of the harness's members, so the harness must outlive the
  // container.
  std::vector<state::Override> overrides{
      apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
      localCacheProvider.overrideWith([this](state::Ref&) { return &cache; }),
      lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
      dataStoreProvider.overrideWith([this](state::Ref&) { return &store; }),
      recordOutboxProvider.overrideWith([this](state::Ref&) { return &outbox; }),
      activeGroupIdProvider.overrideWith(
          [](state::Ref& ref) { return ref.watch(testGroupSourceProvider).state(); }),
  };
  for (const char* name : {"products", "stockIn", "stockOut", "sales", "customers", "income", "expenses"}) {
    overrides.push_back(records::pollIntervalProvider(QString::fromLatin1(name)).overrideWith(
        [pollInterval](state::Ref&) { return pollInterval; }));
  }
  for (state::Override& o : more) overrides.push_back(std::move(o));
  return std::make_unique<state::ProviderContainer>(std::move(overrides));
}

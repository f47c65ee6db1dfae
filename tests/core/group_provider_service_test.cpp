// The group state against the real local service and its demo data: what the client
// reads from the listings and details, and what the service keeps of a role change.
#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/preferences.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// One signed-in user of the service; loads only when the test asks.
class Session {
 public:
  Session(const QString& email, const QString& password)
      : api(std::make_unique<MemorySecretStore>()), cache(dir.path()) {
    // The constructor runs each coroutine to its end, so a finished Session is already signed in,
    // while the group provider has not been read yet.
    QCoro::waitFor(cache.init());
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
        localCacheProvider.overrideWith([this](state::Ref&) { return &cache; }),
        lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
        groupPollIntervalProvider.overrideWith([](state::Ref&) { return std::chrono::milliseconds(1h); }),
    });
    // The stored session has to be read before the sign-in starts, or its late result could
    // replace the new user.
    auto& session = container->read(authStateProvider);
    if (!QTest::qWaitFor([&] { return session.state().loaded; })) qFatal("the session never loaded");
    QCoro::waitFor(container->read(authProvider).signIn(email, password));
  }
  ~Session() {
    // The notifiers go first, while the api, cache and lifecycle objects they hold by pointer are
    // still alive. Clearing the preferences afterwards keeps this user's session from reaching the
    // next test.
    container.reset();
    prefs::open()->clear();
  }

  GroupNotifier& groups() { return container->read(groupProvider); }
  const GroupState& state() { return groups().state(); }
  // Waits for the first load and the active group's details.
  bool loaded() {
    return QTest::qWaitFor([this] { return !state().isLoading && state().activeGroup; }, 10000);
  }
  // Returns a copy, which stays valid when a later load replaces the list in the state.
  std::optional<BusinessGroup> named(const QString& name) {
    for (const BusinessGroup& g : state().groups) {
      if (g.name == name) return g;
    }
    return std::nullopt;
  }

  ApiService api;
  // Declared ahead of the cache, which is built from its path, and therefore removed only after
  // the cache is gone.
  QTemporaryDir dir;
  LocalCacheService cache;
  FakeLifecycleSource lifecycle;
  std::unique_ptr<state::ProviderContainer> container;
};

}  // namespace

class GroupProviderServiceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One service serves all tests of this class, so a change one test makes stays visible to the
  // next unless it is put back.
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    QVERIFY(ApiConstants::loadEnvironmentFrom(m_service->envFile()));
  }
  void cleanupTestCase() { m_service.reset(); }

  void eachShopMemberGetsThePermissionsOfTheirRole_data() {
    QTest::addColumn<QString>("role");
    for (const char* role : {"OWNER", "Sale", "Stock", "Expenses", "Products Manager", "Edit Group", "No Role"}) {
      QTest::newRow(role) << QString::fromLatin1(role);
    }
  }
  void eachShopMemberGetsThePermissionsOfTheirRole() {
    QFETCH(QString, role);
    Session s(ServiceFixture::memberEmail(role), m_service->demoPassword());
    QVERIFY(s.api.user());
    QVERIFY(s.loaded());
    QVERIFY(!s.state().error);
    const auto shop = s.named(ServiceFixture::businessGroupName());
    QVERIFY(shop);
    // The first load may have made another group active, so the shop is chosen explicitly before
    // its permissions are read.
    s.groups().selectGroup(*shop);
    QCOMPARE(s.state().permissions, GroupPermissions::fromRole(role));
    // This holds for the OWNER row too: being admin depends on the group's adminID, not on the
    // role a member carries.
    QVERIFY(!s.groups().isActiveGroupAdmin());
    // The details keep the members, so the role survives them.
    QTRY_VERIFY(s.state().activeGroup->getMember(s.api.user()->id).has_value());
    QCOMPARE(s.state().permissions, GroupPermissions::fromRole(role));
  }

  void theAdminChangesARoleAndTheServiceKeepsIt() {
    Session s(ServiceFixture::demoEmail(), m_service->demoPassword());
    QVERIFY(s.loaded());
    const auto shop = s.named(ServiceFixture::businessGroupName());
    const auto savings = s.named(ServiceFixture::savingsGroupName());
    QVERIFY(shop && savings);

    s.groups().selectGroup(*savings);
    // In the savings group the demo user is only a seller, so assigning a role is refused there;
    // in the shop the same user is the admin and has all permissions.
    QCOMPARE(s.state().permissions, GroupPermissions::fromRole("Sale"));
    QVERIFY(!QCoro::waitFor(s.groups().assignRole(savings->adminID, "Stock")));

    s.groups().selectGroup(*shop);
    QCOMPARE(s.state().permissions, GroupPermissions::all());
    QString memberId;
    // The member is found by the role it holds now, which works only while the service still has
    // someone with "No Role".
    for (const GroupMember& m : shop->groupMembers) {
      if (m.role == "No Role") memberId = m.id;
    }
    QVERIFY(!memberId.isEmpty());
    // Even the admin cannot change the role on the admin's own id.
    QVERIFY(!QCoro::waitFor(s.groups().assignRole(shop->adminID, "Stock")));
    QVERIFY(QCoro::waitFor(s.groups().assignRole(memberId, "Stock")));
    // The new role shows in the state straight after the call, before any reload.
    QCOMPARE(s.state().activeGroup->getMember(memberId)->role, QStringLiteral("Stock"));

    // A fresh load reads the change back from the service.
    QCoro::waitFor(s.groups().refresh());
    QCOMPARE(s.state().activeGroup->name, ServiceFixture::businessGroupName());
    QCOMPARE(s.state().activeGroup->getMember(memberId)->role, QStringLiteral("Stock"));
    // Puts the role back, since the service outlives this test and other tests look the member up
    // by it.
    QVERIFY(QCoro::waitFor(s.groups().assignRole(memberId, "No Role")));
  }

 private:
  std::unique_ptr<ServiceFixture> m_service;
};

VARNOK_TEST_MAIN(GroupProviderServiceTest)
#include "group_provider_service_test.moc"

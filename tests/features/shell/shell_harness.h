#pragma once
// One window with the shell's providers wired to fakes: a scriptable HTTP service behind
// a real ApiService on memory secrets, a window that stays in the foreground, group loads
// only when a test asks for them, and a navigator as the window so pages, dialogs and
// sheets behave as in the application.
//
// Without real groups the group state comes from a client nobody signed in to (it loads
// nothing), and the permissions come from `permissions`, which tests set at will. With
// real groups both follow the service's answers for the signed-in user.
#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/providers/user_provider.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/preferences.h"
#include "core/services/record_outbox.h"
#include "core/services/secret_store.h"
#include "core/state/provider.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "features/shell/presentation/screens/app_scaffold.h"
#include "features/shell/screen_registry.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"

#include <QCoroTask>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <memory>

namespace shelltest {

using namespace std::chrono_literals;

inline const QString kUserId = QStringLiteral("u1");

// What the tests say the user may do, when the groups are not the service's.
class PermissionsProbe : public state::StateNotifier<GroupPermissions> {
 public:
  PermissionsProbe() : StateNotifier(GroupPermissions::all()) {}
  void set(GroupPermissions p) { setState(p); }
};

inline const state::Provider<PermissionsProbe> permissionsProbeProvider{
    "permissionsProbe", [](state::Ref&) { return std::make_unique<PermissionsProbe>(); }};

inline Json group(const char* id, const char* name, const char* adminId, Json members = Json::array(),
                  qint64 timestamp = 1, bool isGroup = true) {
  return Json{{"id", id},          {"name", name},           {"adminID", adminId},
              {"isGroup", isGroup}, {"timestamp", timestamp}, {"groupMembers", std::move(members)}};
}

inline Json member(const char* id, const char* role) { return Json{{"id", id}, {"name", id}, {"role", role}}; }

inline FakeHttpService::Answer listing(Json groups) {
  return FakeHttpService::json(200, Json{{"groups", std::move(groups)}});
}

struct Options {
  bool realGroups = false;   // group state loaded from the fake for the signed-in user
  bool realProfile = false;  // the account avatar's profile fetched from the fake
  QSize windowSize{1280, 800};
  QString outboxFolder;  // when set, the outbox lives there instead of the application's
};

class Harness {
 public:
  explicit Harness(Options options = {})
      : api(std::make_unique<MemorySecretStore>()), idleApi(std::make_unique<MemorySecretStore>()),
        m_options(options) {
    testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"));

    std::vector<state::Override> overrides{
        apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
        localCacheProvider.overrideWith([](state::Ref&) -> LocalCacheService* { return nullptr; }),
        lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
        groupPollIntervalProvider.overrideWith([](state::Ref&) { return std::chrono::milliseconds(1h); }),
    };
    if (!options.realGroups) {
      overrides.push_back(groupProvider.overrideWith([this](state::Ref&) {
        return std::make_unique<GroupNotifier>(&idleApi, nullptr, &lifecycle, 1h);
      }));
      overrides.push_back(groupPermissionsProvider.overrideWith(
          [](state::Ref& ref) { return ref.watch(permissionsProbeProvider).state(); }));
    }
    if (!options.outboxFolder.isEmpty()) {
      outbox = std::make_unique<RecordOutbox>(options.outboxFolder);
      overrides.push_back(recordOutboxProvider.overrideWith([this](state::Ref&) { return outbox.get(); }));
    }
    if (!options.realProfile) {
      overrides.push_back(currentUserProfileProvider.overrideWith(
          [](state::Ref&) { return std::make_unique<CurrentUserProfileNotifier>(); }));
    }
    container = std::make_unique<state::ProviderContainer>(std::move(overrides));
    // The stored session is read first, so that it cannot land after a sign-in.
    auto& session = container->read(authStateProvider);
    if (!QTest::qWaitFor([&] { return session.state().loaded; })) qFatal("the session never loaded");

    // The shell's tests see a placeholder for every entry: each feature screen has tests
    // of its own, and a real one would send requests these tests do not expect.
    for (int i = 0; i < ScreenRegistry::kNavigationEntries; ++i) {
      const auto screen = static_cast<ShellScreen>(i);
      ScreenRegistry::setFactory(screen, [screen](state::ProviderContainer&) {
        return ScreenRegistry::placeholder(ScreenRegistry::title(screen));
      });
    }

    window = std::make_unique<AppNavigator>();
    window->resize(options.windowSize);
  }

  ~Harness() {
    window.reset();
    container.reset();
    // Let every answer reach its client before it goes, so no request of this test ends
    // in the middle of a later one.
    const auto drained = [this] { return fake.findChildren<QTcpSocket*>().isEmpty(); };
    if (!QTest::qWaitFor(drained, 2000)) {
      fake.closePort();
      (void)QTest::qWaitFor(drained, 2000);
    }
    testenv::forgetPreferences();
  }

  // Signs `kUserId` in; `next` is queued right behind the sign-in answer.
  void signIn(const char* name = "Jane Wanjiru", std::vector<FakeHttpService::Answer> next = {}) {
    Json user{{"id", kUserId.toStdString()}, {"email", "jane@varnok.test"}};
    if (name) user["name"] = name;
    fake.enqueue(FakeHttpService::json(200, Json{{"user", user}, {"accessToken", "a"}, {"refreshToken", "r"}}));
    for (auto& answer : next) fake.enqueue(std::move(answer));
    QCoro::waitFor(container->read(authProvider).signIn(QStringLiteral("jane@varnok.test"), QStringLiteral("pw")));
    if (!api.user()) qFatal("sign-in failed");
  }

  // Opens the shell as the window's only page.
  AppScaffold* openShell() {
    shell = new AppScaffold(*container);
    async::start(window->push(shell), QStringLiteral("Showing the shell"));
    window->show();
    QCoreApplication::processEvents();
    return shell;
  }

  // Loads the groups before anything else asks the service, so that answers queued for
  // the listings cannot go to another request; waits for the active group's details too.
  bool loadGroups() {
    auto& groups = container->read(groupProvider);
    return QTest::qWaitFor([&] {
      if (!groups.state().activeGroup) return false;
      const QByteArray details = "/groups/" + groups.state().activeGroup->id.toUtf8();
      return fake.count("GET", details) == 1 && fake.findChildren<QTcpSocket*>().isEmpty();
    });
  }

  void setPermissions(GroupPermissions p) { container->read(permissionsProbeProvider).set(p); }
  [[nodiscard]] GroupNotifier& groups() { return container->read(groupProvider); }

  template <class W = QWidget>
  [[nodiscard]] W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  FakeHttpService fake;
  ApiService api;
  ApiService idleApi;  // never signed in: a group state that loads nothing
  FakeLifecycleSource lifecycle;
  std::unique_ptr<RecordOutbox> outbox;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
  AppScaffold* shell = nullptr;  // owned by the window

 private:
  Options m_options;
};

// Saved tabs as an earlier run left them.
inline void saveTabs(const QStringList& tabs, const QVariant& active = {}) {
  auto settings = prefs::open();
  settings->setValue(QStringLiteral("desktop_open_tabs"), tabs);
  if (active.isValid()) settings->setValue(QStringLiteral("desktop_active_tab"), active);
  settings->sync();
}

inline QStringList savedTabs() { return prefs::open()->value(QStringLiteral("desktop_open_tabs")).toStringList(); }
inline QVariant savedActive() { return prefs::open()->value(QStringLiteral("desktop_active_tab")); }

inline void click(QWidget* w) {
  if (!w) qFatal("nothing to click");
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace shelltest

#pragma once
// One window with the sign-in pieces wired to fakes: a scriptable HTTP service behind a
// real ApiService on memory secrets, a scripted Windows Hello, a short PIN pause, and a
// navigator as the window so pages, dialogs and snack bars behave as in the application.
#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/services/api_service.h"
#include "core/services/biometric_service.h"
#include "core/services/pin_service.h"
#include "core/services/preferences.h"
#include "core/services/secret_store.h"
#include "core/state/provider.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/auth/providers/pin_pause_provider.h"
#include "platform/user_verifier.h"
#include "shared/widgets/snack_bar.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>

namespace authtest {

inline const QString kEmail = QStringLiteral("demo@varnok.test");

inline Json userJson() { return Json{{"id", "user-1"}, {"email", kEmail.toStdString()}, {"name", "Demo Owner"}}; }

inline FakeHttpService::Answer signInAccepted() {
  return FakeHttpService::json(200, Json{{"user", userJson()}, {"accessToken", "access-1"}, {"refreshToken", "refresh-1"}});
}

inline FakeHttpService::Answer signInRefused() {
  return FakeHttpService::json(401, Json{{"error", "Invalid email or password"}});
}

// Everything a sign-in leaves behind on this computer, so that a test starts clean.
inline void forgetEverything() { testenv::forgetPreferences(); }

// The session a previous run left: the user record in the preferences, tokens in `secrets`.
inline void storeSession(MemorySecretStore& secrets) {
  QCoro::waitFor(secrets.write(QStringLiteral("access_token"), QStringLiteral("access-0")));
  QCoro::waitFor(secrets.write(QStringLiteral("refresh_token"), QStringLiteral("refresh-0")));
  auto settings = prefs::open();
  settings->setValue(QStringLiteral("user_json"), QString::fromUtf8(json::dump(userJson())));
  settings->sync();
}

// A shell that tells the tests it is there.
inline QWidget* testShell(state::ProviderContainer&) {
  auto* shell = new QLabel(QStringLiteral("Shell"));
  shell->setObjectName(QStringLiteral("testShell"));
  return shell;
}

// Types `digits` on `page` as key clicks.
inline void clickDigits(QWidget* page, const QString& digits) {
  for (QChar c : digits) QTest::keyClick(page, static_cast<Qt::Key>(Qt::Key_0 + c.digitValue()));
}

inline void storePin(const QString& pin) { QCoro::waitFor(PinService().setPin(pin)); }

struct Options {
  bool storedSession = false;
  std::chrono::milliseconds pinPause{1};
  QSize windowSize{420, 780};
  std::optional<QString> baseUrl{};  // the fake's when not given
  std::optional<QString> apiKey{};
  // Secrets to start from (another run's credential store).
  std::map<QString, QString> secrets{};
  ApiService::Options api{};
};

class Harness {
 public:
  explicit Harness(Options options = {}) : m_options(std::move(options)) {
    testenv::pointEnvironmentAt(m_options.baseUrl.value_or(fake.baseUrl()),
                                m_options.apiKey.value_or(QStringLiteral("test-key")));

    auto store = std::make_unique<MemorySecretStore>();
    secrets = store.get();
    for (const auto& [name, value] : m_options.secrets) QCoro::waitFor(secrets->write(name, value));
    if (m_options.storedSession) storeSession(*secrets);
    api = std::make_unique<ApiService>(std::move(store), m_options.api);

    auto scripted = std::make_unique<ScriptedUserVerifier>();
    verifier = scripted.get();
    verifier->setSupported(false);
    verifier->setCanCheckBiometrics(false);
    biometrics = std::make_unique<BiometricService>(std::move(scripted));

    ApiService* client = api.get();
    BiometricService* hello = biometrics.get();
    const auto pause = m_options.pinPause;
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([client](state::Ref&) { return client; }),
        biometricServiceProvider.overrideWith([hello](state::Ref&) { return hello; }),
        pinPauseProvider.overrideWith([pause](state::Ref&) { return pause; }),
    });

    window = std::make_unique<AppNavigator>();
    window->resize(m_options.windowSize);
    snackBars = SnackBarHost::of(window.get());
    shownBars = std::make_unique<QSignalSpy>(snackBars, &SnackBarHost::barShown);
  }

  ~Harness() {
    // Pages end their subscriptions before the container goes.
    shownBars.reset();
    window.reset();
    container.reset();
  }

  // Shows `page` as the window's first page.
  template <class Page>
  Page* open(Page* page) {
    async::start(window->push(page), QStringLiteral("Showing the page"));
    window->show();
    QCoreApplication::processEvents();
    return page;
  }

  [[nodiscard]] SessionNotifier& session() { return container->read(authStateProvider); }
  [[nodiscard]] AuthNotifier& auth() { return container->read(authProvider); }
  // Waits until the stored session has been read.
  [[nodiscard]] bool waitForSession() {
    return QTest::qWaitFor([this] { return session().state().loaded; });
  }

  // Every snack bar text shown so far, in order.
  [[nodiscard]] QStringList barTexts() const {
    QStringList texts;
    for (const auto& args : *shownBars) texts << args.at(0).toString();
    return texts;
  }

  template <class W>
  [[nodiscard]] W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  FakeHttpService fake;
  MemorySecretStore* secrets = nullptr;  // owned by api
  std::unique_ptr<ApiService> api;
  ScriptedUserVerifier* verifier = nullptr;  // owned by biometrics
  std::unique_ptr<BiometricService> biometrics;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
  SnackBarHost* snackBars = nullptr;
  std::unique_ptr<QSignalSpy> shownBars;

 private:
  Options m_options;
};

}  // namespace authtest

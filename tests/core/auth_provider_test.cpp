/*
 * Runs the sign-in state and the session through a real ApiService that talks to a fake HTTP
 * service and keeps its secrets in memory. Each test builds a Rig, may store an earlier session,
 * then starts listening, which records session values in order. Answers are queued on the fake
 * before the call that uses them. Closing the gate holds keyring reads, so a test can act while a
 * stored session is still being restored. Preferences outlive a Rig, so they are cleared before
 * each test.
 */
#include "core/providers/auth_provider.h"
#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/services/pin_service.h"
#include "core/services/preferences.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>

namespace {

const Json kAnn = {{"id", "u1"}, {"email", "ann@shop.test"}, {"name", "Ann"}};
const Json kSignInAnswer = {{"user", kAnn}, {"accessToken", "a1"}, {"refreshToken", "r1"}};

using testenv::pointEnvironmentAt;
using testenv::throws;

// A keyring whose reads wait until the test opens the gate, so a restore can be caught
// half-way.
class Gate : public QObject {
  Q_OBJECT
 public:
  // The flag is set before the signal goes out, so a read that begins while waiting ones are being
  // resumed finds the gate open and does not wait for a signal already sent.
  void open() {
    m_open = true;
    Q_EMIT opened();
  }
  void close() { m_open = false; }
  bool isOpen() const { return m_open; }
 Q_SIGNALS:
  void opened();

 private:
  bool m_open = true;
};

// Only reads pass the gate. Writes and removals finish at once, so a sign-out can empty the store
// while a restore is still held.
class GatedSecretStore : public SecretStore {
 public:
  explicit GatedSecretStore(Gate* gate) : m_gate(gate) {}
  QCoro::Task<std::optional<QString>> read(QString name) override {
    // The flag is tested first because a signal emitted earlier is not seen by a later wait;
    // without the test, a read through an open gate would hang.
    if (!m_gate->isOpen()) co_await qCoro(m_gate, &Gate::opened);
    // Looked up after the wait, so a held read sees the entries as they are when the gate opens,
    // including removals made meanwhile.
    const auto it = m_entries.find(name);
    co_return it == m_entries.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  QCoro::Task<void> write(QString name, QString value) override {
    m_entries[name] = value;
    co_return;
  }
  QCoro::Task<void> remove(QString name) override {
    m_entries.erase(name);
    co_return;
  }
  std::map<QString, QString> m_entries;

 private:
  // Not owned. In Rig the gate is declared before the client that owns this store, so it is
  // destroyed after it.
  Gate* m_gate;
};

// One container over a client bound to a fake service, recording every session value.
struct Rig {
  Rig() {
    pointEnvironmentAt(fake.baseUrl());
    auto store = std::make_unique<GatedSecretStore>(&gate);
    // The raw pointer is taken before ownership moves to the client, so tests can still look into
    // the store.
    secrets = store.get();
    api = std::make_unique<ApiService>(std::move(store));
    // The providers get this rig's client instead of building their own; the container must not
    // outlive the rig, whose address the override captures.
    container = std::make_unique<state::ProviderContainer>(
        std::vector<state::Override>{apiServiceProvider.overrideWith([this](state::Ref&) { return api.get(); })});
  }

  // A session left by an earlier run.
  void storeSession(const QString& userJson) {
    secrets->m_entries["access_token"] = "a0";
    secrets->m_entries["refresh_token"] = "r0";
    prefs::open()->setValue(QStringLiteral("user_json"), userJson);
  }

  void watchSession() {
    // By default the callback also runs at once with the current value, so the list is never empty
    // after this call.
    session = container->listen(authStateProvider, [this](SessionNotifier& n) {
      sessions.push_back(n.state());
      // Notes whether sign-in was still loading when the session value arrived, which fixes the
      // order of the two notifications.
      loadingAtSession.push_back(container->read(authProvider).state().isLoading);
    });
  }

  AuthNotifier& auth() { return container->read(authProvider); }
  const SessionState& current() { return container->read(authStateProvider).state(); }

  // Members are destroyed in reverse order: the subscription goes before its container, the
  // container before the client it hands out, and the client before the gate and the fake service
  // it uses.
  FakeHttpService fake;
  Gate gate;
  GatedSecretStore* secrets = nullptr;  // Owned by api.
  std::unique_ptr<ApiService> api;
  std::unique_ptr<state::ProviderContainer> container;
  state::ProviderSubscription session;
  QList<SessionState> sessions;
  QList<bool> loadingAtSession;
};

std::optional<UserSession> ann() { return UserSession::fromMap(kAnn); }

}  // namespace

class AuthProviderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, so no stored user or PIN leaks
  // into the next one.
  void init() { prefs::open()->clear(); }

  void theSessionStartsWithWhatWasStored_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("a valid record") << QString::fromStdString(kAnn.dump()) << true;
    QTest::newRow("a record that does not decode") << QStringLiteral("{not json") << false;
    // Valid JSON, yet not a usable user: decoding has to fail softly and leave the session signed
    // out.
    QTest::newRow("a record without an e-mail") << QStringLiteral(R"({"id":"u1"})") << false;
    QTest::newRow("nothing") << QString() << false;
  }
  void theSessionStartsWithWhatWasStored() {
    QFETCH(QString, stored);
    QFETCH(bool, signedIn);
    Rig rig;
    if (!stored.isEmpty()) rig.storeSession(stored);
    // Closed before listening begins, otherwise the restore could finish before the not-loaded
    // state is seen.
    rig.gate.close();
    rig.watchSession();
    if (stored.isEmpty()) {
      // A signed-out install: the keyring is not asked, so its closed gate holds nothing up.
      QTRY_COMPARE(rig.sessions.last(), (SessionState{true, std::nullopt}));
      QVERIFY(!rig.gate.isOpen());
      return;
    }
    QCOMPARE(rig.sessions, (QList<SessionState>{SessionState{}}));  // not loaded yet

    rig.gate.open();
    // Exactly one further value is expected after the gate opens, whether or not the record
    // decodes.
    QTRY_COMPARE(rig.sessions.size(), 2);
    QCOMPARE(rig.sessions.last(), (SessionState{true, signedIn ? ann() : std::nullopt}));
  }

  void aSuccessfulSignInPublishesTheSessionBeforeLoadingEnds() {
    Rig rig;
    rig.watchSession();
    QList<bool> loading;
    // The last argument turns off the immediate first call, so the list holds changes only: true
    // when sign-in starts, false when it ends.
    auto sub = rig.container->listen(authProvider, [&](AuthNotifier& n) { loading << n.state().isLoading; }, false);
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));

    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));
    QCOMPARE(rig.sessions.last(), (SessionState{true, ann()}));
    // The session was published while loading was still true, so whoever reacts to the end of
    // loading already finds the user signed in.
    QCOMPARE(rig.loadingAtSession.last(), true);
    QCOMPARE(loading, (QList<bool>{true, false}));
    QCOMPARE(rig.auth().state(), AuthState{});
  }

  void aFailedSignInShowsTheSentenceAndPublishesNothing() {
    Rig rig;
    rig.watchSession();
    const auto before = rig.sessions.size();
    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "Invalid credentials"}}));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("wrong")));
    QCOMPARE(rig.auth().state(), (AuthState{false, QStringLiteral("Invalid credentials")}));
    // A refused sign-in adds no session value, not even a repeated signed-out one.
    QCOMPARE(rig.sessions.size(), before);

    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));
    // The next successful attempt also removes the error left by the failed one.
    QCOMPARE(rig.auth().state(), AuthState{});
    QCOMPARE(rig.current(), (SessionState{true, ann()}));
  }

  void clearingTheErrorKeepsTheLoadingFlag() {
    Rig rig;
    auto answer = FakeHttpService::json(200, kSignInAnswer);
    answer.hold = true;
    rig.fake.enqueue(answer);
    // A QCoro task runs at the call until it first suspends, so loading is already true on the
    // next line though nothing has been awaited.
    auto task = rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw"));
    QVERIFY(rig.auth().state().isLoading);
    rig.auth().clearError();
    QCOMPARE(rig.auth().state(), (AuthState{true, std::nullopt}));
    // The request has to reach the fake before release is called, or there would be no held answer
    // to let go.
    QTRY_COMPARE(rig.fake.heldCount(), 1);
    rig.fake.release();
    QCoro::waitFor(std::move(task));

    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "Invalid credentials"}}));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("wrong")));
    // The same call with no request under way: the error goes and loading stays false, which is
    // the default state.
    rig.auth().clearError();
    QCOMPARE(rig.auth().state(), AuthState{});
  }

  // Listeners are told of each sign-in and sign-out, so equal consecutive values must not be
  // merged.
  void everySignInAndSignOutIsANewSessionValueEvenWhenEqual() {
    Rig rig;
    rig.watchSession();
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));
    QCoro::waitFor(rig.auth().signOut());
    QCoro::waitFor(rig.auth().signOut());  // signed out already: still told
    const SessionState out{true, std::nullopt};
    const SessionState in{true, ann()};
    // With nothing stored, the first recorded value is already the loaded, signed-out one; the
    // other four come from the two sign-ins and two sign-outs.
    QCOMPARE(rig.sessions, (QList<SessionState>{out, in, in, out, out}));
    QVERIFY(!rig.api->user());
    QVERIFY(rig.secrets->m_entries.empty());
  }

  // The restore is stopped at its keyring read, the sign-out completes, and only then does the
  // read go on. Its late result must not bring the user back or add a third session value.
  void aSignOutWhileTheStoredSessionIsReadEndsSignedOut() {
    Rig rig;
    rig.storeSession(QString::fromStdString(kAnn.dump()));
    rig.gate.close();
    rig.watchSession();
    QCOMPARE(rig.current().loaded, false);

    QCoro::waitFor(rig.auth().signOut());
    QCOMPARE(rig.current(), (SessionState{true, std::nullopt}));
    rig.gate.open();
    QTest::qWait(10);  // nothing marks "no later state": it would come within this turn
    QCOMPARE(rig.sessions, (QList<SessionState>{SessionState{}, SessionState{true, std::nullopt}}));
    QVERIFY(!rig.api->user());
    QVERIFY(!rig.api->accessToken());
  }

  void signingOutWithThePinClearsThePinFirst() {
    Rig rig;
    rig.watchSession();
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));

    QCoro::waitFor(rig.auth().signOutAndClearPin());
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
    QCOMPARE(rig.current(), (SessionState{true, std::nullopt}));
  }

  // The PIN is cleared before the session ends, so a failure there leaves the user signed in
  // instead of signed out with the old PIN still set.
  void aPinThatCannotBeClearedKeepsTheUserSignedIn() {
    Rig rig;
    rig.watchSession();
    rig.fake.enqueue(FakeHttpService::json(200, kSignInAnswer));
    QCoro::waitFor(rig.auth().signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    // A folder where the preference file belongs: nothing can be written there.
    const QString file = prefs::filePath();
    // Removal succeeds only if the file exists, so this also confirms that the preferences had
    // been written to this path.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));
    const bool failed = QCoro::waitFor(throws(rig.auth().signOutAndClearPin()));
    // The folder is removed before the result is checked: a failing QVERIFY returns at once, and
    // the folder would then block preference writes in later tests.
    QVERIFY(QDir().rmdir(file));
    QVERIFY(failed);
    QCOMPARE(rig.current(), (SessionState{true, ann()}));
    QVERIFY(rig.api->user());
  }

  void aPasswordResetReportsWhetherTheLinkWasSent_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<std::optional<QString>>("error");
    // The empty optional is spelled out because a row's value must have exactly the type its
    // column was declared with.
    QTest::newRow("accepted") << 200 << true << std::optional<QString>();
    QTest::newRow("refused") << 404 << false
                             << std::optional<QString>(QStringLiteral("Failed to send reset link. Please try again."));
  }
  void aPasswordResetReportsWhetherTheLinkWasSent() {
    QFETCH(int, status);
    QFETCH(bool, sent);
    QFETCH(std::optional<QString>, error);
    Rig rig;
    rig.fake.enqueue(FakeHttpService::json(status, Json::object()));
    // A refusal comes back as false with the sentence in the state, not as an exception, and
    // loading has ended either way.
    QCOMPARE(QCoro::waitFor(rig.auth().resetPassword(QStringLiteral("ann@shop.test"))), sent);
    QCOMPARE(rig.auth().state(), (AuthState{false, error}));
  }
};

VARNOK_TEST_MAIN(AuthProviderTest)
#include "auth_provider_test.moc"

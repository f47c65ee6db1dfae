/*
 * Checks how a signed-in user's profile is fetched over HTTP, completed from the stored session,
 * polled and saved, all against a scripted service. A case seeds the session through Fixture,
 * queues answers, then listens to the profile provider, which asks for /users/ plus the session's
 * id. Reading and saving go through two notifiers: one holds the current profile, the other sends
 * the PUT and keeps the last error. Queued answers are used up as requests arrive, so they must be
 * queued before the step that sends the request, and in request order.
 */
#include "core/providers/user_provider.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/utils/clock.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "support/fake_http_service.h"
#include "support/test_main.h"

namespace {

// The service, the client and a container, with a session restored from storage as at
// start-up (or none).
class Fixture {
 public:
  // Storage, environment and tokens are all set up before the container exists, because its
  // providers read the session as soon as something listens. A null session gives the signed-out
  // start.
  explicit Fixture(std::optional<UserSession> stored,
                   std::chrono::milliseconds pollInterval = kUserProfilePollInterval) {
    auto settings = prefs::open();
    if (stored) {
      settings->setValue(QStringLiteral("user_json"), QString::fromUtf8(json::dump(stored->toMap())));
    } else {
      // Clears a record that an earlier case may have left in the same store; otherwise the
      // signed-out case would start with a session.
      settings->remove(QStringLiteral("user_json"));
    }
    // Pushes the change out to storage, so that a settings object opened later reads this session
    // and not the one before it.
    settings->sync();
    writeEnvironment(fake.baseUrl());
    // A stored session is the user record and its tokens.
    auto secrets = std::make_unique<MemorySecretStore>();
    if (stored) {
      // waitFor runs each write to its end, so both tokens are in the store before it is moved
      // into the client below. After that move this pointer is empty and nothing more can be added
      // through it.
      QCoro::waitFor(secrets->write(QStringLiteral("access_token"), QStringLiteral("a0")));
      QCoro::waitFor(secrets->write(QStringLiteral("refresh_token"), QStringLiteral("r0")));
    }
    api = std::make_unique<ApiService>(std::move(secrets));
    // The overrides capture plain pointers, not ownership: the client and the lifecycle source
    // stay with the Fixture and have to outlive the container that hands them out.
    ApiService* client = api.get();
    LifecycleSource* source = &lifecycle;
    container = std::make_unique<state::ProviderContainer>(
        std::vector<state::Override>{apiServiceProvider.overrideWith([client](state::Ref&) { return client; }),
                                     lifecycleSourceProvider.overrideWith([source](state::Ref&) { return source; }),
                                     userRepositoryProvider.overrideWith([client, source, pollInterval](state::Ref&) {
                                       return UserRepository(client, source, pollInterval);
                                     })});
  }
  // The container goes first, while the client, the lifecycle source and the fake service that its
  // providers point to are still alive.
  ~Fixture() { container.reset(); }

  // Holds the profile alive and waits until the session is read and, with a session,
  // the first answer is in.
  [[nodiscard]] bool watchProfile() {
    // The subscription is kept in a member because a local one would end with this call. The
    // callback is empty since the cases read the state directly.
    subscription = container->listen(currentUserProfileProvider, [](CurrentUserProfileNotifier&) {});
    // Both conditions count: a profile that is not loading says nothing on its own about whether
    // the stored session has been read. The result is false if the wait times out, so callers wrap
    // it in QVERIFY.
    return QTest::qWaitFor(
        [this] { return container->read(authStateProvider).state().loaded && !profileState().isLoading; });
  }
  // Reads the container afresh on each call and returns a reference into its state. A case that
  // needs the profile after a later request or save takes a copy of it.
  const CurrentUserProfileState& profileState() { return container->read(currentUserProfileProvider).state(); }

  // Members are destroyed from the bottom up, so the fake service, declared first, outlasts the
  // client that talks to it.
  FakeHttpService fake;
  FakeLifecycleSource lifecycle;
  std::unique_ptr<ApiService> api;
  std::unique_ptr<state::ProviderContainer> container;
  state::ProviderSubscription subscription;

 private:
  // A failed QVERIFY here marks the test as failed and returns from this function only; the
  // constructor still runs on.
  void writeEnvironment(const QString& baseUrl) {
    QFile file(m_dir.filePath(QStringLiteral(".env")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BASE_URL=" + baseUrl.toUtf8() + "\nAPI_KEY=test-key\n");
    file.close();
    QVERIFY(ApiConstants::loadEnvironmentFrom(file.fileName()));
  }
  // Declared last but already built when the constructor body runs, so writeEnvironment can use
  // it. The folder and its .env file are removed with the Fixture.
  QTemporaryDir m_dir;
};

// The name comes before the e-mail here, but UserSession takes the e-mail second and the name
// third. Both can be given as strings, so swapped arguments may well compile.
UserSession session(const QString& id, std::optional<QString> name, const QString& email) {
  return UserSession{id, email, std::move(name)};
}

// The status line goes out, then the connection ends: a failure on the way.
FakeHttpService::Answer dropped() {
  FakeHttpService::Answer a;
  a.drop = true;
  return a;
}

// The profile is read from under a "user" key; the row "no user object in the answer" shows that a
// bare record is not accepted.
Json userBody(Json user) { return Json{{"user", std::move(user)}}; }

// Compared as a whole list, so a missing, extra or reordered key in the PUT body fails the test. A
// new field in the profile's JSON has to be added here at the same position.
const QStringList kProfileKeys{"id",
                               "name",
                               "email",
                               "phoneNum",
                               "countryCode",
                               "gender",
                               "image",
                               "photoUrl",
                               "role",
                               "accountNumber",
                               "isSelected",
                               "reviews",
                               "averageRating",
                               "totalReviews",
                               "isKYCVerified",
                               "kycStatus",
                               "termsAccepted",
                               "termsAcceptedTimestamp",
                               "termsVersion",
                               "timestamp",
                               "borrowerRating",
                               "borrowerRatingLevel",
                               "totalLoans",
                               "completedLoans",
                               "defaultedLoans",
                               "onTimeRepaymentRate",
                               "currentFCMToken",
                               "isGuarantor",
                               "guarantorRating",
                               "createdAt",
                               "updatedAt"};

// Keeps the order in which the object yields its keys, which makes the comparison with
// kProfileKeys sensitive to order.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, _] : object.items()) keys << QString::fromStdString(key);
  return keys;
}

// The profile is taken by value, so the coroutine owns its copy while the request is under way.
// The notifier is only referenced and must outlive the task; callers ensure this by waiting for
// the result.
QCoro::Task<bool> save(UserProfileNotifier& notifier, UserModel profile) {
  co_return co_await notifier.updateProfile(std::move(profile));
}

}  // namespace

class UserProviderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The answer column holds raw bytes and not a JSON value, so that rows can also carry a web page
  // or nothing at all.
  void profileIsCompletedFromTheSession_data() {
    QTest::addColumn<QByteArray>("answer");  // empty: the connection drops
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sessionName");  // null: the session has no name
    QTest::addColumn<QString>("sessionEmail");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("image");  // null: no picture
    QTest::addColumn<bool>("madeFromSession");

    const auto user = [](Json fields) { return json::dump(userBody(std::move(fields))); };
    QTest::newRow("service profile as it is")
        << user({{"id", "u1"}, {"name", "Amina Otieno"}, {"email", "amina@shop.test"}, {"image", "https://i/a.png"}})
        << 200 << "Session Name"
        << "session@shop.test"
        << "Amina Otieno"
        << "amina@shop.test"
        << "https://i/a.png" << false;
    QTest::newRow("empty name and e-mail take the session's")
        << user({{"id", "u1"}, {"name", ""}, {"email", ""}}) << 200 << "Amina"
        << "amina@shop.test"
        << "Amina"
        << "amina@shop.test" << QString() << false;
    QTest::newRow("no name anywhere takes the e-mail before the at sign")
        << user({{"id", "u1"}, {"name", ""}}) << 200 << QString() << "amina.o@shop.test@x"
        << "amina.o"
        << "amina.o@shop.test@x" << QString() << false;
    QTest::newRow("empty session name counts as none") << user({{"id", "u1"}}) << 200 << ""
                                                       << "amina@shop.test"
                                                       << "amina"
                                                       << "amina@shop.test" << QString() << false;
    // The photo address is shown through the image field, so the expected image is the photoUrl
    // value although the service sent an image key.
    QTest::newRow("empty image shows the photo address")
        << user({{"id", "u1"}, {"name", "Amina"}, {"image", ""}, {"photoUrl", "https://i/p.png"}}) << 200 << QString()
        << "a@shop.test"
        << "Amina"
        << "a@shop.test"
        << "https://i/p.png" << false;
    QTest::newRow("no picture at all keeps the empty image")
        << user({{"id", "u1"}, {"name", "Amina"}, {"image", ""}, {"photoUrl", ""}}) << 200 << QString() << "a@shop.test"
        << "Amina"
        << "a@shop.test"
        << "" << false;
    QTest::newRow("not found: made from the session") << QByteArray(R"({"error":"not found"})") << 404 << "Amina"
                                                      << "amina@shop.test"
                                                      << "Amina"
                                                      << "amina@shop.test" << QString() << true;
    // "amina" has no at sign, so it is not used as a name and the fixed word "User" is. The e-mail
    // column still expects "amina" unchanged.
    QTest::newRow("nothing from the service and no at sign: User") << QByteArray("{}") << 500 << QString() << "amina"
                                                                   << "User"
                                                                   << "amina" << QString() << true;
    QTest::newRow("nothing before the at sign: User") << QByteArray("{}") << 500 << QString() << "@shop.test"
                                                      << "User"
                                                      << "@shop.test" << QString() << true;
    // One field of the wrong kind rejects the whole record: 4.0 is not taken as the integer 4, and
    // the valid "Service Name" is lost with it, leaving the session's "Amina".
    QTest::newRow("a decimal review count does not read")
        << user({{"id", "u1"}, {"name", "Service Name"}, {"totalReviews", 4.0}}) << 200 << "Amina"
        << "a@shop.test"
        << "Amina"
        << "a@shop.test" << QString() << true;
    QTest::newRow("no user object in the answer")
        << QByteArray(R"({"id":"u1","name":"Service Name"})") << 200 << "Amina"
        << "a@shop.test"
        << "Amina"
        << "a@shop.test" << QString() << true;
    QTest::newRow("an answer that is not JSON") << QByteArray("<html>") << 200 << "Amina"
                                                << "a@shop.test"
                                                << "Amina"
                                                << "a@shop.test" << QString() << true;
    // The 200 is not used in this row: with no answer bytes the test queues dropped() and ignores
    // the status.
    QTest::newRow("a dropped connection") << QByteArray() << 200 << "Amina"
                                          << "a@shop.test"
                                          << "Amina"
                                          << "a@shop.test" << QString() << true;
  }
  void profileIsCompletedFromTheSession() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, sessionName);
    QFETCH(QString, sessionEmail);
    QFETCH(QString, image);
    QFETCH(bool, madeFromSession);

    // A null name column becomes a session without a name, while an empty one is passed on as a
    // present but empty name. The two reach the code under test as different inputs.
    Fixture f(session("u1", sessionName.isNull() ? std::nullopt : std::optional(sessionName), sessionEmail));
    if (answer.isEmpty()) {
      f.fake.enqueue(dropped());
    } else {
      f.fake.enqueue(FakeHttpService::text(status, answer));
    }
    QVERIFY(f.watchProfile());
    QVERIFY(f.profileState().profile);
    const UserModel& p = *f.profileState().profile;
    // QTEST fetches the expected value from the column itself, which is why name and email have no
    // QFETCH above.
    QTEST(p.name, "name");
    QTEST(p.email, "email");
    // Presence is compared before content: a null column expects no image, while the row with an
    // empty image expects one that is present and empty.
    QCOMPARE(p.image.has_value(), !image.isNull());
    if (p.image) QCOMPARE(*p.image, image);
    QCOMPARE(p.isMadeFromSession(), madeFromSession);
    QCOMPARE(p.id, QStringLiteral("u1"));
    QCOMPARE(f.fake.requests().first().method, QByteArray("GET"));
    QCOMPARE(f.fake.requests().first().path, QByteArray("/users/u1"));
  }

  void profileMadeFromTheSessionHoldsOnlyDefaults() {
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30));
    clock_::ScopedFixedClock clock(now);
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")));
    f.fake.enqueue(FakeHttpService::json(404, Json::object()));
    QVERIFY(f.watchProfile());
    const UserModel p = *f.profileState().profile;
    QCOMPARE(p.kycStatus, QStringLiteral("none"));
    QCOMPARE(p.termsVersion, QString());
    QCOMPARE(p.totalLoans, qint64(0));
    QVERIFY(!p.isKYCVerified && !p.termsAccepted && !p.isGuarantor);
    QVERIFY(!p.photoUrl && !p.phoneNum && !p.accountNumber && !p.reviews);
    QCOMPARE(p.createdAt, now);
    QCOMPARE(p.updatedAt, now);
  }

  // No answer is queued because no request may go out. Loading must still end, or watchProfile
  // would time out.
  void withoutASessionThereIsNoProfileAndNoRequest() {
    Fixture f(std::nullopt);
    QVERIFY(f.watchProfile());
    QVERIFY(!f.profileState().profile);
    QVERIFY(f.fake.requests().isEmpty());
  }

  void signingInAsAnotherUserFetchesThatUsersProfile() {
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")));
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "Amina"}})));
    QVERIFY(f.watchProfile());
    QCOMPARE(f.profileState().profile->name, QStringLiteral("Amina"));

    // The sign-in takes the first of these two answers and the fetch for u2 the second. The names
    // differ on purpose: "Baraka M" can only come from the fetch, not from the sign-in record.
    f.fake.enqueue(
        FakeHttpService::json(200, {{"user", {{"id", "u2"}, {"email", "baraka@shop.test"}, {"name", "Baraka"}}},
                                    {"accessToken", "a2"},
                                    {"refreshToken", "r2"}}));
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u2"}, {"name", "Baraka M"}})));
    // The task is not awaited. QTRY_VERIFY below runs the event loop, and in it the sign-in, the
    // change of session and the new fetch follow one another.
    auto signIn = f.container->read(authProvider).signIn(QStringLiteral("baraka@shop.test"), QStringLiteral("pw"));
    // The null check comes first because there may be no profile for a moment between the two
    // users.
    QTRY_VERIFY(f.profileState().profile && f.profileState().profile->id == QStringLiteral("u2"));
    QCOMPARE(f.profileState().profile->name, QStringLiteral("Baraka M"));
    QCOMPARE(f.fake.requests().last().path, QByteArray("/users/u2"));
  }

  void profileIsFetchedAgainWhileInTheForeground() {
    // With 5 ms between polls the second fetch falls well within the QTRY_VERIFY timeout.
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")), std::chrono::milliseconds(5));
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "First"}})));
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "Second"}})));
    QStringList seen;
    // This listener takes the place of watchProfile: it keeps the provider alive and starts the
    // fetching, and it also records each name it is told of. Notifications without a profile are
    // skipped.
    auto sub = f.container->listen(currentUserProfileProvider, [&seen](CurrentUserProfileNotifier& n) {
      if (n.state().profile) seen << n.state().profile->name;
    });
    // Asks only that "Second" turns up, not for an exact list, since polling goes on and the same
    // name may be reported more than once.
    QTRY_VERIFY(seen.contains(QStringLiteral("Second")));
    QCOMPARE(seen.first(), QStringLiteral("First"));
  }

  void returningToTheForegroundFetchesAtOnce() {
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")));
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "Before"}})));
    QVERIFY(f.watchProfile());
    QCOMPARE(f.profileState().profile->name, QStringLiteral("Before"));
    // The new answer is queued while hidden and used on the return. The final count of 2 is the
    // first fetch plus the one on resuming; a request sent on hiding would make it 3.
    f.lifecycle.set(AppLifecycle::Hidden);
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "After"}})));
    f.lifecycle.set(AppLifecycle::Resumed);
    QTRY_COMPARE(f.profileState().profile->name, QStringLiteral("After"));
    QCOMPARE(f.fake.count("GET", "/users/u1"), 2);
  }

  void updateProfileIsTrueOnlyWhenTheServiceAnswers200_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("saved");
    QTest::newRow("200") << 200 << true;
    // Success means exactly 200: a 201 counts as a failed save although HTTP treats it as a
    // success.
    QTest::newRow("201") << 201 << false;
    QTest::newRow("400") << 400 << false;
    QTest::newRow("500") << 500 << false;
  }
  void updateProfileIsTrueOnlyWhenTheServiceAnswers200() {
    QFETCH(int, status);
    QFETCH(bool, saved);
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")));
    // The fetched record carries a key the profile does not know; it must not go back.
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "Amina"}, {"password", "hash"}})));
    QVERIFY(f.watchProfile());
    // A copy, since the state it comes from may change while the save runs.
    const UserModel fetched = *f.profileState().profile;

    f.fake.enqueue(FakeHttpService::json(status, Json::object()));
    auto& notifier = f.container->read(userProfileProvider);
    QCOMPARE(QCoro::waitFor(save(notifier, fetched.copyWith(QStringLiteral("Amina Otieno")))), saved);
    QCOMPARE(notifier.state().errorMessage, saved ? std::nullopt : std::optional(kProfileUpdateFailedSentence));

    // Takes the PUT to be the newest request, so a fetch recorded after it would fail the method
    // check.
    const auto& put = f.fake.requests().last();
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.path, QByteArray("/users/u1"));
    QCOMPARE(keysOf(put.json()), kProfileKeys);
    QCOMPARE(json::toQString(put.json()["name"]), QStringLiteral("Amina Otieno"));
  }

  void updateProfileGivesTheClientsSentenceForAFailureOnTheWay() {
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")));
    f.fake.enqueue(FakeHttpService::json(200, userBody({{"id", "u1"}, {"name", "Amina"}})));
    QVERIFY(f.watchProfile());
    const UserModel fetched = *f.profileState().profile;
    auto& notifier = f.container->read(userProfileProvider);

    f.fake.enqueue(dropped());
    QVERIFY(!QCoro::waitFor(save(notifier, fetched)));
    // Copied out before the next save, which clears the message in the notifier.
    const auto failure = notifier.state().errorMessage;
    QVERIFY(failure && !failure->isEmpty());
    // An answer with the wrong status gives the fixed sentence; a broken connection has to give a
    // different one, so the user can tell the two apart.
    QVERIFY(*failure != kProfileUpdateFailedSentence);

    // The next save starts with no error.
    f.fake.enqueue(FakeHttpService::json(200, Json::object()));
    QVERIFY(QCoro::waitFor(save(notifier, fetched)));
    QVERIFY(!notifier.state().errorMessage);
  }

  void profileMadeFromTheSessionIsNeverSent() {
    Fixture f(session("u1", QStringLiteral("Amina"), QStringLiteral("amina@shop.test")));
    f.fake.enqueue(FakeHttpService::json(404, Json::object()));
    QVERIFY(f.watchProfile());
    const UserModel standIn = *f.profileState().profile;
    QVERIFY(standIn.isMadeFromSession());

    // An edit of the stand-in is still the stand-in.
    auto& notifier = f.container->read(userProfileProvider);
    QVERIFY(!QCoro::waitFor(save(notifier, standIn.copyWith(QStringLiteral("Amina O")))));
    QCOMPARE(notifier.state().errorMessage, std::optional(kProfileUpdateFailedSentence));
    QCOMPARE(f.fake.count("PUT", "/users/u1"), 0);
  }
};

VARNOK_TEST_MAIN(UserProviderTest)
#include "user_provider_test.moc"

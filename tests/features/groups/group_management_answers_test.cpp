// The group management page against a scripted service, for the answers the real one
// never gives: a removal answered 204 or 201, refusals without a JSON "message", a
// settings save answered with anything but 200, and pictures that cannot be loaded.
#include "core/constants/api_constants.h"
#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/preferences.h"
#include "core/services/secret_store.h"
#include "core/theme/app_fonts.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "features/groups/presentation/screens/group_management_screen.h"
#include "features/groups/presentation/widgets/group_avatar.h"
#include "features/groups/presentation/widgets/group_members_list.h"
#include "members_list_probe.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "support/fake_http_service.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Builds a group whose three members differ on purpose: boss has an e-mail, u2 only a phone
// number, u3 neither but a picture address. Indexes matter too, since tests reach boss as element
// 0 and u2 as element 1.
Json shop(const Json& extra = Json::object()) {
  Json g{
      {"id", "shop"},
      {"name", "Mama Njeri Shop"},
      {"adminID", "boss"},
      {"isBusinessGroup", true},
      {"isGroup", true},
      {"timestamp", 5},
      {"groupMembers",
       Json::array({Json{{"id", "boss"}, {"name", "Amina Boss"}, {"email", "boss@varnok.test"}, {"role", "OWNER"}},
                    Json{{"id", "u2"}, {"name", "Peter Otieno"}, {"phoneNum", "712000003"}, {"role", "Sale"}},
                    Json{{"id", "u3"}, {"name", "Lucy"}, {"role", "Stock"}, {"image", "http://127.0.0.1:1/u3.png"}}})}};
  // Each top-level key in extra replaces the whole value or adds a new one, without merging:
  // passing "groupMembers" would drop all three members, while passing "image" just adds it.
  for (const auto& [key, value] : extra.items()) g[key] = value;
  return g;
}

// What one load of the groups asks: both listings, then the active group's details.
void enqueueLoad(FakeHttpService& fake, const Json& group = shop()) {
  // The answers are queued in the order the requests arrive, so a test that expects a reload must
  // queue the answer to its own action first and these three after it.
  fake.enqueue(FakeHttpService::json(200, Json{{"groups", Json::array({group})}}));
  fake.enqueue(FakeHttpService::json(200, Json{{"groups", Json::array({group})}}));
  fake.enqueue(FakeHttpService::json(200, Json{{"group", group}}));
}

// One signed-in admin with the page open on a fake server. The constructor returns only when
// loading is over, so a test can queue an answer, act, and count requests from zero.
class Page {
 public:
  explicit Page(const Json& group = shop()) : api(std::make_unique<MemorySecretStore>()), cache(dir.path()) {
    // The environment must name the fake server before anything is sent, and the cache is opened
    // before the container can hand it out.
    testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"));
    QCoro::waitFor(cache.init());
    // The overrides return addresses of this object's own members, so the container must not
    // outlive them. The poll interval of one hour keeps a background refresh from taking a queued
    // answer or upsetting the request counts.
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
        localCacheProvider.overrideWith([this](state::Ref&) { return &cache; }),
        lifecycleSourceProvider.overrideWith([this](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
        groupPollIntervalProvider.overrideWith([](state::Ref&) { return std::chrono::milliseconds(1h); }),
    });
    // Signing in waits for the stored session to finish loading, so that the two do not overlap.
    auto& session = container->read(authStateProvider);
    if (!QTest::qWaitFor([&] { return session.state().loaded; })) qFatal("the session never loaded");
    // All the answers are queued before signIn starts: the sign-in reply first, then the load that
    // follows it.
    fake.enqueue(FakeHttpService::json(200, Json{{"user", {{"id", "boss"}, {"email", "boss@varnok.test"}}},
                                                 {"accessToken", "access"},
                                                 {"refreshToken", "refresh"}}));
    enqueueLoad(fake, group);
    QCoro::waitFor(container->read(authProvider).signIn(QStringLiteral("boss@varnok.test"), QStringLiteral("pw")));
    // Sign-in, both listings, and the active group's details when there is one.
    if (!QTest::qWaitFor([&] {
          // An exact count is awaited: 1 sign-in + 2 listings + 1 details = 4, or 3 when no group
          // is active.
          const auto& s = groups().state();
          return !s.isLoading && fake.requests().size() == (s.activeGroup ? 4 : 3);
        }))
      qFatal("the groups never loaded");
    window = std::make_unique<AppNavigator>();
    window->resize(1100, 900);
    window->show();
    screen = new GroupManagementScreen(*container);
    window->push(screen, Route{.transition = Route::Transition::None});
    // The admin's form comes on a turn of its own: the tests look at the whole page.
    if (!testenv::whole(screen)) qFatal("the group page did not come together");
    QCoreApplication::processEvents();
    // Taken last, after pending events have run, so that requests made while opening are not
    // counted. If opening the page adds none to the four of the load, this is 4 and sentAt(0) is
    // the fifth request overall.
    m_settled = fake.requests().size();
  }
  // The window goes first because its screen was built on the container, and the container before
  // the services it points to. Sockets then get up to two seconds to close before the port is
  // shut, and the preferences are cleared so the next Page starts without this one's.
  ~Page() {
    window.reset();
    container.reset();
    const auto drained = [this] { return fake.findChildren<QTcpSocket*>().isEmpty(); };
    if (!QTest::qWaitFor(drained, 2000)) fake.closePort();
    prefs::open()->clear();
  }

  GroupNotifier& groups() { return container->read(groupProvider); }
  // Requests since the page opened, and one of them.
  [[nodiscard]] int sent() const { return fake.requests().size() - m_settled; }
  // Here i counts from the opening of the page and must be below sent(), which is why tests wait
  // for sent() >= 1 before looking.
  [[nodiscard]] const FakeHttpService::Request& sentAt(int i) const { return fake.requests().at(m_settled + i); }
  [[nodiscard]] QString snack() {
    auto* host = SnackBarHost::of(window.get());
    return host ? host->currentText() : QString();
  }
  // No error and an empty error both read as an empty string, so an empty banner is how the tests
  // recognise success.
  [[nodiscard]] QString banner() const { return screen->errorMessage().value_or(QString()); }
  template <class W = QWidget>
  W* find(const char* name) const {
    return testenv::find<W>(window.get(), QString::fromLatin1(name));
  }
  template <class Content>
  Content* dialog() {
    return testenv::waitFor<Content>(window.get());
  }
  // Clicks the first button under the given widget whose text matches exactly, and returns false
  // if there is none. True means that a click was sent, not that the button acted on it.
  static bool press(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
      if (b->text() != text) continue;
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
    return false;
  }
  // Goes through the real dialog: opens it, waits for its line edit, types as a user would, then
  // looks for Add among the descendants of the field's parent.
  void addByEmail(const QString& email) {
    QTest::mouseClick(find<QPushButton>("addMemberButton"), Qt::LeftButton);
    auto* field = dialog<QLineEdit>();
    QTest::keyClicks(field, email);
    press(field->parentWidget(), QStringLiteral("Add"));
  }

  // Members are built in this order and destroyed in reverse. The directory precedes the cache
  // that takes its path, and the container follows the api, cache and lifecycle that its overrides
  // point to.
  FakeHttpService fake;
  ApiService api;
  QTemporaryDir dir;
  LocalCacheService cache;
  FakeLifecycleSource lifecycle;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
  GroupManagementScreen* screen = nullptr;  // Owned by the window.

 private:
  int m_settled = 0;
};

}  // namespace

// Each test makes its own Page and queues the answer to the action under test before acting. Three
// load answers follow only where success should trigger a reload; otherwise a request count of 1
// proves that none was made.
class GroupManagementAnswersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A failure here makes Qt Test skip every test of the class, so no text is measured or shown
  // with fonts missing.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  void onlyA200RemovesAMember_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("removed");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("204, nothing done") << 204 << false;
    QTest::newRow("201") << 201 << false;
    QTest::newRow("403") << 403 << false;
    QTest::newRow("500") << 500 << false;
  }
  void onlyA200RemovesAMember() {
    QFETCH(int, status);
    QFETCH(bool, removed);
    Page p;
    // A 204 carries no body, so it is queued as empty text; the other statuses answer with an
    // empty JSON object.
    fake(p, status == 204 ? FakeHttpService::text(204, {}) : FakeHttpService::json(status, Json::object()));
    Json after = shop();
    // Index 1 is u2, so the reloaded group matches what the server would list after the removal.
    after["groupMembers"].erase(1);
    if (removed) enqueueLoad(p.fake, after);
    membersprobe::clickRemove(p.screen->membersList(), QStringLiteral("u2"));
    QVERIFY(Page::press(p.dialog<AlertDialog>(), QStringLiteral("Remove")));
    QTRY_VERIFY(p.sent() >= 1);
    QCOMPARE(p.sentAt(0).method, QByteArray("DELETE"));
    QCOMPARE(p.sentAt(0).path, QByteArray("/groups/shop/members/u2"));
    // The outcome is read only once the page is idle, since the request is recorded before its
    // answer has been handled.
    QTRY_VERIFY(!p.screen->busy());
    if (removed) {
      QTRY_COMPARE(p.snack(), QStringLiteral("Peter Otieno removed"));
      // rowOf gives -1 for a member without a row, so the success case proves that the reloaded
      // list reached the view.
      QCOMPARE(p.screen->membersList()->rowOf(QStringLiteral("u2")), -1);
      QVERIFY(p.banner().isEmpty());
    } else {
      QCOMPARE(p.banner(), QStringLiteral("Failed to remove member"));
      QCOMPARE(p.sent(), 1);  // no reload: the list changes only at the next one
      QVERIFY(p.screen->membersList()->rowOf(QStringLiteral("u2")) >= 0);
      QVERIFY(p.snack().isEmpty());
    }
  }

  // An empty banner column marks a success. Among the refusals, a null or absent message gives the
  // fallback sentence, while a body that is not a JSON object, or a message that is not text,
  // gives the unexpected-response sentence.
  void anAddSucceedsOn200Or201AndARefusalShowsItsMessage_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<QString>("banner");
    QTest::newRow("201") << FakeHttpService::json(201, Json::object()) << "";
    QTest::newRow("200") << FakeHttpService::json(200, Json::object()) << "";
    QTest::newRow("a message") << FakeHttpService::json(400, Json{{"message", "That address is on hold"}})
                               << "That address is on hold";
    QTest::newRow("a null message") << FakeHttpService::json(404, Json{{"message", nullptr}}) << "Failed to add member";
    QTest::newRow("no message") << FakeHttpService::json(409, Json{{"error", "duplicate"}}) << "Failed to add member";
    QTest::newRow("a body that is not JSON")
        << FakeHttpService::text(502, "<html>Bad gateway</html>") << kUnexpectedResponseSentence;
    QTest::newRow("a message that is not text")
        << FakeHttpService::json(400, Json{{"message", 5}}) << kUnexpectedResponseSentence;
    QTest::newRow("a list") << FakeHttpService::json(400, Json::array({"no"})) << kUnexpectedResponseSentence;
  }
  void anAddSucceedsOn200Or201AndARefusalShowsItsMessage() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(QString, banner);
    Page p;
    // Capturing starts after the page has opened, so only what the add itself logs is counted.
    devlog::Capture log;
    fake(p, answer);
    if (banner.isEmpty()) enqueueLoad(p.fake);
    p.addByEmail(QStringLiteral("  new@varnok.test "));
    QTRY_VERIFY(p.sent() >= 1);
    QCOMPARE(p.sentAt(0).method, QByteArray("POST"));
    QCOMPARE(p.sentAt(0).path, QByteArray("/groups/shop/members"));
    QVERIFY(p.sentAt(0).json() == Json({{"email", "new@varnok.test"}}));
    QTRY_VERIFY(!p.screen->busy());
    if (banner.isEmpty()) {
      QTRY_COMPARE(p.snack(), QStringLiteral("Member added successfully"));
      // The add and both listings make 3. The details request would be the fourth, but the check
      // does not depend on it having arrived.
      QVERIFY(p.sent() >= 3);  // the groups were reloaded first
    } else {
      QCOMPARE(p.banner(), banner);
      QCOMPARE(p.sent(), 1);
      // A refusal the service explained, or merely left without a message, is not logged; an
      // answer that could not be understood is logged once.
      QCOMPARE(log.count(QStringLiteral("Add member error: ")), banner == kUnexpectedResponseSentence ? 1 : 0);
    }
  }

  void aFailedRequestShowsTheClientsSentence() {
    Page p;
    devlog::Capture log;
    // Closed only after the page has loaded, so the add is the request that fails. No answer is
    // queued because none can be delivered, and the banner must then differ from the fallback used
    // for refusals.
    p.fake.closePort();
    p.addByEmail(QStringLiteral("new@varnok.test"));
    QTRY_VERIFY(!p.banner().isEmpty());
    QVERIFY(p.banner() != QStringLiteral("Failed to add member"));
    QCOMPARE(log.count(QStringLiteral("Add member error: ")), 1);
    QTRY_VERIFY(!p.screen->busy());
  }

  void theSpinnerShowsWhileAChangeIsOut() {
    Page p;
    // A held answer keeps the request open until release(), giving the test time to see the busy
    // state. Its status of 500 means no reload follows, so no further answers are needed.
    fake(p, FakeHttpService::json(500, Json::object()).held());
    // Started without waiting for it: waiting here would block, as the save cannot finish before
    // the release below.
    async::start(p.screen->saveSettings(QStringLiteral("shop"), GroupSettings{QStringLiteral("Shop"), QString()}),
                 QStringLiteral("save"));
    QTRY_COMPARE(p.fake.heldCount(), 1);
    QVERIFY(p.screen->busy());
    QVERIFY(p.find("groupBusySpinner")->isVisible());
    QVERIFY(p.fake.release());
    QTRY_VERIFY(!p.screen->busy());
    QVERIFY(!p.find("groupBusySpinner")->isVisible());
  }

  // Unlike adding a member, where 201 also counts as success, saving accepts 200 alone.
  void onlyA200SavesTheSettings_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("200") << 200;
    QTest::newRow("201") << 201;
    QTest::newRow("204") << 204;
    QTest::newRow("400") << 400;
  }
  void onlyA200SavesTheSettings() {
    QFETCH(int, status);
    Page p;
    fake(p, status == 204 ? FakeHttpService::text(204, {}) : FakeHttpService::json(status, Json::object()));
    if (status == 200) enqueueLoad(p.fake);
    QTest::mouseClick(p.screen->settingsForm()->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(p.sent() >= 1);
    QCOMPARE(p.sentAt(0).method, QByteArray("PUT"));
    QCOMPARE(p.sentAt(0).path, QByteArray("/groups/shop/settings"));
    // Compared byte for byte, so key order counts as well. The form is saved untouched, and shop()
    // has neither an image nor any of the three permissions, hence the empty string and the false
    // values.
    QCOMPARE(p.sentAt(0).body,
             QByteArray(R"({"name":"Mama Njeri Shop","image":"","requireAdminApprovalForLoans":false,)"
                        R"("allowMemberStatementAccess":false,"allowDirectMemberWithdrawals":false})"));
    QTRY_VERIFY(!p.screen->busy());
    if (status == 200) {
      QTRY_COMPARE(p.snack(), QStringLiteral("Settings saved"));
    } else {
      QCOMPARE(p.banner(), QStringLiteral("Failed to save settings"));
      QCOMPARE(p.sent(), 1);
    }
    // The button must come back after a failure as well as a success, so that the admin can try
    // again.
    QTRY_VERIFY(p.screen->settingsForm()->saveButton()->isEnabled());
  }

  void aPictureAddressThatCannotLoadLeavesTheBareDisc() {
    // Both this address and u3's point at port 1 of the local machine, where no picture is
    // expected to be served.
    Page p(shop(Json{{"image", "http://127.0.0.1:1/shop.png"}}));
    auto* group = p.find<GroupAvatar>("groupAvatar");
    QCOMPARE(group->shows(), GroupAvatar::Shows::Empty);
    auto avatarOf = [&p](const char* id) {
      // The model hands the avatar state over as a number in a QVariant, so it is turned back into
      // the enum to compare.
      return static_cast<GroupAvatar::Shows>(
          membersprobe::shows(p.screen->membersList(), QString::fromLatin1(id), GroupMembersModel::AvatarRole).toInt());
    };
    auto shows = [&p](const char* id, int role) {
      return membersprobe::shows(p.screen->membersList(), QString::fromLatin1(id), role).toString();
    };
    // Having an address decides the case: u3 has one that fails and shows the bare disc, while u2
    // has none and falls back to initials, "PO" from Peter Otieno.
    QCOMPARE(avatarOf("u3"), GroupAvatar::Shows::Empty);
    QCOMPARE(avatarOf("u2"), GroupAvatar::Shows::Fallback);
    QCOMPARE(shows("u2", GroupMembersModel::InitialsRole), QStringLiteral("PO"));
    // Subtitles: the e-mail, else the phone, else nothing.
    QCOMPARE(shows("boss", GroupMembersModel::SubtitleRole), QStringLiteral("boss@varnok.test"));
    QCOMPARE(shows("u2", GroupMembersModel::SubtitleRole), QStringLiteral("712000003"));
    QVERIFY(p.screen->membersList()->layoutOf(QStringLiteral("u3")).subtitle.isEmpty());
  }

  void oneMemberReadsInTheSingular() {
    Json alone = shop();
    // The new array copies the boss before the assignment replaces the old list, so reading from
    // the same object is sound.
    alone["groupMembers"] = Json::array({alone["groupMembers"][0]});
    Page p(alone);
    QCOMPARE(p.find<QLabel>("groupMemberCount")->text(), QStringLiteral("1 member"));
    QCOMPARE(p.find<QLabel>("membersCount")->text(), QStringLiteral("1"));
  }

  void withoutAGroupThePageSaysSo() {
    // With no active group the constructor settles at three requests, and the queued details
    // answer is left unused.
    Page p(Json{{"id", ""}, {"name", ""}});
    QTRY_VERIFY(p.find("noActiveGroupText")->isVisible());
    QCOMPARE(p.find<QLabel>("noActiveGroupText")->text(), QStringLiteral("No active group"));
    QVERIFY(!p.find("groupAppBar")->isVisible());
  }

 private:
  // Queues one answer for the next request. Call it before enqueueLoad, or the action under test
  // would receive a listing instead.
  static void fake(Page& p, FakeHttpService::Answer answer) { p.fake.enqueue(std::move(answer)); }
};

VARNOK_TEST_MAIN(GroupManagementAnswersTest)
#include "group_management_answers_test.moc"

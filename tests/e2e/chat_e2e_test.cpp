// Two signed-in members of the demo shop chat through the application's notifiers
// against varnok-service: what one sends, votes and reacts, the other's conversation
// shows within its polls (played here one by one); a send the service refuses stays on
// the sender's screen, not sent; a post whose answer is lost is stored and shown once.
#include "core/providers/group_provider.h"
#include "features/chat/providers/chat_provider.h"
#include "core/utils/tick_source.h"
#include "features/groups/providers/group_accounts_provider.h"
#include "support/dropping_proxy.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// A member's session with the shop's conversation held; the window is then hidden, so
// nothing polls unless the test plays a poll.
struct Member {
  Member(const ServiceFixture& service, const QString& email) : session(service, email) {
    if (!session.activate(ServiceFixture::businessGroupName())) qFatal("no demo shop");
    group = *session.container->read(activeGroupProvider);
    conversation = &session.hold(chatMessagesProvider(group.id));
    if (!QTest::qWaitFor([&] { return conversation->state().hasData(); }, 10000))
      qFatal("the conversation never loaded");
    session.lifecycle.set(AppLifecycle::Hidden);
  }
  ChatNotifier& chat() { return session.container->read(chatNotifierProvider); }
  [[nodiscard]] std::optional<ChatMessage> find(const QString& text) const {
    for (const ChatMessage& m : conversation->state().messages)
      if (m.message == text) return m;
    return std::nullopt;
  }

  ServiceSession session;
  BusinessGroup group;
  ChatMessagesNotifier* conversation = nullptr;
};

}  // namespace

class ChatE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void twoMembersExchangeMessagesVotesAndReactions() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Member owner(service, ServiceFixture::demoEmail());
    Member seller(service, ServiceFixture::memberEmail(QStringLiteral("Sale")));
    QVERIFY(owner.find(QStringLiteral("Thank you all for a good week!")));

    // A text: shown at once to its sender, to the other within two polls.
    QCoro::waitFor(owner.chat().sendMessage(owner.group.id, owner.group, QStringLiteral("Stock count tomorrow at 8")));
    const auto mine = owner.find(QStringLiteral("Stock count tomorrow at 8"));
    QVERIFY(mine && !mine->isOptimistic());
    QVERIFY(owner.conversation->state().unconfirmed.isEmpty());
    for (int poll = 0; poll < 2 && !seller.find(QStringLiteral("Stock count tomorrow at 8")); ++poll)
      QCoro::waitFor(seller.conversation->pollData());
    const auto seen = seller.find(QStringLiteral("Stock count tomorrow at 8"));
    QVERIFY(seen);
    QCOMPARE(seen->senderName, QStringLiteral("Demo Owner"));

    // A reply, a reaction and a vote by the seller reach the owner within one full cycle.
    QCoro::waitFor(seller.chat().sendMessage(seller.group.id, seller.group, QStringLiteral("I will be there"), *seen));
    QCoro::waitFor(
        seller.chat().reactToMessage(seller.group.id, QStringLiteral("👍"), seen->id, seller.session.api.user()->id));
    ChatMessage poll;
    for (const ChatMessage& m : seller.conversation->state().messages)
      if (m.isPoll) poll = m;
    QVERIFY(poll.pollModel);
    const QString sellerId = seller.session.api.user()->id;
    QCOMPARE(poll.pollModel->votedOption(sellerId), QStringLiteral("0"));  // the seed's vote
    QCoro::waitFor(seller.chat().votePoll(seller.group.id, poll.id, QStringLiteral("2")));

    for (int i = 0; i < 5; ++i) QCoro::waitFor(owner.conversation->pollData());
    const auto reply = owner.find(QStringLiteral("I will be there"));
    QVERIFY(reply);
    QCOMPARE(reply->replyToMessageId, seen->id);
    QCOMPARE(reply->replyToText, QStringLiteral("Stock count tomorrow at 8"));
    QCOMPARE(owner.find(QStringLiteral("Stock count tomorrow at 8"))->reactedBy(QStringLiteral("👍")),
             QStringList{sellerId});
    for (const ChatMessage& m : owner.conversation->state().messages) {
      if (m.id != poll.id) continue;
      QCOMPARE(m.pollModel->votedOption(sellerId), QStringLiteral("2"));
      QCOMPARE(m.pollModel->totalVotes, poll.pollModel->totalVotes);  // moved, not added
    }

    // The accounts of the shop, active ones only.
    auto& accounts = owner.session.hold(groupAccountsProvider(owner.group.id));
    QTRY_VERIFY(accounts.state().hasData());
    QCOMPARE(accounts.state().accounts.size(), 2);
  }

  void aRefusedSendStaysVisibleAsNotSent() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Member owner(service, ServiceFixture::demoEmail());
    const QString tooLong(4001, u'x');
    QCoro::waitFor(owner.chat().sendMessage(owner.group.id, owner.group, tooLong));
    QCOMPARE(owner.chat().state().error, QStringLiteral("Failed to send message"));
    QCoro::waitFor(owner.conversation->fetchInitialPage());
    const auto kept = owner.find(tooLong);
    QVERIFY(kept);
    QCOMPARE(owner.conversation->state().delivery(kept->id), Delivery::NotSent);
  }

  // One press of Send is one message, whatever became of its answer: lost on the way
  // back after the service stored it (Qt then sends the post again by itself), or later
  // than the time limit and then sent again by the user, or its copy brought by a page.
  void aPostWhoseAnswerIsLostIsStoredAndShownOnce_data() {
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("sendAgain");
    QTest::newRow("dropped on the way back") << false << false;
    QTest::newRow("too late, then sent again") << true << true;
    QTest::newRow("too late, then a page") << true << false;
  }
  void aPostWhoseAnswerIsLostIsStoredAndShownOnce() {
    QFETCH(bool, late);
    QFETCH(bool, sendAgain);
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Member owner(service, ServiceFixture::demoEmail());
    DroppingProxy proxy(service.port());
    testenv::pointEnvironmentAt(proxy.baseUrl(), service.apiKey());
    const QByteArray post = "POST /groups/" + owner.group.id.toUtf8() + "/messages";
    proxy.loseNextAnswer(post, late ? DroppingProxy::Loss::Swallow : DroppingProxy::Loss::Drop);
    const QString text = QStringLiteral("Cash count at six");

    std::optional<ManualTicks> ticks;  // plays the time limit
    if (late) ticks.emplace(QDateTime::currentDateTime());
    auto send = owner.chat().sendMessage(owner.group.id, owner.group, text);
    if (late) {
      QTRY_COMPARE(proxy.lostCount(), 1);
      ticks->advance(std::chrono::seconds(31));
    }
    QCoro::waitFor(std::move(send));
    if (late) {
      const auto kept = owner.find(text);
      QVERIFY(kept && kept->isOptimistic());
      QCOMPARE(owner.conversation->state().delivery(kept->id), Delivery::NotSent);
      if (sendAgain) {
        QCoro::waitFor(owner.chat().resend(owner.group.id, kept->id));
      } else {
        QCoro::waitFor(owner.conversation->fetchInitialPage());
      }
    }
    QCOMPARE(proxy.requestCount(post), late && !sendAgain ? 1 : 2);

    ServiceClient client(service);
    const ServiceAnswer page =
        client.send("GET", "/groups/" + owner.group.id + "/messages", {}, client.token(ServiceFixture::demoEmail()));
    int stored = 0;
    for (const Json& m : page.json.at("messages")) stored += m.value("message", "") == text.toStdString() ? 1 : 0;
    QCOMPARE(stored, 1);
    int shown = 0;
    for (const ChatMessage& m : owner.conversation->state().messages) shown += m.message == text ? 1 : 0;
    QCOMPARE(shown, 1);
    QVERIFY(owner.conversation->state().unconfirmed.isEmpty());
  }
};

VARNOK_TEST_MAIN(ChatE2eTest)
#include "chat_e2e_test.moc"

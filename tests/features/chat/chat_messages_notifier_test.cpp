// A conversation's notifier against a scripted service, its polls played by hand: the
// schedule of incremental and full fetches, merging, what a failed fetch leaves shown,
// disposal while an answer is on its way, and the local vote and reaction.
#include "core/utils/friendly_error.h"
#include "features/chat/chat_harness.h"
#include "support/test_main.h"

#include <QUrlQuery>

using namespace chattest;

namespace {

// Runs a conversation's notifier against answers queued in the order its requests will come.
// Opening the conversation starts the first fetch by itself; after that the tests await pollData
// or fetchInitialPage one call at a time, which keeps requests and answers paired. The harness
// sets the poll interval to an hour, so no timer takes an answer meant for a later step. The
// "since" value read here tells the two kinds of fetch apart: empty for the full page, a timestamp
// for an incremental one. Votes and reactions are applied to the shown list alone, and the last
// test puts the group accounts through similar failures.
QString since(const FakeHttpService::Request& r) {
  return QUrlQuery(QString::fromUtf8(r.query)).queryItemValue(QStringLiteral("since"));
}

// Puts a poll on one line as votes per option, total, and the option u1 chose or "-". "2,1,0/3/0"
// reads as two votes for the first option, one for the second, three in all, u1 on option 0. The
// message must have a pollModel.
QString pollText(const ChatMessage& m) {
  QStringList parts;
  for (const PollOption& o : m.pollModel->options) parts << QString::number(o.votes);
  return parts.join(u',') + u'/' + QString::number(m.pollModel->totalVotes) + u'/' +
         m.pollModel->votedOption(QStringLiteral("u1")).value_or(QStringLiteral("-"));
}

// The counts are fixed at 2, 1 and none, three in all, while the voters come from the test. The
// two need not agree: the counts are where the arithmetic starts, and the voters decide whether u1
// has voted already.
Json pollMessage(Json voters) {
  return Json{{"id", "p1"},
              {"timestamp", 100},
              {"isPoll", true},
              {"poll", Json{{"question", "Open on Sunday?"},
                            {"options", Json::array({"Yes", "No", "Later"})},
                            {"votes", Json{{"votes", Json{{"0", 2}, {"1", 1}}}, {"voters", std::move(voters)}}}}}};
}

}  // namespace

// There is no init here: each test builds its own Harness, with its own fake service, client and
// container.
class ChatMessagesNotifierTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void fourIncrementalPollsFollowEachFullFetch() {
    Harness h;
    h.fake.enqueue(page({message("a", 100), message("b", 200)}));
    for (int i = 0; i < 4; ++i) h.fake.enqueue(page({}));  // nothing new: the timestamp stays
    h.fake.enqueue(page({message("a", 100), message("b", 200)}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    // With the fetch that opening started, five polls make six requests: full, four incremental,
    // full again.
    for (int i = 0; i < 5; ++i) QCoro::waitFor(n.pollData());

    const auto requests = h.requests();
    QCOMPARE(requests.size(), 6);
    QStringList sinces;
    for (const auto& r : requests) sinces << since(r);
    // An empty entry is a full fetch. The 200 is the timestamp of b, the newest message, and empty
    // answers do not move it; the limit of 200 checked below is a separate number.
    QCOMPARE(sinces, QStringList({"", "200", "200", "200", "200", ""}));
    const QUrlQuery query(QString::fromUtf8(requests.first().query));
    QCOMPARE(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
    QCOMPARE(query.queryItemValue(QStringLiteral("canonical")), QStringLiteral("true"));
    QCOMPARE(requests.first().path, QByteArray("/groups/g1/messages"));
    QCOMPARE(ids(n.state()), QStringList({"a", "b"}));
  }

  void anEmptyConversationFetchesItAllEveryPoll() {
    Harness h;
    for (int i = 0; i < 3; ++i) h.fake.enqueue(page({}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    QCoro::waitFor(n.pollData());
    QCoro::waitFor(n.pollData());
    // With no message there is no timestamp to ask from, so the polls stay full fetches instead of
    // turning incremental.
    for (const auto& r : h.requests()) QCOMPARE(since(r), QString());
    QVERIFY(n.state().messages.isEmpty());
  }

  void anIncrementalAnswerIsMergedIntoTheShownList() {
    Harness h;
    h.fake.enqueue(page({message("b", 200), message("a", 100)}));
    // One new message and one already shown: c is added, while b is replaced under its id and
    // keeps its place.
    h.fake.enqueue(page({message("c", 300), message("b", 200, "edited")}));
    h.fake.enqueue(page({}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    QCOMPARE(ids(n.state()), QStringList({"a", "b"}));  // sorted oldest first
    QCoro::waitFor(n.pollData());
    QCOMPARE(ids(n.state()), QStringList({"a", "b", "c"}));
    QCOMPARE(n.state().messages.at(1).message, QStringLiteral("edited"));
    QCoro::waitFor(n.pollData());
    // The merge moved the newest timestamp from 200 to 300, and the next poll asks from there.
    QCOMPARE(since(h.requests().last()), QStringLiteral("300"));
  }

  // The rows fail at different points: the status, the parsing of the body, the reading of a
  // message whose id is a number, and the connection itself.
  void aFailedIncrementalFetchKeepsTheList_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::newRow("500") << FakeHttpService::json(500, Json{{"error", "down"}});
    QTest::newRow("not json") << FakeHttpService::text(200, "<html>");
    QTest::newRow("a bad message") << FakeHttpService::json(200, Json{{"messages", Json::array({Json{{"id", 1}}})}});
    QTest::newRow("dropped") << FakeHttpService::json(200, Json::object()).dropped();
  }
  void aFailedIncrementalFetchKeepsTheList() {
    QFETCH(FakeHttpService::Answer, answer);
    Harness h;
    h.fake.enqueue(page({message("a", 100)}));
    h.fake.enqueue(answer);
    h.fake.enqueue(page({}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    QCoro::waitFor(n.pollData());
    QVERIFY(n.state().hasData());
    QCOMPARE(ids(n.state()), QStringList({"a"}));
    QCoro::waitFor(n.pollData());  // the next poll is not stuck behind the failed one
    QCOMPARE(h.requests().size(), 3);
    // Still 100: a failed fetch neither moves the timestamp nor turns the next poll into a full
    // fetch.
    QCOMPARE(since(h.requests().last()), QStringLiteral("100"));
  }

  // A refusal or a broken page now says nothing about what was read before.
  void aFailedFullFetchNeverEmptiesAShownConversation_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::newRow("403") << FakeHttpService::json(403, Json{{"error", "You are not a member of this group"}});
    QTest::newRow("500") << FakeHttpService::json(500, Json{{"error", "down"}});
    // The status is 200, yet one unreadable message fails the whole answer. Were it merely
    // skipped, the page would count as empty and clear the list.
    QTest::newRow("a bad message") << FakeHttpService::json(200, Json{{"messages", Json::array({Json{{"id", 1}}})}});
  }
  void aFailedFullFetchNeverEmptiesAShownConversation() {
    QFETCH(FakeHttpService::Answer, answer);
    Harness h;
    h.fake.enqueue(page({message("a", 100)}));
    h.fake.enqueue(answer);
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    // Asks for the full page directly, where polling would need four incremental fetches first.
    QCoro::waitFor(n.fetchInitialPage());
    QVERIFY(n.state().hasData());
    QCOMPARE(ids(n.state()), QStringList({"a"}));
  }

  void aFailedFirstFetchShowsTheErrorAndTheNextPollFetchesItAll() {
    Harness h;
    // Two failures, one for the fetch that opening starts and one for the first poll; the second
    // poll gets the page.
    h.fake.enqueue(FakeHttpService::json(500, Json{{"error", "down"}}));
    h.fake.enqueue(FakeHttpService::json(500, Json{{"error", "down"}}));
    h.fake.enqueue(page({message("a", 100)}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasError());
    QCOMPARE(friendlyError(n.state().error), QStringLiteral(R"(Failed to load messages (500): {"error":"down"})"));
    // A message of the user's own shows meanwhile, yet the polls still ask for the page.
    ChatMessage mine;
    mine.id = QStringLiteral("optimistic_1");
    // Later than a's 100. If the shown list supplied the "since" value, the polls would ask from
    // 999 and a would never arrive.
    mine.timestamp = 999;
    n.addOptimistic(mine);
    QCoro::waitFor(n.pollData());
    QCoro::waitFor(n.pollData());
    for (const auto& r : h.requests()) QCOMPARE(since(r), QString());
    // The page is merged with the user's own message instead of replacing it, and the order
    // follows the timestamps, 100 before 999.
    QCOMPARE(ids(n.state()), QStringList({"a", "optimistic_1"}));
  }

  void aNotifierDisposedWhileAnAnswerIsHeldChangesNothing() {
    Harness h;
    h.fake.enqueue(page({message("a", 100)}).held());
    // Subscribes by itself because Harness::conversation keeps its subscription until the harness
    // ends, and the notifier could not be disposed before that.
    auto sub = h.container->listen(
        chatMessagesProvider(QStringLiteral("g1")), [](auto&) {}, false);
    QPointer<ChatMessagesNotifier> n = &h.container->read(chatMessagesProvider(QStringLiteral("g1")));
    int changes = 0;
    QObject::connect(n, &ChatMessagesNotifier::changed, [&] { ++changes; });
    // The request must have reached the service before the subscription goes; otherwise no answer
    // would be on its way at disposal.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    sub.cancel();
    // Has the container dispose of the unwatched notifier now, so that the answer released below
    // finds it gone.
    h.container->flush();
    QVERIFY(!h.container->exists(chatMessagesProvider(QStringLiteral("g1"))));
    QVERIFY(h.fake.release());
    // Waits for the connections to close, so a late answer has had its chance to do harm before
    // the changes are counted.
    QTRY_VERIFY(h.fake.findChildren<QTcpSocket*>().isEmpty());
    QCOMPARE(changes, 0);
    QCOMPARE(h.requests().size(), 1);  // and it never polls again
  }

  void anEmptyGroupIdShowsAnEmptyListAndAsksNothing() {
    Harness h;
    // No wait is needed: with an empty id the notifier has its empty list from the start, and an
    // explicit fetch sends no request either.
    auto& n = h.conversation(QString());
    QVERIFY(n.state().hasData());
    QVERIFY(n.state().messages.isEmpty());
    QCoro::waitFor(n.fetchInitialPage());
    QCOMPARE(h.requests().size(), 0);
  }

  void aVoteCountsOncePerUser_data() {
    QTest::addColumn<QString>("voters");  // the poll's voters as the service sent them
    QTest::addColumn<QString>("votes");   // option ids voted in turn by u1
    QTest::addColumn<QString>("expected");
    QTest::newRow("a first vote") << R"({"u2": "0"})"
                                  << "2"
                                  << "2,1,1/4/2";
    QTest::newRow("the same option again") << R"({"u1": "0"})"
                                           << "0"
                                           << "2,1,0/3/0";
    QTest::newRow("another option moves it") << R"({"u1": "0"})"
                                             << "1"
                                             << "1,2,0/3/1";
    QTest::newRow("voting twice locally counts once") << R"({})"
                                                      << "1,1"
                                                      << "2,2,0/4/1";
    QTest::newRow("and then moving") << R"({})"
                                     << "1,2"
                                     << "2,1,1/4/2";
  }
  // The poll starts at 2,1,0 with a total of 3. A first vote for option 2 gives 2,1,1 and 4;
  // moving u1 from 0 to 1 gives 1,2,0 and leaves 3. Voting 1 and then 2 passes through 2,2,0 to
  // 2,1,1, so a local vote has to be remembered as well as counted.
  void aVoteCountsOncePerUser() {
    QFETCH(QString, voters);
    QFETCH(QString, votes);
    QFETCH(QString, expected);
    Harness h;
    h.fake.enqueue(page({pollMessage(Json::parse(voters.toStdString()))}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    // The service sent the options as plain strings, so their ids are their positions as text: "2"
    // is Later.
    for (const QString& option : votes.split(u',')) n.votePollLocal(QStringLiteral("p1"), option, QStringLiteral("u1"));
    QCOMPARE(pollText(n.state().messages.first()), expected);
  }

  void aReactionTogglesTheUser() {
    Harness h;
    Json m = message("a", 100);
    m["reactions"] = Json{{"👍", Json::array({"u2"})}};
    h.fake.enqueue(page({m}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    // Reads the state afresh on each call, giving the emojis in their order with the users of
    // each.
    const auto reactions = [&] {
      QStringList parts;
      for (const Reaction& r : n.state().messages.first().reactions) parts << r.emoji + u'=' + r.userIds.join(u',');
      return parts.join(u';');
    };
    n.toggleReactionLocal(QStringLiteral("a"), QStringLiteral("❤️"), QStringLiteral("u1"));
    QCOMPARE(reactions(), QStringLiteral("👍=u2;❤️=u1"));
    n.toggleReactionLocal(QStringLiteral("a"), QStringLiteral("👍"), QStringLiteral("u1"));
    QCOMPARE(reactions(), QStringLiteral("👍=u2,u1;❤️=u1"));
    // u1 was alone on the heart, so that entry goes altogether, while the thumb stays with u2.
    n.toggleReactionLocal(QStringLiteral("a"), QStringLiteral("❤️"), QStringLiteral("u1"));
    n.toggleReactionLocal(QStringLiteral("a"), QStringLiteral("👍"), QStringLiteral("u1"));
    QCOMPARE(reactions(), QStringLiteral("👍=u2"));
    n.toggleReactionLocal(QStringLiteral("a"), QStringLiteral("👍"), QStringLiteral("u2"));
    QCOMPARE(reactions(), QString());  // the last user takes the emoji with them
  }

  void theAccountsKeepWhatWasShownThroughAFailure() {
    Harness h;
    h.fake.enqueue(FakeHttpService::json(500, Json{{"error", "down"}}));
    h.fake.enqueue(FakeHttpService::json(
        200, Json{{"accounts", Json::array({Json{{"accountType", "savings"}, {"balance", 12.5}},
                                            Json{{"accountType", "income"}, {"isActive", false}}})}}));
    h.fake.enqueue(FakeHttpService::json(503, Json{{"error", "busy"}}));
    // The subscription is held to the end of the test so that the notifier and what it has shown
    // last across the three fetches.
    auto sub = h.container->listen(
        groupAccountsProvider(QStringLiteral("g1")), [](auto&) {}, false);
    auto& accounts = h.container->read(groupAccountsProvider(QStringLiteral("g1")));
    QTRY_COMPARE(accounts.state().phase, GroupAccountsState::Phase::Error);
    QCOMPARE(friendlyError(accounts.state().error), QStringLiteral("Failed to load group accounts (500)"));
    QCoro::waitFor(accounts.fetch());
    QVERIFY(accounts.state().hasData());
    // Two accounts were sent; the one with isActive false is left out.
    QCOMPARE(accounts.state().accounts.size(), 1);
    // This fetch gets the 503. The savings account and its balance must stay, and the phase must
    // not fall back to Error.
    QCoro::waitFor(accounts.fetch());
    QVERIFY(accounts.state().hasData());
    QCOMPARE(accounts.state().accounts.first().balance, 12.5);
    QCOMPARE(h.requests().first().path, QByteArray("/groups/g1/accounts"));

    auto none = h.container->listen(
        groupAccountsProvider(QString()), [](auto&) {}, false);
    auto& empty = h.container->read(groupAccountsProvider(QString()));
    QCoro::waitFor(empty.fetch());
    // Unlike a conversation, the accounts of an empty id stay in Loading instead of showing an
    // empty list. The request count stays at the three made for g1.
    QVERIFY(empty.state().phase == GroupAccountsState::Phase::Loading);
    QCOMPARE(h.requests().size(), 3);
  }
};

VARNOK_TEST_MAIN(ChatMessagesNotifierTest)
#include "chat_messages_notifier_test.moc"

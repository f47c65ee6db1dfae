// The user's chat actions against a scripted service: a send shown at once and settled
// by the answer, a send the service never took kept as not sent (through fetches) until
// it is sent again, what a reply quotes, and votes and reactions on the wire.
#include "core/utils/friendly_error.h"
#include "features/chat/chat_harness.h"
#include "support/test_main.h"

using namespace chattest;

namespace {

// Plays the user's actions through ChatNotifier, then checks what the conversation's notifier
// shows and what reached the fake service. A send puts a local message in the list, posts it and,
// once it is stored, fetches the page again; a failed one stays as NotSent until resend posts it
// under the same Idempotency-Key. Answers are used in the order of the requests, so the post's
// answer is queued before the page that follows it. The conversation has to be loaded before they
// are queued, or its first fetch would take one of them. Held answers keep a request open while a
// test looks at the state in between.
BusinessGroup group() {
  BusinessGroup g;
  g.id = QStringLiteral("g1");
  g.name = QStringLiteral("Mama Njeri Shop");
  g.isGroup = true;
  return g;
}

// The conversation shown with one message of another member's.
ChatMessagesNotifier& shownConversation(Harness& h) {
  // Uses up one request and one answer, so in the tests built on this the first request is this
  // page and the action's own come after it.
  h.fake.enqueue(page({message("a", 100)}));
  auto& n = h.conversation();
  // A QTRY macro returns without a value when it fails, which a function returning a reference
  // cannot do; hence the explicit wait and qFatal.
  if (!QTest::qWaitFor([&] { return n.state().hasData(); })) qFatal("the conversation did not load");
  return n;
}

}  // namespace

class ChatNotifierTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aSentTextShowsAtOnceAndTheStoredMessageReplacesIt() {
    Harness h;
    auto& n = shownConversation(h);
    Json stored = message("s1", 500, "Hello team", "u1");
    // Held, so that the state between the post and its answer can be looked at for as long as
    // needed.
    h.fake.enqueue(FakeHttpService::json(201, stored).held());
    h.fake.enqueue(page({message("a", 100), stored}));

    // The call runs until it first has to wait, so the message is in the list before any event is
    // handled. The blanks around the text are dropped both here and in the post.
    auto send = h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("  Hello team \n"));
    QCOMPARE(n.state().messages.size(), 2);
    // A reference into the shown list, good only until the list changes; it is not used once the
    // answer is released.
    const ChatMessage& shown = n.state().messages.last();
    QVERIFY(shown.isOptimistic());
    QCOMPARE(shown.message, QStringLiteral("Hello team"));
    QCOMPARE(shown.senderID, QStringLiteral("u1"));
    QCOMPARE(shown.senderName, QStringLiteral("Jane"));
    QVERIFY(shown.isGroup);
    QCOMPARE(n.state().delivery(shown.id), Delivery::Sending);
    QCOMPARE(h.chat().state().phase, ChatActionState::Phase::Loading);

    QTRY_COMPARE(h.fake.heldCount(), 1);
    // The post carries the text alone: the sender and the time shown locally are not sent.
    QCOMPARE(h.requests().last().json().dump(), std::string(R"({"message":"Hello team"})"));
    QVERIFY(h.fake.release());
    QCoro::waitFor(std::move(send));
    // s1 stands in place of the local message; two entries and not three show that the local one
    // went.
    QCOMPARE(ids(n.state()), QStringList({"a", "s1"}));
    QVERIFY(n.state().unconfirmed.isEmpty());
    QCOMPARE(h.chat().state().phase, ChatActionState::Phase::Done);
    QCOMPARE(h.requests().size(), 3);  // the first page, the post, the page again
  }

  // Until the page that follows the send has come, a fetch that began before the
  // service's answer may lack the message: it must not vanish meanwhile.
  void aConfirmedMessageOutlivesAFetchThatBeganBeforeTheAnswer() {
    Harness h;
    auto& n = shownConversation(h);
    // Taken by the fetch started below, so this page stands for the conversation as it was before
    // the send.
    h.fake.enqueue(page({message("a", 100)}).held());  // a poll's full page, old
    h.fake.enqueue(FakeHttpService::json(201, message("s1", 500, "Hi", "u1")));
    auto poll = n.fetchInitialPage();
    // The fetch must reach the service first, or the post would be given the held page as its
    // answer.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    QCoro::waitFor(h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("Hi")));  // its fetch is skipped
    QCOMPARE(ids(n.state()), QStringList({"a", "s1"}));
    QVERIFY(h.fake.release());
    QCoro::waitFor(std::move(poll));
    // The old page has come and lacks s1, yet s1 stays, because no page begun after the send has
    // arrived to settle it.
    QCOMPARE(ids(n.state()), QStringList({"a", "s1"}));
  }

  void aSendTheServiceNeverTookStaysAsNotSent_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("noConnection");
    const auto down = FakeHttpService::json(500, Json{{"error", "down"}});
    QTest::newRow("500") << down << false << false;
    QTest::newRow("400") << FakeHttpService::json(400, Json{{"error", "too long"}}) << false << false;
    // A 200 does not count as stored; the send needs a 201.
    QTest::newRow("200 is not 201") << FakeHttpService::json(200, Json::object()) << false << false;
    QTest::newRow("no answer in time") << FakeHttpService::json(201, Json::object(), 3000) << false << false;
    // The answer in this row is queued but never asked for, since the port is closed before the
    // send.
    QTest::newRow("no connection") << down << false << true;
    QTest::newRow("an image, 500") << down << true << false;
    QTest::newRow("an image, no connection") << down << true << true;
  }
  void aSendTheServiceNeverTookStaysAsNotSent() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(bool, image);
    QFETCH(bool, noConnection);
    // The row whose answer comes after the limit has a short one: 400 ms against 3 s.
    const bool late = QByteArrayView(QTest::currentDataTag()) == "no answer in time";
    Harness h(true, {}, late ? 400ms : 10000ms);
    auto& n = shownConversation(h);
    h.fake.enqueue(answer);
    // Closed after the conversation has loaded, so the send is the first thing to meet the missing
    // connection.
    if (noConnection) h.fake.closePort();
    if (image) {
      QCoro::waitFor(h.chat().sendImageMessage(QStringLiteral("Shelves"), QStringLiteral("g1"),
                                               QStringLiteral("http://x/photos/a.png")));
    } else {
      QCoro::waitFor(h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("Are we open?")));
    }
    QCOMPARE(n.state().messages.size(), 2);
    const QString local = n.state().messages.last().id;
    QCOMPARE(n.state().delivery(local), Delivery::NotSent);
    QCOMPARE(h.chat().state().phase, ChatActionState::Phase::Error);
    // Without a connection no post reached the service, and there is no header to read.
    const QByteArray key = noConnection ? QByteArray() : h.requests().last().header("Idempotency-Key");
    QVERIFY(noConnection || key.size() >= 32);
    QCOMPARE(h.chat().state().error,
             image ? QStringLiteral("Failed to send image") : QStringLiteral("Failed to send message"));
    if (image) {
      QVERIFY(n.state().messages.last().isImageShared);
      QCOMPARE(n.state().messages.last().caption, QStringLiteral("Shelves"));
    }
    // The port stays closed, so the fetches and the second send below cannot be played in these
    // rows.
    if (noConnection) return;

    // Fetches come and go; the message and its text stay, not sent.
    h.fake.enqueue(page({message("a", 100), message("b", 200)}));
    QCoro::waitFor(n.fetchInitialPage());
    // The page does not know the local message, which must be kept beside what the page brings.
    QCOMPARE(ids(n.state()), QStringList({"a", "b", local}));
    QCOMPARE(n.state().delivery(local), Delivery::NotSent);

    // Sent again, as it was; now it is taken.
    Json stored = message("s1", 900, image ? "" : "Are we open?", "u1");
    h.fake.enqueue(FakeHttpService::json(201, stored));
    h.fake.enqueue(page({message("a", 100), message("b", 200), stored}));
    QCoro::waitFor(h.chat().resend(QStringLiteral("g1"), local));
    // A send that is taken fetches the page afterwards, so the post is the last request but one.
    const Json resent = h.requests().at(h.requests().size() - 2).json();
    // The same key lets a service that did store the first post recognise the second as a repeat
    // instead of storing the message twice.
    QCOMPARE(h.requests().at(h.requests().size() - 2).header("Idempotency-Key"), key);  // the same post
    // The whole image post is rebuilt, caption included, so the failed message has to keep more
    // than its text.
    if (image) {
      QCOMPARE(
          resent.dump(),
          Json({{"type", "image"}, {"image", "http://x/photos/a.png"}, {"caption", "Shelves"}, {"isImageShared", true}})
              .dump());
    } else {
      QCOMPARE(resent.dump(), std::string(R"({"message":"Are we open?"})"));
    }
    QCOMPARE(ids(n.state()), QStringList({"a", "b", "s1"}));
    QVERIFY(n.state().unconfirmed.isEmpty());
    QCOMPARE(h.chat().state().phase, ChatActionState::Phase::Done);
  }

  // The post outlives the conversation's screen: it settles among the messages kept for
  // the run, and the conversation opened again shows it as it stands.
  void aSendUnderWayWhenTheConversationGoesStillSettles_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("refused") << 500;
    QTest::newRow("stored") << 201;
  }
  void aSendUnderWayWhenTheConversationGoesStillSettles() {
    QFETCH(int, status);
    Harness h;
    h.fake.enqueue(page({message("a", 100)}));
    // Subscribes by itself, as the subscription made by Harness::conversation would keep the
    // notifier alive past the cancel below.
    auto watching = h.container->listen(
        chatMessagesProvider(QStringLiteral("g1")), [](auto&) {}, false);
    QTRY_VERIFY(h.container->read(chatMessagesProvider(QStringLiteral("g1"))).state().hasData());
    const Json stored = message("s1", 500, "See you at six", "u1");
    h.fake.enqueue(FakeHttpService::json(status, status == 201 ? stored : Json{{"error", "down"}}).held());
    auto send = h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("See you at six"));
    // The post must be at the service before the conversation goes, so that the answer finds no
    // notifier to report to.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    watching.cancel();
    h.container->flush();
    QVERIFY(!h.container->exists(chatMessagesProvider(QStringLiteral("g1"))));
    QVERIFY(h.fake.release());
    // The send still runs to its end with the conversation disposed, so it must not rely on that
    // notifier being there.
    QCoro::waitFor(std::move(send));

    if (status == 201) {
      h.fake.enqueue(page({message("a", 100), stored}));
      auto& again = h.conversation();
      QTRY_VERIFY(again.state().hasData());
      QCOMPARE(ids(again.state()), QStringList({"a", "s1"}));
      // The send was settled while nothing was shown: the reopened conversation has s1 once and no
      // local copy beside it.
      QVERIFY(again.state().unconfirmed.isEmpty());
      return;
    }
    QCOMPARE(h.chat().state().phase, ChatActionState::Phase::Error);
    // A refused post is not followed by a fetch, so it is the last request here; reopening the
    // conversation below adds another.
    const QByteArray key = h.requests().last().header("Idempotency-Key");
    h.fake.enqueue(page({message("a", 100)}));
    auto& again = h.conversation();
    QTRY_VERIFY(again.state().hasData());
    QCOMPARE(again.state().messages.size(), 2);
    // A copy, because the resend below changes the list this message comes from while its id is
    // still needed.
    const ChatMessage kept = again.state().messages.last();
    QCOMPARE(kept.message, QStringLiteral("See you at six"));
    QCOMPARE(again.state().delivery(kept.id), Delivery::NotSent);

    h.fake.enqueue(FakeHttpService::json(201, stored));
    h.fake.enqueue(page({message("a", 100), stored}));
    QCoro::waitFor(h.chat().resend(QStringLiteral("g1"), kept.id));
    // The key outlived the first notifier along with the message, so the second post still counts
    // as the same one.
    QCOMPARE(h.requests().at(h.requests().size() - 2).header("Idempotency-Key"), key);
    QCOMPARE(ids(again.state()), QStringList({"a", "s1"}));
    QVERIFY(again.state().unconfirmed.isEmpty());
  }

  // The answer came too late, yet the service stored the message: the page that brings
  // it shows it in the place of the one not sent, not beside it. An older message of the
  // user's that says the same is another one.
  void theStoredCopyOfAPostWhoseAnswerWasLostTakesItsPlace() {
    Harness h(true, {}, 400ms);
    auto& n = shownConversation(h);
    // The answer takes 3 s against a limit of 400 ms, so the client gives up although the service
    // would have said 201.
    h.fake.enqueue(FakeHttpService::json(201, Json::object(), 3000));
    QCoro::waitFor(h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("Are we open?")));
    const QString local = n.state().messages.last().id;
    QCOMPARE(n.state().delivery(local), Delivery::NotSent);

    // Both old and s1 have the text and the sender of the unsent message. It must be paired with
    // s1, leaving three entries: four would mean it was still shown, two that old was taken for
    // it.
    h.fake.enqueue(page({message("old", 50, "Are we open?", "u1"), message("a", 100),
                         message("s1", 900, "Are we open?", "u1")}));
    QCoro::waitFor(n.fetchInitialPage());
    QCOMPARE(ids(n.state()), QStringList({"old", "a", "s1"}));
    QVERIFY(n.state().unconfirmed.isEmpty());
    // A full page without s1. It drops s1 from the list, and the local message must not come back
    // to fill the gap.
    h.fake.enqueue(page({message("old", 50, "Are we open?", "u1"), message("a", 100)}));
    QCoro::waitFor(n.fetchInitialPage());
    QCOMPARE(ids(n.state()), QStringList({"old", "a"}));  // taken as sent: not shown again
  }

  void aReplyQuotesWhatItRepliesTo_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("quote");
    // The picture has a text as well, yet the quote is "Photo": the kind of message goes before
    // its text. A text is quoted as it is, and money by its amount as written.
    QTest::newRow("a picture") << R"({"id": "t", "senderName": "Mary", "isImageShared": true, "message": "x"})"
                               << "Photo";
    QTest::newRow("a voice note") << R"({"id": "t", "senderName": "Mary", "isVoiceNote": true})"
                                  << "Voice note";
    QTest::newRow("money") << R"({"id": "t", "senderName": "Mary", "isMoneyShared": true, "money": "2,500"})"
                           << "2,500";
    QTest::newRow("a text") << R"({"id": "t", "senderName": "Mary", "message": "See you"})"
                            << "See you";
  }
  void aReplyQuotesWhatItRepliesTo() {
    QFETCH(QString, target);
    QFETCH(QString, quote);
    Harness h;
    auto& n = shownConversation(h);
    // With the post refused, no page follows to be queued, and the local reply stays last in the
    // list, where its quote can be read.
    h.fake.enqueue(FakeHttpService::json(500, Json::object()));
    // The message replied to is not in the conversation; the quote comes from the object passed
    // in.
    const ChatMessage replied = ChatMessage::fromJson(Json::parse(target.toStdString()));
    QCoro::waitFor(h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("Yes"), replied));
    const Json body = h.requests().last().json();
    QVERIFY(body["replyToMessageId"] == Json("t"));
    QVERIFY(body["replyToSenderName"] == Json("Mary"));
    QCOMPARE(json::toQString(body["replyToText"]), quote);
    // The shown reply and the post must quote alike, or the quote would change when the stored
    // message takes over.
    QCOMPARE(n.state().messages.last().replyToText, quote);
  }

  void aBlankTextOrNoUserSendsNothing() {
    Harness h;
    auto& n = shownConversation(h);
    QCoro::waitFor(h.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral(" \n\t ")));
    QCOMPARE(n.state().messages.size(), 1);
    // The one request is the page that loaded the conversation; a text of blanks alone neither
    // posts nor shows anything.
    QCOMPARE(h.requests().size(), 1);

    // Without a sign-in, requests() skips nothing and the page is again the one request. This
    // harness points the environment at its own fake, so h is left alone from here on.
    Harness nobody(false);
    auto& other = shownConversation(nobody);
    QCoro::waitFor(nobody.chat().sendMessage(QStringLiteral("g1"), group(), QStringLiteral("Hi")));
    QCoro::waitFor(nobody.chat().sendImageMessage({}, QStringLiteral("g1"), QStringLiteral("http://x/p.png")));
    QCOMPARE(other.state().messages.size(), 1);
    QCOMPARE(nobody.requests().size(), 1);
  }

  void votesAndReactionsShowAtOnceAndGoToTheService() {
    Harness h;
    Json poll = message("p1", 100);
    poll["isPoll"] = true;
    // The poll comes without counts or voters, so they start from nothing and the vote below makes
    // the first count 1.
    poll["poll"] = Json{{"options", Json::array({"Yes", "No"})}};
    h.fake.enqueue(page({poll}));
    auto& n = h.conversation();
    QTRY_VERIFY(n.state().hasData());
    h.fake.enqueue(FakeHttpService::json(500, Json::object()).held());  // not examined
    h.fake.enqueue(FakeHttpService::json(200, Json::object()));

    auto vote = h.chat().votePoll(QStringLiteral("g1"), QStringLiteral("p1"), QStringLiteral("1"));
    // Read before the answer is released: the vote shows without waiting for the service. Option
    // "1" is the second one, No.
    QCOMPARE(n.state().messages.first().pollModel->options.at(1).votes, 1);
    QCOMPARE(n.state().messages.first().pollModel->votedOption(QStringLiteral("u1")), QStringLiteral("1"));
    QTRY_COMPARE(h.fake.heldCount(), 1);
    h.fake.release();
    QCoro::waitFor(std::move(vote));
    // The emoji comes before the message id here, the reverse of the order in toggleReactionLocal.
    // All four are strings, so swapping them still compiles.
    QCoro::waitFor(
        h.chat().reactToMessage(QStringLiteral("g1"), QStringLiteral("😂"), QStringLiteral("p1"), QStringLiteral("u1")));
    QCOMPARE(n.state().messages.first().reactedBy(QStringLiteral("😂")), QStringList{QStringLiteral("u1")});

    const auto requests = h.requests();
    // Request 0 is the page that loaded the conversation; the vote is 1 and the reaction 2, in the
    // order they were awaited.
    QCOMPARE(requests.at(1).method, QByteArray("POST"));
    QCOMPARE(requests.at(1).path, QByteArray("/groups/g1/messages/p1/poll/vote"));
    QCOMPARE(requests.at(1).json().dump(), std::string(R"({"optionId":"1"})"));
    QCOMPARE(requests.at(2).method, QByteArray("PUT"));
    QCOMPARE(requests.at(2).path, QByteArray("/groups/g1/messages/p1/react"));
    QCOMPARE(json::toQString(requests.at(2).json()["emoji"]), QStringLiteral("😂"));
    // The post asks for a toggle and does not say whether the user is being added or removed.
    QVERIFY(requests.at(2).json()["action"] == Json("toggle"));
    QCOMPARE(h.chat().state().phase, ChatActionState::Phase::Done);
  }
};

VARNOK_TEST_MAIN(ChatNotifierTest)
#include "chat_notifier_test.moc"

// Reading chat messages, polls and group accounts from the service: what each key
// gives, which wrong kinds fail the whole answer, both poll shapes, and what is written
// back.
#include "core/services/api_errors.h"
#include "data/models/chat_message.h"
#include "data/models/group_account.h"
#include "features/chat/services/chat_api.h"
#include "features/groups/services/group_accounts_api.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// Comparing the compact text also checks the order of the keys, and a failing test prints both
// sides in full.
QString dumped(const Json& j) { return QString::fromStdString(j.dump()); }

// One part per emoji, as emoji=id,id, with parts joined by semicolons in the order they are
// stored. An emoji without users shows as "😮=".
QString reactionsText(const Reactions& reactions) {
  QStringList parts;
  for (const Reaction& r : reactions) parts << r.emoji + u'=' + r.userIds.join(u',');
  return parts.join(u';');
}

// One part per option, as id:text:votes. An empty text leaves two colons together, as in "m::0".
QString optionsText(const PollModel& poll) {
  QStringList parts;
  for (const PollOption& o : poll.options) parts << o.id + u':' + o.text + u':' + QString::number(o.votes);
  return parts.join(u';');
}

}  // namespace

// Runs the readers on JSON built or parsed in place, so no request is made. ChatApi and
// GroupAccountsApi are called through their reading functions alone, without an instance.
class ChatMessageTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A missing text is empty, a missing flag is false and a missing number is 0. The poll and the
  // loan request are unset instead, so they must be tested before they are dereferenced.
  void anEmptyObjectGivesTheMissingValues() {
    const ChatMessage m = ChatMessage::fromJson(Json::object());
    QVERIFY(m.id.isEmpty() && m.message.isEmpty() && m.voiceNoteUrl.isEmpty() && m.replyToText.isEmpty());
    QVERIFY(!m.isMoneyShared && !m.isPoll && !m.isLoanRequest && !m.isReviewRequest);
    QCOMPARE(m.timestamp, 0);
    QCOMPARE(m.voiceNoteDuration, 0);
    QCOMPARE(m.memberWithdrawalAmount, 0.0);
    QVERIFY(m.reactions.isEmpty());
    QVERIFY(!m.pollModel);
    QVERIFY(!m.loanRequestModel);
  }

  void everyKeyIsReadUnderItsOwnName() {
    const Json j{{"id", "m1"},
                 {"chatID", "g1"},
                 {"senderID", "u1"},
                 {"senderName", "Grace"},
                 {"receiverName", "Peter"},
                 {"message", "Float"},
                 {"money", "2,500"},
                 {"whoShared", "Demo"},
                 {"isMoneyShared", true},
                 {"voiceNoteDuration", 65},
                 {"timestamp", 1709277300000.9},
                 {"loanRequestModel", Json{{"amount", 20000}}},
                 {"memberWithdrawalAmount", 5000},
                 {"memberAccountTransactionAmount", 1500.5},
                 {"requestedGuarantorId", "u2"},
                 {"actionStatus", "approved"},
                 {"replyToMessageId", "m0"},
                 {"replyToSenderName", "Peter"},
                 {"replyToText", "Photo"}};
    const ChatMessage m = ChatMessage::fromJson(j);
    QCOMPARE(m.chatID, QStringLiteral("g1"));
    QCOMPARE(m.receiverName, QStringLiteral("Peter"));
    // The amount is display text and keeps its comma; it is not turned into a number.
    QCOMPARE(m.money, QStringLiteral("2,500"));
    QVERIFY(m.isMoneyShared);
    QCOMPARE(m.voiceNoteDuration, 65);
    QCOMPARE(m.timestamp, 1709277300000);  // the fraction is cut off
    // The loan request is kept as JSON and comes out with the content it arrived with.
    QCOMPARE(dumped(*m.loanRequestModel), QStringLiteral(R"({"amount":20000})"));
    // A whole number is accepted where a decimal is stored, so 5000 reads as 5000.0.
    QCOMPARE(m.memberWithdrawalAmount, 5000.0);
    QCOMPARE(m.memberAccountTransactionAmount, 1500.5);
    QCOMPARE(m.requestedGuarantorId, QStringLiteral("u2"));
    QCOMPARE(m.actionStatus, QStringLiteral("approved"));
    QCOMPARE(m.replyToText, QStringLiteral("Photo"));
    // The time stamp counts milliseconds since the epoch, not seconds.
    QCOMPARE(m.dateTime(), QDateTime::fromMSecsSinceEpoch(1709277300000));
  }

  // Numbers, flags and texts are not converted into one another. The last four rows place the
  // fault inside a poll, to show that an error deep in one message reaches the caller as well.
  void aWrongKindFailsTheWholeAnswer_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("id as a number") << R"({"id": 7})";
    QTest::newRow("timestamp as text") << R"({"timestamp": "1709277300000"})";
    QTest::newRow("flag as text") << R"({"isPoll": "true"})";
    QTest::newRow("amount as text") << R"({"memberWithdrawalAmount": "5000"})";
    QTest::newRow("duration as a flag") << R"({"voiceNoteDuration": true})";
    QTest::newRow("options not a list") << R"({"pollModel": {"options": {"a": 1}}})";
    QTest::newRow("option text as a number") << R"({"pollModel": {"options": [{"id": "a", "text": 3}]}})";
    // The counts sit two levels down, under votes.votes, keyed by option index. A text is refused
    // there, although a null count is read as 0.
    QTest::newRow("vote count as text") << R"({"poll": {"options": ["Yes"], "votes": {"votes": {"0": "3"}}}})";
    QTest::newRow("question as a number") << R"({"poll": {"question": 1, "options": []}})";
  }
  void aWrongKindFailsTheWholeAnswer() {
    QFETCH(QString, body);
    Json message = Json::parse(body.toStdString());
    // Adds the id "m2" to bodies that have none. The row with the numeric id keeps its 7, since
    // value returns the stored entry when the key exists.
    message["id"] = message.value("id", Json("m2"));
    // The faulty message follows a good one, so the test shows that the good one is not returned
    // on its own.
    const Json answer{{"messages", Json::array({Json{{"id", "m1"}, {"message", "fine"}}, message})}};
    QVERIFY_THROWS_EXCEPTION(TypeError, (void)ChatApi::readMessages(answer));
  }

  // Absent and null both mean an empty listing. Anything else that is not a list of objects fails,
  // and for those rows the count column is not looked at.
  void theListingIsReadInTheServicesOrder_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("fails");
    QTest::newRow("absent") << R"({})" << 0 << false;
    QTest::newRow("null") << R"({"messages": null})" << 0 << false;
    // "b" has the later time stamp and comes first. Sorting by ascending time would put "a" first,
    // so this row fails if the reader starts to reorder.
    QTest::newRow("two") << R"({"messages": [{"id": "b", "timestamp": 2}, {"id": "a", "timestamp": 1}]})" << 2 << false;
    QTest::newRow("an element that is no object") << R"({"messages": [{"id": "a"}, 3]})" << 0 << true;
    QTest::newRow("no list") << R"({"messages": {"id": "a"}})" << 0 << true;
    QTest::newRow("no object") << R"([])" << 0 << true;
  }
  void theListingIsReadInTheServicesOrder() {
    QFETCH(QString, body);
    QFETCH(int, count);
    QFETCH(bool, fails);
    const Json j = Json::parse(body.toStdString());
    // A failing row ends here, because there is no list to compare.
    if (fails) {
      QVERIFY_THROWS_EXCEPTION(TypeError, (void)ChatApi::readMessages(j));
      return;
    }
    const QList<ChatMessage> list = ChatApi::readMessages(j);
    QCOMPARE(list.size(), count);
    if (count == 2) QCOMPARE(list.first().id, QStringLiteral("b"));
  }

  // Reactions are read leniently: an entry that is no list is dropped and a value that is no map
  // gives none, so neither costs the user the whole answer.
  void reactionsKeepListsAndDropTheRest_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // The number 2 becomes the user id "2", while the second emoji is dropped because its value is
    // a text and not a list.
    QTest::newRow("a list with a number, then a text")
        << R"({"reactions": {"👍": ["u1", 2], "❤️": "u3"}})" << QStringLiteral("👍=u1,2");
    // 😂 is U+1F602 and 👍 is U+1F44D, so a map sorted by key would swap them. The expected text
    // therefore also checks that the order of arrival is kept.
    QTest::newRow("the service's order") << R"({"reactions": {"😂": ["u2"], "👍": ["u1", "u2"]}})"
                                         << QStringLiteral("😂=u2;👍=u1,u2");
    QTest::newRow("an empty list stays") << R"({"reactions": {"😮": []}})" << QStringLiteral("😮=");
    QTest::newRow("not a map") << R"({"reactions": ["👍"]})" << QString();
    QTest::newRow("null") << R"({"reactions": null})" << QString();
  }
  void reactionsKeepListsAndDropTheRest() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(reactionsText(ChatMessage::fromJson(Json::parse(body.toStdString())).reactions), expected);
  }

  // A poll comes with its options either as plain texts or as objects. Texts take their index as
  // id and get their counts from votes.votes, and the total is the sum of those counts. Objects
  // bring their own id and votes, and the total is taken from totalVotes.
  void thePollIsReadInEitherShape_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("hasPoll");
    QTest::addColumn<QString>("options");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("u1Chose");
    // "Yes" is option 0 with 3 votes and "No" is option 1 without an entry, so it has 0. The total
    // is 3 + 0 = 3 and the 99 is ignored. The voter's choice arrives as the number 0 and becomes
    // the id "0".
    QTest::newRow("texts with votes and voters")
        << R"({"poll": {"question": "Open?", "options": ["Yes", "No"], "totalVotes": 99,
               "votes": {"votes": {"0": 3}, "voters": {"u1": 0}}}})"
        << true << QStringLiteral("0:Yes:3;1:No:0") << qint64(3) << QStringLiteral("0");
    // The option 5 becomes the text "5". A null count reads as 0 and 2.7 is cut to 2, so the total
    // is 0 + 2 = 2.
    QTest::newRow("texts with a null count and a non-text option")
        << R"({"poll": {"options": ["Yes", 5], "votes": {"votes": {"0": null, "1": 2.7}}}})" << true
        << QStringLiteral("0:Yes:0;1:5:2") << qint64(2) << QString();
    // The total stays at the given 5 although the options add up to 2, since it is not recomputed
    // for this shape.
    QTest::newRow("objects")
        << R"({"pollModel": {"options": [{"id": "a", "text": "Yes", "votes": 2}], "totalVotes": 5}})" << true
        << QStringLiteral("a:Yes:2") << qint64(5) << QString();
    // The text "No" is dropped because it is no object. The voters are not read in this shape
    // either, so u1 has no choice even though the body names one.
    QTest::newRow("an object then a text is the object shape")
        << R"({"pollModel": {"options": [{"id": "a", "text": "Yes"}, "No"], "totalVotes": 4,
               "votes": {"voters": {"u1": "a"}}}})"
        << true << QStringLiteral("a:Yes:0") << qint64(4) << QString();
    // With no option to show the shape, the poll still exists and its total comes from totalVotes,
    // as it does for objects.
    QTest::newRow("an empty list") << R"({"poll": {"options": [], "totalVotes": 1}})" << true << QString() << qint64(1)
                                   << QString();
    QTest::newRow("pollModel over poll")
        << R"({"pollModel": {"options": [{"id": "m"}]}, "poll": {"options": [{"id": "p"}]}})" << true
        << QStringLiteral("m::0") << qint64(0) << QString();
    QTest::newRow("a null pollModel gives way to poll") << R"({"pollModel": null, "poll": {"options": [{"id": "p"}]}})"
                                                        << true << QStringLiteral("p::0") << qint64(0) << QString();
    // Only an absent or null pollModel lets poll be tried. A value of another kind settles the
    // matter as no poll and does not fail the message.
    QTest::newRow("a text pollModel is no poll, whatever poll holds")
        << R"({"pollModel": "x", "poll": {"options": [{"id": "p"}]}})" << false << QString() << qint64(0) << QString();
  }
  void thePollIsReadInEitherShape() {
    QFETCH(QString, body);
    QFETCH(bool, hasPoll);
    QFETCH(QString, options);
    QFETCH(qint64, total);
    QFETCH(QString, u1Chose);
    const ChatMessage m = ChatMessage::fromJson(Json::parse(body.toStdString()));
    QCOMPARE(m.pollModel.has_value(), hasPoll);
    // The remaining checks dereference the poll, so rows without one must stop here.
    if (!hasPoll) return;
    QCOMPARE(optionsText(*m.pollModel), options);
    QCOMPARE(m.pollModel->totalVotes, total);
    // A user who has not voted gives no value, which is mapped to the empty string that those rows
    // expect.
    QCOMPARE(m.pollModel->votedOption(QStringLiteral("u1")).value_or(QString()), u1Chose);
  }

  // isLoanRequest and actionStatus are set in the body but are not written, so a message that goes
  // through toJson loses them. Code that needs those fields has to keep the message itself.
  void toJsonWritesTheFirstTwentyKeysAndThePollOnly() {
    const Json j = Json::parse(R"({"id": "m1", "timestamp": 5, "isLoanRequest": true, "actionStatus": "done",
        "reactions": {"👍": ["u1"]}, "poll": {"question": "Q", "options": ["Yes"],
        "votes": {"votes": {"0": 1}, "voters": {"u1": "0"}}}})");
    const Json out = ChatMessage::fromJson(j).toJson();
    QStringList keys;
    for (const auto& [key, value] : out.items()) keys << QString::fromStdString(key);
    QCOMPARE(keys.join(u','), QStringLiteral("id,chatID,senderID,senderName,receiverID,receiverName,message,image,"
                                             "caption,money,whoShared,isMoneyShared,isGroup,isImageShared,isPoll,"
                                             "isVoiceNote,voiceNoteUrl,voiceNoteDuration,timestamp,reactions,"
                                             "pollModel"));
    QCOMPARE(dumped(out["reactions"]), QStringLiteral(R"({"👍":["u1"]})"));
    // The text shape is written as objects, without its voters.
    QCOMPARE(dumped(out["pollModel"]),
             QStringLiteral(R"({"question":"Q","options":[{"id":"0","text":"Yes","votes":1}],"senderId":"",)"
                            R"("totalVotes":1})"));
    // And it reads back as the same poll, less the voters.
    const ChatMessage again = ChatMessage::fromJson(out);
    // The poll was written under pollModel with object options, so this time the id "0" is read
    // from the option and not derived from its index.
    QCOMPARE(optionsText(*again.pollModel), QStringLiteral("0:Yes:1"));
    QVERIFY(again.pollModel->voters.isEmpty());
  }

  void copyWithChangesOnlyThePollAndTheReactions() {
    ChatMessage m = ChatMessage::fromJson(Json::parse(R"({"id": "m1", "message": "hi", "isLoanRequest": true,
        "replyToText": "x", "reactions": {"👍": ["u1"]}, "poll": {"options": ["A"]}})"));
    const ChatMessage same = m.copyWith();
    // This compares only what toJson writes. The two checks below cover fields it leaves out,
    // which copyWith must carry over as well.
    QCOMPARE(dumped(same.toJson()), dumped(m.toJson()));
    QVERIFY(same.isLoanRequest);
    QCOMPARE(same.replyToText, QStringLiteral("x"));

    // A copy to edit, so that changing an option does not reach the poll inside m.
    PollModel poll = *m.pollModel;
    // The argument is the new vote count; the id and the text stay. Only the option is changed
    // here, and the poll's total is left as it was.
    poll.options[0] = poll.options[0].copyWith(4);
    const ChatMessage voted = m.copyWith(poll);
    QCOMPARE(voted.pollModel->options[0].votes, 4);
    QCOMPARE(reactionsText(voted.reactions), QStringLiteral("👍=u1"));
    // std::nullopt means keep the poll, while an empty Reactions is a real value and clears them.
    // Passing one for the other would keep what should go, or the reverse.
    const ChatMessage reacted = m.copyWith(std::nullopt, Reactions{});
    QVERIFY(reacted.reactions.isEmpty());
    // The copy starts from m and not from voted, so it has the old count of 0.
    QCOMPARE(reacted.pollModel->options[0].votes, 0);
    QCOMPARE(m.pollModel->options[0].votes, 0);  // the original is untouched
  }

  void accountsAreReadWithTheirDefaults_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");  // type:savings?:balance per account
    // A missing type is filled in as "savings", so the account counts as savings.
    QTest::newRow("no type is savings") << R"({"accounts": [{"balance": 12.5}]})" << QStringLiteral("savings:1:12.5");
    // The type is compared with its case: "Savings" is kept as written but does not count as
    // savings, hence the 0 in the middle.
    QTest::newRow("Savings is income") << R"({"accounts": [{"accountType": "Savings"}]})"
                                       << QStringLiteral("Savings:0:0");
    // Only an explicit false leaves an account out; the second one has no isActive key and counts
    // as active. A negative balance is kept.
    QTest::newRow("inactive ones are left out")
        << R"({"accounts": [{"isActive": false}, {"accountType": "income", "balance": -3}]})"
        << QStringLiteral("income:0:-3");
    // The number 4 is skipped, whereas the message listing fails on an element that is no object.
    QTest::newRow("an object and a number")
        << R"({"accounts": [{"accountId": "a"}, 4]})" << QStringLiteral("savings:1:0");
    QTest::newRow("no accounts key") << R"({})" << QString();
  }
  void accountsAreReadWithTheirDefaults() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QStringList parts;
    // isSavings is printed as 1 or 0, so "savings:1:12.5" reads as type, savings flag and balance.
    for (const GroupAccount& a : GroupAccountsApi::readActiveAccounts(Json::parse(body.toStdString())))
      parts << a.accountType + u':' + QString::number(a.isSavings()) + u':' + QString::number(a.balance);
    QCOMPARE(parts.join(u';'), expected);
  }

  // A field of the wrong kind inside an account is not skipped. The number 1 is no flag, so it
  // fails the fetch instead of counting as true.
  void anAccountOfTheWrongKindFailsTheFetch() {
    QVERIFY_THROWS_EXCEPTION(
        TypeError, (void)GroupAccountsApi::readActiveAccounts(Json::parse(R"({"accounts": [{"balance": "1"}]})")));
    QVERIFY_THROWS_EXCEPTION(
        TypeError, (void)GroupAccountsApi::readActiveAccounts(Json::parse(R"({"accounts": [{"isActive": 1}]})")));
    // The other fields take their defaults, and 17.9 is cut down to 17 rather than rounded to 18.
    // The written text shows isActive as true and the balance as a decimal, 0.0.
    const GroupAccount a = GroupAccount::fromJson(Json::parse(R"({"createdTimestamp": 17.9})"));
    QCOMPARE(a.createdTimestamp, 17);
    QCOMPARE(dumped(a.toJson()), QStringLiteral(R"({"accountId":"","groupId":"","accountNumber":"","accountType":)"
                                                R"("savings","balance":0.0,"createdTimestamp":17,"createdBy":"",)"
                                                R"("isActive":true})"));
  }
};

VARNOK_TEST_MAIN(ChatMessageTest)
#include "chat_message_test.moc"

// The service's chat over HTTP: the demo conversations, paging with "since" and
// "limit", what a send must carry and what the service sets itself, one vote per user,
// the reaction toggle, the accounts, and that only members reach any of it.
#include "core/services/api_service.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the compact JSON form, so expected strings have no spaces between tokens and a string
// value keeps its quotes: the text burst 4 comes out as "burst 4" with the quotation marks
// included.
QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// The smallest body a text send needs, for tests that care about the stored message and not about
// its fields.
Json text(const QString& message) { return Json{{"message", message.toStdString()}}; }

// Returns a pointer into the caller's list, or null when no message has the flag set. The list
// therefore has to be a named variable that outlives the pointer; a temporary would leave it
// dangling.
const Json* findFlag(const Json& list, const char* flag) {
  for (const Json& m : list)
    if (m.value(flag, false)) return &m;
  return nullptr;
}

}  // namespace

// Exercises the chat routes against one service that lives for the whole class. The tests send
// real requests through get() and post(), mostly as the demo user, and compare either the answer
// or a listing fetched afterwards. Messages, votes and reactions made by one test remain for the
// next, so tests on the seeded content come first and later ones find their own messages by id or
// by a text of their own.
class ChatRoutesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_demo;
  QString m_shop;
  QString m_savings;

  QString token(const QString& email) { return m_client->token(email); }
  // The query is appended as it stands, so it has to bring its own question mark. The answer is
  // returned whole, letting callers check a refusal's status as well as the messages.
  ServiceAnswer get(const QString& group, const QString& query = {},
                    const QString& email = ServiceFixture::demoEmail()) {
    return m_client->send("GET", "/groups/" + group + "/messages" + query, nullptr, token(email));
  }
  ServiceAnswer post(const QString& group, const Json& body, const QString& email = ServiceFixture::demoEmail()) {
    return m_client->send("POST", "/groups/" + group + "/messages", body, token(email));
  }
  // Looks the group up with m_demo, which has to be set before the call. No match gives an empty
  // string, which initTestCase() refuses.
  QString groupNamed(const QString& name) {
    const auto listing = m_client->send("GET", QStringLiteral("/groups"), nullptr, m_demo);
    for (const Json& g : listing.json["groups"])
      if (json::toQString(g["name"]) == name) return json::toQString(g["id"]);
    return {};
  }

 private Q_SLOTS:
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    // Fetched first, because both group lookups below send it as their token.
    m_demo = token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_demo);
    m_savings = groupNamed(ServiceFixture::savingsGroupName());
    QVERIFY(!m_shop.isEmpty() && !m_savings.isEmpty());
  }

  // Media players resume after a pause and seek with ranged requests.
  void aVoiceNoteIsServedInRanges_data() {
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    // Negative positions are used because the rows are made without knowing the file's size; the
    // test turns them into real offsets once it has read the whole file.
    QTest::addColumn<qint64>("first");  // from the end when negative
    QTest::addColumn<qint64>("last");   // -1 for the last byte
    QTest::newRow("no range") << QByteArray() << 200 << qint64(0) << qint64(-1);
    QTest::newRow("the first four bytes") << QByteArray("bytes=0-3") << 206 << qint64(0) << qint64(3);
    QTest::newRow("from byte 8 to the end") << QByteArray("bytes=8-") << 206 << qint64(8) << qint64(-1);
    QTest::newRow("the last four bytes") << QByteArray("bytes=-4") << 206 << qint64(-4) << qint64(-1);
    QTest::newRow("an end past the file") << QByteArray("bytes=8-99999999") << 206 << qint64(8) << qint64(-1);
    // The two positions are not used in this row, since the test returns after the 416 check.
    QTest::newRow("a start past the file") << QByteArray("bytes=99999999-") << 416 << qint64(0) << qint64(0);
    QTest::newRow("several ranges: the whole file") << QByteArray("bytes=0-1,4-5") << 200 << qint64(0) << qint64(-1);
    // A range the service does not serve as one part, be it a list or a unit other than bytes, is
    // answered as if the header were absent: status 200 and the whole file.
    QTest::newRow("another unit: the whole file") << QByteArray("items=0-3") << 200 << qint64(0) << qint64(-1);
  }
  void aVoiceNoteIsServedInRanges() {
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    // Kept in a local because voice points into it.
    const Json messages = get(m_shop).json["messages"];
    const Json* voice = findFlag(messages, "isVoiceNote");
    QVERIFY(voice);
    // The message holds a full address while send() takes a path, so the service's base address is
    // cut off the front.
    const QString path = json::toQString((*voice)["voiceNoteUrl"]).mid(m_service->baseUrl().size());
    // Fetched without a token, and used as the reference for the ranged answer below. The check
    // for RIFF makes sure that it is the audio and not an error body.
    const QByteArray whole = m_client->send("GET", path).raw;
    QVERIFY(whole.startsWith("RIFF"));
    const qint64 size = whole.size();
    ServiceClient::Headers headers;
    // An empty row value sends no Range header at all, rather than one with an empty value.
    if (!range.isEmpty()) headers.append({"Range", range});
    const auto answer = m_client->send("GET", path, nullptr, {}, headers);
    QCOMPARE(answer.status, status);
    const QByteArray total = QByteArray::number(size);
    if (status == 416) {
      // Nothing was served, so the header gives the full size alone, with a star in place of the
      // positions.
      QCOMPARE(answer.header("Content-Range"), "bytes */" + total);
      return;
    }
    QCOMPARE(answer.header("Accept-Ranges"), QByteArray("bytes"));
    // For a file of 100 bytes, the last four bytes (-4, -1) become 96 and 99, and "bytes=8-"
    // becomes 8 and 99. An end past the file is also expected to be cut to 99.
    if (first < 0) first += size;
    if (last < 0) last = size - 1;
    // Both ends are inclusive, hence the added one: 0 to 3 is four bytes.
    QCOMPARE(answer.raw, whole.mid(first, last - first + 1));
    if (status == 206)
      QCOMPARE(answer.header("Content-Range"),
               "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + total);
  }

  // Reads the seeded conversations before the tests below add messages and votes. The exact
  // counts, such as the four voters, hold for that untouched state.
  void theDemoConversationsHoldEveryKindOfMessage() {
    const Json shop = get(m_shop).json["messages"];
    const Json savings = get(m_savings).json["messages"];
    QVERIFY(shop.size() >= 10);
    // The kinds are spread over the two groups, so the flags are searched in both lists together.
    // A missing kind is named in the failure, as the flag is also the message of the check.
    Json all = shop;
    for (const Json& m : savings) all.push_back(m);
    for (const char* flag :
         {"isImageShared", "isMoneyShared", "isPoll", "isVoiceNote", "isLoanRequest", "isLoanApprovalRequest",
          "isMemberWithdrawalRequest", "isMemberAccountTransactionCard", "isAiAnalysis", "isAiReport",
          "isGuarantorInvitation", "isGuarantorNotification", "isExtensionRequest", "isReviewRequest"})
      QVERIFY2(findFlag(all, flag), flag);

    // Over several days, oldest first.
    const qint64 first = shop.front()["timestamp"].get<qint64>();
    // More than three days between the oldest and the newest message, in milliseconds:
    // 259,200,000.
    QVERIFY(shop.back()["timestamp"].get<qint64>() - first > 3LL * 24 * 3600 * 1000);
    for (size_t i = 1; i < shop.size(); ++i)
      QVERIFY(shop[i]["timestamp"].get<qint64>() > shop[i - 1]["timestamp"].get<qint64>());

    // A reply quotes its target; reactions name their users.
    bool reply = false, reactions = false;
    for (const Json& m : shop) {
      if (!m.value("replyToMessageId", std::string()).empty()) reply = !m.value("replyToText", std::string()).empty();
      // Read without a default, so this relies on the shop's messages carrying a reactions field
      // even when nobody has reacted.
      if (!m["reactions"].empty()) reactions = true;
    }
    QVERIFY(reply && reactions);

    // The poll says who chose what; the picture and the voice note are served.
    const Json& poll = *findFlag(shop, "isPoll");
    QCOMPARE(poll["pollModel"]["options"].size(), size_t(3));
    // Four voters match the seeded counts of 2, 1 and 1 that the voting test starts from.
    QCOMPARE(poll["pollModel"]["votes"]["voters"].size(), size_t(4));
    const auto picture = m_client->send(
        "GET", json::toQString((*findFlag(shop, "isImageShared"))["image"]).mid(m_service->baseUrl().size()));
    QCOMPARE(picture.status, 200);
    QVERIFY(picture.raw.startsWith("\x89PNG"));
    const Json& voice = *findFlag(shop, "isVoiceNote");
    const auto audio = m_client->send("GET", json::toQString(voice["voiceNoteUrl"]).mid(m_service->baseUrl().size()));
    QCOMPARE(audio.status, 200);
    // A WAVE file starts with RIFF and a four-byte size, so its format name stands at offset 8.
    QVERIFY(audio.raw.startsWith("RIFF") && audio.raw.mid(8, 4) == "WAVE");
    QVERIFY(voice["voiceNoteDuration"].get<qint64>() > 0);

    // The guarantor invitation is the demo owner's to decide, in a group it does not run.
    QCOMPARE(json::toQString((*findFlag(savings, "isGuarantorInvitation"))["requestedGuarantorId"]),
             m_client->userId(ServiceFixture::demoEmail()));
    QVERIFY(findFlag(shop, "isLoanApprovalRequest"));

    // Both groups have accounts; the demo owner has a direct conversation too.
    const auto accounts = m_client->send("GET", "/groups/" + m_savings + "/accounts", nullptr, m_demo);
    QCOMPARE(accounts.status, 200);
    QCOMPARE(accounts.json["accounts"].size(), size_t(2));
    QVERIFY(accounts.json["accounts"][0]["accountType"] == Json("savings"));
    bool direct = false;
    const Json groups = m_client->send("GET", QStringLiteral("/groups"), nullptr, m_demo).json["groups"];
    for (const Json& g : groups) {
      // Direct conversations appear in the same listing as the groups and are told apart by
      // isGroup; their messages are read through the same route.
      if (g["isGroup"] == false) direct = get(json::toQString(g["id"])).json["messages"].size() >= 2;
    }
    QVERIFY(direct);
  }

  // The limit cuts from different ends. Alone it keeps the newest messages, but with "since" it
  // keeps the first ones after that time, so a client can go on from the last timestamp it holds
  // without skipping any.
  void pagesAreTheNewestOrThoseAfterATime() {
    const QString group = m_savings;
    // The newest time before the test sends anything, so that what follows it is exactly the three
    // messages sent here.
    const qint64 before = get(group).json["messages"].back()["timestamp"].get<qint64>();
    QStringList sent;
    for (const char* t : {"one", "two", "three"})
      sent << json::toQString(post(group, text(QString::fromLatin1(t))).json["id"]);

    const Json newest = get(group, QStringLiteral("?limit=2&canonical=true")).json["messages"];
    QCOMPARE(newest.size(), size_t(2));
    // Of one, two and three the newest two are returned, still oldest first: two, then three.
    QCOMPARE(json::toQString(newest[0]["id"]), sent[1]);
    QCOMPARE(json::toQString(newest[1]["id"]), sent[2]);

    const Json after = get(group, QStringLiteral("?since=%1&limit=2").arg(before)).json["messages"];
    QCOMPARE(after.size(), size_t(2));
    // The same limit with "since" gives one and two; three would be on the next page.
    QCOMPARE(json::toQString(after[0]["id"]), sent[0]);
    QCOMPARE(json::toQString(after[1]["id"]), sent[1]);
    const qint64 last = get(group).json["messages"].back()["timestamp"].get<qint64>();
    // The time itself is excluded, so asking from the newest message on gives an empty page and
    // does not return that message again.
    QVERIFY(get(group, QStringLiteral("?since=%1").arg(last)).json["messages"].empty());

    // Values out of range and values that are not numbers are refused with 400, not replaced by a
    // default or a nearest valid limit.
    for (const char* query : {"?limit=0", "?limit=201", "?limit=ten", "?since=-1", "?since=soon"}) {
      const auto refused = get(group, QString::fromLatin1(query));
      QCOMPARE(refused.status, 400);
      QVERIFY(refused.json["error"].is_string() && refused.json["error"] == refused.json["message"]);
    }
  }

  void theServiceSetsWhoSentItAndWhen() {
    // The body claims another sender, time and id. The service has to ignore these claims rather
    // than refuse the send, and it trims the blanks around the text.
    const Json sent = post(m_shop, Json{{"message", "  Stock count at 5  "},
                                        {"senderID", "someone-else"},
                                        {"senderName", "Boss"},
                                        {"timestamp", 1},
                                        {"id", "mine"}})
                          .json;
    QCOMPARE(json::toQString(sent["message"]), QStringLiteral("Stock count at 5"));
    QCOMPARE(json::toQString(sent["senderID"]), m_client->userId(ServiceFixture::demoEmail()));
    QVERIFY(sent["senderName"] == Json("Demo Owner"));
    QCOMPARE(json::toQString(sent["chatID"]), m_shop);
    QVERIFY(sent["id"] != "mine");
    QVERIFY(sent["isGroup"] == Json(true));
    QVERIFY(sent["timestamp"].get<qint64>() > 1);

    // Sent in a burst, the timestamps still tell the order.
    qint64 previous = sent["timestamp"].get<qint64>();
    // Several of these posts can fall within one millisecond, yet each time must be greater than
    // the one before, since paging by "since" depends on it.
    for (int i = 0; i < 5; ++i) {
      const qint64 t = post(m_shop, text(QStringLiteral("burst %1").arg(i))).json["timestamp"].get<qint64>();
      QVERIFY(t > previous);
      previous = t;
    }
    const auto groups = m_client->send("GET", QStringLiteral("/groups"), nullptr, m_demo).json["groups"];
    for (const Json& g : groups)
      if (json::toQString(g["id"]) == m_shop) QCOMPARE(asText(g["lastMessage"]), QStringLiteral("\"burst 4\""));
  }

  // A post whose answer was lost is sent again with its Idempotency-Key: the repeat gets
  // the stored message back and stores nothing; another key is another message.
  void aPostSentAgainWithItsKeyIsStoredOnce() {
    // The text is the same in every call and just the key differs, so whether a message is new can
    // depend on the key alone.
    const auto send = [&](const QByteArray& key) {
      return m_client->send("POST", "/groups/" + m_shop + "/messages", text(QStringLiteral("Till closes at 9")), m_demo,
                            {{"Idempotency-Key", key}});
    };
    const auto first = send("post-1");
    QCOMPARE(first.status, 201);
    const auto again = send("post-1");
    // The repeat gets 201 like the first post, not 200 or 409, so a client needs no special case
    // for it.
    QCOMPARE(again.status, 201);
    QCOMPARE(again.raw, first.raw);
    int stored = 0;
    // Kept in a local so that the list outlives the call that fetched it while the loop runs. The
    // text is used in no other test, so the count covers this test's posts alone.
    const ServiceAnswer page = get(m_shop);
    for (const Json& m : page.json["messages"]) stored += m["message"] == "Till closes at 9" ? 1 : 0;
    QCOMPARE(stored, 1);
    const auto other = send("post-2");
    QCOMPARE(other.status, 201);
    QVERIFY(other.json["id"] != first.json["id"]);
  }

  // Pairs each body with its expected status. The bodies are text, not Json, so the address of the
  // running service can be filled in before they are parsed.
  void aSendMustCarryWhatItSays_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("no text") << R"({})" << 400;
    // In the raw string the backslash and n reach the JSON parser as an escape, so the message is
    // blanks around a real line break.
    QTest::newRow("blanks") << R"({"message": "  \n "})" << 400;
    QTest::newRow("text as a number") << R"({"message": 5})" << 400;
    // This row and the next mark the limit from both sides: 4000 characters are stored, one more
    // is refused.
    QTest::newRow("4000 characters") << QString(R"({"message": "%1"})").arg(QString(4000, u'a')) << 201;
    QTest::newRow("4001 characters") << QString(R"({"message": "%1"})").arg(QString(4001, u'a')) << 400;
    QTest::newRow("a reply to nothing") << R"({"message": "yes", "replyToMessageId": "nope"})" << 400;
    QTest::newRow("a picture from elsewhere")
        << "{\"type\": \"image\", \"image\": \"https://example.com/a.png\", \"isImageShared\": true}" << 400;
    // BASE is replaced by the service's own address in the test, so this picture is refused
    // because no such upload exists and not for a foreign address.
    QTest::newRow("a picture of ours that was never uploaded")
        << QString(R"({"type": "image", "image": "%1/photos/0123456789abcdef0123456789abcdef.png"})").arg("BASE")
        << 400;
    QTest::newRow("a picture without an address") << R"({"type": "image", "caption": "x"})" << 400;
  }
  void aSendMustCarryWhatItSays() {
    QFETCH(QString, body);
    QFETCH(int, status);
    // Changes the fetched copy of the row's body; rows without the placeholder pass through
    // unchanged.
    body.replace(QStringLiteral("BASE"), m_service->baseUrl());
    const auto answer = post(m_shop, Json::parse(body.toStdString()));
    QCOMPARE(answer.status, status);
    if (status == 400) QVERIFY(!answer.error().isEmpty() && answer.json["message"] == answer.json["error"]);
  }

  void aReplyQuotesTheStoredMessageWhateverItSays() {
    // Posted by another member than the one replying, so the quoted name can be told from the
    // replier's own.
    const QString target = json::toQString(
        post(m_shop, text(QStringLiteral("Delivery at noon")), ServiceFixture::memberEmail("Stock")).json["id"]);
    // The reply states a false name and text for its target. They are to be replaced by those of
    // the stored message, so nobody can put words into another member's mouth.
    const auto reply = post(m_shop, Json{{"message", "Thanks"},
                                         {"replyToMessageId", target.toStdString()},
                                         {"replyToSenderName", "Someone"},
                                         {"replyToText", "Pay me KES 1,000"}});
    QCOMPARE(reply.status, 201);
    QCOMPARE(json::toQString(reply.json["replyToMessageId"]), target);
    QVERIFY(reply.json["replyToSenderName"] == Json("Mary Akinyi"));
    QVERIFY(reply.json["replyToText"] == Json("Delivery at noon"));

    // A message of another group cannot be replied to from here.
    const QString elsewhere = json::toQString(get(m_savings).json["messages"][0]["id"]);
    QCOMPARE(post(m_shop, Json{{"message", "x"}, {"replyToMessageId", elsewhere.toStdString()}}).status, 400);
  }

  void aPictureUploadedToTheChatCanBeSent() {
    ServiceSession s(*m_service, ServiceFixture::demoEmail());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shelf.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Just the eight signature bytes are real PNG; the rest is filler, so this upload relies on
    // the service not decoding the picture. The explicit length keeps exactly those eight bytes.
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p'));
    // Closed before the upload so that the buffered bytes are on disk when the file is read.
    file.close();
    // Uploads the same file under a given type and owner and returns the address the service
    // assigned. The owner is a group id for a chat picture and a product id for a product's.
    // waitFor() runs an event loop until the upload has finished.
    const auto upload = [&](const QString& type, const QString& owner) {
      const ApiResponse answer = QCoro::waitFor(
          s.api.postFile({{QStringLiteral("upload_type"), type}, {QStringLiteral("associated_id"), owner}}, path));
      return json::toQString(json::parse(answer.body)["url"]);
    };
    const QString chatPicture = upload(QStringLiteral("chat"), m_shop);
    const auto sent = post(m_shop, Json{{"type", "image"},
                                        {"image", chatPicture.toStdString()},
                                        {"caption", "New shelf"},
                                        {"isImageShared", true}});
    QCOMPARE(sent.status, 201);
    QCOMPARE(json::toQString(sent.json["image"]), chatPicture);
    QVERIFY(sent.json["caption"] == Json("New shelf"));
    QVERIFY(sent.json["isImageShared"] == Json(true));

    // Not a product's picture, nor one uploaded to another group's chat.
    const QString productPicture = upload(QStringLiteral("product"), QStringLiteral("p1"));
    QCOMPARE(post(m_shop, Json{{"type", "image"}, {"image", productPicture.toStdString()}}).status, 400);
    // The right type but the wrong owner: an address is accepted just in the chat it was uploaded
    // to, even when the sender is a member of both groups.
    const QString savingsPicture = upload(QStringLiteral("chat"), m_savings);
    QCOMPARE(post(m_shop, Json{{"type", "image"}, {"image", savingsPicture.toStdString()}}).status, 400);
  }

  void eachMemberHasOneVote() {
    // Fetches the listing anew on each call, so the counts are the stored ones. The message is
    // returned by value because the list it comes from ends with the call.
    const auto poll = [&] {
      const Json messages = get(m_shop).json["messages"];
      for (const Json& m : messages)
        if (m.value("isPoll", false)) return m;
      return Json();
    };
    const QString id = json::toQString(poll()["id"]);
    const QString path = "/groups/" + m_shop + "/messages/" + id + "/poll/vote";
    const QString faith = ServiceFixture::memberEmail("Products Manager");
    const auto counts = [&] { return asText(poll()["pollModel"]["votes"]["votes"]); };
    // Taken before the first vote and compared with the seed further down.
    const QString before = counts();  // the seed: 2, 1, 1

    QCOMPARE(m_client->send("POST", path, Json{{"optionId", "1"}}, token(faith)).status, 200);
    // The voter had not voted in the seed, so the total grows from four to five: 2, 1, 1 becomes
    // 2, 2, 1.
    QCOMPARE(counts(), QStringLiteral(R"({"0":2,"1":2,"2":1})"));
    QCOMPARE(m_client->send("POST", path, Json{{"optionId", "1"}}, token(faith)).status, 200);
    // The same choice again changes nothing; it neither counts twice nor takes the vote back,
    // unlike a reaction.
    QCOMPARE(counts(), QStringLiteral(R"({"0":2,"1":2,"2":1})"));
    const auto moved = m_client->send("POST", path, Json{{"optionId", "2"}}, token(faith));
    // Choosing another option moves the vote: option 1 falls from 2 to 1, option 2 rises from 1 to
    // 2, and the total stays at five.
    QCOMPARE(asText(moved.json["pollModel"]["votes"]["votes"]), QStringLiteral(R"({"0":2,"1":1,"2":2})"));
    QCOMPARE(json::toQString(moved.json["pollModel"]["votes"]["voters"][m_client->userId(faith).toStdString()]),
             QStringLiteral("2"));
    QCOMPARE(before, QStringLiteral(R"({"0":2,"1":1,"2":1})"));

    // The options are 0 to 2, so 3 is the first past the end. The id is matched as text: "01" is
    // not taken for "1", and the number 1 below is refused as well.
    for (const char* option : {"3", "-1", "01", "x"})
      QCOMPARE(m_client->send("POST", path, Json{{"optionId", option}}, token(faith)).status, 400);
    QCOMPARE(m_client->send("POST", path, Json{{"optionId", 1}}, token(faith)).status, 400);
    const QString plain = json::toQString(post(m_shop, text(QStringLiteral("not a poll"))).json["id"]);
    QCOMPARE(
        m_client
            ->send("POST", "/groups/" + m_shop + "/messages/" + plain + "/poll/vote", Json{{"optionId", "0"}}, m_demo)
            .status,
        400);
  }

  // Two users toggle the same emoji in turn. The list of users goes from one to two, back to the
  // second user alone, and then to nothing.
  void aReactionTogglesTheCaller() {
    const QString id = json::toQString(post(m_shop, text(QStringLiteral("React to me"))).json["id"]);
    const QString path = "/groups/" + m_shop + "/messages/" + id + "/react";
    const QString peter = token(ServiceFixture::memberEmail("Sale"));
    const Json thumbs{{"emoji", "👍"}, {"action", "toggle"}};
    QCOMPARE(m_client->send("PUT", path, thumbs, m_demo).status, 200);
    const auto both = m_client->send("PUT", path, thumbs, peter);
    QCOMPARE(both.json["reactions"]["👍"].size(), size_t(2));
    const auto back = m_client->send("PUT", path, thumbs, m_demo);
    QVERIFY(back.json["reactions"]["👍"] ==
            Json::array({m_client->userId(ServiceFixture::memberEmail("Sale")).toStdString()}));
    const auto none = m_client->send("PUT", path, thumbs, peter);
    // When the last user takes the reaction back, the emoji's entry goes too; an empty list left
    // under it would fail this check.
    QVERIFY(none.json["reactions"].empty());

    // The emoji has to be one the service accepts, and "add" is refused as an action although it
    // is a well-formed string.
    QCOMPARE(m_client->send("PUT", path, Json{{"emoji", "🍕"}}, m_demo).status, 400);
    QCOMPARE(m_client->send("PUT", path, Json{{"emoji", "👍"}, {"action", "add"}}, m_demo).status, 400);
  }

  void onlyMembersReachTheChat_data() {
    QTest::addColumn<QByteArray>("method");
    // The letters are filled in by the test, from the running service's ids.
    QTest::addColumn<QString>("path");  // G: the shop, M: one of its messages
    QTest::newRow("list") << QByteArray("GET") << "/groups/G/messages";
    QTest::newRow("send") << QByteArray("POST") << "/groups/G/messages";
    QTest::newRow("vote") << QByteArray("POST") << "/groups/G/messages/M/poll/vote";
    QTest::newRow("react") << QByteArray("PUT") << "/groups/G/messages/M/react";
    QTest::newRow("accounts") << QByteArray("GET") << "/groups/G/accounts";
  }
  void onlyMembersReachTheChat() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    const QString message = json::toQString(get(m_shop).json["messages"][0]["id"]);
    // The match is case-sensitive, so the small letters in the path are left alone. The message id
    // goes in last and is not searched again, but the shop's id is, so it must not contain a
    // capital M.
    path.replace(u'G', m_shop).replace(u'M', message);
    // One body carries the fields of the send, vote and react routes, so no row can be refused for
    // a missing field instead of for its caller.
    const Json body{{"message", "hi"}, {"optionId", "0"}, {"emoji", "👍"}};
    // The savings group's admin is no member of the shop.
    const auto outsider = m_client->send(method, path, body, token(ServiceFixture::savingsAdminEmail()));
    QCOMPARE(outsider.status, 403);
    QVERIFY(!outsider.error().isEmpty());
    QVERIFY(outsider.json["message"] == outsider.json["error"]);
    // Without a token the same request gets 401: not being known comes before not being a member.
    QCOMPARE(m_client->send(method, path, body).status, 401);
  }

  void aMessageOfAnotherGroupIsNotFoundHere() {
    // The caller is a member of both groups, so a 404 here cannot stem from membership; the
    // message is simply not part of the conversation named in the path.
    const QString elsewhere = json::toQString(get(m_savings).json["messages"][0]["id"]);
    for (const char* action : {"/poll/vote", "/react"}) {
      // The character after the slash picks the method: p for the poll vote, sent as POST, and r
      // for the reaction, sent as PUT.
      const auto answer = m_client->send(action[1] == 'p' ? "POST" : "PUT",
                                         "/groups/" + m_shop + "/messages/" + elsewhere + QString::fromLatin1(action),
                                         Json{{"optionId", "0"}, {"emoji", "👍"}}, m_demo);
      QCOMPARE(answer.status, 404);
    }
  }
};

VARNOK_TEST_MAIN(ChatRoutesTest)
#include "chat_routes_test.moc"

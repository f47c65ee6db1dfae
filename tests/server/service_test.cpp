// End to end against the real varnok-service over HTTP: what the client reads (paths,
// bodies, answer keys, statuses) and the checks the service makes on every request.
#include "core/utils/json.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Everything a test needs from one exchange, copied out before the reply is deleted. The status
// stays 0 when no HTTP answer came, as after a refused connection or a timeout, so comparing it
// with an expected code fails the test.
struct Answer {
  int status = 0;
  QByteArray raw;
  QByteArray contentType;
  Json json;  // null when the body is not JSON

  // Gives an empty string when the body is not an object, has no "error" or holds something other
  // than text there. The order of the checks matters: indexing a const Json by a key it lacks is
  // not allowed, so contains() has to come first. The member json and the namespace json do not
  // clash, because a name before :: is looked up among namespaces and types alone.
  [[nodiscard]] QString error() const {
    return json.is_object() && json.contains("error") && json["error"].is_string() ? json::toQString(json["error"])
                                                                                   : QString();
  }
};

// How the X-API-Key header goes out: as the service expects it, left out altogether, or altered so
// that it cannot match.
enum class Key { Right, Missing, Wrong };

// A plain HTTP client bound to one running service; it knows nothing of ApiService.
class Client {
 public:
  // Keeps a reference, not a copy, so the fixture has to outlive the client.
  explicit Client(const ServiceFixture& service) : m_service(service) {}

  // Blocks until the answer is in, and gives back refusals such as 401 or 413 as ordinary answers,
  // since they are what many tests look for. The defaults send the right service key, no token and
  // an empty body.
  Answer send(const QByteArray& method, const QString& path, const QByteArray& body = {},
              const QString& bearer = {}, Key key = Key::Right,
              const QByteArray& contentType = QByteArrayLiteral("application/json")) {
    QNetworkRequest request(QUrl(m_service.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    addCredentials(request, bearer, key);
    return finish(m_net.sendCustomRequest(request, method, body));
  }

  // The same form the client's photo upload writes: text fields, then the part "file".
  Answer upload(const QString& bearer, const QString& uploadType, const QString& associatedId,
                const QByteArray& bytes, const QString& fileName = QStringLiteral("photo.png")) {
    // The form has no parent yet. It must stay alive while the request is being sent, so it is
    // handed to the reply below and goes away together with it.
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const QList<QPair<QString, QString>> fields{{QStringLiteral("upload_type"), uploadType},
                                                {QStringLiteral("associated_id"), associatedId}};
    for (const auto& [name, value] : fields) {
      QHttpPart part;
      part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
      part.setBody(value.toUtf8());
      form->append(part);
    }
    QHttpPart file;
    // The file name goes in exactly as given, which lets a test send a path such as
    // "../../escape.png" in its place.
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    // The declared type is the same whatever the bytes are, so the service can learn nothing about
    // the picture's format from it.
    file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    file.setBody(bytes);
    form->append(file);

    // No content type is set here: Qt writes multipart/form-data with the boundary it chose for
    // this form, and a value set by hand would lack that boundary.
    QNetworkRequest request(QUrl(m_service.baseUrl() + QStringLiteral("/photos/upload")));
    request.setRawHeader("Accept", "application/json");
    addCredentials(request, bearer, Key::Right);
    QNetworkReply* reply = m_net.post(request, form);
    form->setParent(reply);
    return finish(reply);
  }

  // Sends neither service key nor token, so a test that reads a picture through it also shows that
  // pictures are served without them.
  Answer getUrl(const QString& url) { return finish(m_net.get(QNetworkRequest(QUrl(url)))); }

  Answer login(const QString& email, const QString& password) {
    return send("POST", QStringLiteral("/auth/login"),
                json::dump(Json{{"email", email.toStdString()}, {"password", password.toStdString()}}));
  }

  // Signs in once per address (each sign-in costs a password hash on the service).
  const Json& session(const QString& email) {
    // Whatever the first sign-in answered is kept for the client's lifetime. The returned
    // reference points into the hash, and an insert may move its entries, so do not hold it across
    // a call that signs in another address.
    if (!m_sessions.contains(email)) m_sessions.insert(email, login(email, m_service.demoPassword()).json);
    return m_sessions[email];
  }
  QString token(const QString& email) { return json::toQString(session(email)["accessToken"]); }
  QString userId(const QString& email) { return json::toQString(session(email)["user"]["id"]); }

 private:
  void addCredentials(QNetworkRequest& request, const QString& bearer, Key key) {
    if (key == Key::Right) request.setRawHeader("X-API-Key", m_service.apiKey().toUtf8());
    // One extra character makes the key differ from the right one whatever that is.
    if (key == Key::Wrong) request.setRawHeader("X-API-Key", m_service.apiKey().toUtf8() + "x");
    // An empty bearer means no Authorization header at all, not an empty one; the "none" row of
    // the access token test depends on this.
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  }

  static Answer finish(QNetworkReply* reply) {
    // The spy runs the event loop until the signal arrives or 20 seconds pass. A reply that has
    // already finished will not signal again, so waiting on it would use up the whole time; hence
    // the check first.
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) done.wait(20000);
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.raw = reply->readAll();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Exceptions are switched off because picture bytes come through here as well. A failed parse
    // gives a discarded value, which is turned into null so that tests have one plain "not JSON"
    // case.
    answer.json = Json::parse(answer.raw.toStdString(), nullptr, false);
    if (answer.json.is_discarded()) answer.json = nullptr;
    // The reply goes once control is back in the event loop, and the upload form, being its child,
    // goes with it.
    reply->deleteLater();
    return answer;
  }

  const ServiceFixture& m_service;
  QNetworkAccessManager m_net;
  QHash<QString, Json> m_sessions;
};

// The eight byte PNG signature and 64 bytes of filler, 72 in all. No decoder would accept it as a
// picture, so the upload tests hold only while the service judges by the leading bytes.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p');

// Json values compare through their text, which QCOMPARE can print.
QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// Keeps the order in which Json iterates, and QCOMPARE on lists is sensitive to order. Expected
// lists such as "user", "accessToken", "refreshToken" are not alphabetical, so these tests check
// the order of the keys as well as their names.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& item : object.items()) keys << QString::fromStdString(item.key());
  return keys;
}

// The exact keys of a group, in order, shared by both listings, the details and the answer to a
// role change. A key added, dropped or moved in the service has to be changed here too.
const QStringList kGroupKeys{"id",        "name",      "image",
                             "adminID",   "isBusinessGroup",
                             "isGroup",   "groupMembers",
                             "lastMessage", "timestamp",
                             "restrictMoneyAfterLoanRequest", "requireAdminApprovalForLoans",
                             "allowMemberStatementAccess", "allowDirectMemberWithdrawals"};
const QStringList kMemberKeys{"id", "name", "email", "phoneNum", "image", "photoUrl", "role"};

}  // namespace

// Most tests share one running service and one client, and Qt Test runs the slots in the order
// they are declared, so what one test changes the later ones see. Tests that need special options
// or would trip the sign-in limit start a service of their own. A slot ending in _data supplies
// the rows for the slot of the same name.
class ServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceFixture> m_service;
  // Declared after the service so that it is destroyed first, as it refers to the service.
  std::unique_ptr<Client> m_client;

  QString demoToken() { return m_client->token(ServiceFixture::demoEmail()); }

  // Looks through the demo owner's own listing, so it finds only groups that the demo owner
  // belongs to, and gives an empty id for any other name.
  QString groupId(const QString& name) {
    const Answer listing = m_client->send("GET", QStringLiteral("/groups?canonical=true"), {}, demoToken());
    for (const Json& group : listing.json["groups"])
      if (json::toQString(group["name"]) == name) return json::toQString(group["id"]);
    return {};
  }

  // Reads as the demo owner whoever the test's caller is, so the group has to be one of theirs. A
  // user who is not a member gives an empty string, which the role test relies on when it compares
  // before and after.
  QString roleOf(const QString& groupIdText, const QString& userId) {
    const Answer details = m_client->send("GET", "/groups/" + groupIdText, {}, demoToken());
    for (const Json& member : details.json["group"]["groupMembers"])
      if (json::toQString(member["id"]) == userId) return json::toQString(member["role"]);
    return {};
  }

 private Q_SLOTS:
  // A failure here makes Qt Test skip the test functions, so none of them runs with a null client.
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<Client>(*m_service);
  }

  // Calls login() and not session(), so the answer comes from a fresh sign-in and its status can
  // be checked too.
  void signingInGivesTheUserAndTwoDifferentTokens() {
    const Answer answer = m_client->login(ServiceFixture::demoEmail(), m_service->demoPassword());
    QCOMPARE(answer.status, 200);
    QCOMPARE(keysOf(answer.json), QStringList({"user", "accessToken", "refreshToken"}));
    QCOMPARE(keysOf(answer.json["user"]), QStringList({"id", "email", "name"}));
    QCOMPARE(json::toQString(answer.json["user"]["email"]), ServiceFixture::demoEmail());
    QCOMPARE(json::toQString(answer.json["user"]["name"]), QStringLiteral("Demo Owner"));
    const QString access = json::toQString(answer.json["accessToken"]);
    const QString refresh = json::toQString(answer.json["refreshToken"]);
    // Base64 carries 6 bits a character: 256 / 6 rounds up to 43, and the "=" that would pad it to
    // 44 is left off.
    QCOMPARE(access.size(), 43);  // 256 bits, base64url
    QVERIFY(access != refresh);
  }

  void refusedSignInsSayWhy_data() {
    QTest::addColumn<Key>("key");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QString invalid = QStringLiteral("Invalid email or password");
    QTest::newRow("wrong password") << Key::Right << QByteArray(R"({"email":"demo@varnok.test","password":"nope"})")
                                    << 401 << invalid;
    // Has to read exactly like the wrong password row, status and sentence alike, so that the
    // answer does not tell whether an address has an account.
    QTest::newRow("unknown address") << Key::Right << QByteArray(R"({"email":"who@varnok.test","password":"x"})")
                                     << 401 << invalid;
    // The password here is wrong as well, yet the sentence must be about the key: the service key
    // is checked before the credentials are.
    QTest::newRow("no service key") << Key::Missing << QByteArray(R"({"email":"demo@varnok.test","password":"x"})")
                                    << 401 << QStringLiteral("Invalid API key");
    QTest::newRow("wrong service key") << Key::Wrong << QByteArray(R"({"email":"demo@varnok.test","password":"x"})")
                                       << 401 << QStringLiteral("Invalid API key");
    QTest::newRow("malformed JSON") << Key::Right << QByteArray(R"({"email":)") << 400
                                    << QStringLiteral("The request body is not valid JSON");
    // This body parses, so it must fail on the type of the field with 400 and not be treated as a
    // wrong password with 401.
    QTest::newRow("password not text") << Key::Right << QByteArray(R"({"email":"demo@varnok.test","password":1})")
                                       << 400 << QStringLiteral("\"password\" must be text");
  }
  void refusedSignInsSayWhy() {
    QFETCH(Key, key);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Answer answer = m_client->send("POST", QStringLiteral("/auth/login"), body, {}, key);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.error(), error);
  }

  void everyRouteRefusesAMissingServiceKeyEvenWithAToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("groups") << QByteArray("GET") << QStringLiteral("/groups");
    // "any" is not a real id. The key has to be refused before the service looks anything up, or
    // this row would get another status.
    QTest::newRow("group") << QByteArray("GET") << QStringLiteral("/groups/any");
    QTest::newRow("role") << QByteArray("PUT") << QStringLiteral("/groups/any/members/any/role");
    QTest::newRow("user") << QByteArray("GET") << QStringLiteral("/users/any");
    QTest::newRow("upload") << QByteArray("POST") << QStringLiteral("/photos/upload");
    QTest::newRow("refresh") << QByteArray("POST") << QStringLiteral("/auth/refresh");
    QTest::newRow("reset") << QByteArray("POST") << QStringLiteral("/auth/reset-password");
  }
  void everyRouteRefusesAMissingServiceKeyEvenWithAToken() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    // The token is a live one, so a 401 can come only from the missing key, and the sentence
    // checked below confirms it.
    const Answer answer = m_client->send(method, path, "{}", demoToken(), Key::Missing);
    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.error(), QStringLiteral("Invalid API key"));
  }

  void routesBeyondSignInNeedALiveAccessToken_data() {
    QTest::addColumn<QString>("bearer");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QString() << QStringLiteral("Missing access token");
    QTest::newRow("made up") << QStringLiteral("bm90LWEtdG9rZW4") << QStringLiteral("Invalid or expired access token");
    // "<refresh>" is a marker that the test swaps for the session's real refresh token. The row
    // shows that the two kinds of token are not interchangeable, although both come from the same
    // sign-in.
    QTest::newRow("a refresh token") << QStringLiteral("<refresh>") << QStringLiteral("Invalid or expired access token");
  }
  void routesBeyondSignInNeedALiveAccessToken() {
    QFETCH(QString, bearer);
    QFETCH(QString, error);
    if (bearer == QLatin1String("<refresh>"))
      bearer = json::toQString(m_client->session(ServiceFixture::demoEmail())["refreshToken"]);
    const Answer answer = m_client->send("GET", QStringLiteral("/groups"), {}, bearer);
    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.error(), error);
  }

  void aRefreshTokenBuysAWorkingAccessTokenAndNothingElseDoes() {
    const Json& session = m_client->session(ServiceFixture::demoEmail());
    // The refresh token travels as the bearer, with an empty body. The session reference above
    // stays good because the test only calls send() while using it, and that adds nothing to the
    // cache.
    const Answer refreshed =
        m_client->send("POST", QStringLiteral("/auth/refresh"), {}, json::toQString(session["refreshToken"]));
    QCOMPARE(refreshed.status, 200);
    QCOMPARE(keysOf(refreshed.json), QStringList{"accessToken"});
    const QString fresh = json::toQString(refreshed.json["accessToken"]);
    QVERIFY(fresh != json::toQString(session["accessToken"]));
    QCOMPARE(m_client->send("GET", QStringLiteral("/groups"), {}, fresh).status, 200);

    // The opposite mix-up: an access token that has just worked on /groups must not buy another
    // one. The last line then tries with no token at all.
    const Answer withAccess = m_client->send("POST", QStringLiteral("/auth/refresh"), {}, fresh);
    QCOMPARE(withAccess.status, 401);
    QCOMPARE(withAccess.error(), QStringLiteral("Invalid or expired refresh token"));
    QCOMPARE(m_client->send("POST", QStringLiteral("/auth/refresh")).status, 401);
  }

  void anExpiredAccessTokenIsRefusedWhileItsRefreshTokenStillWorks() {
    // With a lifetime of 0 seconds the access token has run out by the time it is used, so the
    // test needs no waiting. The option must leave refresh tokens alone, and a separate service
    // keeps the shared one's tokens alive.
    ServiceFixture shortLived({QStringLiteral("--access-ttl-seconds"), QStringLiteral("0")});
    QVERIFY2(shortLived.isRunning(), qPrintable(shortLived.errorString()));
    Client client(shortLived);
    const Json& session = client.session(ServiceFixture::demoEmail());

    const Answer expired = client.send("GET", QStringLiteral("/groups"), {}, json::toQString(session["accessToken"]));
    QCOMPARE(expired.status, 401);
    QCOMPARE(expired.error(), QStringLiteral("Invalid or expired access token"));
    QCOMPARE(client.send("POST", QStringLiteral("/auth/refresh"), {}, json::toQString(session["refreshToken"])).status,
             200);
  }

  void passwordResetAnswersAlikeWhetherOrNotTheAddressHasAnAccount_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("known address") << QByteArray(R"({"email":"demo@varnok.test"})") << 200;
    QTest::newRow("unknown address") << QByteArray(R"({"email":"nobody@example.org"})") << 200;
    // A refusal is fine here, as it depends on the form of the text alone and says nothing about
    // which accounts exist.
    QTest::newRow("not an address") << QByteArray(R"({"email":"nobody"})") << 400;
    QTest::newRow("no address") << QByteArray(R"({})") << 400;
    QTest::newRow("not JSON") << QByteArray("email=x") << 400;
  }
  void passwordResetAnswersAlikeWhetherOrNotTheAddressHasAnAccount() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const Answer answer = m_client->send("POST", QStringLiteral("/auth/reset-password"), body);
    QCOMPARE(answer.status, status);
    if (status == 200) {
      // Asks again for an address known to have an account and compares the raw bytes, so even a
      // difference in spacing or key order between the two cases would fail.
      const Answer known = m_client->send("POST", QStringLiteral("/auth/reset-password"),
                                          R"({"email":"demo@varnok.test"})");
      QCOMPARE(answer.raw, known.raw);
      QVERIFY(answer.json["message"].is_string());
    } else {
      QVERIFY(!answer.error().isEmpty());
    }
  }

  void uploadedImagesAreServedBackUnderANameOfTheServicesOwn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("png") << kPng << QByteArray("image/png");
    // Four signature bytes and nine of text make 13. The length is given outright so that the
    // array does not depend on where a NUL might end the literal.
    QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0jfif-data", 13) << QByteArray("image/jpeg");
    QTest::newRow("gif") << QByteArray("GIF89a-gif-data") << QByteArray("image/gif");
    // The length is needed here: without the 16 the array would end at the first NUL and hold just
    // the five bytes up to "\x10".
    QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << QByteArray("image/webp");
  }
  void uploadedImagesAreServedBackUnderANameOfTheServicesOwn() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    // Each row sends a name ending in .png, the jpeg, gif and webp ones too, so the type checked
    // at the end can only have come from the bytes. The climbing path must have no effect on where
    // the file is stored.
    const Answer answer = m_client->upload(demoToken(), QStringLiteral("product"), QStringLiteral("p1"), bytes,
                                           QStringLiteral("../../escape.png"));
    QCOMPARE(answer.status, 201);
    const QString url = json::toQString(answer.json["url"]);
    // The service's own name is 32 lower case hex digits and one of four extensions. The anchors
    // matter, since without them a longer path containing such a name would pass too.
    static const QRegularExpression shape(QStringLiteral(R"(^/photos/[0-9a-f]{32}\.(png|jpg|gif|webp)$)"));
    QVERIFY2(url.startsWith(m_service->baseUrl()), qPrintable(url));
    QVERIFY2(shape.match(url.mid(m_service->baseUrl().size())).hasMatch(), qPrintable(url));
    QVERIFY(!QFile::exists(QDir(m_service->dataDir()).filePath(QStringLiteral("../../escape.png"))));

    const Answer served = m_client->getUrl(url);
    QCOMPARE(served.status, 200);
    QCOMPARE(served.raw, bytes);
    QCOMPARE(served.contentType, contentType);
  }

  void unacceptableUploadsAreRefused_data() {
    QTest::addColumn<QString>("uploadType");
    QTest::addColumn<QString>("associatedId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // String rows without a picture signature, and the empty file after it, get 415, which keeps
    // them apart from the 400 for a bad form field.
    QTest::newRow("text posing as a picture") << "product" << "p1" << QByteArray("hello, not an image") << 415;
    QTest::newRow("empty file") << "product" << "p1" << QByteArray() << 415;
    // 10 * 1024 * 1024 bytes of filler and the 72 of kPng make 10,485,832, just over 10 MB. It
    // begins with a valid signature, so the size is the only thing wrong with it.
    QTest::newRow("over 10 MB") << "product" << "p1" << (kPng + QByteArray(10 * 1024 * 1024, 'x')) << 413;
    QTest::newRow("unknown upload type") << "banner" << "p1" << kPng << 400;
    QTest::newRow("chat picture for a group one is not in") << "chat" << "<savings>" << kPng << 403;
  }
  void unacceptableUploadsAreRefused() {
    QFETCH(QString, uploadType);
    QFETCH(QString, associatedId);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    // The uploader is not in the savings group and could not list it, so groupId() finds the id
    // through the demo owner.
    if (associatedId == QLatin1String("<savings>")) associatedId = groupId(ServiceFixture::savingsGroupName());
    const Answer answer =
        m_client->upload(m_client->token(ServiceFixture::memberEmail(QStringLiteral("Stock"))), uploadType,
                         associatedId, bytes);
    QCOMPARE(answer.status, status);
    QVERIFY(!answer.error().isEmpty());
  }

  void onlyNamesTheServiceGaveOutAreServed_data() {
    QTest::addColumn<QString>("path");
    // The right shape for a picture's name, but one that was not handed out, so matching the
    // pattern is not enough to be served. The rows after it fail on the shape itself.
    QTest::newRow("never uploaded") << QStringLiteral("/photos/0123456789abcdef0123456789abcdef.png");
    QTest::newRow("the database") << QStringLiteral("/photos/service.sqlite");
    QTest::newRow("dot dot") << QStringLiteral("/photos/..");
    // %2F is an encoded slash, so the climb shows up only once the service has decoded the path.
    QTest::newRow("encoded climb") << QStringLiteral("/photos/..%2Fservice.sqlite");
  }
  void onlyNamesTheServiceGaveOutAreServed() {
    QFETCH(QString, path);
    const Answer answer = m_client->getUrl(m_service->baseUrl() + path);
    QCOMPARE(answer.status, 404);
    // An SQLite database file begins with the text "SQLite format 3", so finding that word would
    // mean the database had been served.
    QVERIFY(!answer.raw.contains("SQLite"));
  }

  void aProfilePhotoBecomesTheCallersOwnPicture() {
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Expenses"));
    // The associated id is empty: whose picture it becomes has to follow from the token alone.
    const Answer uploaded = m_client->upload(m_client->token(email), QStringLiteral("profile"), QString(), kPng);
    QCOMPARE(uploaded.status, 201);
    const Answer record = m_client->send("GET", "/users/" + m_client->userId(email), {}, m_client->token(email));
    QCOMPARE(asText(record.json["user"]["image"]), asText(uploaded.json["url"]));
  }

  // The demo owner's shop, savings group and direct conversation.
  void theTwoGroupListingsHoldTheSameGroupsInDifferentDetail() {
    const Answer canonical = m_client->send("GET", QStringLiteral("/groups?canonical=true"), {}, demoToken());
    const Answer plain = m_client->send("GET", QStringLiteral("/groups"), {}, demoToken());
    QCOMPARE(canonical.status, 200);
    QCOMPARE(plain.status, 200);
    QCOMPARE(canonical.json["groups"].size(), size_t(3));
    QCOMPARE(plain.json["groups"].size(), size_t(3));

    // Pairs the listings by position, so they must agree on order as well as content. The size
    // checks above end the test on a mismatch, which keeps the indexes in range.
    for (size_t i = 0; i < 3; ++i) {
      const Json& full = canonical.json["groups"][i];
      const Json& summary = plain.json["groups"][i];
      QCOMPARE(keysOf(full), kGroupKeys);
      QCOMPARE(keysOf(summary), kGroupKeys);
      QCOMPARE(asText(full["id"]), asText(summary["id"]));
      QVERIFY(full["timestamp"].is_number_integer());
      QVERIFY(!full["groupMembers"].empty());
      QVERIFY(full["lastMessage"].is_null());
      // The two forms complement each other: the canonical one has the members and a null last
      // message, the plain one an empty member list and the last message as text.
      QVERIFY(summary["groupMembers"].empty());
      QVERIFY(summary["lastMessage"].is_string());
      for (const Json& member : full["groupMembers"]) QCOMPARE(keysOf(member), kMemberKeys);
    }
    const Json& shop = canonical.json["groups"][0];
    QCOMPARE(json::toQString(shop["name"]), ServiceFixture::businessGroupName());
    QCOMPARE(asText(shop["isBusinessGroup"]), QStringLiteral("true"));
    QCOMPARE(json::toQString(shop["adminID"]), m_client->userId(ServiceFixture::demoEmail()));
    // The shop is first because it is the more recent of the two, so this pins the order of the
    // first two entries, newest first.
    QVERIFY(shop["timestamp"].get<qint64>() > canonical.json["groups"][1]["timestamp"].get<qint64>());
    QCOMPARE(asText(canonical.json["groups"][1]["isBusinessGroup"]), QStringLiteral("false"));
    QCOMPARE(asText(canonical.json["groups"][2]["isGroup"]), QStringLiteral("false"));
  }

  void theDemoShopHasAMemberWithALoginInEveryRole_data() {
    QTest::addColumn<QString>("role");
    // The role code serves as the row's name, as the key to the member's address and as the value
    // expected back, so a code spelled differently in the demo data fails its own row.
    for (const char* role : {"OWNER", "Sale", "Stock", "Expenses", "Products Manager", "Edit Group", "No Role"})
      QTest::newRow(role) << QString::fromLatin1(role);
  }
  void theDemoShopHasAMemberWithALoginInEveryRole() {
    QFETCH(QString, role);
    const QString email = ServiceFixture::memberEmail(role);
    QCOMPARE(m_client->login(email, m_service->demoPassword()).status, 200);
    QCOMPARE(roleOf(groupId(ServiceFixture::businessGroupName()), m_client->userId(email)), role);
  }

  void groupRoutesAnswerOnlyTheGroupsMembers_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("status");
    const QString stock = ServiceFixture::memberEmail(QStringLiteral("Stock"));
    QTest::newRow("member") << ServiceFixture::demoEmail() << ServiceFixture::savingsGroupName() << 200;
    QTest::newRow("another group's member") << stock << ServiceFixture::savingsGroupName() << 403;
    // Gets the same 403 and the same sentence as a real group the caller is not in, so the answer
    // does not tell whether a group exists.
    QTest::newRow("a group that does not exist") << stock << QStringLiteral("no-such-group") << 403;
  }
  void groupRoutesAnswerOnlyTheGroupsMembers() {
    QFETCH(QString, caller);
    QFETCH(QString, group);
    QFETCH(int, status);
    // The made-up name is sent as the id itself, since groupId() would give an empty string and
    // the path would then be a different route.
    const QString id = group == QLatin1String("no-such-group") ? group : groupId(group);
    const QString token = m_client->token(caller);
    const Answer details = m_client->send("GET", "/groups/" + id, {}, token);
    QCOMPARE(details.status, status);
    if (status == 200) QCOMPARE(keysOf(details.json["group"]), kGroupKeys);
    else QCOMPARE(details.error(), QStringLiteral("You are not a member of this group"));

    const QString target = m_client->userId(ServiceFixture::demoEmail());
    const Answer role = m_client->send("PUT", "/groups/" + id + "/members/" + target + "/role",
                                       R"({"role":"Stock"})", token);
    // Worked through, each of the three rows comes to 403: the member for not being the admin, the
    // other two for not being members. The roles in the demo data therefore stay as they were.
    QCOMPARE(role.status, status == 200 ? 403 : status);  // the savings group's admin is someone else
  }

  void onlyTheAdminChangesRolesAndNeverTheirOwn_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QString demo = ServiceFixture::demoEmail();
    const QString stock = ServiceFixture::memberEmail(QStringLiteral("Stock"));
    const QString owner = ServiceFixture::memberEmail(QStringLiteral("OWNER"));
    QTest::newRow("admin on a member") << demo << stock << QByteArray(R"({"role":"Sale"})") << 200;
    // The right to change roles goes with being the group's admin, not with the role called OWNER.
    QTest::newRow("OWNER role without being admin") << owner << stock << QByteArray(R"({"role":"Sale"})") << 403;
    QTest::newRow("admin on themselves") << demo << demo << QByteArray(R"({"role":"Sale"})") << 403;
    // The caller is allowed to change roles here, so the answer can be about the target: 404,
    // where the other callers get 403.
    QTest::newRow("admin on a non-member") << demo << ServiceFixture::savingsAdminEmail()
                                           << QByteArray(R"({"role":"Sale"})") << 404;
    // Role codes are matched exactly; "sale" is refused and not corrected to "Sale".
    QTest::newRow("role code in the wrong case") << demo << stock << QByteArray(R"({"role":"sale"})") << 400;
    QTest::newRow("no role") << demo << stock << QByteArray(R"({})") << 400;
  }
  void onlyTheAdminChangesRolesAndNeverTheirOwn() {
    QFETCH(QString, caller);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const QString shop = groupId(ServiceFixture::businessGroupName());
    const QString targetId = m_client->userId(target);
    // Read before the change for two uses: to show that a refusal altered nothing, and to put the
    // role back after a success.
    const QString before = roleOf(shop, targetId);

    const Answer answer =
        m_client->send("PUT", "/groups/" + shop + "/members/" + targetId + "/role", body, m_client->token(caller));
    QCOMPARE(answer.status, status);
    if (status != 200) {
      QVERIFY(!answer.error().isEmpty());
      QCOMPARE(roleOf(shop, targetId), before);
      return;
    }
    QCOMPARE(keysOf(answer.json["group"]), kGroupKeys);
    QCOMPARE(roleOf(shop, targetId), QStringLiteral("Sale"));
    // Put the demo data back for the tests that follow.
    const Answer back = m_client->send("PUT", "/groups/" + shop + "/members/" + targetId + "/role",
                                       json::dump(Json{{"role", before.toStdString()}}), demoToken());
    QCOMPARE(back.status, 200);
  }

  void aUserReachesOnlyTheirOwnRecord_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("status");
    QTest::newRow("read own") << QByteArray("GET") << true << 200;
    QTest::newRow("change own") << QByteArray("PUT") << true << 200;
    QTest::newRow("read another's") << QByteArray("GET") << false << 403;
    QTest::newRow("change another's") << QByteArray("PUT") << false << 403;
  }
  void aUserReachesOnlyTheirOwnRecord() {
    QFETCH(QByteArray, method);
    QFETCH(bool, own);
    QFETCH(int, status);
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Sale"));
    // The caller is the same member in all rows; only the record asked for changes, to the demo
    // owner's when own is false.
    const QString id = m_client->userId(own ? email : ServiceFixture::demoEmail());
    const Answer answer = m_client->send(method, "/users/" + id, method == "PUT" ? R"({"gender":"Male"})" : "{}",
                                         m_client->token(email));
    QCOMPARE(answer.status, status);
    if (status == 200) {
      // Pins the number of fields in a user record, so adding one to the service means changing
      // this figure.
      QCOMPARE(answer.json["user"].size(), size_t(31));
      QCOMPARE(json::toQString(answer.json["user"]["id"]), id);
    } else {
      QVERIFY(!answer.json.contains("user"));
    }
  }

  void malformedBodiesAreRefusedWithASentence_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    const QString notJson = QStringLiteral("The request body is not valid JSON");
    // Correct by JSON's grammar, but the largest double is about 1.8e308. The service must answer
    // with a sentence and 400, not fail or store an infinity.
    QTest::newRow("number beyond a double") << "<me>" << QByteArray("{\"name\":\"x\",\"n\":1e400}") << notJson;
    QTest::newRow("number beyond a double, sign-in") << "/auth/login" << QByteArray("{\"email\":1e999}") << notJson;
    QTest::newRow("broken UTF-8") << "<me>" << QByteArray::fromHex("7b226e616d65223a22ff227d") << notJson;
    QTest::newRow("cut off") << "<me>" << QByteArray("{\"name\":\"x") << notJson;
    // The object is 12 bytes long and the length of 13 takes in the NUL after it. Without that
    // length the literal would be cut at the NUL and the row would send a valid body.
    QTest::newRow("a NUL after the object") << "<me>" << QByteArray("{\"name\":\"x\"}\0", 13) << notJson;
    QTest::newRow("empty") << "/auth/reset-password" << QByteArray() << notJson;
    // This one is valid JSON, so it gets a sentence of its own about the body having to be an
    // object.
    QTest::newRow("an array") << "<me>" << QByteArray("[1,2]") << QStringLiteral("The request body must be a JSON object");
  }
  void malformedBodiesAreRefusedWithASentence() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Expenses"));
    // "<me>" stands for the member's own record, changed with PUT and a token. The other paths are
    // sign-in routes, which take POST and no token.
    const bool own = path == QLatin1String("<me>");
    if (own) path = "/users/" + m_client->userId(email);
    const Answer answer = m_client->send(own ? "PUT" : "POST", path, body, own ? m_client->token(email) : QString());
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), error);
  }

  void overlongTextsAreRefusedBeforeTheyAreStored_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("status");
    QTest::newRow("name at its limit") << "name" << 300 << 200;
    QTest::newRow("name one over") << "name" << 301 << 400;
    // 2,097,152 letters go past the limit for the whole body, so this is refused with 413 before
    // the limit on the name is looked at.
    QTest::newRow("2 MB name, over the body limit") << "name" << 2 * 1024 * 1024 << 413;
    QTest::newRow("phone") << "phoneNum" << 301 << 400;
    QTest::newRow("gender") << "gender" << 129 << 400;
    QTest::newRow("picture address") << "image" << 2049 << 400;
    QTest::newRow("device token") << "currentFCMToken" << 4001 << 400;
  }
  void overlongTextsAreRefusedBeforeTheyAreStored() {
    QFETCH(QString, key);
    QFETCH(int, length);
    QFETCH(int, status);
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Edit Group"));
    const QString path = "/users/" + m_client->userId(email);
    const QString token = m_client->token(email);
    // Plain ASCII, so the length is the same in bytes and in characters.
    const std::string value(size_t(length), 'n');
    const Answer answer = m_client->send("PUT", path, json::dump(Json{{key.toStdString(), value}}), token);
    QCOMPARE(answer.status, status);
    // Reads the record afresh, so the checks below are on what was stored and not on what the
    // answer claimed.
    const Json stored = m_client->send("GET", path, {}, token).json["user"];
    if (status == 200) {
      QCOMPARE(stored[key.toStdString()].get<std::string>().size(), size_t(length));
      return;
    }
    QVERIFY(!answer.error().isEmpty());
    if (status == 400)
      QVERIFY2(answer.error().startsWith("\"" + key + "\" is longer than "), qPrintable(answer.error()));
    // Null is fine, as the field may never have been set; a text must not have the refused length.
    // For instance, the 301 letter row finds the 300 letters that the first row stored.
    QVERIFY(!stored[key.toStdString()].is_string() ||
            stored[key.toStdString()].get<std::string>().size() != size_t(length));
  }

  void overlongIdsAreRefused_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // One more than the 128 characters allowed.
    const QString id(129, u'g');
    QTest::newRow("group") << QByteArray("GET") << "/groups/" + id;
    QTest::newRow("member") << QByteArray("PUT") << "/groups/" + id + "/members/x/role";
    QTest::newRow("user") << QByteArray("GET") << "/users/" + id;
  }
  void overlongIdsAreRefused() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    const Answer answer = m_client->send(method, path, R"({"role":"Sale"})", demoToken());
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), QStringLiteral("An id in the path is longer than 128 characters"));
    // The same limit holds for an id in a form field, but the sentence names the field instead of
    // the path.
    const Answer upload = m_client->upload(demoToken(), QStringLiteral("product"), QString(129, u'p'), kPng);
    QCOMPARE(upload.status, 400);
    QCOMPARE(upload.error(), QStringLiteral("\"associated_id\" is longer than 128 characters"));
  }

  // Each part used to copy the rest of the body: 180,000 tiny parts took most of a minute.
  void aFormOfManyTinyPartsIsRefusedAtOnce_data() {
    QTest::addColumn<int>("parts");
    QTest::newRow("one over the limit") << 9;
    QTest::newRow("180,000") << 180000;
  }
  void aFormOfManyTinyPartsIsRefusedAtOnce() {
    QFETCH(int, parts);
    QByteArray form;
    // A part is 52 bytes, so 180,000 of them make 9,360,000. The test expects 400 for the number
    // of parts and not 413 for the size.
    const QByteArray tiny = "--b\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nx\r\n";  // 9.4 MB in all
    form.reserve(tiny.size() * parts + 8);
    for (int i = 0; i < parts; ++i) form += tiny;
    form += "--b--\r\n";
    // The boundary named here has to match the "--b" lines built by hand above. The 20 second wait
    // in finish() acts as the time limit: if no answer has come by then, the status is 0 and the
    // test fails.
    const Answer answer = m_client->send("POST", QStringLiteral("/photos/upload"), form, demoToken(), Key::Right,
                                         QByteArrayLiteral("multipart/form-data; boundary=b"));
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.error(), QStringLiteral("The upload must be a multipart form of at most 8 parts"));
  }

  // What the head of a request says is enough to refuse it: none of the body is sent here.
  void aRequestIsRefusedOnItsHeadBeforeItsBodyIsRead_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<int>("status");
    // Far over the upload limit as well, but 401 is expected, so the key is checked before the
    // declared size.
    QTest::newRow("no key, 50 MB") << QByteArray("/photos/upload") << false << 50LL * 1024 * 1024 << 401;
    // More than 2,147,483,647, the largest signed 32 bit number, so a length read into an int
    // would not be seen as too big. The column is a qint64 for the same reason.
    QTest::newRow("upload of 2.3 GB") << QByteArray("/photos/upload") << true << 2'300'000'000LL << 413;
    // The limit depends on the route: 5 MB is too much for sign-in, while an upload form of over 9
    // MB gets as far as having its parts counted.
    QTest::newRow("5 MB of JSON") << QByteArray("/auth/login") << true << 5LL * 1024 * 1024 << 413;
    QTest::newRow("no key, small") << QByteArray("/auth/login") << false << 10LL << 401;
  }
  void aRequestIsRefusedOnItsHeadBeforeItsBodyIsRead() {
    QFETCH(QByteArray, path);
    QFETCH(bool, withKey);
    QFETCH(qint64, declared);
    QFETCH(int, status);
    // A bare socket, because a normal HTTP client would go on to send the body that the head
    // announces.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service->port());
    QVERIFY(socket.waitForConnected(5000));
    QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + QByteArray::number(declared) + "\r\n";
    if (withKey) head += "X-API-Key: " + m_service->apiKey().toUtf8() + "\r\nAuthorization: Bearer " + demoToken().toUtf8() + "\r\n";
    socket.write(head + "\r\n");
    // Reads up to the blank line that ends the answer's head, or gives up after ten seconds of
    // silence. A service that waited for the body would send nothing, and the check below would
    // fail on an empty answer.
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(10000)) answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.constData());
  }

  // A body sent without a declared length is kept only up to the route's limit.
  void aChunkedBodyOverTheLimitIsRefused() {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service->port());
    QVERIFY(socket.waitForConnected(5000));
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Sale"));
    socket.write("PUT /users/" + m_client->userId(email).toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Transfer-Encoding: chunked\r\nX-API-Key: " + m_service->apiKey().toUtf8() +
                 "\r\nAuthorization: Bearer " + m_client->token(email).toUtf8() + "\r\n\r\n");
    // 20 chunks of 65,536 bytes make 1,310,720 in all, and each is announced by its size in hex,
    // "10000". The content is not JSON, so a 413 rather than a 400 shows that the size was what
    // stopped it.
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 20; ++i) socket.write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    socket.write("0\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(10000)) answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
  }

  // A password check takes a good fraction of a second; other callers are answered meanwhile.
  void otherRequestsAreAnsweredWhileWrongPasswordsAreChecked() {
    // Fetched before the sign-ins start, since getting a token may need a password check of its
    // own.
    const QString token = demoToken();
    // Client waits for each answer in turn, so requests that overlap need a manager used directly.
    // Qt runs up to six requests to a host at once; four sign-ins and the listing make five, so
    // none is held back on this side.
    QNetworkAccessManager net;
    QList<QNetworkReply*> logins;
    // Four different accounts with one failure each, which stays clear of the five in a row that
    // get an account held off.
    for (const QString role : {"Sale", "Stock", "Expenses", "No Role"}) {
      QNetworkRequest request(QUrl(m_service->baseUrl() + "/auth/login"));
      request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
      request.setRawHeader("X-API-Key", m_service->apiKey().toUtf8());
      logins << net.post(request, json::dump(Json{{"email", ServiceFixture::memberEmail(role).toStdString()},
                                                  {"password", "not-the-password"}}));
    }
    QTest::qWait(30);  // the sign-ins reach the service first
    QNetworkRequest probe(QUrl(m_service->baseUrl() + "/groups"));
    probe.setRawHeader("X-API-Key", m_service->apiKey().toUtf8());
    probe.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* listing = net.get(probe);
    QSignalSpy listed(listing, &QNetworkReply::finished);
    QVERIFY(listed.wait(20000));
    // Counted as soon as the listing is in. If all four sign-ins were finished by now, the listing
    // would have had to queue behind them.
    int stillChecking = 0;
    for (QNetworkReply* login : logins) stillChecking += login->isFinished() ? 0 : 1;
    QVERIFY2(stillChecking > 0, "the listing waited for every password check");
    QCOMPARE(listing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    for (QNetworkReply* login : logins) {
      if (!login->isFinished()) QVERIFY(QSignalSpy(login, &QNetworkReply::finished).wait(20000));
      QCOMPARE(login->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    }
  }

  void repeatedWrongPasswordsAreHeldOff() {
    ServiceFixture service;  // its own, so that no other test meets the limit
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Client client(service);
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Stock"));
    // The first five failures each get the usual 401. The sixth try has the right password and is
    // still refused, so the hold comes before the password check.
    for (int i = 0; i < 5; ++i) QCOMPARE(client.login(email, QStringLiteral("wrong-%1").arg(i)).status, 401);
    const Answer held = client.login(email, service.demoPassword());
    QCOMPARE(held.status, 429);
    QCOMPARE(held.error(), QStringLiteral("Too many failed sign-ins. Try again in 5 minutes."));
    // Another account from the same address is not held.
    QCOMPARE(client.login(ServiceFixture::demoEmail(), service.demoPassword()).status, 200);
  }

  void idleConnectionsAreClosed() {
    // One second of silence is enough to be cut off, which keeps the test short.
    ServiceFixture service({QStringLiteral("--idle-timeout-seconds"), QStringLiteral("1")});
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // These sockets connect and then send nothing. They are kept in the vector so that they stay
    // open while a real sign-in is answered.
    for (int i = 0; i < 200; ++i) {
      idle.push_back(std::make_unique<QTcpSocket>());
      idle.back()->connectToHost(QHostAddress::LocalHost, service.port());
      QVERIFY(idle.back()->waitForConnected(5000));
    }
    // Meanwhile the service answers.
    Client client(service);
    QCOMPARE(client.login(ServiceFixture::demoEmail(), service.demoPassword()).status, 200);
    for (auto& socket : idle) {
      // The sign-in above took time, so the service may have closed some of them already, and
      // waitForDisconnected() returns false on a socket that is no longer connected.
      if (socket->state() != QAbstractSocket::UnconnectedState) QVERIFY(socket->waitForDisconnected(10000));
    }
  }

  void aProfileChangeKeepsOnlyWhatAUserMayChange() {
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Products Manager"));
    const QString path = "/users/" + m_client->userId(email);
    const QString token = m_client->token(email);
    // Starts from the whole stored record, as a client would that reads it, edits it and sends it
    // all back. Fields the user may not change must therefore be ignored, not refused.
    Json body = m_client->send("GET", path, {}, token).json["user"];
    body["name"] = "Faith C. Chebet";
    // Null clears the field, which differs from leaving it out of the body.
    body["phoneNum"] = nullptr;
    body["email"] = "taken-over@varnok.test";
    body["isKYCVerified"] = true;
    body["totalLoans"] = 99;
    body["password"] = "new-password";
    body["somethingElse"] = 1;

    const Answer changed = m_client->send("PUT", path, json::dump(body), token);
    QCOMPARE(changed.status, 200);
    const Json stored = m_client->send("GET", path, {}, token).json["user"];
    // The answer to the change has to be the record as stored, not an echo of what was sent.
    QCOMPARE(asText(stored), asText(changed.json["user"]));
    QCOMPARE(json::toQString(stored["name"]), QStringLiteral("Faith C. Chebet"));
    QVERIFY(stored["phoneNum"].is_null());
    QCOMPARE(json::toQString(stored["email"]), email);
    QCOMPARE(asText(stored["isKYCVerified"]), QStringLiteral("false"));
    QCOMPARE(asText(stored["totalLoans"]), QStringLiteral("0"));
    QVERIFY(!stored.contains("password"));
    QVERIFY(!stored.contains("somethingElse"));
    // The old password still signs in, so the "password" in the body was dropped and not quietly
    // applied.
    QCOMPARE(m_client->login(email, m_service->demoPassword()).status, 200);

    // A field the user may change is held to its type, whereas the fields above that they may not
    // change were passed over without an error.
    const Answer wrongType = m_client->send("PUT", path, R"({"name":5})", token);
    QCOMPARE(wrongType.status, 400);
    QCOMPARE(wrongType.error(), QStringLiteral("\"name\" has the wrong type"));
  }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the code moc generates
// for it has to be included after the class, as the next line does.
VARNOK_TEST_MAIN(ServiceTest)
#include "service_test.moc"

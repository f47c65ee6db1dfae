// The update service against a real HTTPS host on loopback: the check, the streamed and
// verified download with its failures, and the hand-over to the installer.
#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/secret_store.h"
#include "core/services/update_service.h"
#include "core/utils/friendly_error.h"
#include "platform/installer_launcher.h"
#include "support/fake_http_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"
#include "support/update_host.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// The tests compare these sentences word for word with what friendlyError() returns, so a change
// of wording there needs the same change here.
const QString kSlow = QStringLiteral("The server is taking too long to respond. Please try again.");
const QString kUnreachable = QStringLiteral("Could not reach the server. Check your connection and try again.");
const QString kNoConnection = QStringLiteral("No internet connection. Check your network and try again.");
const QString kUnexpected = QStringLiteral("The server sent an unexpected response. Please try again.");
// The two fallbacks are handed to Ended::sentence() in place of its default. A failure that has a
// text of its own must not come back as the fallback, so a test that expects another sentence also
// proves the failure was recognised.
const QString kDownloadFallback = QStringLiteral("Download failed. Check your connection and try again.");
const QString kOpenFallback = QStringLiteral("Could not open the installer. Please try again.");

// The same bytes on each call, so a digest can be worked out separately from the copy being
// served. Values run 7, 138, 18 and so on, and repeat every 251 bytes; as 16 KiB is no multiple of
// 251, a lost or swapped piece changes the content. The product i * 131 stays within int up to
// about 16 million bytes.
QByteArray installerBytes(int size = 256 * 1024) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 131 + 7) % 251);
  return bytes;
}

// Gives 64 lower-case hex digits; the test of an upper-case digest relies on that when it calls
// toUpper() on the result.
QString sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Writes and loads an environment file; `manifest` empty leaves the key out.
void loadEnvironment(const QString& manifest, const QString& baseUrl = QStringLiteral("http://127.0.0.1:9"),
                     const QString& apiKey = QStringLiteral("secret-service-key")) {
  // One path serves every call, so each load overwrites the file of the one before. The loaded
  // environment is shared by the whole process: the last call wins, also over the one made by the
  // constructor of Rig.
  const QString path = testenv::scratch().filePath(QStringLiteral("update.env"));
  QFile file(path);
  // QVERIFY only returns from the function it stands in, so a helper would let its caller run on;
  // qFatal ends the run instead.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the environment file");
  file.write("BASE_URL=" + baseUrl.toUtf8() + "\nAPI_KEY=" + apiKey.toUtf8() + "\n");
  // Only a null string leaves the key out. A blank one, such as the three spaces used further
  // down, is written as the value of the key.
  if (!manifest.isNull()) file.write("UPDATE_MANIFEST_URL=" + manifest.toUtf8() + "\n");
  // Closing flushes the buffered lines; the load below opens the file again by its path and could
  // otherwise read too little.
  file.close();
  if (!ApiConstants::loadEnvironmentFrom(path)) qFatal("environment not loaded");
}

// What a task ended with: its value or its failure.
template <class T>
struct Ended {
  // After settle() or settleVoid() exactly one of the two is set, so testing `value` is enough to
  // tell success from failure.
  std::optional<T> value;
  std::exception_ptr failure;
  [[nodiscard]] QString sentence(const QString& fallback = kSomethingWentWrongSentence) const {
    return friendlyError(failure, fallback);
  }
};

// Turns a throwing task into one that ends normally with an Ended. The task is taken by value so
// that it lives in this coroutine's frame until it is done; a reference could dangle once the
// caller's expression ends.
template <class T>
QCoro::Task<Ended<T>> settle(QCoro::Task<T> task) {
  Ended<T> ended;
  try {
    T value = co_await std::move(task);
    ended.value = std::move(value);
  } catch (...) {
    // The pointer keeps the exception alive after this handler, so that failedWith() and
    // sentence() can look at it later.
    ended.failure = std::current_exception();
  }
  co_return ended;
}

// The counterpart of settle() for tasks without a result: std::optional<void> does not exist, so
// `true` stands for having finished.
QCoro::Task<Ended<bool>> settleVoid(QCoro::Task<void> task) {
  Ended<bool> ended;
  try {
    co_await std::move(task);
    ended.value = true;
  } catch (...) {
    ended.failure = std::current_exception();
  }
  co_return ended;
}

// Blocks the test until the task is done while an event loop keeps running, so sockets and timers
// of this thread still work. Because the task goes through settle() first, its failure arrives as
// data and not as an exception out of waitFor().
template <class T>
Ended<T> run(QCoro::Task<T> task) {
  return QCoro::waitFor(settle(std::move(task)));
}

// Catches by reference to const, so a class derived from E counts as well. A null pointer, meaning
// success, and an exception of another type both give false; a test that uses this therefore also
// fails when the task unexpectedly succeeds.
template <class E>
bool failedWith(std::exception_ptr failure) {
  try {
    // Rethrowing a null exception_ptr is undefined behaviour, hence the check.
    if (failure) std::rethrow_exception(failure);
  } catch (const E&) {
    return true;
  } catch (...) {}
  return false;
}

// Hidden files are listed too, so a temporary file with a leading dot cannot go unnoticed when a
// test expects an empty folder. A folder that does not exist also gives an empty list.
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A host, a Downloads folder of its own, and a service that trusts the host.
struct Rig {
  // Fills in only the certificates, package info and downloads folder the caller left unset, while
  // the launcher and the exit callback are always replaced by recording ones. The lambdas hold
  // `this`, so a Rig has to stay where it was built.
  explicit Rig(UpdateService::Options tweak = {}) {
    // The members are constructed before this body runs, so the host already has its address here.
    // A test that wants another environment must load it after building its Rig.
    loadEnvironment(host.manifestUrl());
    UpdateService::Options options = std::move(tweak);
    if (options.trustedCertificates.isEmpty()) options.trustedCertificates = {UpdateHost::certificate().toPem()};
    // Reads `installed` at the time of the call, which lets a test change the build after the Rig
    // exists.
    if (!options.packageInfo) options.packageInfo = [this] { return installed; };
    if (!options.downloadsFolder) options.downloadsFolder = [this] { return downloads.path(); };
    options.launcher = launcher;
    // Notes the code and returns, since really quitting would end the test run.
    options.exitApplication = [this](int code) { exits.push_back(code); };
    service = std::make_unique<UpdateService>(std::move(options));
  }

  // A manifest offering build 18 with an installer of `bytes` at "/files/<name>".
  Json offer(const QByteArray& bytes, const QString& name = QStringLiteral("Varnok Setup 2.0.exe"),
             std::optional<QString> digest = std::nullopt) {
    // The name is percent-encoded: "Varnok Setup 2.0.exe" is served at
    // "/files/Varnok%20Setup%202.0.exe". Tests that need a special answer serve it at that same
    // path afterwards, in place of the one set here.
    const QString path = QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    host.serve(path, UpdateHost::file(bytes));
    // The manifest is returned but not served. A test either parses it with info() and skips the
    // check, or serves it at the manifest path itself. Without a `digest` argument the entry
    // carries the true digest of `bytes`.
    return Json{{"latestVersion", "2.0.0"},
                {"latestBuild", 18},
                {"requiredBuild", 0},
                {"windows",
                 {{"url", host.url(path).toStdString()},
                  {"fileName", name.toStdString()},
                  {"sha256", digest.value_or(sha256(bytes)).toStdString()}}}};
  }

  UpdateInfo info(const Json& manifest) const { return UpdateInfo::fromJson(manifest); }

  // Fractions are appended to `progress`, which is not cleared between calls, so a second download
  // in the same Rig adds to the list of the first.
  Ended<DownloadedUpdate> download(const UpdateInfo& update) {
    return run(service->downloadUpdate(update, [this](double f) { progress << f; }));
  }

  UpdateHost host;
  QTemporaryDir downloads;
  // Build 17 is one below the 18 that offer() and manifestWithNotes() announce, so their manifests
  // count as an update unless a test changes this.
  PackageInfo installed{QStringLiteral("1.4.0"), QStringLiteral("17")};
  std::shared_ptr<RecordingInstallerLauncher> launcher = std::make_shared<RecordingInstallerLauncher>();
  std::vector<int> exits;
  QList<double> progress;
  // Declared last and so destroyed first, while the host, the folder and the lists its callbacks
  // refer to still exist.
  std::unique_ptr<UpdateService> service;
};

// A manifest offering build 18 with `notes` release notes of some 60 bytes each.
QByteArray manifestWithNotes(int notes) {
  QByteArray bytes = R"({"latestVersion": "2.0.0", "latestBuild": 18, "notes": [)";
  // With a six-digit number a note and its separator take 59 bytes, so 64 for each avoids
  // regrowing the buffer. The cast makes the multiplication run in qsizetype and not in int.
  bytes.reserve(qsizetype(notes) * 64 + 64);
  for (int i = 0; i < notes; ++i) {
    // The comma goes before each note but the first, so the array is valid JSON for one note and
    // for none.
    if (i > 0) bytes += ", ";
    bytes += "\"Note " + QByteArray::number(i) + ": receipts print faster on thermal printers.\"";
  }
  return bytes + "]}";
}

// Tests of a silent or stalled host wait for the real limit to run out; 300 ms keeps them quick.
UpdateService::Options shortLimits() {
  UpdateService::Options options;
  options.checkTimeout = 300ms;
  options.downloadTimeout = 300ms;
  return options;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with `_data` supplies the rows for
// the test of the same name. Most tests build a Rig of their own, which loads a fresh environment;
// since that environment is shared by the process, any further loadEnvironment() comes after the
// Rig, and hosts and callbacks must outlive the tasks that use them.
class UpdateServiceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // ---- the check ----

  void theCheckOffersOnlyANewerBuild_data() {
    QTest::addColumn<QString>("installedBuild");
    QTest::addColumn<QString>("latestBuild");  // its JSON
    QTest::addColumn<bool>("offered");
    QTest::newRow("the same build") << "17"
                                    << "17" << false;
    QTest::newRow("an older build") << "17"
                                    << "16" << false;
    QTest::newRow("one newer") << "17"
                               << "18" << true;
    QTest::newRow("newer as a text of digits") << "17"
                                               << "\"18\"" << true;
    // 18.0 equals 18 as a number but is not written as a JSON integer, so it does not count as a
    // newer build.
    QTest::newRow("newer with a decimal point") << "17"
                                                << "18.0" << false;
    QTest::newRow("a text that is no integer") << "17"
                                               << "\"eighteen\"" << false;
    QTest::newRow("an installed build that is empty") << ""
                                                      << "1" << true;
    // An installed build that cannot be read, empty or "17x", must not lock the user out of
    // updates: even build 1 is offered.
    QTest::newRow("an installed build that is no integer") << "17x"
                                                           << "1" << true;
  }
  void theCheckOffersOnlyANewerBuild() {
    QFETCH(QString, installedBuild);
    QFETCH(QString, latestBuild);
    QFETCH(bool, offered);
    Rig rig;
    rig.installed.buildNumber = installedBuild;
    // The row's text is pasted in without quotes, so the row decides the JSON type: 18, "18" and
    // 18.0 reach the parser as an integer, a string and a floating-point number.
    rig.host.serveManifest(Json::parse(
        ("{\"latestVersion\": \"2.0.0\", \"latestBuild\": " + latestBuild + ", \"requiredBuild\": 0}").toStdString()));
    const auto ended = run(rig.service->checkForUpdate());
    // The check succeeds in all rows. Having nothing to offer is an empty `update` inside a value,
    // not a failure.
    QVERIFY2(ended.value, qPrintable(ended.sentence()));
    QCOMPARE(bool(ended.value->update), offered);
    QCOMPARE(ended.value->packageInfo, rig.installed);
    QCOMPARE(ended.value->currentVersionLabel(), QStringLiteral("v1.4.0+") + installedBuild);
    if (offered) QCOMPARE(ended.value->update->requiredBuild(), qint64(0));
    QCOMPARE(rig.host.count(UpdateHost::kManifestPath), 1);
  }

  void aFailedCheckSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("404") << 404 << QByteArray("{}") << "Update check failed (404).";
    QTest::newRow("500") << 500 << QByteArray("{}") << "Update check failed (500).";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << kUnexpected;
    QTest::newRow("not an object") << 200 << QByteArray("[1, 2]") << kUnexpected;
    // Build 99 is newer than the installed 17, so this row and the next show that one field of the
    // wrong shape rejects the whole manifest, even when there is something to offer.
    QTest::newRow("notes of the wrong shape")
        << 200 << QByteArray("{\"latestBuild\": 99, \"notes\": \"x\"}") << kUnexpected;
    QTest::newRow("android of the wrong shape")
        << 200 << QByteArray("{\"latestBuild\": 99, \"android\": []}") << kUnexpected;
  }
  void aFailedCheckSaysWhy() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, sentence);
    Rig rig;
    UpdateHost::Answer answer = UpdateHost::file(body, status);
    rig.host.serve(UpdateHost::kManifestPath, answer);
    const auto ended = run(rig.service->checkForUpdate());
    QVERIFY(!ended.value);
    QCOMPARE(ended.sentence(), sentence);
  }

  // A manifest is a few kilobytes: one past the limit is refused as a format failure
  // once its declared length or its bytes pass it, and the rest of it is never read.
  void aManifestPastTheLimitIsRefusedAsItArrives_data() {
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("declared");
    QTest::addColumn<QString>("sentence");  // empty: the manifest is read
    // 4,000 notes are some 240 KB, under the limit; 250,000 some 15 MB.
    QTest::newRow("many notes under the limit") << 4000 << 200 << true << QString();
    QTest::newRow("huge, with its length") << 250000 << 200 << true << kUnexpected;
    QTest::newRow("huge, without a length") << 250000 << 200 << false << kUnexpected;
    // The status decides before the size: a huge error page is reported as a 404 and not as a
    // format failure.
    QTest::newRow("huge, refused by status") << 250000 << 404 << false << "Update check failed (404).";
  }
  void aManifestPastTheLimitIsRefusedAsItArrives() {
    QFETCH(int, notes);
    QFETCH(int, status);
    QFETCH(bool, declared);
    QFETCH(QString, sentence);
    Rig rig;
    const QByteArray body = manifestWithNotes(notes);
    UpdateHost::Answer answer = UpdateHost::file(body, status).inPieces(16 * 1024);
    rig.host.serve(UpdateHost::kManifestPath, declared ? answer : answer.withoutLength());
    const auto ended = run(rig.service->checkForUpdate());
    if (sentence.isEmpty()) {
      QVERIFY2(ended.value, qPrintable(ended.sentence()));
      // Build 18 is newer than 17, so `update` is set here; the count shows that no note was cut
      // off below the limit.
      QCOMPARE(ended.value->update->notes().size(), notes);
      return;
    }
    QVERIFY(!ended.value);
    QCOMPARE(ended.sentence(), sentence);
    if (status == 200) QVERIFY(failedWith<FormatError>(ended.failure));
    // The client closed the connection long before the host had handed it all out.
    QVERIFY2(rig.host.bodyBytesSent() < body.size() / 2,
             qPrintable(QStringLiteral("%1 of %2 bytes sent").arg(rig.host.bodyBytesSent()).arg(body.size())));
  }

  void aManifestWithoutAnAnswerInTimeIsATimeOut() {
    // The host holds back its response head, so only the 300 ms checkTimeout can end this wait.
    Rig rig(shortLimits());
    rig.host.serve(UpdateHost::kManifestPath, UpdateHost::file("{}").withoutHead());
    const auto ended = run(rig.service->checkForUpdate());
    QVERIFY(failedWith<TimeoutError>(ended.failure));
    QCOMPARE(ended.sentence(), kSlow);
  }

  void theManifestAddressComesFromTheEnvironmentElseTheBuild() {
    Rig rig;
    // Blanks around the address are trimmed. The same service object sees each reload, so the
    // address is looked up on each call and not kept from construction.
    loadEnvironment(QStringLiteral("  https://updates.example.com/download/update.json  "));
    QCOMPARE(rig.service->manifestUri(), QUrl(QStringLiteral("https://updates.example.com/download/update.json")));
    // A value of blanks only counts as not set, and the address compiled into the build takes
    // over.
    loadEnvironment(QStringLiteral("   "));
    QCOMPARE(rig.service->manifestUri(), QUrl(QStringLiteral(VARNOK_UPDATE_MANIFEST_URL)));
    // The built-in address never reaches a real host from a test run.
    QVERIFY(QUrl(QStringLiteral(VARNOK_UPDATE_MANIFEST_URL)).host().endsWith(QLatin1String(".invalid")));
    QCOMPARE(QUrl(QStringLiteral(VARNOK_UPDATE_MANIFEST_URL)).path(), QStringLiteral("/download/update.json"));

    testenv::unloadEnvironment();
    QVERIFY_THROWS_EXCEPTION(NotInitialisedError, (void)rig.service->manifestUri());
    // The failure has to come out of the awaited task. If checkForUpdate() threw before returning
    // its task, settle() would never get the chance to catch it.
    const auto ended = run(rig.service->checkForUpdate());
    QVERIFY(failedWith<NotInitialisedError>(ended.failure));
  }

  // Over plain HTTP the digest would come from the same unauthenticated answer as the
  // installer: the check never asks such an address, nor follows a redirect to one.
  void theManifestIsReadOnlyOverHttps() {
    FakeHttpService plain;
    // Two good answers wait here, one for each half of the test, so a request that wrongly got
    // through would find an update to offer.
    plain.enqueue(FakeHttpService::json(200, {{"latestBuild", 99}}));
    plain.enqueue(FakeHttpService::json(200, {{"latestBuild", 99}}));
    Rig rig;

    loadEnvironment(plain.baseUrl() + QStringLiteral("/download/update.json"));
    auto ended = run(rig.service->checkForUpdate());
    QVERIFY(!ended.value);
    QCOMPARE(ended.sentence(), kUnreachable);

    loadEnvironment(rig.host.manifestUrl());
    rig.host.serve(UpdateHost::kManifestPath, UpdateHost::redirectTo(plain.baseUrl() + QStringLiteral("/update.json")));
    ended = run(rig.service->checkForUpdate());
    QVERIFY(!ended.value);
    QCOMPARE(ended.sentence(), kUnreachable);
    // Checked once at the end, this covers both the direct address and the redirect.
    QCOMPARE(plain.requests().size(), 0);
  }

  void anUntrustedCertificateFailsTheCheck() {
    // A bare host is used because Rig would add the host's certificate to the trusted ones.
    UpdateHost host;
    host.serveManifest({{"latestBuild", 99}});
    loadEnvironment(host.manifestUrl());
    UpdateService plainTrust(UpdateService::Options{.packageInfo = [] { return PackageInfo{"1.0.0", "1"}; }});
    const auto ended = run(plainTrust.checkForUpdate());
    // The sentence alone would not do: it is the same one a refused plain HTTP address gives. The
    // type shows that the TLS handshake was the cause.
    QVERIFY(failedWith<TlsError>(ended.failure));
    QCOMPARE(ended.sentence(), kUnreachable);
  }

  void theUpdateRequestsCarryNoKeyTokenOrCookieWhileSignedIn() {
    FakeHttpService business;
    business.enqueue(FakeHttpService::json(200, {{"user", {{"id", "u1"}, {"email", "ann@shop.test"}, {"name", "Ann"}}},
                                                 {"accessToken", "access-1"},
                                                 {"refreshToken", "refresh-1"}}));
    Rig rig;
    // Loaded after the Rig, this keeps its manifest address but points the business API at the
    // fake service. An API key is in the environment too, so there is a key, a token and a cookie
    // that could leak.
    loadEnvironment(rig.host.manifestUrl(), business.baseUrl());
    ApiService api(std::make_unique<MemorySecretStore>());
    QCOMPARE(QCoro::waitFor(api.signIn(QStringLiteral("ann@shop.test"), QStringLiteral("pa55word"))),
             std::optional<QString>());
    // Without a token in hand, the missing Authorization header below would prove nothing.
    QVERIFY(api.accessToken());

    const QByteArray bytes = installerBytes(4096);
    Json manifest = rig.offer(bytes);
    UpdateHost::Answer withCookie;
    withCookie.body = json::dump(manifest);
    // Path=/ covers the installer's address on the same host, so a client that kept cookies would
    // send this one back with the second request.
    withCookie = withCookie.withHeader("Set-Cookie", "session=tracked; Path=/");
    rig.host.serve(UpdateHost::kManifestPath, withCookie);

    const auto checked = run(rig.service->checkForUpdate());
    QVERIFY2(checked.value && checked.value->update, qPrintable(checked.sentence()));
    QVERIFY(rig.download(*checked.value->update).value);

    // One request for the manifest and one for the installer. The count also makes sure the loop
    // below has something to look at.
    QCOMPARE(rig.host.requests().size(), 2);
    for (const auto& request : rig.host.requests()) {
      QVERIFY2(!request.hasHeader("X-API-Key"), request.path.constData());
      QVERIFY2(!request.hasHeader("Authorization"), request.path.constData());
      QVERIFY2(!request.hasHeader("Cookie"), request.path.constData());
    }
  }

  // ---- the download ----

  void theInstallerIsSavedInDownloadsWithProgress_data() {
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<bool>("upperCaseDigest");
    QTest::newRow("with a length") << true << false;
    QTest::newRow("without a length") << false << false;
    QTest::newRow("an upper-case digest") << true << true;
  }
  void theInstallerIsSavedInDownloadsWithProgress() {
    QFETCH(bool, withLength);
    QFETCH(bool, upperCaseDigest);
    Rig rig;
    const QByteArray bytes = installerBytes();
    const Json manifest = rig.offer(bytes, QStringLiteral("Varnok Setup 2.0.exe"),
                                    upperCaseDigest ? sha256(bytes).toUpper() : sha256(bytes));
    // 256 KiB in pieces of 16 KiB makes sixteen writes, which gives the client a chance to report
    // progress before the end.
    UpdateHost::Answer answer = UpdateHost::file(bytes).inPieces(16 * 1024);
    if (!withLength) answer = answer.withoutLength();
    rig.host.serve(QStringLiteral("/files/Varnok%20Setup%202.0.exe"), answer);

    const auto ended = rig.download(rig.info(manifest));
    QVERIFY2(ended.value, qPrintable(ended.sentence()));
    const QString expected = QDir(rig.downloads.path()).filePath(QStringLiteral("Varnok Setup 2.0.exe"));
    QCOMPARE(ended.value->path, expected);
    // The result carries the digest in lower case, also when the manifest gave it in upper case.
    QCOMPARE(ended.value->sha256, sha256(bytes));
    QFile saved(expected);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    QCOMPARE(filesIn(rig.downloads.path()), QStringList{QStringLiteral("Varnok Setup 2.0.exe")});

    QVERIFY(!rig.progress.isEmpty());
    QCOMPARE(rig.progress.last(), 1.0);
    if (withLength) {
      QVERIFY2(rig.progress.size() >= 2, "no progress while the bytes arrived");
      for (qsizetype i = 0; i < rig.progress.size(); ++i) {
        // Zero is never reported; one piece of 16 KiB out of 256 would be 0.0625. Equal neighbours
        // are allowed, a step back is not.
        QVERIFY(rig.progress[i] > 0.0 && rig.progress[i] <= 1.0);
        if (i > 0) QVERIFY(rig.progress[i] >= rig.progress[i - 1]);
      }
    } else {
      // Without a length there is no total to divide by, so the only report is the final 1.0.
      QCOMPARE(rig.progress, QList<double>{1.0});
    }
  }

  void aRefusedOrBrokenDownloadLeavesNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("404") << "404"
                         << "Download failed (404).";
    QTest::newRow("a digest mismatch") << "mismatch"
                                       << "Downloaded update failed security verification.";
    QTest::newRow("no head in time") << "late head" << kSlow;
    QTest::newRow("a stall") << "stall" << kSlow;
    QTest::newRow("a drop part-way") << "drop" << kNoConnection;
    QTest::newRow("larger than allowed") << "too large" << UpdateService::kTooLargeText;
    QTest::newRow("larger than allowed, without a length") << "too large, no length" << UpdateService::kTooLargeText;
  }
  void aRefusedOrBrokenDownloadLeavesNoFile() {
    QFETCH(QString, kind);
    QFETCH(QString, sentence);
    UpdateService::Options options = shortLimits();
    // The limit lies between the two sizes used below: 64 KiB stays under it, so those rows fail
    // for their own reason, while 200 KiB goes past it.
    options.maxDownloadBytes = 100 * 1024;
    Rig rig(options);
    const QByteArray bytes = installerBytes(kind.startsWith(QLatin1String("too large")) ? 200 * 1024 : 64 * 1024);
    const Json manifest =
        rig.offer(bytes, QStringLiteral("Varnok Setup 2.0.exe"),
                  kind == QLatin1String("mismatch") ? std::optional(sha256("something else")) : std::nullopt);
    const QString path = QStringLiteral("/files/Varnok%20Setup%202.0.exe");
    // Each line replaces the answer that offer() set up. The "mismatch" and "too large" rows match
    // none of them and keep the plain file.
    if (kind == QLatin1String("404")) rig.host.serve(path, UpdateHost::file("gone", 404));
    if (kind == QLatin1String("late head")) rig.host.serve(path, UpdateHost::file(bytes).withoutHead());
    // After 1000 bytes nothing more comes, so the 300 ms limit has to catch a wait within the body
    // as well as one for the head.
    if (kind == QLatin1String("stall")) rig.host.serve(path, UpdateHost::file(bytes).stalledAfter(1000));
    if (kind == QLatin1String("drop")) rig.host.serve(path, UpdateHost::file(bytes).droppedAfter(20000));
    // With no declared length, only counting the bytes as they arrive can reveal that the file is
    // too big.
    if (kind == QLatin1String("too large, no length"))
      rig.host.serve(path, UpdateHost::file(bytes).withoutLength().inPieces(16 * 1024));

    const auto ended = rig.download(rig.info(manifest));
    QVERIFY(!ended.value);
    QCOMPARE(ended.sentence(kDownloadFallback), sentence);
    // Not the installer's name, nor a temporary file beside it.
    QCOMPARE(filesIn(rig.downloads.path()), QStringList());
  }

  void aFailedDownloadKeepsTheFileAnEarlierOneVerified() {
    Rig rig;
    const QString target = QDir(rig.downloads.path()).filePath(QStringLiteral("Varnok Setup 2.0.exe"));
    {
      QFile earlier(target);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("the installer of an earlier download");
    }
    const QByteArray bytes = installerBytes(8192);
    // The wrong digest shows up only once the bytes are in, so they must not be written over the
    // earlier file before they are verified.
    QVERIFY(!rig.download(rig.info(rig.offer(bytes, QStringLiteral("Varnok Setup 2.0.exe"), sha256("other")))).value);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the installer of an earlier download"));
    // Closed before the next download replaces the file, because an open handle can block that on
    // Windows.
    kept.close();

    QVERIFY(rig.download(rig.info(rig.offer(bytes))).value);
    QFile replaced(target);
    QVERIFY(replaced.open(QIODevice::ReadOnly));
    QCOMPARE(replaced.readAll(), bytes);
  }

  void twoDownloadsAtOnceLeaveOneVerifiedFile() {
    Rig rig;
    const QByteArray bytes = installerBytes();
    const Json manifest = rig.offer(bytes);
    // Thirty-two pieces of 8 KiB keep the first transfer going while the second call comes in.
    rig.host.serve(QStringLiteral("/files/Varnok%20Setup%202.0.exe"), UpdateHost::file(bytes).inPieces(8 * 1024));
    QList<double> second;
    // run() would wait for the first download before the second began. A QCoro task starts as soon
    // as it is created, so with settle() both are under way before the first waitFor().
    auto first = settle(rig.service->downloadUpdate(rig.info(manifest), [&rig](double f) { rig.progress << f; }));
    auto other = settle(rig.service->downloadUpdate(rig.info(manifest), [&second](double f) { second << f; }));
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(other));
    QVERIFY2(a.value && b.value, qPrintable(a.sentence() + b.sentence()));
    QCOMPARE(a.value->path, b.value->path);
    // A single request serves both callers: the second joins the transfer in progress and still
    // gets its own progress up to 1.0.
    QCOMPARE(rig.host.count(QStringLiteral("/files/Varnok%20Setup%202.0.exe")), 1);
    QCOMPARE(filesIn(rig.downloads.path()), QStringList{QStringLiteral("Varnok Setup 2.0.exe")});
    QFile saved(a.value->path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    QCOMPARE(second.last(), 1.0);
  }

  void anAssetThatCannotBeTrustedIsRefusedBeforeAnyRequest_data() {
    QTest::addColumn<QString>("windows");  // its JSON
    const std::string d = sha256("x").toStdString();
    QTest::newRow("no windows asset") << "null";
    QTest::newRow("no digest") << "{\"url\": \"https://127.0.0.1:1/a.exe\"}";
    // substr(1) drops one of the 64 digits, leaving text that is valid hex but too short for a
    // SHA-256.
    QTest::newRow("a digest of 63 digits")
        << QString::fromStdString("{\"url\": \"https://127.0.0.1:1/a.exe\", \"sha256\": \"" + d.substr(1) + "\"}");
    QTest::newRow("plain http") << QString::fromStdString("{\"url\": \"http://127.0.0.1:1/a.exe\", \"sha256\": \"" + d +
                                                          "\"}");
    // There is no fileName entry, and the address ends in a slash, so it has no last part to take
    // a name from either.
    QTest::newRow("no usable name") << QString::fromStdString("{\"url\": \"https://127.0.0.1:1/dl/\", \"sha256\": \"" +
                                                              d + "\"}");
  }
  void anAssetThatCannotBeTrustedIsRefusedBeforeAnyRequest() {
    QFETCH(QString, windows);
    Rig rig;
    const Json manifest = {{"latestBuild", 18}, {"windows", Json::parse(windows.toStdString())}};
    const auto ended = rig.download(rig.info(manifest));
    QVERIFY(!ended.value);
    // The sentence differs from the ones for a failed connection, so the refusal comes from the
    // asset's own fields.
    QCOMPARE(ended.sentence(kDownloadFallback), QStringLiteral("No update package is available for this device."));
    QCOMPARE(rig.host.requests().size(), 0);
    QCOMPARE(filesIn(rig.downloads.path()), QStringList());
  }

  void aRedirectIsFollowedOnlyToHttps() {
    FakeHttpService plain;
    plain.enqueue(FakeHttpService::text(200, "not the installer"));
    Rig rig;
    const QByteArray bytes = installerBytes(8192);
    const Json manifest = rig.offer(bytes);
    const QString path = QStringLiteral("/files/Varnok%20Setup%202.0.exe");

    rig.host.serve(path, UpdateHost::redirectTo(rig.host.url(QStringLiteral("/mirror/setup.exe"))));
    rig.host.serve(QStringLiteral("/mirror/setup.exe"), UpdateHost::file(bytes));
    const auto followed = rig.download(rig.info(manifest));
    QVERIFY2(followed.value, qPrintable(followed.sentence()));
    QCOMPARE(rig.host.count(QStringLiteral("/mirror/setup.exe")), 1);
    // Removed so that the empty folder at the end speaks for the refused download alone.
    QVERIFY(QFile::remove(followed.value->path));

    rig.host.serve(path, UpdateHost::redirectTo(plain.baseUrl() + QStringLiteral("/setup.exe")));
    const auto refused = rig.download(rig.info(manifest));
    QVERIFY(!refused.value);
    // Had the redirect been followed, the wrong bytes would have failed verification with another
    // sentence; this one shows the address itself was refused.
    QCOMPARE(refused.sentence(kDownloadFallback), kUnreachable);
    QCOMPARE(plain.requests().size(), 0);
    QCOMPARE(filesIn(rig.downloads.path()), QStringList());
  }

  void theFolderIsDownloadsElseTheTemporaryFolder() {
    // The platform's Downloads folder, made when it is missing.
    {
      UpdateService system({.trustedCertificates = {UpdateHost::certificate().toPem()}});
      QCOMPARE(system.targetFolder(), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    }
    QTemporaryDir temp;
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore at the end depends on that difference.
    const QByteArray previous = qgetenv("TMPDIR");
    // On Unix QDir::tempPath() follows TMPDIR. Each Rig below sits in a block of its own, so its
    // folder, made under this one, is gone before the variable is put back.
    qputenv("TMPDIR", temp.path().toUtf8());
    {
      UpdateService::Options options;
      // An empty path means there is no Downloads folder. Rig keeps this callback because it is
      // already set.
      options.downloadsFolder = [] { return QString(); };
      Rig rig(options);
      QCOMPARE(rig.service->targetFolder(), QDir::tempPath());
      const QByteArray bytes = installerBytes(4096);
      // Only the last part of the offered name is used: "..\Setup.exe" is saved as "Setup.exe"
      // inside the folder and not one level above it.
      const auto ended = rig.download(rig.info(rig.offer(bytes, QStringLiteral("..\\Setup.exe"))));
      QVERIFY2(ended.value, qPrintable(ended.sentence()));
      QCOMPARE(ended.value->path, QDir(temp.path()).filePath(QStringLiteral("Setup.exe")));
    }
    {
      // Neither "home" nor "Downloads" exists yet, so the service has to create both levels.
      const QString missing = QDir(temp.path()).filePath(QStringLiteral("home/Downloads"));
      UpdateService::Options options;
      options.downloadsFolder = [missing] { return missing; };
      Rig rig(options);
      const QByteArray bytes = installerBytes(4096);
      const auto ended = rig.download(rig.info(rig.offer(bytes)));
      QVERIFY2(ended.value, qPrintable(ended.sentence()));
      QCOMPARE(ended.value->path, QDir(missing).filePath(QStringLiteral("Varnok Setup 2.0.exe")));
    }
    if (previous.isNull()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", previous);
    }
  }

  // ---- the hand-over ----

  void theHandOverStartsTheVerifiedFileAndEndsTheApplication() {
    Rig rig;
    const QByteArray bytes = installerBytes(4096);
    const auto downloaded = rig.download(rig.info(rig.offer(bytes)));
    QVERIFY(downloaded.value);
    QElapsedTimer clock;
    // Started before the hand-over, so the elapsed time spans the whole task, which must not end
    // before kHandOverDelay has passed.
    clock.start();
    const auto ended = QCoro::waitFor(settleVoid(rig.service->openDownloadedUpdate(*downloaded.value)));
    QVERIFY2(ended.value, qPrintable(ended.sentence()));
    QCOMPARE(rig.launcher->started(), std::vector<QString>{downloaded.value->path});
    // Exactly one exit with code 0; a second request to quit would lengthen the list and fail
    // here.
    QCOMPARE(rig.exits, std::vector<int>{0});
    QVERIFY(clock.elapsed() >= UpdateService::kHandOverDelay.count());
  }

  void aHandOverThatCannotStartKeepsTheApplicationRunning() {
    Rig rig;
    rig.launcher->failure = QStringLiteral("Exec format error");
    const auto downloaded = rig.download(rig.info(rig.offer(installerBytes(4096))));
    QVERIFY(downloaded.value);
    const auto ended = QCoro::waitFor(settleVoid(rig.service->openDownloadedUpdate(*downloaded.value)));
    QVERIFY(failedWith<InstallerStartError>(ended.failure));
    // The fallback comes back unchanged, so the launcher's raw "Exec format error" does not reach
    // the user.
    QCOMPARE(ended.sentence(kOpenFallback), kOpenFallback);
    // The launcher also records an attempt that fails, so one entry means it was tried and not
    // repeated.
    QCOMPARE(rig.launcher->started().size(), size_t(1));
    QVERIFY(rig.exits.empty());
    // The verified file stays in place, so opening it can be tried again without another download.
    QVERIFY(QFile::exists(downloaded.value->path));
  }

  void aFileChangedAfterItsDownloadIsNotStarted() {
    Rig rig;
    const auto downloaded = rig.download(rig.info(rig.offer(installerBytes(4096))));
    QVERIFY(downloaded.value);
    {
      // The path stays the same and only the content changes. `downloaded` still holds the digest
      // of the original bytes, so the hand-over can notice the swap only by hashing the file
      // again.
      QFile swapped(downloaded.value->path);
      QVERIFY(swapped.open(QIODevice::WriteOnly | QIODevice::Truncate));
      swapped.write("MZ something else");
    }
    const auto ended = QCoro::waitFor(settleVoid(rig.service->openDownloadedUpdate(*downloaded.value)));
    QCOMPARE(ended.sentence(kOpenFallback), QStringLiteral("Downloaded update failed security verification."));
    QVERIFY(rig.launcher->started().empty());
    QVERIFY(rig.exits.empty());
    // Unlike a failed start, a failed verification deletes the file, so another attempt has to
    // download it afresh.
    QVERIFY(!QFile::exists(downloaded.value->path));
  }
};

// The moc file included after this holds the meta-object code for a Q_OBJECT class defined in a
// .cpp. It has to come after the class, and without it the test does not link.
VARNOK_TEST_MAIN(UpdateServiceTest)
#include "update_service_test.moc"

/*
 * Checks what ApiConstants hands to the rest of the program: request paths built from ids, and the
 * address, key and manifest address read from an environment file. The path tests are table
 * driven: a _data function builds the paths while it fills its rows, and the test of the same name
 * compares the two columns. The environment tests write a file into a temporary folder, load it
 * and read the static getters. What was loaded is shared by the process and outlives a test, so an
 * environment test loads its own file before it reads anything.
 */
#include "core/constants/api_constants.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns the full path, so a call can stand directly inside loadEnvironmentFrom(). The QFile
// closes when it goes out of scope, which flushes the content before the caller opens the same
// path. A file that cannot be opened ends the run through qFatal, since QVERIFY returns without a
// value and does not fit a function that returns a QString.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(content);
  return path;
}

}  // namespace

class ApiConstantsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The ids hold nothing but letters and digits, which percent encoding leaves alone. The two ids
  // of a row differ, so swapped arguments would show: product("g1", "p2") must give
  // /groups/g1/products/p2.
  void everyBuilderJoinsItsPieces_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    using A = ApiConstants;
    QTest::newRow("group") << A::group("g1") << "/groups/g1";
    QTest::newRow("products") << A::products("g1") << "/groups/g1/products";
    QTest::newRow("product") << A::product("g1", "p2") << "/groups/g1/products/p2";
    QTest::newRow("adjustStock") << A::adjustStock("g1", "p2") << "/groups/g1/products/p2/adjust-stock";
    QTest::newRow("sales") << A::sales("g1") << "/groups/g1/sales";
    QTest::newRow("markSalePaid") << A::markSalePaid("g1", "s3") << "/groups/g1/sales/s3/mark-paid";
    QTest::newRow("customers") << A::customers("g1") << "/groups/g1/customers";
    QTest::newRow("customer") << A::customer("g1", "c9") << "/groups/g1/customers/c9";
    QTest::newRow("customerPayment") << A::customerPayment("g1", "c9") << "/groups/g1/customers/c9/payments";
    QTest::newRow("expenses") << A::expenses("g1") << "/groups/g1/expenses";
    QTest::newRow("expense") << A::expense("g1", "e4") << "/groups/g1/expenses/e4";
    QTest::newRow("income") << A::income("g1") << "/groups/g1/income";
    QTest::newRow("incomeEntry") << A::incomeEntry("g1", "i5") << "/groups/g1/income/i5";
    QTest::newRow("stockIn") << A::stockIn("g1") << "/groups/g1/stock/in";
    QTest::newRow("stockOut") << A::stockOut("g1") << "/groups/g1/stock/out";
    QTest::newRow("salesReport") << A::salesReport("g1") << "/groups/g1/reports/sales";
    QTest::newRow("stockReport") << A::stockReport("g1") << "/groups/g1/reports/stock";
    QTest::newRow("dashboard") << A::dashboard("g1") << "/groups/g1/dashboard";
    QTest::newRow("messages") << A::messages("g1") << "/groups/g1/messages";
    QTest::newRow("pollVote") << A::pollVote("g1", "m6") << "/groups/g1/messages/m6/poll/vote";
    QTest::newRow("messageReact") << A::messageReact("g1", "m6") << "/groups/g1/messages/m6/react";
    QTest::newRow("guarantorMessageAction") << A::guarantorMessageAction("g1", "m6")
                                            << "/groups/g1/messages/m6/guarantor-action";
    QTest::newRow("loanMessageAction") << A::loanMessageAction("g1", "m6") << "/groups/g1/messages/m6/loan-action";
    QTest::newRow("groupAccounts") << A::groupAccounts("g1") << "/groups/g1/accounts";
    QTest::newRow("groupSettings") << A::groupSettings("g1") << "/groups/g1/settings";
    QTest::newRow("groupMembers") << A::groupMembers("g1") << "/groups/g1/members";
    QTest::newRow("removeMember") << A::removeMember("g1", "u7") << "/groups/g1/members/u7";
    QTest::newRow("memberRole") << A::memberRole("g1", "u7") << "/groups/g1/members/u7/role";
    // The one path in this table that does not lie below /groups.
    QTest::newRow("user") << A::user("u1") << "/users/u1";
  }

  void everyBuilderJoinsItsPieces() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(path, expected);
  }

  // An id is data, not part of the path's structure. In "../groups" the slash becomes %2F while
  // the dots stay, because without a real slash after them they do not form a segment that climbs
  // up.
  void idsStayInsideTheirOwnSegment_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    using A = ApiConstants;
    // An empty id is neither refused nor dropped, so the segment is there but empty.
    QTest::newRow("empty id keeps two slashes") << A::sales("") << "/groups//sales";
    QTest::newRow("slash") << A::product("g1", "a/b") << "/groups/g1/products/a%2Fb";
    QTest::newRow("climbing out") << A::user("../groups") << "/users/..%2Fgroups";
    // A bare question mark would end the path and turn the rest, with its equals sign, into a
    // query.
    QTest::newRow("query") << A::customer("g?x=1", "c") << "/groups/g%3Fx%3D1/customers/c";
    QTest::newRow("fragment") << A::memberRole("g1", "u#frag") << "/groups/g1/members/u%23frag/role";
    // The percent sign is encoded too: 50% becomes 50%25. Left alone, it would read as the start
    // of an escape.
    QTest::newRow("blank and percent") << A::expense("g 1", "50%") << "/groups/g%201/expenses/50%25";
  }

  void idsStayInsideTheirOwnSegment() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(path, expected);
  }

  void environmentFileGivesAddressKeyAndManifest() {
    QTemporaryDir dir;
    // One file with the forms the reader has to accept: a comment, a blank line, both kinds of
    // quotes, a CRLF ending and blanks round the equals sign. The address also loses its trailing
    // slash, so /groups can follow it without a double one. The key is split at the first equals
    // sign, which leaves abc=def whole.
    const QString path = writeFile(dir, ".env",
                                   "# local service\n"
                                   "BASE_URL=\"http://127.0.0.1:8080/\"\r\n"
                                   "\n"
                                   "API_KEY='abc=def'\n"
                                   "UPDATE_MANIFEST_URL = https://updates.example/manifest.json\n");
    QVERIFY(ApiConstants::loadEnvironmentFrom(path));
    QCOMPARE(ApiConstants::baseUrl(), QStringLiteral("http://127.0.0.1:8080"));
    QCOMPARE(ApiConstants::apiKey(), QStringLiteral("abc=def"));
    QCOMPARE(ApiConstants::updateManifestUrl(), QStringLiteral("https://updates.example/manifest.json"));
  }

  // One unrelated entry is enough for the file to count as loaded. The address then falls back to
  // a name under .invalid, a top-level domain reserved so that it does not resolve, and the key to
  // the one set at build time.
  void fileWithoutAddressOrKeyUsesPlaceholderAndBuildKey() {
    QTemporaryDir dir;
    QVERIFY(ApiConstants::loadEnvironmentFrom(writeFile(dir, ".env", "OTHER=1\n")));
    QCOMPARE(ApiConstants::baseUrl(), QStringLiteral("https://varnok-service.invalid"));
    QCOMPARE(ApiConstants::apiKey(), QStringLiteral(VARNOK_DEFAULT_API_KEY));
    QCOMPARE(ApiConstants::updateManifestUrl(), QString());
  }

  // Where exists is false, content is not used: the test points at a path it never creates.
  void unloadedEnvironmentLeavesAddressAndKeyUnavailable_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("blank lines only") << QByteArray(" \n\n  \n") << true;
  }

  void unloadedEnvironmentLeavesAddressAndKeyUnavailable() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    // Loads a usable file first. Without it the test could not tell an address that the failed
    // load cleared from one that was not set to begin with.
    QVERIFY(ApiConstants::loadEnvironmentFrom(writeFile(dir, "loaded.env", "BASE_URL=http://before\n")));
    const QString path = exists ? writeFile(dir, ".env", content) : dir.filePath("absent.env");
    QVERIFY(!ApiConstants::loadEnvironmentFrom(path));
    // The placeholder belongs to a loaded file; with none loaded, address and key throw. The
    // manifest address does not throw but comes back empty.
    QVERIFY_THROWS_EXCEPTION(NotInitialisedError, (void)ApiConstants::baseUrl());
    QVERIFY_THROWS_EXCEPTION(NotInitialisedError, (void)ApiConstants::apiKey());
    QCOMPARE(ApiConstants::updateManifestUrl(), QString());
  }

  void environmentVariableNamesTheFileToLoad() {
    QTemporaryDir dir;
    qputenv("VARNOK_ENV_FILE", writeFile(dir, "run.env", "BASE_URL=http://127.0.0.1:9\n").toUtf8());
    // The result is kept and checked after qunsetenv: a failing QVERIFY returns at once and would
    // leave the variable set for the tests that follow.
    const bool loaded = ApiConstants::loadEnvironment();
    qunsetenv("VARNOK_ENV_FILE");
    QVERIFY(loaded);
    QCOMPARE(ApiConstants::baseUrl(), QStringLiteral("http://127.0.0.1:9"));
  }
};

VARNOK_TEST_MAIN(ApiConstantsTest)
#include "api_constants_test.moc"

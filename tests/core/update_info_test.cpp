// Reading the update manifest: build numbers, texts, notes, the shapes a manifest may
// take, and the installer's file name and digest.
#include "core/models/update_info.h"
#include "core/services/api_errors.h"
#include "core/services/update_service.h"
#include "support/test_main.h"

namespace {

// 64 hexadecimal digits, the length of a SHA-256 digest written out, all in lower case.
const QString kDigest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// An empty optional leaves its key out instead of writing null. The digest is there by default, so
// a test that varies just the address or the name gets an asset with nothing else wrong.
Json assetJson(const QString& url, const std::optional<QString>& fileName = std::nullopt,
               const std::optional<QString>& sha = kDigest) {
  Json asset = {{"url", url.toStdString()}};
  if (fileName) asset["fileName"] = fileName->toStdString();
  if (sha) asset["sha256"] = sha->toStdString();
  return asset;
}

}  // namespace

// A slot ending in _data fills the rows for the slot it is named after, which then runs once for
// each row. The manifests are written in place as JSON, so no server or file is needed to read
// them.
class UpdateInfoTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aBuildIsTheIntegerItsTextSpells_data() {
    QTest::addColumn<QString>("value");  // the JSON of "latestBuild"
    QTest::addColumn<qint64>("build");
    QTest::newRow("a number") << "18" << qint64(18);
    QTest::newRow("a text of digits") << "\"18\"" << qint64(18);
    // JSON reads 18.0 as a floating-point number, which does not count as an integer, so the build
    // is 0 and not 18.
    QTest::newRow("a number with a decimal point") << "18.0" << qint64(0);
    QTest::newRow("a text with a decimal point") << "\"42.0\"" << qint64(0);
    QTest::newRow("a text that is no number") << "\"x\"" << qint64(0);
    QTest::newRow("an empty text") << "\"\"" << qint64(0);
    // Unlike an asset's address and digest, a build is not trimmed: the blank makes the text
    // unreadable as a number.
    QTest::newRow("a text with blanks") << "\" 18\"" << qint64(0);
    QTest::newRow("null") << "null" << qint64(0);
    QTest::newRow("true") << "true" << qint64(0);
    // The sign is accepted and the value is not raised to 0.
    QTest::newRow("a negative number") << "-3" << qint64(-3);
    // Twenty nines exceed 9223372036854775807, the largest qint64; the result is 0, not a wrapped
    // or clamped number.
    QTest::newRow("beyond 64 bits") << "\"99999999999999999999\"" << qint64(0);
  }
  void aBuildIsTheIntegerItsTextSpells() {
    QFETCH(QString, value);
    QFETCH(qint64, build);
    // The same value goes under both keys, so both builds are held to one rule.
    const Json manifest =
        Json::parse(("{\"latestBuild\": " + value + ", \"requiredBuild\": " + value + "}").toStdString());
    const UpdateInfo info = UpdateInfo::fromJson(manifest);
    QCOMPARE(info.latestBuild(), build);
    QCOMPARE(info.requiredBuild(), build);
  }

  void aMissingBuildIsZeroAndMissingTextsTakeTheirDefaults() {
    // An object without a single key is still a readable manifest.
    const UpdateInfo info = UpdateInfo::fromJson(Json::object());
    QCOMPARE(info.latestBuild(), qint64(0));
    QCOMPARE(info.requiredBuild(), qint64(0));
    QCOMPARE(info.latestVersion(), QString());
    QCOMPARE(info.title(), QStringLiteral("Varnok update available"));
    QVERIFY(info.notes().isEmpty());
    QVERIFY(!info.windows());
    QVERIFY(!info.platformAsset());

    // A key set to null must act like a missing one, so the title falls back to its default here
    // as well.
    const UpdateInfo nulls =
        UpdateInfo::fromJson(Json::parse("{\"title\": null, \"latestVersion\": null, \"notes\": null}"));
    QCOMPARE(nulls.title(), QStringLiteral("Varnok update available"));
    QCOMPARE(nulls.latestVersion(), QString());
    QVERIFY(nulls.notes().isEmpty());
  }

  void textsAreKeptAsTheyStand() {
    const UpdateInfo info =
        UpdateInfo::fromJson(Json::parse("{\"title\": \"  Varnok 2.0 \", \"latestVersion\": \" 2.0.1\", \"notes\": "
                                         "[\"\", \"  \", \"  Faster receipts \", \"Fixes\", null, 7]}"));
    QCOMPARE(info.title(), QStringLiteral("  Varnok 2.0 "));
    QCOMPARE(info.latestVersion(), QStringLiteral(" 2.0.1"));
    // Blank lines go (a null line among them); worded ones stay in order, untrimmed.
    QCOMPARE(info.notes(),
             (QStringList{QStringLiteral("  Faster receipts "), QStringLiteral("Fixes"), QStringLiteral("7")}));
    // A number given where text is expected turns into its digits, as the 7 among the notes does.
    QCOMPARE(UpdateInfo::fromJson(Json::parse("{\"latestVersion\": 2}")).latestVersion(), QStringLiteral("2"));
  }

  void aManifestOfTheWrongShapeIsUnreadable_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("a list") << "[]";
    QTest::newRow("a text") << "\"update\"";
    QTest::newRow("notes as text") << "{\"notes\": \"Faster\"}";
    QTest::newRow("notes as an object") << "{\"notes\": {\"a\": 1}}";
    QTest::newRow("windows as text") << "{\"windows\": \"https://example.com/a.exe\"}";
    // An empty list is refused too, and not taken to mean that there is no package.
    QTest::newRow("windows as a list") << "{\"windows\": []}";
    // The shape of android is checked although none of it is kept: a wrong one makes the whole
    // manifest unreadable.
    QTest::newRow("android as a number") << "{\"android\": 3}";
    QTest::newRow("android as text") << "{\"android\": \"x\"}";
  }
  void aManifestOfTheWrongShapeIsUnreadable() {
    QFETCH(QString, body);
    // Each body is valid JSON, so the parser has nothing to object to and the TypeError comes from
    // fromJson.
    QVERIFY_THROWS_EXCEPTION(TypeError, (void)UpdateInfo::fromJson(Json::parse(body.toStdString())));
  }

  void theMobilePackageIsReadAndDropped() {
    const UpdateInfo info = UpdateInfo::fromJson(Json::parse(
        "{\"android\": {\"url\": \"https://example.com/varnok.apk\", \"sha256\": \"ab\"}, \"windows\": null}"));
    QVERIFY(!info.windows());
    QVERIFY(!info.platformAsset());
  }

  void theFileNameIsReducedToABareName_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fileName");  // "<none>" when the key is absent
    QTest::addColumn<QString>("expected");
    // A marker is needed because an empty or blank name is a case of its own; the test turns this
    // one into a missing key.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("given") << "https://example.com/dl/a.exe"
                           << "Varnok Setup 2.0.exe"
                           << "Varnok Setup 2.0.exe";
    QTest::newRow("given, trimmed") << "https://example.com/dl/a.exe"
                                    << "  Setup.exe  "
                                    << "Setup.exe";
    // The query is no part of the path, so the name ends before the question mark.
    QTest::newRow("from the address") << "https://example.com/dl/Varnok-2.0.exe?sig=1" << none << "Varnok-2.0.exe";
    QTest::newRow("from an encoded address")
        << "https://example.com/dl/Varnok%20Setup.exe" << none << "Varnok Setup.exe";
    // Two blanks trim to nothing, which counts as no name given, and the address supplies one.
    QTest::newRow("empty, from the address") << "https://example.com/v/S.exe"
                                             << "  "
                                             << "S.exe";
    // With no path, or just a slash, the address has no last part and the fixed name steps in. A
    // deeper path that ends in a slash gets no such help: its name is empty.
    QTest::newRow("an address without a path") << "https://example.com" << none << "Varnok MSI.exe";
    QTest::newRow("an address with only a slash") << "https://example.com/" << none << "Varnok MSI.exe";
    QTest::newRow("an address ending with a slash") << "https://example.com/dl/" << none << "";
    QTest::newRow("folders with slashes") << "https://example.com/a.exe"
                                          << "updates/2.0/Setup.exe"
                                          << "Setup.exe";
    // The text holds single backslashes, doubled for C++. They separate folders just as slashes
    // do, on whatever system the test runs, and the part after the last one is kept.
    QTest::newRow("climbing out with backslashes") << "https://example.com/a.exe"
                                                   << "..\\..\\Windows\\Setup.exe"
                                                   << "Setup.exe";
    QTest::newRow("climbing out with slashes") << "https://example.com/a.exe"
                                               << "../../.bashrc"
                                               << ".bashrc";
    // The name has to be cut after decoding: %2F becomes a slash, so the path ends in
    // ../../evil.exe and evil.exe remains. Cut first, the name would still hold the climb.
    QTest::newRow("an encoded climb in the address")
        << "https://example.com/dl/..%2F..%2Fevil.exe" << none << "evil.exe";
    QTest::newRow("ending with a slash") << "https://example.com/a.exe"
                                         << "updates/"
                                         << "";
    QTest::newRow("ending with a backslash") << "https://example.com/a.exe"
                                             << "updates\\"
                                             << "";
    // What remains after the cut is .., which names a folder and not a file, so it is refused.
    QTest::newRow("dot dot") << "https://example.com/a.exe"
                             << "updates/.."
                             << "";
    QTest::newRow("dot") << "https://example.com/a.exe"
                         << "."
                         << "";
    // On Windows a colon marks a drive or a stream within a file. Such a name is refused as a
    // whole and not shortened to the part that looks usable.
    QTest::newRow("a drive") << "https://example.com/a.exe"
                             << "C:Setup.exe"
                             << "";
    QTest::newRow("a stream") << "https://example.com/a.exe"
                              << "Setup.exe:evil"
                              << "";
  }
  void theFileNameIsReducedToABareName() {
    QFETCH(QString, url);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    const Json asset = assetJson(url, fileName == QLatin1String("<none>") ? std::nullopt : std::optional(fileName));
    const auto read = UpdateAsset::maybeFromJson(&asset);
    // Even a refused name yields an asset; isValid is what tells that it cannot be used.
    QVERIFY(read);
    QCOMPARE(read->fileName(), expected);
    // A name that is no usable name makes the asset unusable.
    QCOMPARE(read->isValid(), !expected.isEmpty());
  }

  void anAssetIsUsableOnlyWithAnHttpsAddressANameAndAFullDigest_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("valid");
    const std::string d = kDigest.toStdString();
    const auto with = [](const std::string& json) { return QString::fromStdString(json); };
    // The blanks around the address and the digest must be trimmed, as the test expects the bare
    // address back.
    QTest::newRow("complete") << with("{\"url\": \" https://example.com/a.exe \", \"sha256\": \" " + d + " \"}") << true
                              << true;
    QTest::newRow("an upper-case digest") << with("{\"url\": \"https://example.com/a.exe\", \"sha256\": \"" +
                                                  QString(kDigest).toUpper().toStdString() + "\"}")
                                          << true << true;
    // Without an address there is no asset at all, while the faults in the digest or the scheme
    // further down leave one that is present but not valid.
    QTest::newRow("no url") << with("{\"sha256\": \"" + d + "\"}") << false << false;
    QTest::newRow("a blank url") << with("{\"url\": \"  \", \"sha256\": \"" + d + "\"}") << false << false;
    QTest::newRow("no digest") << with("{\"url\": \"https://example.com/a.exe\"}") << true << false;
    QTest::newRow("a blank digest") << with("{\"url\": \"https://example.com/a.exe\", \"sha256\": \"  \"}") << true
                                    << false;
    // Dropping the first character leaves 63 digits, one too few.
    QTest::newRow("a short digest") << with("{\"url\": \"https://example.com/a.exe\", \"sha256\": \"" + d.substr(1) +
                                            "\"}")
                                    << true << false;
    // The length of 64 is right, but z is no hexadecimal digit, so counting characters is not
    // enough.
    QTest::newRow("a digest that is no hex")
        << with("{\"url\": \"https://example.com/a.exe\", \"sha256\": \"" + std::string(64, 'z') + "\"}") << true
        << false;
    // The digest is good here and in the next row, so the scheme alone makes the asset unusable.
    QTest::newRow("plain http") << with("{\"url\": \"http://example.com/a.exe\", \"sha256\": \"" + d + "\"}") << true
                                << false;
    QTest::newRow("a file address") << with("{\"url\": \"file:///tmp/a.exe\", \"sha256\": \"" + d + "\"}") << true
                                    << false;
  }
  void anAssetIsUsableOnlyWithAnHttpsAddressANameAndAFullDigest() {
    QFETCH(QString, body);
    QFETCH(bool, present);
    QFETCH(bool, valid);
    const Json manifest = {{"windows", Json::parse(body.toStdString())}};
    const UpdateInfo info = UpdateInfo::fromJson(manifest);
    QCOMPARE(bool(info.windows()), present);
    // windows gives what was read, platformAsset just what can be used: without a digest the first
    // is set and the second is empty.
    QCOMPARE(bool(info.platformAsset()), valid);
    if (valid) {
      QCOMPARE(info.platformAsset()->url(), QStringLiteral("https://example.com/a.exe"));
      // Lowered before comparing, since the digest may keep the upper case in which it was given.
      QCOMPARE(info.platformAsset()->sha256()->toLower(), kDigest);
    }
  }

  void theInstalledVersionReadsAsALabelAndABuild_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("current");
    QTest::newRow("a release") << "1.4.0"
                               << "17"
                               << "v1.4.0+17" << qint64(17);
    QTest::newRow("an empty build") << "1.4.0"
                                    << ""
                                    << "v1.4.0+" << qint64(0);
    // The label shows the build text as it stands, while the number needs all of it to be an
    // integer: 17b gives 0 and not 17.
    QTest::newRow("a build that is no integer") << "1.4.0"
                                                << "17b"
                                                << "v1.4.0+17b" << qint64(0);
  }
  void theInstalledVersionReadsAsALabelAndABuild() {
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, label);
    QFETCH(qint64, current);
    // The second member is left empty: label and build come from the installed package and need no
    // manifest.
    const UpdateCheckResult result{PackageInfo{version, build}, std::nullopt};
    QCOMPARE(result.currentVersionLabel(), label);
    QCOMPARE(result.currentBuild(), current);
  }

  void theBuildCarriesItsOwnVersionAndBuildNumber() {
    const PackageInfo built = UpdateService::builtPackage();
    // Both macros have to expand to string literals, or QStringLiteral would not compile.
    QCOMPARE(built.version, QStringLiteral(VARNOK_VERSION));
    QCOMPARE(built.buildNumber, QStringLiteral(VARNOK_BUILD_NUMBER));
    QVERIFY(!built.version.isEmpty());
  }
};

VARNOK_TEST_MAIN(UpdateInfoTest)
#include "update_info_test.moc"

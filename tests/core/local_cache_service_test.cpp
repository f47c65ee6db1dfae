/*
 * Runs LocalCacheService against a real SQLite file in a temporary folder. A typical test opens
 * the cache with init(), writes an entry under a name and group, and reads it back; where the
 * entry must last, a second cache on the same folder reads it again. storeRaw and writeDamagedFile
 * go round the service to put chosen content on disk. QCoro::waitFor turns the asynchronous calls
 * into blocking ones, while tests about ordering hold the tasks and wait for them later. A fixed
 * clock and a log capture make ages and log lines exact.
 */
#include "core/services/local_cache_service.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <any>

using namespace std::chrono_literals;

namespace {

// The same moment as the cachedAt of 1700000000000 in the planted entries, so under a clock fixed
// here their age is zero.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, QTimeZone::utc());

// Puts text under a key as if an older build (or a damaged disk) had written it.
void storeRaw(const QString& folder, const QString& key, const QString& value) {
  // A named connection leaves Qt's default one untouched, and the name is needed again to remove
  // it.
  const QString name = QStringLiteral("raw_writer");
  {
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QDir(folder).filePath(LocalCacheService::fileName()));
    QVERIFY(db.open());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (key, value) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    QVERIFY(q.exec());
    db.close();
  }
  // The inner block has ended, so db and q are gone by now. Qt warns that a connection is still in
  // use when it is removed while such objects live.
  QSqlDatabase::removeDatabase(name);
}

// Puts a cache file in `folder` that SQLite recognises but cannot read; its bytes, or
// nothing when it could not be written.
QByteArray writeDamagedFile(const QString& folder) {
  const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(8192, '\xa5');
  QFile f(QDir(folder).filePath(LocalCacheService::fileName()));
  // A short write counts as a failure too. Callers check for the empty result before they go on.
  // On success f closes when it goes out of scope, so the bytes are on disk before a cache opens
  // the file.
  if (!f.open(QIODevice::WriteOnly) || f.write(damaged) != damaged.size()) return {};
  return damaged;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row with new locals, so rows share no folder or cache.
class LocalCacheServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void keysJoinNameAndGroupWithGlobalForNone_data() {
    QTest::addColumn<std::optional<QString>>("group");
    QTest::addColumn<QString>("key");
    QTest::newRow("group") << std::optional<QString>(QStringLiteral("g1")) << QStringLiteral("products::g1");
    QTest::newRow("none") << std::optional<QString>() << QStringLiteral("products::global");
    // Here the optional holds a null string, while in the row above it holds nothing; both must
    // give the same key.
    QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("products::global");
  }
  void keysJoinNameAndGroupWithGlobalForNone() {
    QFETCH(std::optional<QString>, group);
    QFETCH(QString, key);
    QCOMPARE(LocalCacheService::keyFor(QStringLiteral("products"), group), key);
  }

  void anEmptyGroupIdSharesTheEntryOfNoGroup() {
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    QCoro::waitFor(cache.init());
    QCoro::waitFor(cache.writePayload(QStringLiteral("groups"), Json{{"groups", Json::array()}}, QString()));
    // Written with an empty group and read with no group argument: both resolve to groups::global.
    // The round brackets around the braces keep the preprocessor from splitting the macro's
    // arguments at the commas.
    QCOMPARE(cache.readPayload(QStringLiteral("groups")), Json({{"groups", Json::array()}}));
    // The shared entry is no fallback: a group without an entry of its own gets nothing.
    QVERIFY(!cache.readPayload(QStringLiteral("groups"), QStringLiteral("g1")));
  }

  void freshnessHoldsUpToExactlyTheMaximumAge_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("just written") << 0LL << true;
    // The limit is inclusive: 300 s is 300'000 ms, so an age of 300'000 is still fresh and 300'001
    // is not.
    QTest::newRow("exactly 300 s") << 300'000LL << true;
    QTest::newRow("1 ms past 300 s") << 300'001LL << false;
    // A negative age turns the clock back a minute after the write, as when the system time is
    // corrected. The entry still counts as fresh.
    QTest::newRow("stamped in the future") << -60'000LL << true;
  }
  void freshnessHoldsUpToExactlyTheMaximumAge() {
    QFETCH(qint64, ageMs);
    QFETCH(bool, fresh);
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    QCoro::waitFor(cache.init());
    // Fixed before the write, so the entry is stamped with exactly kNow and the advance below is
    // its whole age. With a running clock the one-millisecond rows could not be told apart.
    clock_::ScopedFixedClock clock(kNow);
    QCoro::waitFor(cache.writePayload(QStringLiteral("sales"), Json{{"sales", Json::array()}}, QStringLiteral("g1")));
    clock.advanceMs(ageMs);
    QCOMPARE(cache.isFresh(QStringLiteral("sales"), 300s, QStringLiteral("g1")), fresh);
    // Nothing was written for g2, and the fresh entry of g1 must not vouch for it.
    QVERIFY(!cache.isFresh(QStringLiteral("sales"), 300s, QStringLiteral("g2")));
  }

  // Payload and freshness are judged apart, so one can be good without the other. A missing or
  // decimal write time leaves the payload readable but not fresh.
  void storedEntriesAreJudgedByTheirShape_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<std::optional<Json>>("payload");
    QTest::addColumn<bool>("fresh");
    const Json p{{"a", 1}};
    QTest::newRow("well formed") << QStringLiteral(R"({"payload":{"a":1},"cachedAt":1700000000000})")
                                 << std::optional<Json>(p) << true;
    QTest::newRow("decimal write time") << QStringLiteral(R"({"payload":{"a":1},"cachedAt":1700000000000.5})")
                                        << std::optional<Json>(p) << false;
    QTest::newRow("no write time") << QStringLiteral(R"({"payload":{"a":1}})") << std::optional<Json>(p) << false;
    // The payload must be an object, so a list gives none; freshness looks at the write time alone
    // and still holds.
    QTest::newRow("payload a list") << QStringLiteral(R"({"payload":[1],"cachedAt":1700000000000})")
                                    << std::optional<Json>() << true;
    // The smallest 64-bit number. Taking it from 1'700'000'000'000 gives more than a signed 64-bit
    // value can hold, so a plain subtraction would overflow. The row expects a readable payload
    // that is not fresh.
    QTest::newRow("stamped at the earliest time there is")
        << QStringLiteral(R"({"payload":{"a":1},"cachedAt":-9223372036854775808})") << std::optional<Json>(p) << false;
    // With no object around it there is neither a payload nor a write time, and both questions get
    // a plain no instead of an exception.
    QTest::newRow("entry a list") << QStringLiteral("[1,2]") << std::optional<Json>() << false;
    QTest::newRow("not JSON") << QStringLiteral("{broken") << std::optional<Json>() << false;
  }
  void storedEntriesAreJudgedByTheirShape() {
    QFETCH(QString, stored);
    QFETCH(std::optional<Json>, payload);
    QFETCH(bool, fresh);
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    QCoro::waitFor(cache.init());
    // Comes after init() because the folder starts empty and the cache has to create the table.
    // The row arrives through another connection while the cache is open.
    storeRaw(dir.path(), QStringLiteral("products::g1"), stored);
    clock_::ScopedFixedClock clock(kNow);
    QCOMPARE(cache.readPayload(QStringLiteral("products"), QStringLiteral("g1")), payload);
    QCOMPARE(cache.isFresh(QStringLiteral("products"), 300s, QStringLiteral("g1")), fresh);
  }

  void changingAReadPayloadLeavesTheStoredOneAlone() {
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    QCoro::waitFor(cache.init());
    QCoro::waitFor(cache.writePayload(QStringLiteral("products"), Json{{"products", {1, 2}}}, QStringLiteral("g1")));
    auto first = cache.readPayload(QStringLiteral("products"), QStringLiteral("g1"));
    // Stops the test here when nothing was read, since the next lines dereference the optional.
    QVERIFY(first);
    (*first)["products"].push_back(3);
    // The nested list was changed first and now the whole member goes, so neither a deep nor a
    // shallow change may reach what the second read gives.
    first->erase("products");
    QCOMPARE(cache.readPayload(QStringLiteral("products"), QStringLiteral("g1")), Json({{"products", {1, 2}}}));
  }

  void aLaterWriteReplacesTheEntryAndSurvivesARestart() {
    QTemporaryDir dir;
    {
      LocalCacheService cache(dir.path());
      QCoro::waitFor(cache.init());
      QCoro::waitFor(cache.writePayload(QStringLiteral("income"), Json{{"old", true}, {"n", 1.5}}, QStringLiteral("g1")));
      // The second write replaces the entry as a whole. A merge would leave "old" behind and fail
      // the comparison below.
      QCoro::waitFor(cache.writePayload(QStringLiteral("income"), Json{{"n", 2}}, QStringLiteral("g1")));
    }
    // The block above has closed the first cache, so this one can know the entry only from the
    // file.
    LocalCacheService reopened(dir.path());
    QCoro::waitFor(reopened.init());
    const auto payload = reopened.readPayload(QStringLiteral("income"), QStringLiteral("g1"));
    QCOMPARE(payload, Json({{"n", 2}}));
    // Checked apart because Json treats 2 and 2.0 as equal, so the comparison above would miss an
    // integer that came back as a decimal.
    QVERIFY(payload->at("n").is_number_integer());
  }

  void writesLeftToRunLandInTheOrderTheyWereMadeAndBeforeTheCacheCloses() {
    QTemporaryDir dir;
    {
      LocalCacheService cache(dir.path());
      QCoro::waitFor(cache.init());
      // Started and left to run, as the notifiers do; the second is made last and must win.
      QCoro::Task<void> first = cache.writePayloadText(QStringLiteral("sales"), QByteArray(R"({"n":1})"));
      QCoro::Task<void> second = cache.writePayload(QStringLiteral("sales"), Json{{"n", 2}});
      // Waited for in the reverse order on purpose: the order of the calls decides which write
      // wins, not the order of the waits. The result must be 2 although first is waited for last.
      QCoro::waitFor(second);
      QCoro::waitFor(first);
      QCOMPARE(cache.readPayload(QStringLiteral("sales")), Json({{"n", 2}}));
      // Locals are destroyed in reverse order, so this task goes before the cache and nobody waits
      // for the write. The reopened cache below shows that it still reached the file.
      QCoro::Task<void> last = cache.writePayload(QStringLiteral("products"), Json{{"n", 3}});
      Q_UNUSED(last);  // still under way when the cache goes
    }
    LocalCacheService reopened(dir.path());
    QCoro::waitFor(reopened.init());
    QCOMPARE(reopened.readPayload(QStringLiteral("products")), Json({{"n", 3}}));
  }

  void aReadInTurnSeesTheWritesMadeBeforeItAndLengthsReadNoText() {
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    QCoro::waitFor(cache.init());
    const QString name = QStringLiteral("sales");
    const QString g = QStringLiteral("g1");
    // Before any write both the length and the queued read give an empty optional, not a zero
    // length or an empty text.
    QVERIFY(!cache.entryLength(name, g));
    QVERIFY(!QCoro::waitFor(cache.readCachedTextInTurn(name, g)));

    // Left to run, as the notifiers leave them: the read queued after both sees the last.
    QCoro::Task<void> first = cache.writePayloadText(name, QByteArray(R"({"n":1})"), g);
    QCoro::Task<void> second = cache.writePayload(name, Json{{"n", 2}}, g, "\"t2\"");
    // Queued behind both writes, so it must see n as 2 with the tag "t2", even though it is waited
    // for before they are.
    QCoro::Task<std::optional<LocalCacheService::CachedText>> read = cache.readCachedTextInTurn(name, g);
    const std::optional<LocalCacheService::CachedText> text = QCoro::waitFor(read);
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    QVERIFY(text);
    // A write was on its way when it was asked for: the reading it gives is not kept.
    QCOMPARE(text->version, quint64(0));
    // Parsing is a static step that works on the text alone, apart from the read that fetched it.
    const LocalCacheService::ParsedText parsed = LocalCacheService::parseCachedText(*text);
    QVERIFY(parsed.cached);
    QVERIFY(parsed.cached->payload == Json({{"n", 2}}));
    QCOMPARE(parsed.cached->etag, QByteArray("\"t2\""));
    // The length is that of the whole stored text, not just of the payload. The fallback of -1 can
    // equal no size, so a missing entry fails the check.
    QCOMPARE(cache.entryLength(name, g).value_or(-1), qint64(text->text.size()));

    // Asked for with no write on its way, its reading is of the entry as it stands.
    const std::optional<LocalCacheService::CachedText> settled = QCoro::waitFor(cache.readCachedTextInTurn(name, g));
    // The non-zero version is what lets keep() below accept the reading, in contrast to the 0
    // above. A failure here also stops the test before settled is dereferenced.
    QVERIFY(settled && settled->version != 0);
    cache.keep(name, g, QStringList{"two"}, *LocalCacheService::parseCachedText(*settled).cached);
    QVERIFY(cache.kept(name, g));
    // The reading is held as std::any, so it must be taken out as exactly the type put in; any
    // other type would throw here.
    QCOMPARE(std::any_cast<QStringList>(cache.kept(name, g)->reading), QStringList{"two"});
  }

  void aReadingIsKeptOnlyForTheEntryAsItStands() {
    QTemporaryDir dir;
    LocalCacheService cache(dir.path());
    QCoro::waitFor(cache.init());
    const QString name = QStringLiteral("products");
    const QString g = QStringLiteral("g1");
    // Turns the three possible states into a list that can be compared: nothing kept, a reading of
    // another type, or the list itself.
    const auto keptList = [&]() -> QStringList {
      const auto kept = cache.kept(name, g);
      if (!kept) return {QStringLiteral("<none>")};
      // The pointer form of any_cast gives null on a wrong type instead of throwing.
      const auto* list = std::any_cast<QStringList>(&kept->reading);
      return list ? *list : QStringList{QStringLiteral("<other kind>")};
    };

    // A write hands its reading over at once, before the write has landed.
    QCoro::Task<void> write = cache.writePayloadText(name, R"({"p":["a"]})", g, "\"t1\"", QStringList{"a"});
    // Asked before the write is waited for, so the reading comes from the call itself and not from
    // a finished write.
    QCOMPARE(keptList(), QStringList{"a"});
    QCOMPARE(cache.kept(name, g)->etag, QByteArray("\"t1\""));
    QVERIFY(!cache.kept(name, QStringLiteral("g2")));
    // A read while that write is on its way may see the entry before it: not kept.
    const auto early = cache.readCached(name, g);
    QCoro::waitFor(write);
    // How far the write had got decides whether early holds anything, hence the check. In either
    // case "early" must not replace the "a" handed over with the write.
    if (early) cache.keep(name, g, QStringList{"early"}, *early);
    QCOMPARE(keptList(), QStringList{"a"});

    // A write without a reading drops the kept one; a read made since keeps its own,
    // unless the entry was written in between.
    QCoro::waitFor(cache.writePayload(name, Json{{"p", {"b"}}}, g));
    QCOMPARE(keptList(), QStringList{"<none>"});
    const auto read = cache.readCached(name, g);
    QVERIFY(read);
    QVERIFY(read->payload == Json({{"p", {"b"}}}));
    // A copy from before the next write. The keep() below accepts the same reading, so the later
    // refusal of this copy can only come from the write in between.
    const auto stale = read;
    cache.keep(name, g, QStringList{"b"}, *read);
    QCOMPARE(keptList(), QStringList{"b"});
    QCoro::waitFor(cache.writePayload(name, Json{{"p", {"c"}}}, g));
    cache.keep(name, g, QStringList{"b"}, *stale);
    QCOMPARE(keptList(), QStringList{"<none>"});

    // Memory only: a cache opened later reads the file.
    LocalCacheService later(dir.path());
    QCoro::waitFor(later.init());
    // The folder is shared but the kept readings are not, so the new cache has none and still
    // finds the last payload, "c", on disk.
    QVERIFY(!later.kept(name, g));
    QCOMPARE(later.readPayload(name, g), Json({{"p", {"c"}}}));
  }

  void aDamagedCacheFileIsSetAsideAndAFreshOneStarted() {
    QTemporaryDir dir;
    const QByteArray damaged = writeDamagedFile(dir.path());
    QVERIFY(!damaged.isEmpty());
    // Starts before the cache is built, so it catches what is logged while the file is opened.
    devlog::Capture log;
    {
      LocalCacheService cache(dir.path());
      QCoro::waitFor(cache.init());
      QVERIFY(cache.isOpen());
      QCoro::waitFor(cache.writePayload(QStringLiteral("products"), Json{{"a", 1}}, QStringLiteral("g1")));
    }
    QCOMPARE(log.count(QStringLiteral("LocalCacheService moved a damaged cache file to ")), 1);
    // The pattern leaves the end of the name open; a single match means the file was set aside
    // once.
    const QStringList aside = QDir(dir.path()).entryList({LocalCacheService::fileName() + QStringLiteral(".damaged-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The same bytes as written at the start: the file was moved, not repaired or rewritten.
    QCOMPARE(kept.readAll(), damaged);

    // The fresh file is the one later runs open.
    LocalCacheService later(dir.path());
    QCoro::waitFor(later.init());
    QCOMPARE(later.readPayload(QStringLiteral("products"), QStringLiteral("g1")), Json({{"a", 1}}));
  }

  // Nothing opens the file before the cache is first used; whichever use comes first
  // opens it, damaged file handling included.
  void theFirstReadOrWriteOpensTheFileAndSetsADamagedOneAside_data() {
    QTest::addColumn<QString>("use");
    QTest::newRow("read") << QStringLiteral("read");
    QTest::newRow("freshness") << QStringLiteral("fresh");
    QTest::newRow("write") << QStringLiteral("write");
    QTest::newRow("write of text") << QStringLiteral("text");
  }
  void theFirstReadOrWriteOpensTheFileAndSetsADamagedOneAside() {
    QFETCH(QString, use);
    QTemporaryDir dir;
    const QByteArray damaged = writeDamagedFile(dir.path());
    QVERIFY(!damaged.isEmpty());
    devlog::Capture log;
    LocalCacheService cache(dir.path());
    // Construction alone neither opens the file nor logs a line, so what follows is caused by the
    // one use chosen by the row.
    QVERIFY(!cache.isOpen());
    QCOMPARE(log.lines(), QStringList{});
    const QString name = QStringLiteral("products");
    const QString g = QStringLiteral("g1");
    // Exactly one of these four runs per row. The reads find nothing because the file that
    // replaces the damaged one starts empty.
    if (use == QLatin1String("read")) QVERIFY(!cache.readPayload(name, g));
    if (use == QLatin1String("fresh")) QVERIFY(!cache.isFresh(name, 300s, g));
    if (use == QLatin1String("write")) QCoro::waitFor(cache.writePayload(name, Json{{"a", 1}}, g));
    if (use == QLatin1String("text")) QCoro::waitFor(cache.writePayloadText(name, R"({"a":1})", g));
    QVERIFY(cache.isOpen());
    QCOMPARE(log.count(QStringLiteral("LocalCacheService moved a damaged cache file to ")), 1);
    QCOMPARE(QDir(dir.path()).entryList({LocalCacheService::fileName() + QStringLiteral(".damaged-*")}).size(), 1);
    // The fresh file works: what was written is read back, by this cache and a later one.
    if (use == QLatin1String("write") || use == QLatin1String("text")) {
      QCOMPARE(cache.readPayload(name, g), Json({{"a", 1}}));
      // This cache is never given an init() either; its own first read opens the file.
      LocalCacheService later(dir.path());
      QCOMPARE(later.readPayload(name, g), Json({{"a", 1}}));
    }
  }

  void aCacheThatCannotOpenSaysSoOnceAndThenDoesNothing_data() {
    QTest::addColumn<bool>("initFirst");
    QTest::newRow("opened by init") << true;
    QTest::newRow("opened at first use") << false;
  }
  // The two rows differ in which call meets the failure first, init() or the write. In both the
  // reason is logged once.
  void aCacheThatCannotOpenSaysSoOnceAndThenDoesNothing() {
    QFETCH(bool, initFirst);
    QTemporaryDir dir;
    // A plain file where the folder should be: nothing can be created inside it.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    devlog::Capture log;
    LocalCacheService cache(blocked + QStringLiteral("/cache"));
    if (initFirst) {
      QCoro::waitFor(cache.init());
      QVERIFY(!cache.isOpen());
      QCOMPARE(log.count(QStringLiteral("LocalCacheService unavailable, running without cache: ")), 1);
    }

    // Must finish without throwing. It also hands over a reading, which must not be kept when
    // there is no open cache behind it.
    QCoro::waitFor(
        cache.writePayload(QStringLiteral("products"), Json{{"a", 1}}, QStringLiteral("g1"), {}, QStringList{"a"}));
    QVERIFY(!cache.readPayload(QStringLiteral("products"), QStringLiteral("g1")));
    QVERIFY(!cache.kept(QStringLiteral("products"), QStringLiteral("g1")));
    QVERIFY(!cache.isFresh(QStringLiteral("products"), 300s, QStringLiteral("g1")));
    QVERIFY(!cache.isOpen());
    QCOMPARE(log.count(QStringLiteral("LocalCacheService unavailable, running without cache: ")), 1);
    // Along with the count above, this shows that the later calls on the closed cache log nothing
    // at all.
    QCOMPARE(log.lines().size(), 1);
  }
};

VARNOK_TEST_MAIN(LocalCacheServiceTest)
#include "local_cache_service_test.moc"

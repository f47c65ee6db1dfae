// The outbox on disk and its sender against a scripted service: what is kept, in which
// order it goes out, what each answer does to a row, and whose session sends it.
#include "core/services/api_service.h"
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "core/utils/friendly_error.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "support/fake_http_service.h"
#include "support/full_outbox.h"
#include "support/held_workers.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>

using namespace std::chrono_literals;
using outbox::Outcome;

// QtTest columns carry their values by metatype, so Outcome must be declared before the status
// table can have a column of it. The macro specialises a Qt template and therefore stands outside
// the anonymous namespace.
Q_DECLARE_METATYPE(outbox::Outcome)

namespace {

// Compares JSON by its dumped text. A string keeps its quotes there, so the tag s1 is expected as
// "s1" with the quotes included.
QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// The tokens are built from the user's id, so the Authorization header of a recorded request tells
// whose session sent it: u2 signs in and sends "Bearer token-u2".
Json signInAnswer(const char* userId) {
  return {{"user", {{"id", userId}, {"email", std::string(userId) + "@shop.test"}}},
          {"accessToken", std::string("token-") + userId},
          {"refreshToken", std::string("refresh-") + userId}};
}

// The id is also written into the body's tag, so two records never share a body by accident and a
// test can tell whose body it got back. The method is left at its default, which goes out as POST;
// tests that need a removal or another kind change the fields afterwards.
OutboxRecord sale(const QString& id, const QString& user = QStringLiteral("u1"),
                  const QString& group = QStringLiteral("g1")) {
  return OutboxRecord{.id = id,
                      .kind = QStringLiteral("sale"),
                      .path = QStringLiteral("/groups/") + group + QStringLiteral("/sales"),
                      .body = Json{{"items", Json::array()}, {"isCredit", false}, {"tag", id.toStdString()}},
                      .userId = user,
                      .groupId = group,
                      .local = Json{{"id", id.toStdString()}}};
}

// A signed-in client, an outbox in a folder of its own and a sender with delays short
// enough to watch a few retries happen.
struct Rig {
  // The sign-in answer has to be queued before waitFor, which blocks until the sign-in is done.
  // That request stays in the fake's list, so tests count by path or look at the list from its
  // end.
  explicit Rig(const char* user = "u1") {
    testenv::pointEnvironmentAt(fake.baseUrl());
    api = std::make_unique<ApiService>(std::make_unique<MemorySecretStore>());
    fake.enqueue(FakeHttpService::json(200, signInAnswer(user)));
    QCoro::waitFor(api->signIn(QStringLiteral("x@shop.test"), QStringLiteral("pw")));
    box = std::make_unique<RecordOutbox>(dir.path());
  }

  // The sender is built on first use with the delays as they stand then. A test that wants other
  // delays must set them before its first call to sender() or settle().
  OutboxSender& sender() {
    if (!m_sender) m_sender = std::make_unique<OutboxSender>(box.get(), api.get(), &lifecycle, delays);
    return *m_sender;
  }

  // Lets the sender run until a pass ends with nothing left to try at once.
  void settle(int timeoutMs = 5000) {
    // The spy is set up before the kick so that an idle signal sent during it is not missed. Both
    // conditions are needed: isSending() alone is also false before a pass has begun.
    QSignalSpy idle(&sender(), &OutboxSender::idle);
    sender().kick();
    QTRY_VERIFY_WITH_TIMEOUT(!sender().isSending() && idle.count() > 0, timeoutMs);
  }

  // The entry is dereferenced unchecked, so ask only for ids that were added to the box.
  [[nodiscard]] OutboxState stateOf(const QString& id) { return box->entry(id)->state; }

  QTemporaryDir dir;
  FakeHttpService fake;
  FakeLifecycleSource lifecycle;
  OutboxSender::Options delays{20ms, 80ms};
  std::unique_ptr<ApiService> api;
  std::unique_ptr<RecordOutbox> box;

 private:
  // Declared last and so destroyed first, while the box, the client and the lifecycle source it
  // points to still exist. In the same way dir, declared first, removes its folder only after the
  // box is gone.
  std::unique_ptr<OutboxSender> m_sender;
};

}  // namespace

class RecordOutboxTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void retryDelayDoublesFromTheFirstAndStopsAtTheCap_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("delayMs");
    QTest::newRow("first") << 1 << qint64(3000);
    QTest::newRow("second") << 2 << qint64(6000);
    // Six doublings of the first delay: 3000 x 64 = 192000. The next would give 384000, which is
    // above the cap of 300000.
    QTest::newRow("seventh") << 7 << qint64(192000);
    QTest::newRow("eighth reaches the cap") << 8 << qint64(300000);
    // Sixty failures would mean 3000 x 2^59, far beyond 64 bits, so this row also fails if the
    // doubling is carried out in full before the cap is applied.
    QTest::newRow("many stay at the cap") << 60 << qint64(300000);
  }
  void retryDelayDoublesFromTheFirstAndStopsAtTheCap() {
    QFETCH(int, failures);
    QFETCH(qint64, delayMs);
    QCOMPARE(outbox::retryDelay(failures, 3s, 5min).count(), delayMs);
  }

  void eachStatusMeansOneOutcome_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("200") << 200 << Outcome::Sent;
    QTest::newRow("201") << 201 << Outcome::Sent;
    // These answers judge the record itself, so sending the same body again would not change them.
    QTest::newRow("400") << 400 << Outcome::Refused;
    QTest::newRow("403") << 403 << Outcome::Refused;
    QTest::newRow("404") << 404 << Outcome::Refused;
    QTest::newRow("422") << 422 << Outcome::Refused;
    // Speaks about the session and not the record, so the row is neither refused nor put on a
    // timer; it waits for a sign-in.
    QTest::newRow("401") << 401 << Outcome::SignInNeeded;
    // 408 and 429 are in the 4xx range but pass with time, so they belong with the 5xx answers. A
    // rule that refused every 4xx would lose these records.
    QTest::newRow("408") << 408 << Outcome::Retry;
    QTest::newRow("429") << 429 << Outcome::Retry;
    QTest::newRow("500") << 500 << Outcome::Retry;
    QTest::newRow("503") << 503 << Outcome::Retry;
  }
  void eachStatusMeansOneOutcome() {
    QFETCH(int, status);
    QFETCH(Outcome, outcome);
    QCOMPARE(outbox::outcomeOf(status), outcome);
  }

  void aRowIsOnDiskWhenAddReturnsAndARepeatedIdIsKeptOnce() {
    QTemporaryDir dir;
    {
      RecordOutbox box(dir.path());
      box.add(sale(QStringLiteral("s1")));
      // The repeat carries a different body, so finding the tag s1 after the reopening shows that
      // the first version was kept and not overwritten.
      OutboxRecord again = sale(QStringLiteral("s1"));
      again.body = Json{{"changed", true}};
      box.add(again);
    }
    // A second outbox on the same folder, as after a crash and a restart.
    RecordOutbox reopened(dir.path());
    const auto rows = reopened.pending(QStringLiteral("u1"), QStringLiteral("g1"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(asText(rows.at(0).record.body["tag"]), QStringLiteral("\"s1\""));
    QCOMPARE(asText(rows.at(0).record.local), asText(Json({{"id", "s1"}})));
  }

  // A file made ahead on a worker: a record added at once waits for it (or makes it, when
  // every worker is busy), is on disk, and the file is the user's alone, in its log mode.
  void aFileMadeAheadTakesARecordAddedAtOnce_data() {
    QTest::addColumn<bool>("workersBusy");
    QTest::newRow("a worker free") << false;
    QTest::newRow("every worker busy") << true;
  }
  void aFileMadeAheadTakesARecordAddedAtOnce() {
    QFETCH(bool, workersBusy);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("support"));  // not made yet
    {
      // Built only for the busy row. It is declared ahead of the box, so the workers stay held
      // until the box has been destroyed and nothing it does in this scope can count on a free
      // one.
      std::optional<HeldWorkers> held;
      if (workersBusy) held.emplace();
      RecordOutbox box(folder);
      box.prepareAhead();
      box.add(sale(QStringLiteral("s1")));
      // The mark is written straight after the record, so both kinds of write are tried on a file
      // that may have been made a moment ago.
      box.setReaderMark(QStringLiteral("customers"), QStringLiteral("g1"), 3);
    }
    const QString file = QDir(folder).filePath(RecordOutbox::fileName());
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    RecordOutbox reopened(folder);
    QCOMPARE(reopened.pending(QStringLiteral("u1"), QStringLiteral("g1")).size(), 1);
    QCOMPARE(reopened.readerMark(QStringLiteral("customers"), QStringLiteral("g1")), std::optional<qint64>(3));
    // The false tells Qt not to open the connection itself, so the query runs on the connection as
    // the outbox left it.
    QSqlQuery mode(QSqlDatabase::database(reopened.connectionName(), false));
    QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
    QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
  }

  // The reader mark is committed without a full sync; the records written after it are
  // not: the connection is back to a full sync once the mark is written.
  void recordsStayFullySyncedAfterAReaderMark() {
    QTemporaryDir dir;
    RecordOutbox box(dir.path());
    box.setReaderMark(QStringLiteral("customers"), QStringLiteral("g1"), 5);
    // A second mark replaces the first, so the full sync has to be back after an overwrite as well
    // as after a first write.
    box.setReaderMark(QStringLiteral("customers"), QStringLiteral("g1"), 6);
    // The synchronous setting belongs to a connection and is not stored in the file, so it must be
    // asked on the box's own connection; another one would answer with its own setting.
    QSqlQuery sync(QSqlDatabase::database(box.connectionName(), false));
    QVERIFY(sync.exec(QStringLiteral("PRAGMA synchronous")) && sync.next());
    QCOMPARE(sync.value(0).toInt(), 2);  // FULL
    QCOMPARE(box.readerMark(QStringLiteral("customers"), QStringLiteral("g1")), std::optional<qint64>(6));
  }

  void anOutboxThatCannotBeWrittenThrowsInsteadOfPretending() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Constructing the box does not throw; the failure comes out of the first add, where the
    // caller still holds the record. A plain file in the folder's place stops every user, root
    // included, which a read-only folder would not.
    RecordOutbox box(dir.filePath(QStringLiteral("file")));  // a file where the folder should be
    QVERIFY_THROWS_EXCEPTION(OutboxError, box.add(sale(QStringLiteral("s1"))));
  }

  // A full disk is told in words a cashier reads, naming the record that was not kept.
  void aFullDiskIsToldInTheWordsOfTheRecord_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("sale") << QStringLiteral("sale")
                          << QStringLiteral("This computer's disk is full: the sale was not recorded. Free some space "
                                            "and try again.");
    QTest::newRow("expense") << QStringLiteral("expense")
                             << QStringLiteral("This computer's disk is full: the expense was not recorded. Free some "
                                               "space and try again.");
    // The kind is customerPayment but the sentence says payment, so the wording is chosen for each
    // kind and not pasted from the field.
    QTest::newRow("payment") << QStringLiteral("customerPayment")
                             << QStringLiteral("This computer's disk is full: the payment was not recorded. Free some "
                                               "space and try again.");
  }
  void aFullDiskIsToldInTheWordsOfTheRecord() {
    QFETCH(QString, kind);
    QFETCH(QString, sentence);
    QTemporaryDir dir;
    RecordOutbox box(dir.path());
    // Added before the disk fills, so the file and its table exist and the failure falls on the
    // insert of s1. It also serves as the row that must survive.
    box.add(sale(QStringLiteral("s0")));
    testenv::fillToTheBrim(box);
    OutboxRecord record = sale(QStringLiteral("s1"));
    record.kind = kind;
    try {
      box.add(record);
      QFAIL("a full file took the record");
    } catch (const OutboxError& e) {
      // The exception carries the technical cause, while friendlyError turns the same exception
      // into the sentence shown to the user; the two texts are checked apart.
      QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("full")), e.what());  // the log keeps the cause
      QCOMPARE(friendlyError(e), sentence);
    }
    // The failed add leaves no trace of its row, and the full file can still be read.
    QVERIFY(!box.entry(QStringLiteral("s1")));
    QVERIFY(box.entry(QStringLiteral("s0")));
  }

  // A file found damaged as it opens is set aside, what can still be read of it is kept
  // in a fresh one (and sent from there), and the damage waits to be told, once.
  // Asked to make its file ahead, an outbox leaves a file already there to the open.
  void aDamagedFileIsSetAsideKeepingWhatCanBeRead_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("ahead");
    // Both rows, s1 and e1, are still in the log, so emptying the main file loses neither. In the
    // garbage case the log is removed too, and nothing remains to be kept.
    QTest::newRow("emptied beside its log") << QStringLiteral("emptied") << 2 << false;
    QTest::newRow("not a database") << QStringLiteral("garbage") << 0 << false;
    QTest::newRow("emptied beside its log, made ahead") << QStringLiteral("emptied") << 2 << true;
    QTest::newRow("not a database, made ahead") << QStringLiteral("garbage") << 0 << true;
  }
  void aDamagedFileIsSetAsideKeepingWhatCanBeRead() {
    QFETCH(QString, damage);
    QFETCH(int, kept);
    QFETCH(bool, ahead);
    QTemporaryDir first;
    QTemporaryDir second;
    const QString file = QDir(second.path()).filePath(RecordOutbox::fileName());
    {
      RecordOutbox box(first.path());
      box.add(sale(QStringLiteral("s1")));
      OutboxRecord expense = sale(QStringLiteral("e1"));
      expense.kind = QStringLiteral("expense");
      box.add(expense);
      box.markFailedAttempt(QStringLiteral("e1"), 503, QStringLiteral("Service unavailable"));
      box.setReaderMark(QStringLiteral("customers"), QStringLiteral("g1"), 7);
      // The files as a run that ended without closing them leaves them: the rows still
      // in the log, none of them copied into the file yet.
      const QString source = QDir(first.path()).filePath(RecordOutbox::fileName());
      // The copy is made while the box is open: on closing the last connection SQLite moves the
      // log into the main file and deletes it. The size check makes sure that there are rows in
      // the log to recover, or the emptied case would prove nothing.
      QVERIFY(QFileInfo(source + QStringLiteral("-wal")).size() > 0);
      QVERIFY(QFile::copy(source, file));
      QVERIFY(QFile::copy(source + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    }
    QFile damaged(file);
    if (damage == QLatin1String("emptied")) {
      QVERIFY(damaged.resize(0));
    } else {
      // With the log left beside it the rows might still be found, and the expected count of 0
      // would not hold.
      QVERIFY(QFile::remove(file + QStringLiteral("-wal")));
      QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
      // 47 characters repeated 200 times make 9400 bytes without SQLite's header at the front, so
      // the file cannot pass for an empty, new database.
      damaged.write(QByteArray("this is no database, only words over and over. ").repeated(200));
      damaged.close();
    }

    RecordOutbox box(second.path());
    // Connected before openNow, since the signal is sent while the file is being opened and a
    // later spy would miss it.
    QSignalSpy told(&box, &RecordOutbox::damaged);
    if (ahead) box.prepareAhead();  // the open waits for anything it started
    QVERIFY(box.openNow());
    QCOMPARE(told.count(), 1);
    QVERIFY(box.damage());
    // A copy, because takeDamage below empties what the box holds, and the path is still compared
    // after that.
    const OutboxDamage found = *box.damage();
    QCOMPARE(found.kept, kept);
    // Either part may hold the content: in the emptied case the main file has 0 bytes and only the
    // log set aside with it has any.
    QVERIFY(QFileInfo(found.setAside).size() > 0 || QFileInfo(found.setAside + QStringLiteral("-wal")).size() > 0);
    QVERIFY(found.setAside.startsWith(file + QStringLiteral(".damaged-")));
    QVERIFY(RecordOutbox::damageNotice(found).contains(QStringLiteral("may be lost")));
    // damage() only looks, so the notice is still there to take; takeDamage() hands it over and
    // clears it.
    QCOMPARE(box.takeDamage()->setAside, found.setAside);
    QVERIFY(!box.takeDamage());  // told once

    const auto pending = box.pending(QStringLiteral("u1"), QStringLiteral("g1"));
    QCOMPARE(pending.size(), kept);
    if (kept > 0) {
      // Recovery keeps the order of adding, which is the order of sending, and brings the attempt
      // count and the reader mark along with the records.
      QCOMPARE(pending.at(0).record.id, QStringLiteral("s1"));
      QCOMPARE(pending.at(1).record.id, QStringLiteral("e1"));
      QCOMPARE(pending.at(1).record.kind, QStringLiteral("expense"));
      QCOMPARE(asText(pending.at(1).record.body["tag"]), QStringLiteral("\"e1\""));
      QCOMPARE(pending.at(1).attempts, 1);
      QCOMPARE(box.readerMark(QStringLiteral("customers"), QStringLiteral("g1")), std::optional<qint64>(7));
    }
    // The fresh file takes new records, and opens again as a sound one.
    box.add(sale(QStringLiteral("s2")));
    RecordOutbox again(second.path());
    QVERIFY(again.openNow());
    // The fresh file must not be reported again. It holds the recovered rows and s2: 2 + 1 = 3, or
    // 0 + 1 = 1 for the garbage case.
    QVERIFY(!again.damage());
    QCOMPARE(again.pending(QStringLiteral("u1"), QStringLiteral("g1")).size(), kept + 1);
  }

  void sentRowsStayShownUntilAFetchThatStartedAfterTheirAcknowledgement() {
    QTemporaryDir dir;
    RecordOutbox box(dir.path());
    box.add(sale(QStringLiteral("s1")));
    box.add(sale(QStringLiteral("s2")));
    // Taken before s1 is acknowledged, like a fetch already on its way. Its answer may not contain
    // the sale yet, so settling with this mark must leave the row in place, or the sale would
    // vanish from the list for a while.
    const qint64 fetchStartedBefore = box.acknowledgementMark();
    box.markSent(QStringLiteral("s1"), 201);
    box.settle(QStringLiteral("sale"), QStringLiteral("g1"), fetchStartedBefore);
    QCOMPARE(box.shown(QStringLiteral("sale"), QStringLiteral("g1")).size(), 2);

    // This mark is taken after the acknowledgement, so a fetch started now will include s1 and its
    // row can go. s2 was never sent and stays shown whatever the mark.
    const qint64 fetchStartedAfter = box.acknowledgementMark();
    box.settle(QStringLiteral("sale"), QStringLiteral("g1"), fetchStartedAfter);
    const auto shown = box.shown(QStringLiteral("sale"), QStringLiteral("g1"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).record.id, QStringLiteral("s2"));
  }

  void twoFailuresThenSuccessSendTheSameKeyAndBodyThreeTimes() {
    Rig rig;
    rig.box->add(sale(QStringLiteral("s1")));
    rig.fake.enqueue(FakeHttpService::json(500, {{"error", "busy"}}));
    rig.fake.enqueue(FakeHttpService::json(503, {{"error", "busy"}}));
    rig.fake.enqueue(FakeHttpService::json(201, {{"sales", Json::array()}}));

    // Building the sender is enough to start it, as there is no kick here. The two retries come
    // from its own timer.
    rig.sender();
    QTRY_COMPARE_WITH_TIMEOUT(rig.stateOf(QStringLiteral("s1")), OutboxState::Sent, 5000);

    QCOMPARE(rig.fake.count("POST", "/groups/g1/sales"), 3);
    for (const auto& request : rig.fake.requests()) {
      if (request.path != "/groups/g1/sales") continue;
      // The key is the record's id and stays the same on each try, which lets the service
      // recognise a repeat of a request whose answer got lost.
      QCOMPARE(request.header("Idempotency-Key"), QByteArray("s1"));
      QCOMPARE(request.header("Authorization"), QByteArray("Bearer token-u1"));
      QCOMPARE(asText(request.json()), asText(sale(QStringLiteral("s1")).body));
    }
    // Attempts count the successful one too, 2 + 1 = 3, while the run of failures goes back to 0
    // on success.
    QCOMPARE(rig.box->entry(QStringLiteral("s1"))->attempts, 3);
    QCOMPARE(rig.sender().failuresInARow(), 0);
  }

  void aFailedRowHoldsBackTheRowsBehindItInItsGroup() {
    Rig rig;
    // With delays of an hour the timer cannot fire during the test, so each pass is one that
    // settle() started.
    rig.delays = {1h, 1h};
    rig.box->add(sale(QStringLiteral("s1")));
    rig.box->add(sale(QStringLiteral("s2")));
    rig.fake.enqueue(FakeHttpService::json(500, {{"error", "busy"}}));
    rig.settle();
    // One request only: after the 500 the pass did not go on to s2, which keeps a group's records
    // in the order they were made.
    QCOMPARE(rig.fake.count("POST", "/groups/g1/sales"), 1);
    QVERIFY(rig.sender().isRetryScheduled());

    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    // A kick does not wait for the scheduled retry. Both rows now go out in one pass, s1 first, as
    // the last two requests show.
    rig.settle();
    QCOMPARE(rig.stateOf(QStringLiteral("s2")), OutboxState::Sent);
    const auto& requests = rig.fake.requests();
    QCOMPARE(requests.at(requests.size() - 2).header("Idempotency-Key"), QByteArray("s1"));
    QCOMPARE(requests.last().header("Idempotency-Key"), QByteArray("s2"));
  }

  void aRowTheServiceKeepsFailingOnStepsAsideForOtherRecordsButNotItsOwn() {
    Rig rig;
    rig.delays = {1h, 1h};
    OutboxRecord broken = sale(QStringLiteral("e1"));
    // Queued behind the create of the same record. Sent ahead of it, the delete would find nothing
    // to remove and the create would then bring the record in after all.
    OutboxRecord removal = sale(QStringLiteral("delete:e1"));
    removal.path = QStringLiteral("/groups/g1/expenses/e1");
    removal.method = QStringLiteral("DELETE");
    rig.box->add(broken);
    rig.box->add(removal);
    rig.box->add(sale(QStringLiteral("s2")));
    // Two failures hold the group back as ever.
    for (int i = 0; i < 2; ++i) {
      rig.fake.enqueue(FakeHttpService::json(500, {{"error", "NOT NULL constraint failed"}}));
      rig.settle();
      QCOMPARE(rig.stateOf(QStringLiteral("s2")), OutboxState::Pending);
    }
    QCOMPARE(rig.fake.count("POST", "/groups/g1/sales"), 2);

    // The third answer in a row is a failure too: the sale behind it goes out, the removal
    // of the broken record still waits behind its create.
    rig.fake.enqueue(FakeHttpService::json(500, {{"error", "NOT NULL constraint failed"}}));
    // The pass takes the answers in order: the 500 goes to e1 and the 201 to s2. Had the removal
    // gone out before s2, it would have used up the 201 and s2 would not be Sent.
    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    rig.settle();
    QCOMPARE(rig.stateOf(QStringLiteral("s2")), OutboxState::Sent);
    QCOMPARE(rig.stateOf(QStringLiteral("e1")), OutboxState::Pending);
    QCOMPARE(rig.stateOf(QStringLiteral("delete:e1")), OutboxState::Pending);
    QCOMPARE(rig.fake.count("DELETE", "/groups/g1/expenses/e1"), 0);
    // Stepping aside is not giving up: e1 is still pending, so another try stays planned.
    QVERIFY(rig.sender().isRetryScheduled());
  }

  void noAnswerAtAllStillHoldsTheGroupBack() {
    // Status 0 stands for no answer. The trouble is then with the connection and not with one row,
    // so the rows behind would fare no better, even after 10 attempts. With an answer such as 503
    // the limit is the third attempt: 2 still holds the others back, 3 lets them pass.
    QVERIFY(outbox::holdsBackOthers(10, 0));
    QVERIFY(outbox::holdsBackOthers(2, 503));
    QVERIFY(!outbox::holdsBackOthers(3, 503));
  }

  void aRemovalQueuedAfterItsCreateGoesOutAsADeleteAfterIt() {
    Rig rig;
    OutboxRecord create = sale(QStringLiteral("e1"));
    // The removal needs an id of its own. The box keeps a repeated id once, so a second e1 would
    // be dropped, and the id also goes out as the key that tells the delete from the create.
    OutboxRecord removal = sale(QStringLiteral("delete:e1"));
    removal.path = QStringLiteral("/groups/g1/expenses/e1");
    removal.method = QStringLiteral("DELETE");
    rig.box->add(create);
    rig.box->add(removal);
    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    rig.fake.enqueue(FakeHttpService::json(200, Json::object()));
    rig.settle();
    QCOMPARE(rig.stateOf(QStringLiteral("delete:e1")), OutboxState::Sent);
    const auto& requests = rig.fake.requests();
    QCOMPARE(requests.at(requests.size() - 2).method, QByteArray("POST"));
    QCOMPARE(requests.last().method, QByteArray("DELETE"));
    QCOMPARE(requests.last().path, QByteArray("/groups/g1/expenses/e1"));
    QCOMPARE(requests.last().header("Idempotency-Key"), QByteArray("delete:e1"));
    QCOMPARE(rig.box->entry(QStringLiteral("delete:e1"))->record.method, QStringLiteral("DELETE"));
  }

  void aFileWrittenBeforeRemovalsKeepsItsRowsAsPosts() {
    QTemporaryDir dir;
    {
      auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older-outbox"));
      db.setDatabaseName(QDir(dir.path()).filePath(RecordOutbox::fileName()));
      QVERIFY(db.open());
      QSqlQuery q(db);
      // A table without a column for the method. Opening it must supply one, and the row s0,
      // stored without a method, has to come out as POST.
      QVERIFY(q.exec(QStringLiteral(
          "CREATE TABLE outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, kind TEXT NOT NULL, "
          "path TEXT NOT NULL, body TEXT NOT NULL, user_id TEXT NOT NULL, group_id TEXT NOT NULL, local TEXT NOT NULL, "
          "state TEXT NOT NULL, created_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, "
          "status INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL DEFAULT '', ack INTEGER)")));
      QVERIFY(q.exec(QStringLiteral("INSERT INTO outbox (id, kind, path, body, user_id, group_id, local, state, "
                                    "created_at) VALUES ('s0', 'sale', '/groups/g1/sales', '{}', 'u1', 'g1', '{}', "
                                    "'pending', 1)")));
      db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, which is why
    // both live in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("older-outbox"));
    RecordOutbox box(dir.path());
    box.add(sale(QStringLiteral("s1")));
    const auto rows = box.pending(QStringLiteral("u1"), QStringLiteral("g1"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).record.method, QStringLiteral("POST"));
    QCOMPARE(rows.at(1).record.method, QStringLiteral("POST"));
  }

  void aRefusalIsKeptWithTheServicesTextAndTheQueueGoesOn() {
    Rig rig;
    rig.box->add(sale(QStringLiteral("s1")));
    rig.box->add(sale(QStringLiteral("s2")));
    // Only the text of the error field is stored with the row, not the whole JSON answer.
    rig.fake.enqueue(FakeHttpService::json(400, {{"error", "A sale needs at least one item"}}));
    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    rig.settle();

    const auto refused = rig.box->entry(QStringLiteral("s1"));
    QCOMPARE(refused->state, OutboxState::Refused);
    QCOMPARE(refused->status, 400);
    QCOMPARE(refused->error, QStringLiteral("A sale needs at least one item"));
    QCOMPARE(rig.stateOf(QStringLiteral("s2")), OutboxState::Sent);
    // A refused row stays in view so that the user can learn of it, and s2 is sent but not yet
    // settled, so both are shown.
    QCOMPARE(rig.box->shown(QStringLiteral("sale"), QStringLiteral("g1")).size(), 2);
    // Unlike a 500, a refusal neither holds back the group nor plans another try.
    QVERIFY(!rig.sender().isRetryScheduled());
  }

  void aLastingUnauthorisedWaitsForTheSameUsersNextSignIn() {
    Rig rig;
    rig.box->add(sale(QStringLiteral("s1")));
    // Two answers for one attempt: the first goes to the sale, the second to the token refresh
    // that the client tries before it gives up.
    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "expired"}}));
    rig.fake.enqueue(FakeHttpService::json(401, {{"error", "refresh expired"}}));  // the client's refresh
    rig.settle();
    QVERIFY(rig.sender().isWaitingForSignIn(QStringLiteral("u1")));
    // No timer runs, because time alone does not renew a session.
    QVERIFY(!rig.sender().isRetryScheduled());

    const int before = rig.fake.requests().size();
    // Neither a return to the foreground nor the kick inside settle() ends the wait, so the number
    // of requests stays the same.
    rig.lifecycle.set(AppLifecycle::Resumed);
    rig.settle();
    QCOMPARE(rig.fake.requests().size(), before);  // still waiting
    QCOMPARE(rig.stateOf(QStringLiteral("s1")), OutboxState::Pending);

    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    // Names the user whose wait is over; the sender then picks the row up without a kick.
    rig.sender().signedIn(QStringLiteral("u1"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.stateOf(QStringLiteral("s1")), OutboxState::Sent, 5000);
  }

  void rowsOfAnotherUserStayUntilThatUserIsSignedIn() {
    Rig rig("u2");
    rig.box->add(sale(QStringLiteral("s1"), QStringLiteral("u1")));
    rig.box->add(sale(QStringLiteral("s2"), QStringLiteral("u2"), QStringLiteral("g2")));
    // One answer for two rows: only s2 may be sent. s1 is older but belongs to u1, and sending it
    // now would record it under u2's session.
    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    rig.settle();

    QCOMPARE(rig.fake.count("POST", "/groups/g1/sales"), 0);
    QCOMPARE(rig.stateOf(QStringLiteral("s1")), OutboxState::Pending);
    QCOMPARE(rig.stateOf(QStringLiteral("s2")), OutboxState::Sent);
    QCOMPARE(rig.fake.requests().last().header("Authorization"), QByteArray("Bearer token-u2"));
  }

  void aConnectionFailureKeepsTheRowAndAReturnToTheForegroundTriesAgainAtOnce() {
    Rig rig;
    rig.delays = {1h, 1h};
    rig.box->add(sale(QStringLiteral("s1")));
    // A second fake with its port closed gives an address where nobody listens, so the connection
    // fails instead of getting a status.
    FakeHttpService down;
    testenv::pointEnvironmentAt(down.baseUrl());
    down.closePort();
    rig.settle();
    QCOMPARE(rig.stateOf(QStringLiteral("s1")), OutboxState::Pending);
    // An attempt counts even when no answer came back.
    QCOMPARE(rig.box->entry(QStringLiteral("s1"))->attempts, 1);
    QVERIFY(rig.sender().isRetryScheduled());

    testenv::pointEnvironmentAt(rig.fake.baseUrl());
    rig.fake.enqueue(FakeHttpService::json(201, Json::object()));
    // No kick follows, and the planned retry is an hour away, so only the change from Hidden to
    // Resumed can get the row sent within the five seconds.
    rig.lifecycle.set(AppLifecycle::Hidden);
    rig.lifecycle.set(AppLifecycle::Resumed);
    QTRY_COMPARE_WITH_TIMEOUT(rig.stateOf(QStringLiteral("s1")), OutboxState::Sent, 5000);
  }
};


VARNOK_TEST_MAIN(RecordOutboxTest)
#include "record_outbox_test.moc"

// The money overlay on its own, over a real outbox: which answers it lets through when a
// record was acknowledged on their way (for a 304 too, and only for the group it
// follows), and what a refusal recounts from.
#include "core/services/record_outbox.h"
#include "data/repositories/money_overlay.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A list of one figure per id; a row's snapshot {"id": .., "by": ..} moves its id's.
struct Figure {
  QString id;
  double value = 0;
};

QList<Figure> laidOver(QList<Figure> list, const QList<OutboxEntry>& unseen) {
  for (const OutboxEntry& e : unseen) {
    const QString id = QString::fromStdString(e.record.local.at("id").get<std::string>());
    for (Figure& f : list)
      if (f.id == id) f.value += e.record.local.at("by").get<double>();
  }
  return list;
}

OutboxRecord row(const char* id, const char* figure, double by, const char* group = "g1") {
  return OutboxRecord{.id = QString::fromLatin1(id),
                      .kind = QStringLiteral("move"),
                      .path = QStringLiteral("/moves"),
                      .body = Json::object(),
                      .userId = QStringLiteral("u1"),
                      .groupId = QString::fromLatin1(group),
                      .local = Json{{"id", figure}, {"by", by}}};
}

struct Rig {
  Rig()
      : outbox(dir.path()), overlay({.reader = QStringLiteral("figures"),
                                     .kinds = {QStringLiteral("move")},
                                     .failureLog = QStringLiteral("Figures outbox read failed: "),
                                     .layOver = &laidOver,
                                     .askAgain = [this] { ++askedAgain; },
                                     .askAgainUnlessFetching = [this] { ++askedUnlessFetching; }}) {
    overlay.follow(&outbox, QStringLiteral("g1"));
  }
  QTemporaryDir dir;
  RecordOutbox outbox;
  records::MoneyOverlay<Figure> overlay;
  int askedAgain = 0;
  int askedUnlessFetching = 0;
};

double valueOf(const QList<Figure>& list, const char* id) {
  for (const Figure& f : list)
    if (f.id == QLatin1String(id)) return f.value;
  return -1;
}

}  // namespace

class MoneyOverlayTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void anAnswerDuringWhichARecordWasAcknowledgedIsAskedForAgain_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("acknowledgedIn");  // the group whose row was answered meanwhile, or none
    QTest::addColumn<bool>("applies");
    QTest::newRow("200, nothing answered meanwhile") << 200 << QString() << true;
    QTest::newRow("200, a row answered meanwhile") << 200 << QStringLiteral("g1") << false;
    QTest::newRow("304, a row answered meanwhile") << 304 << QStringLiteral("g1") << false;
    QTest::newRow("a row of another group answered") << 200 << QStringLiteral("g2") << true;
    QTest::newRow("a refusal of the fetch is not the overlay's") << 503 << QStringLiteral("g1") << true;
  }
  void anAnswerDuringWhichARecordWasAcknowledgedIsAskedForAgain() {
    QFETCH(int, status);
    QFETCH(QString, acknowledgedIn);
    QFETCH(bool, applies);
    Rig rig;
    rig.outbox.add(row("r1", "a", 5, acknowledgedIn.isEmpty() ? "g1" : qPrintable(acknowledgedIn)));
    const std::optional<qint64> mark = rig.overlay.leaving();
    QVERIFY(mark);
    if (!acknowledgedIn.isEmpty()) rig.outbox.markSent(QStringLiteral("r1"), 201);
    QCOMPARE(rig.overlay.arrived(1, mark, status, QStringLiteral("g1")), applies);
    QCOMPARE(rig.askedAgain, applies ? 0 : 1);
    if (status != 200 || !applies) return;
    // Let through, it is laid over from its own mark: the row, if it is still unseen.
    const std::optional<QList<Figure>> shown = rig.overlay.applied(1, {{"a", 10}}, QStringLiteral("g1"));
    QVERIFY(shown);
    QCOMPARE(valueOf(*shown, "a"), acknowledgedIn.isEmpty() ? 15.0 : 10.0);
  }

  void aRefusalRecountsFromTheServicesLastListOrAsksForOne() {
    Rig rig;
    rig.outbox.add(row("kept", "a", 5));
    rig.outbox.add(row("refused", "a", 7));
    // No list from the service yet: only a fetch can tell what the refusal leaves.
    rig.outbox.markRefused(QStringLiteral("refused"), 400, QStringLiteral("no"));
    QVERIFY(rig.overlay.outboxChanged(QStringLiteral("g1")));
    QVERIFY(!rig.overlay.recounted(QStringLiteral("g1")));
    QCOMPARE(rig.askedAgain, 1);

    rig.outbox.add(row("late", "a", 11));
    const std::optional<qint64> mark = rig.overlay.leaving();
    QVERIFY(rig.overlay.arrived(1, mark, 200, QStringLiteral("g1")));
    QCOMPARE(valueOf(*rig.overlay.applied(1, {{"a", 100}}, QStringLiteral("g1")), "a"), 116.0);
    // A change of another group, or no new refusal, recounts nothing.
    QVERIFY(!rig.overlay.outboxChanged(QStringLiteral("g2")));
    QVERIFY(!rig.overlay.outboxChanged(QStringLiteral("g1")));
    rig.outbox.markRefused(QStringLiteral("late"), 400, QStringLiteral("no"));
    QVERIFY(rig.overlay.outboxChanged(QStringLiteral("g1")));
    QCOMPARE(valueOf(*rig.overlay.recounted(QStringLiteral("g1")), "a"), 105.0);
    QCOMPARE(rig.askedAgain, 1);
  }
};

VARNOK_TEST_MAIN(MoneyOverlayTest)
#include "money_overlay_test.moc"

// The periods of the sales and credit reports: what each preset sets, how a period
// reads, which sales fall inside (the half-open end the sales history shares), and which
// chips are lit, several at once.
#include "core/utils/date_period.h"
#include "features/reports/presentation/widgets/report_period_bar.h"
#include "features/sales/providers/sales_history_filter.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// A time left out means midnight, so a bare date gives the first instant of that day. The values
// are in local time, Qt's default when no time zone is passed.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Asks about each preset separately, so several keys can come back. They follow the order of
// kPresetKeys, and because QCOMPARE on lists is order-sensitive, expected lists must be written in
// that order too ("today" before "month").
QStringList litChips(const DatePeriod& period, const QDateTime& now) {
  QStringList lit;
  for (const char* key : reportperiods::kPresetKeys)
    if (reportperiods::isPresetActive(QString::fromLatin1(key), period, now)) lit << QString::fromLatin1(key);
  return lit;
}

}  // namespace

// Lets the test tables hold a DatePeriod column, since QTest stores and fetches column values
// through the meta-type system.
Q_DECLARE_METATYPE(DatePeriod)

class ReportPeriodsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void eachPresetStartsWhereItSays_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDateTime>("start");
    // The odd seconds and milliseconds show which presets keep the time of day (7 and 30 days) and
    // which drop to midnight (today, month).
    const QDateTime now = at(2024, 12, 16, 15, 30, 12, 345);
    QTest::newRow("today: midnight") << "today" << at(2024, 12, 16);
    QTest::newRow("7 days: the same time a week back") << "7days" << at(2024, 12, 9, 15, 30, 12, 345);
    // Sixteen days back from 16 December is 30 November, and fourteen more make the 16th.
    QTest::newRow("30 days") << "30days" << at(2024, 11, 16, 15, 30, 12, 345);
    QTest::newRow("this month: the 1st") << "month" << at(2024, 12, 1);
  }
  void eachPresetStartsWhereItSays() {
    QFETCH(QString, key);
    QFETCH(QDateTime, start);
    // Must be the same instant as `now` in the data function, because the expected starts were
    // worked out from it.
    const auto p = dateperiod::preset(key, at(2024, 12, 16, 15, 30, 12, 345));
    QVERIFY(p);
    QCOMPARE(p->start, std::optional<QDateTime>(start));
    // Presets stay open-ended: only a picked range carries an end.
    QVERIFY(!p->end);
  }

  void allClearsThePeriodAndAnUnknownKeyChangesNothing() {
    // "all" gives a filled optional holding an empty period, while an unknown key gives no value
    // at all. The caller can so tell "clear the filter" from "leave it as it is".
    QCOMPARE(dateperiod::preset(QStringLiteral("all"), at(2024, 1, 1)), std::optional<DatePeriod>(DatePeriod{}));
    QVERIFY(!dateperiod::preset(QStringLiteral("year"), at(2024, 1, 1)));
  }

  void thePeriodReadsAllTimeFromOrARangeWithAnEnDash() {
    QCOMPARE(dateperiod::label({}), QStringLiteral("All Time"));
    // A start without an end reads "From", and the time of day is not shown.
    QCOMPARE(dateperiod::label(*dateperiod::preset(QStringLiteral("today"), at(2024, 12, 16, 9))),
             QStringLiteral("From 16 Dec 2024"));
    QCOMPARE(dateperiod::label(dateperiod::range(QDate(2024, 12, 1), QDate(2024, 12, 14))),
             QStringLiteral("01 Dec 2024 \u2013 14 Dec 2024"));
  }

  // A range ends where the day after its last day begins: a sale at the stroke of
  // midnight belongs to the next day, never to two adjacent ranges.
  void aSaleIsInsideFromTheStartUpToTheNextMidnightAfterTheEnd_data() {
    QTest::addColumn<DatePeriod>("period");
    QTest::addColumn<QDateTime>("sale");
    QTest::addColumn<bool>("inside");
    const DatePeriod today = *dateperiod::preset(QStringLiteral("today"), at(2024, 12, 16, 15, 30));
    // Starts on 9 December at 15:30, not at midnight, so the two rows below can sit one minute
    // either side of it.
    const DatePeriod week = *dateperiod::preset(QStringLiteral("7days"), at(2024, 12, 16, 15, 30));
    // Covers 1 December 00:00 up to, but not including, 15 December 00:00.
    const DatePeriod picked = dateperiod::range(QDate(2024, 12, 1), QDate(2024, 12, 14));
    // With neither bound set there is nothing to fail, so a sale years back is still inside.
    QTest::newRow("all time, anything") << DatePeriod{} << at(2019, 1, 1) << true;
    QTest::newRow("today, 23:59 yesterday") << today << at(2024, 12, 15, 23, 59) << false;
    QTest::newRow("today, 00:00 today") << today << at(2024, 12, 16) << true;
    QTest::newRow("7 days, a minute too early") << week << at(2024, 12, 9, 15, 29) << false;
    QTest::newRow("7 days, a minute late enough") << week << at(2024, 12, 9, 15, 31) << true;
    QTest::newRow("range, the first midnight") << picked << at(2024, 12, 1) << true;
    // The last millisecond of the 14th is still in and the next one is out. An end fixed at
    // 23:59:59 would lose this sale.
    QTest::newRow("range, 23:59:59.999 of the last day") << picked << at(2024, 12, 14, 23, 59, 59, 999) << true;
    QTest::newRow("range, midnight after the last day") << picked << at(2024, 12, 15) << false;
    QTest::newRow("range, 00:00:01 after") << picked << at(2024, 12, 15, 0, 0, 1) << false;
    QTest::newRow("range, the day before") << picked << at(2024, 11, 30, 23, 59) << false;
  }
  void aSaleIsInsideFromTheStartUpToTheNextMidnightAfterTheEnd() {
    QFETCH(DatePeriod, period);
    QFETCH(QDateTime, sale);
    QFETCH(bool, inside);
    QCOMPARE(dateperiod::contains(period, sale), inside);
    // The sales history reads the same rule.
    Sale s{.id = QStringLiteral("s"),
           .customerId = std::nullopt,
           .personName = QString(),
           .items = {},
           .subtotal = 1,
           .taxAmount = 0,
           .total = 1,
           .amountPaid = 1,
           .type = SaleType::cash,
           .createdAt = sale};
    // Only the period is set in the filter and the search text is empty, so the result should
    // follow the period alone and match contains() row by row.
    QCOMPARE(saleshistory::passes(s, QString(), 0, saleshistory::Filter{.period = period}), inside);
  }

  void twoAdjacentRangesNeverBothHoldAMidnightSale() {
    const DatePeriod first = dateperiod::range(QDate(2024, 12, 1), QDate(2024, 12, 7));
    const DatePeriod second = dateperiod::range(QDate(2024, 12, 8), QDate(2024, 12, 14));
    const QDateTime midnight = at(2024, 12, 8);
    QVERIFY(!dateperiod::contains(first, midnight));
    QVERIFY(dateperiod::contains(second, midnight));
    // The time of day of the last day is ignored: both 00:00 and 18:45 lead to the next midnight,
    // and 31 December rolls over into the new year.
    QCOMPARE(dateperiod::endExclusive(at(2024, 12, 7)), midnight);
    QCOMPARE(dateperiod::endExclusive(at(2024, 12, 31, 18, 45)), at(2025, 1, 1));
  }

  // Each row has two instants: the one the period was made at and the later or equal `now` at
  // which the chips are judged. The period does not remember which preset made it, so the lit
  // chips can change as time passes.
  void theChipsLightByDatesAloneSoSeveralCanBeLitAtOnce_data() {
    QTest::addColumn<DatePeriod>("period");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("lit");
    // Dereferences without a check, so the key must be one that preset() knows.
    const auto preset = [](const char* key, const QDateTime& when) {
      return *dateperiod::preset(QString::fromLatin1(key), when);
    };
    QTest::newRow("no period: All only") << DatePeriod{} << at(2024, 12, 16, 10) << QStringList{"all"};
    QTest::newRow("today in mid-month") << preset("today", at(2024, 12, 16, 10)) << at(2024, 12, 16, 11)
                                        << QStringList{"today"};
    QTest::newRow("today on the 1st also lights this month")
        << preset("today", at(2024, 12, 1, 10)) << at(2024, 12, 1, 11) << QStringList{"today", "month"};
    // The start is still midnight of the 16th, which is no longer today's, and one day back
    // matches no other chip.
    QTest::newRow("today, the next morning: none")
        << preset("today", at(2024, 12, 16, 10)) << at(2024, 12, 17, 8) << QStringList{};
    QTest::newRow("7 days") << preset("7days", at(2024, 12, 16, 10)) << at(2024, 12, 16, 10) << QStringList{"7days"};
    // From 9 December 10:00 to 18 December 11:00 is nine days and an hour, counted as 9 whole
    // days, which is too many for the 7 days chip.
    QTest::newRow("7 days, two days on (9 whole days): none")
        << preset("7days", at(2024, 12, 16, 10)) << at(2024, 12, 18, 11) << QStringList{};
    // From 1 December 00:00 to the 7th at 10:00 is 6 whole days, and that already lights 7 days.
    QTest::newRow("this month on the 7th also lights 7 days")
        << preset("month", at(2024, 12, 7, 10)) << at(2024, 12, 7, 10) << QStringList{"7days", "month"};
    // Here it is 8 whole days, still lit. The next row has 9 and is not, so the rows pin both 6
    // and 8 as inside the tolerance.
    QTest::newRow("this month on the 9th also lights 7 days")
        << preset("month", at(2024, 12, 9, 10)) << at(2024, 12, 9, 10) << QStringList{"7days", "month"};
    QTest::newRow("this month on the 10th: month only")
        << preset("month", at(2024, 12, 10, 10)) << at(2024, 12, 10, 10) << QStringList{"month"};
    // The 1st at midnight to the 31st at 10:00 is 30 whole days.
    QTest::newRow("this month on the 31st also lights 30 days")
        << preset("month", at(2024, 12, 31, 10)) << at(2024, 12, 31, 10) << QStringList{"30days", "month"};
    QTest::newRow("30 days") << preset("30days", at(2024, 12, 16, 10)) << at(2024, 12, 16, 10) << QStringList{"30days"};
    // The range starts on the 1st just as the month preset does; having an end is what keeps the
    // chip dark.
    QTest::newRow("a picked range lights none")
        << dateperiod::range(QDate(2024, 12, 1), QDate(2024, 12, 16)) << at(2024, 12, 16, 10) << QStringList{};
  }
  void theChipsLightByDatesAloneSoSeveralCanBeLitAtOnce() {
    QFETCH(DatePeriod, period);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, lit);
    QCOMPARE(litChips(period, now), lit);
    // Checked on every row, so an unknown key stays unlit even when there is no period.
    QVERIFY(!reportperiods::isPresetActive(QStringLiteral("year"), period, now));
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp; without it
// the meta-object code for the slots would be missing.
VARNOK_TEST_MAIN(ReportPeriodsTest)
#include "report_periods_test.moc"

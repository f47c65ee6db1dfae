// The seven days' rule: which calendar day an amount belongs to, and how the day sums
// are rounded.
#include "core/utils/seven_days.h"
#include "support/test_main.h"

#include <QTest>

namespace {

struct Amount {
  QDateTime at;
  double value;
};

// Wednesday 10 January 2024, 14:30 in Nairobi; day 0 is Thursday the 4th.
QDateTime now() { return QDateTime(QDate(2024, 1, 10), QTime(14, 30)); }
QDateTime at(int day, int h, int m, int s = 0, int ms = 0) {
  return QDateTime(QDate(2024, 1, day), QTime(h, m, s, ms));
}

SevenDays barsOf(const QList<Amount>& amounts) {
  return sevenDayBars(
      now(), amounts, [](const Amount& a) { return a.at.toMSecsSinceEpoch(); },
      [](const Amount& a) { return a.value; });
}

}  // namespace

class SevenDaysTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void anAmountCountsForTheCalendarDayWhoseWindowHoldsIt_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("bar");  // -1: on no bar
    QTest::newRow("today's first moment") << at(10, 0, 0) << 6;
    QTest::newRow("the last millisecond of yesterday") << at(9, 23, 59, 59, 999) << 5;
    QTest::newRow("within the last second of yesterday") << at(9, 23, 59, 59, 500) << 5;
    QTest::newRow("later today than now") << at(10, 23, 0) << 6;
    QTest::newRow("tomorrow's midnight") << at(11, 0, 0) << -1;
    QTest::newRow("six days back at midnight") << at(4, 0, 0) << 0;
    QTest::newRow("seven days back, last millisecond") << at(3, 23, 59, 59, 999) << -1;
    // 2:00 six days back is less than 6 x 24 h before now, 23:00 more: both day 0.
    QTest::newRow("early on day 0") << at(4, 2, 0) << 0;
    QTest::newRow("late on day 0") << at(4, 23, 0) << 0;
  }
  void anAmountCountsForTheCalendarDayWhoseWindowHoldsIt() {
    QFETCH(QDateTime, time);
    QFETCH(int, bar);
    const SevenDays bars = barsOf({{time, 250}});
    for (int i = 0; i < 7; ++i) QCOMPARE(bars[size_t(i)].value, i == bar ? 250.0 : 0.0);
  }

  void theDaysEndWithTodayAndNameTheirWeekdays() {
    const SevenDays bars = barsOf({});
    QCOMPARE(bars[0].day, QDate(2024, 1, 4));
    QCOMPARE(bars[6].day, QDate(2024, 1, 10));
    QStringList labels;
    for (const DayBar& b : bars) labels << b.label;
    QCOMPARE(labels, QStringList({"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}));
  }

  void theDaysAreLocalCalendarDaysWhateverZoneNowIsGivenIn() {
    // 00:30 on the 10th in Nairobi is still the 9th in UTC.
    const QDateTime justAfterMidnight = QDateTime(QDate(2024, 1, 10), QTime(0, 30)).toUTC();
    const SevenDayWindows w = sevenDayWindows(justAfterMidnight);
    QCOMPARE(w.days[6], QDate(2024, 1, 10));
    QCOMPARE(w.startsMs[6], at(10, 0, 0).toMSecsSinceEpoch());
    QCOMPARE(w.startsMs[7], at(11, 0, 0).toMSecsSinceEpoch());
  }

  void daySumsAreRoundedToCentsOnce() {
    const SevenDays bars =
        barsOf({{at(10, 9, 0), 0.1}, {at(10, 9, 1), 0.2}, {at(10, 9, 2), 20.2}, {at(8, 9, 0), 10.005}});
    QCOMPARE(bars[6].value, 20.5);  // not 20.500000000000004
    QCOMPARE(bars[4].value, 10.01);
  }
};

VARNOK_TEST_MAIN(SevenDaysTest)
#include "seven_days_test.moc"

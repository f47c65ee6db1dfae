#pragma once
// The last seven calendar days and the sums of amounts over them: the one rule for which
// day an amount belongs to, shared by the dashboard's chart, the reports' trend and
// their tests.
//
//   const SevenDays bars = sevenDayBars(clock_::now(), sales,
//                                       [](const Sale& s) { return s.createdAt.toMSecsSinceEpoch(); },
//                                       [](const Sale& s) { return s.total; });
#include "core/utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

// One day of the seven.
struct DayBar {
  QDate day;
  double value = 0;  // rounded to cents
  QString label;     // "Mon" ... "Sun", whatever the locale
};

using SevenDays = std::array<DayBar, 7>;

// The seven calendar days ending with `now`'s (local) day: day i is today - (6 - i).
// Day i's window runs from the start of that day to the start of the next, one edge in
// and one out, so an amount at midnight belongs to exactly one day and the last second
// of a day is not lost. windows[i] is day i's start and windows[7] tomorrow's start, in
// milliseconds since the epoch.
struct SevenDayWindows {
  std::array<QDate, 7> days;
  std::array<qint64, 8> startsMs;
};
[[nodiscard]] SevenDayWindows sevenDayWindows(const QDateTime& now);

// "Mon" for Monday through "Sun" for Sunday.
[[nodiscard]] QString weekdayLabel(const QDate& day);

// The day sums of `items`: each item's amount (amountOf) counts for the day whose window
// holds its time (atMsOf, milliseconds since the epoch); items outside all seven count
// nowhere. Sums are added in full precision and rounded to cents once.
template <class Range, class AtMs, class Amount>
[[nodiscard]] SevenDays sevenDayBars(const QDateTime& now, const Range& items, AtMs atMsOf, Amount amountOf) {
  const SevenDayWindows w = sevenDayWindows(now);
  std::array<double, 7> sums{};
  for (const auto& item : items) {
    const qint64 at = atMsOf(item);
    if (at < w.startsMs[0] || at >= w.startsMs[7]) continue;
    for (int i = 6; i >= 0; --i) {
      if (at >= w.startsMs[size_t(i)]) {
        sums[size_t(i)] += amountOf(item);
        break;
      }
    }
  }
  SevenDays bars;
  for (size_t i = 0; i < 7; ++i) bars[i] = DayBar{w.days[i], money::roundCents(sums[i]), weekdayLabel(w.days[i])};
  return bars;
}

#include "core/utils/seven_days.h"

SevenDayWindows sevenDayWindows(const QDateTime& now) {
  SevenDayWindows w;
  const QDate today = now.toLocalTime().date();
  for (int i = 0; i < 7; ++i) {
    w.days[size_t(i)] = today.addDays(i - 6);
    // startOfDay() finds the first valid moment even where a clock change skips midnight.
    w.startsMs[size_t(i)] = w.days[size_t(i)].startOfDay().toMSecsSinceEpoch();
  }
  w.startsMs[7] = today.addDays(1).startOfDay().toMSecsSinceEpoch();
  return w;
}

QString weekdayLabel(const QDate& day) {
  static const char* const kNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const int d = day.dayOfWeek();
  return d >= 1 && d <= 7 ? QString::fromLatin1(kNames[d - 1]) : QString();
}

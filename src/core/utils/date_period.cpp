/*
 * Builds a DatePeriod from a preset key or two picked days, words it and tests moments against it.
 * The end is kept as the last day's own midnight, so label() can show that day, while contains()
 * goes through endExclusive() to take in all of it.
 */
#include "core/utils/date_period.h"

#include "core/utils/formatters.h"

namespace dateperiod {

std::optional<DatePeriod> preset(const QString& key, const QDateTime& now) {
  if (key == QLatin1String("all")) return DatePeriod{};
  if (key == QLatin1String("today"))
    return DatePeriod{.start = QDateTime(now.date(), QTime(0, 0)), .end = std::nullopt};
  if (key == QLatin1String("7days")) return DatePeriod{.start = now.addSecs(-7 * 86'400), .end = std::nullopt};
  if (key == QLatin1String("30days")) return DatePeriod{.start = now.addSecs(-30 * 86'400), .end = std::nullopt};
  if (key == QLatin1String("month")) {
    const QDate d = now.date();
    return DatePeriod{.start = QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0)), .end = std::nullopt};
  }
  return std::nullopt;
}

// Days in reverse order are not swapped: such a range contains no moment.
DatePeriod range(const QDate& first, const QDate& last) {
  return DatePeriod{.start = QDateTime(first, QTime(0, 0)), .end = QDateTime(last, QTime(0, 0))};
}

QString label(const DatePeriod& period) {
  if (!period.start) return QStringLiteral("All Time");
  if (!period.end) return QStringLiteral("From ") + Formatters::date(*period.start);
  return Formatters::date(*period.start) + QStringLiteral(" \u2013 ") + Formatters::date(*period.end);
}

QDateTime endExclusive(const QDateTime& lastDay) {
  // From the calendar date, not 24 hours on: a day that a clock change shortens or
  // lengthens still ends at the next midnight.
  QDateTime next = lastDay;
  next.setDate(lastDay.date().addDays(1));
  next.setTime(QTime(0, 0));
  return next;
}

bool contains(const DatePeriod& period, const QDateTime& at) {
  if (period.start && at < *period.start) return false;
  // For 1 to 3 March the stored end is 3 March 00:00 and the bound 4 March 00:00: 3 March 23:59 is
  // in, 4 March 00:00 is out.
  if (period.end && at >= endExclusive(*period.end)) return false;
  return true;
}

}  // namespace dateperiod

#pragma once
// A period of days as the sales history and the reports choose it: all time, from a
// start onward (the preset chips), or a picked range of whole days. A range is
// half-open: it ends where the day after its last day begins, so a sale stamped at the
// stroke of midnight belongs to the next day and never to two adjacent ranges.
//
//   const DatePeriod week = *dateperiod::preset(QStringLiteral("7days"), clock_::now());
//   if (dateperiod::contains(week, sale.createdAt)) ...
#include <QDateTime>
#include <QString>

#include <optional>

// No start is all time; the end is only ever set together with a start, and both sit at
// 00:00 of their day (a preset's start may be any moment).
struct DatePeriod {
  std::optional<QDateTime> start;
  std::optional<QDateTime> end;
  friend bool operator==(const DatePeriod&, const DatePeriod&) = default;
};

namespace dateperiod {

// The period a preset chip sets, from one `now`: "all", "today" (from 00:00 today),
// "7days" and "30days" (exactly that many 24 hours back, keeping the time of day) or
// "month" (from the 1st at 00:00). None for any other key.
[[nodiscard]] std::optional<DatePeriod> preset(const QString& key, const QDateTime& now);

// A range picked as whole days, each as the picker gives it.
[[nodiscard]] DatePeriod range(const QDate& first, const QDate& last);

// "All Time", "From 01 Mar 2024" or "01 Mar 2024 – 03 Mar 2024".
[[nodiscard]] QString label(const DatePeriod& period);

// The first moment after a range whose last day is `lastDay`'s date: 00:00 of the next
// calendar day.
[[nodiscard]] QDateTime endExclusive(const QDateTime& lastDay);

// Whether `at` lies in the period: not before its start, and before endExclusive() of its
// end.
[[nodiscard]] bool contains(const DatePeriod& period, const QDateTime& at);

}  // namespace dateperiod

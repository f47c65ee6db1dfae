#pragma once
// The chat's fixed texts made from times and names: the day separators, message times
// ("hh:mm a" in en_US) and the one-letter avatar of a group or sender.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace chattext {

// "Today", "Yesterday" (the calendar day before, across months and years), else the date
// as "MMMM d, y" (March 5, 2025).
[[nodiscard]] QString dayLabel(const QDate& day, const QDate& today);
// "09:05 PM".
[[nodiscard]] QString timeText(const QDateTime& at);
// The first character (a whole code point, so an emoji stays whole) upper-cased, or
// `fallback` for an empty text.
[[nodiscard]] QString initial(const QString& name, const QString& fallback);

}  // namespace chattext

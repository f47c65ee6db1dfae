#pragma once
// The chat's fixed texts and figures made from times, names, polls and addresses: the day
// separators, message times ("hh:mm a" in en_US), one-letter avatars, voice-note
// durations, poll shares and what may be fetched or played.
#include <QDate>
#include <QDateTime>
#include <QString>

struct PollModel;

namespace chattext {

// "Today", "Yesterday" (the calendar day before, across months and years), else the date
// as "MMMM d, y" (March 5, 2025).
[[nodiscard]] QString dayLabel(const QDate& day, const QDate& today);
// "09:05 PM".
[[nodiscard]] QString timeText(const QDateTime& at);
// The first character (a whole code point, so an emoji stays whole) upper-cased, or
// `fallback` for an empty text.
[[nodiscard]] QString initial(const QString& name, const QString& fallback);
// The first character as it stands (a whole code point), or "?".
[[nodiscard]] QString senderInitial(const QString& senderName);
// "mm:ss" with at least two digits of minutes: 65 is "01:05", 6000 is "100:00".
[[nodiscard]] QString durationText(qint64 seconds);

// The poll's total: its totalVotes, or the sum of its options' votes when that is 0.
[[nodiscard]] qint64 pollTotal(const PollModel& poll);
// votes of total as a whole percentage, halves up (1 of 8 is 13); 0 below one vote.
[[nodiscard]] int pollPercent(qint64 votes, qint64 total);
// The bar's fill: the exact fraction, kept within 0 and 1 (a total smaller than an
// option's votes, or negative counts, never draw past the bar's ends).
[[nodiscard]] double pollFill(qint64 votes, qint64 total);
// "0 votes", "1 vote", "2 votes".
[[nodiscard]] QString votesText(qint64 total);

// Whether an address from message data may be fetched or played: absolute http or https
// with a host. A file: address or a UNC path would open local or remote files.
[[nodiscard]] bool isWebAddress(const QString& address);

}  // namespace chattext

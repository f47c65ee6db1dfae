/*
 * Turns message and poll values into the short strings and numbers the chat draws. The functions
 * keep no state and can be called in any order. Dates and times use a fixed US English locale, so
 * the system language never changes them.
 */
#include "features/chat/presentation/widgets/chat_text.h"

#include "data/models/chat_message.h"

#include <QLocale>
#include <QUrl>

#include <cmath>

namespace chattext {

namespace {

// A surrogate pair counts as one character, since cutting it after one unit would leave an invalid
// half.
QString firstCodePoint(const QString& s) {
  const qsizetype length = s.size() >= 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate() ? 2 : 1;
  return s.left(length);
}

}  // namespace

QString dayLabel(const QDate& day, const QDate& today) {
  if (day == today) return QStringLiteral("Today");
  if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMMM d, yyyy"));
}

QString timeText(const QDateTime& at) {
  // The time is shown in the zone `at` carries; nothing here converts it to local time.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("hh:mm AP"));
}

QString initial(const QString& name, const QString& fallback) {
  if (name.isEmpty()) return fallback;
  return firstCodePoint(name).toUpper();
}

QString senderInitial(const QString& senderName) {
  return senderName.isEmpty() ? QStringLiteral("?") : firstCodePoint(senderName);
}

QString durationText(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qint64 pollTotal(const PollModel& poll) {
  // A nonzero total wins even when it differs from the options' sum.
  if (poll.totalVotes != 0) return poll.totalVotes;
  qint64 sum = 0;
  for (const PollOption& o : poll.options) sum += o.votes;
  return sum;
}

int pollPercent(qint64 votes, qint64 total) {
  if (total < 1) return 0;
  // Adding half the divisor before dividing rounds halves up without floating point: 1 of 8 gives
  // 208 / 16 = 13.
  if (votes >= 0 && votes <= total) return int((votes * 200 + total) / (2 * total));
  // Counts outside 0 to total are not clamped: 3 of 2 gives 150.
  return int(std::floor(double(votes) * 100.0 / double(total) + 0.5));
}

double pollFill(qint64 votes, qint64 total) {
  if (total < 1) return 0;
  return std::clamp(double(votes) / double(total), 0.0, 1.0);
}

QString votesText(qint64 total) {
  return QString::number(total) + (total == 1 ? QStringLiteral(" vote") : QStringLiteral(" votes"));
}

bool isWebAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace chattext

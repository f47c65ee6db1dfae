#include "core/utils/formatters.h"

#include "core/utils/clock.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

const QLocale& enUs() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

const QString kSymbol = QStringLiteral("KSh ");

// An amount that shows as zero gets no minus sign.
QString signedMoney(double amount, const QString& digits) {
  const bool showsZero = std::none_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
  return (amount < 0 && !showsZero ? QStringLiteral("-") : QString()) + kSymbol + digits;
}

// The en_US short compact form: three significant digits where the value has them, no
// grouping, trailing zeros dropped, moving up a unit when rounding reaches 1000.
QString compactDigits(double value) {
  struct Unit {
    double scale;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {{1, ""}, {1e3, "K"}, {1e6, "M"}, {1e9, "B"}, {1e12, "T"}};
  constexpr int kLast = std::size(kUnits) - 1;
  int unit = 0;
  for (int i = kLast; i > 0; --i) {
    if (value >= kUnits[i].scale) {
      unit = i;
      break;
    }
  }
  for (;;) {
    const double scaled = value / kUnits[unit].scale;
    const int integerDigits = scaled < 1 ? 1 : static_cast<int>(std::floor(std::log10(scaled))) + 1;
    QString digits = QString::number(scaled, 'f', std::max(0, 3 - integerDigits));
    if (unit < kLast && digits.toDouble() >= 1000) {
      ++unit;
      continue;
    }
    if (digits.contains(u'.')) {
      while (digits.endsWith(u'0')) digits.chop(1);
      if (digits.endsWith(u'.')) digits.chop(1);
    }
    return digits + QString::fromLatin1(kUnits[unit].suffix);
  }
}

}  // namespace

QString Formatters::currency(double amount) { return signedMoney(amount, enUs().toString(std::abs(amount), 'f', 2)); }

QString Formatters::compactCurrency(double amount) { return signedMoney(amount, compactDigits(std::abs(amount))); }

QString Formatters::date(const QDateTime& at) { return enUs().toString(at, QStringLiteral("dd MMM yyyy")); }

QString Formatters::dateTime(const QDateTime& at) { return enUs().toString(at, QStringLiteral("dd MMM yyyy, HH:mm")); }

QString Formatters::shortDate(const QDateTime& at) { return enUs().toString(at, QStringLiteral("dd/MM/yy")); }

QString Formatters::percent(double value) { return QString::number(value, 'f', 1) + QStringLiteral("%"); }

QString Formatters::relativeDate(const QDateTime& at) {
  constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
  const qint64 elapsedMs = at.msecsTo(clock_::now());
  // Whole periods, cut toward zero: a moment less than a day ahead still reads "Today",
  // one further ahead (a clock set wrong) shows its date rather than a negative count.
  const qint64 days = elapsedMs / kDayMs;
  if (days < 0) return date(at);
  if (days == 0) return QStringLiteral("Today");
  if (days == 1) return QStringLiteral("Yesterday");
  if (days < 7) return QString::number(days) + QStringLiteral(" days ago");
  if (days < 30) return QString::number(days / 7) + QStringLiteral(" weeks ago");
  return date(at);
}

#include "core/utils/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace money {

double roundCents(double amount) {
  if (!std::isfinite(amount)) return amount;
  const double cents = amount * 100.0;
  // A few ulps towards the half, so a decimal half stored just below it still counts.
  const double nudged = cents + std::copysign(std::abs(cents) * 8 * std::numeric_limits<double>::epsilon(), cents);
  const double rounded = std::round(nudged) / 100.0;
  return rounded == 0.0 ? 0.0 : rounded;  // no "-0.00"
}

std::optional<double> parse(const QString& text, bool allowNegative) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // A comma only groups thousands, in threes ("1,250.50"). Any other comma is refused
  // rather than dropped: "12,50" meant as a decimal comma must not read as 1,250.
  if (t.contains(QLatin1Char(','))) {
    static const QRegularExpression kGrouped(QStringLiteral("^[+-]?[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?$"));
    if (!kGrouped.match(t).hasMatch()) return std::nullopt;
    t.remove(QLatin1Char(','));
  }
  // QString::toDouble accepts "nan", "inf" and "infinity"; amounts are digits only.
  for (const QChar c : t) {
    if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+'))) return std::nullopt;
  }
  bool ok = false;
  const double value = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  if (value < 0 && !allowNegative) return std::nullopt;
  return value;
}

}  // namespace money

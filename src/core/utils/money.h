#pragma once
// Amounts of money. Records keep doubles (the service sends JSON numbers), and every
// amount that leaves the application or is owed is rounded to cents here, half away
// from zero, so 52.00000000000001 becomes 52.00 and 2.675 becomes 2.68. Display goes
// through `Formatters::currency`.
#include <QString>

#include <cmath>
#include <optional>

namespace money {

// Rounded to whole cents, half away from zero. Decimal halves that a double stores a
// hair low (2.675 is 2.67499999...) still round up: the value is nudged by a few units
// in the last place before rounding.
[[nodiscard]] double roundCents(double amount);

// The sum of `values` read through `amountOf`, added in full precision then rounded
// once, so a long list does not drift by a cent per line.
template <class Range, class F>
[[nodiscard]] double sum(const Range& values, F amountOf) {
  double total = 0;
  for (const auto& v : values) total += amountOf(v);
  return roundCents(total);
}

// A typed amount from a field, the one reader of every amount field: trims, accepts
// "1,234.50" and "1234.5", refuses empty text, a comma that does not group thousands in
// threes ("12,50"), "nan", "inf" and every non-finite or unreadable value. Negative values are
// refused unless `allowNegative`.
[[nodiscard]] std::optional<double> parse(const QString& text, bool allowNegative = false);

// Whether two amounts are the same number of cents.
[[nodiscard]] inline bool sameCents(double a, double b) { return roundCents(a) == roundCents(b); }

}  // namespace money

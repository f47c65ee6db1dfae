#pragma once
// Strict reading of one field of a record from the service: a key that is absent or null
// is none, and a key of the wrong JSON kind throws TypeError ("sale.quantity is not a
// number"), which fails the whole answer. A changed or broken service then shows as a
// failed fetch rather than as a list that quietly lost its values.
//
//   const auto name = jsonfield::text(record, "name", "customer");
//   const double limit = jsonfield::amount(record, "creditLimit", "customer").value_or(0);
//
// Amounts of money and counts of units are read with amount() and quantity(), which hold
// them to the bounds the service itself keeps: a record with a figure past them (1e308,
// 1e21, an overflowed literal read as infinity, -5 where nothing can be below 0) is
// malformed, and failing the answer shows that instead of a nonsense figure on screen.
#include "core/utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace jsonfield {

// The largest amount of money the service takes or lets a balance reach.
inline constexpr double kMaxAmount = 1e12;
// The largest count of units the service takes on a line.
inline constexpr qint64 kMaxQuantity = 1'000'000'000;

// Whether a figure may be below 0. Prices, totals, debts and counts cannot; a profit, an
// account's balance or an adjustment to one can.
enum class Sign { NotNegative, Either };

// Whether `value` is an amount the service could have sent: finite, at most kMaxAmount
// from 0, and not below 0 unless `sign` allows it.
[[nodiscard]] bool isAmount(double value, Sign sign = Sign::NotNegative);

// The value under `key` when it is there and not null.
[[nodiscard]] const Json* present(const Json& object, const char* key);
[[noreturn]] void wrongKind(const char* record, const char* key, const char* expected);

[[nodiscard]] std::optional<QString> text(const Json& object, const char* key, const char* record);
[[nodiscard]] std::optional<double> number(const Json& object, const char* key, const char* record);
[[nodiscard]] std::optional<bool> flag(const Json& object, const char* key, const char* record);
// An amount of money under `key`; a number that is not isAmount() throws TypeError
// ("sale.unit_price is not an amount from 0 to 1000000000000").
[[nodiscard]] std::optional<double> amount(const Json& object, const char* key, const char* record,
                                           Sign sign = Sign::NotNegative);
// A count of units under `key`, the fraction cut off toward zero; a number beyond
// kMaxQuantity from 0, or below 0 unless `sign` allows it, throws TypeError.
[[nodiscard]] std::optional<qint64> quantity(const Json& object, const char* key, const char* record,
                                             Sign sign = Sign::NotNegative);
// A number as a whole one, the fraction cut off toward zero; beyond the 64-bit range it is
// held at the nearer end. For moments and durations, not for counts of units.
[[nodiscard]] std::optional<qint64> wholeClamped(const Json& object, const char* key, const char* record);
// A number written as a whole one (4, not 4.0 or 4.5) within the 64-bit range; any other
// number throws TypeError. For what the service only ever writes whole: a time stamp, a
// tally of reviews.
[[nodiscard]] std::optional<qint64> integer(const Json& object, const char* key, const char* record);
// Throws TypeError ("sale is not an object") unless `value` is a JSON object.
void requireObject(const Json& value, const char* record);

}  // namespace jsonfield

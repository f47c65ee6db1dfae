/*
 * Reads a member of a JSON object as a typed optional, in a fixed order: find the key, check the
 * kind, check the range where there is one, convert. Absent and null leave early as nullopt,
 * before the kind is looked at. A failed check ends in wrongKind(), which throws, so the lines
 * after it can rely on the check having passed. No state is kept between calls.
 */
#include "core/utils/json_fields.h"

#include "core/services/api_errors.h"

#include <cmath>
#include <limits>
#include <string>

namespace jsonfield {

// The pointer leads into `object`, so it holds only while that lives unchanged. On a value that is
// no object, find() gives end(), which reads as a missing key; requireObject() tells the two
// apart.
const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

void wrongKind(const char* record, const char* key, const char* expected) {
  throw TypeError(std::string(record) + "." + key + " is not " + expected);
}

std::optional<QString> text(const Json& object, const char* key, const char* record) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(record, key, "text");
  return json::toQString(*v);
}

std::optional<double> number(const Json& object, const char* key, const char* record) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(record, key, "a number");
  return v->get<double>();
}

bool isAmount(double value, Sign sign) {
  // NaN fails every comparison, so it is refused with the infinities.
  const double lowest = sign == Sign::Either ? -kMaxAmount : 0.0;
  return value >= lowest && value <= kMaxAmount;
}

std::optional<double> amount(const Json& object, const char* key, const char* record, Sign sign) {
  const std::optional<double> value = number(object, key, record);
  if (value && !isAmount(*value, sign))
    wrongKind(record, key,
              sign == Sign::Either ? "an amount within 1000000000000 of 0" : "an amount from 0 to 1000000000000");
  return value;
}

std::optional<qint64> quantity(const Json& object, const char* key, const char* record, Sign sign) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(record, key, "a number");
  const double lowest = sign == Sign::Either ? -double(kMaxQuantity) : 0.0;
  bool inRange = false;
  qint64 whole = 0;
  // Tested first because is_number_integer() is true for unsigned values too. The bound is
  // compared as quint64 before the cast: 2^63 cast first would turn negative and pass an upper
  // bound.
  if (v->is_number_unsigned()) {
    inRange = v->get<quint64>() <= quint64(kMaxQuantity);
    whole = inRange ? qint64(v->get<quint64>()) : 0;
  } else if (v->is_number_integer()) {
    whole = v->get<qint64>();
    inRange = double(whole) >= lowest && whole <= kMaxQuantity;
  } else {
    // The bounds apply before the fraction goes: 2.7 gives 2, but -0.5 under NotNegative is
    // refused, not cut to 0. The cast waits for the check because an out-of-range double has no
    // defined qint64 value.
    const double d = v->get<double>();
    inRange = d >= lowest && d <= double(kMaxQuantity);  // NaN is out of every range
    whole = inRange ? qint64(std::trunc(d)) : 0;
  }
  if (!inRange)
    wrongKind(record, key, sign == Sign::Either ? "a count within 1000000000 of 0" : "a count from 0 to 1000000000");
  return whole;
}

std::optional<bool> flag(const Json& object, const char* key, const char* record) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongKind(record, key, "true or false");
  return v->get<bool>();
}

std::optional<qint64> wholeClamped(const Json& object, const char* key, const char* record) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(record, key, "a number");
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
      return std::numeric_limits<qint64>::max();
    return v->get<qint64>();
  }
  const double d = v->get<double>();
  if (!std::isfinite(d)) wrongKind(record, key, "a finite number");
  // 9.2e18 lies just under 2^63 (about 9.223e18), so a double that gets to the cast fits in
  // qint64.
  if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(d));
}

std::optional<qint64> integer(const Json& object, const char* key, const char* record) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  // The parser keeps 4.0 a float and 4 an integer, so the kind tells how it was written.
  if (!v->is_number_integer()) wrongKind(record, key, "a whole number");
  // get<qint64>() converts without a range check, so a larger unsigned value would come out
  // negative.
  if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
    wrongKind(record, key, "a whole number within the 64-bit range");
  return v->get<qint64>();
}

void requireObject(const Json& value, const char* record) {
  if (!value.is_object()) throw TypeError(std::string(record) + " is not an object");
}

}  // namespace jsonfield

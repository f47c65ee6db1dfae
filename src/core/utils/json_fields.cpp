#include "core/utils/json_fields.h"

#include "core/services/api_errors.h"

#include <cmath>
#include <limits>
#include <string>

namespace jsonfield {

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
  if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(d));
}

}  // namespace jsonfield

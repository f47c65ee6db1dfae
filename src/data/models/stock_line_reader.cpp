#include "data/models/stock_line_reader.h"

#include "core/services/api_errors.h"
#include "core/utils/json_fields.h"

#include <cmath>
#include <limits>

namespace stockline {
namespace {

QString text(const Json& object, const char* key) {
  return jsonfield::text(object, key, "stock line").value_or(QString());
}

double decimal(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_integer() || it->is_number_float()) return it->get<double>();
  return 0;  // null, text, booleans: numbers sent as text are not parsed
}

qint64 integer(const Json& object, const char* key, qint64 fallback) {
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? static_cast<qint64>(u) : fallback;
  }
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number_float()) {
    const double d = std::trunc(it->get<double>());
    // A value beyond the 64-bit range has no integer to truncate to.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) return fallback;
    return static_cast<qint64>(d);
  }
  return fallback;
}

}  // namespace

Fields read(const Json& object) {
  if (!object.is_object()) throw TypeError("stock line is not an object");
  Fields f;
  f.id = text(object, "id");
  (void)text(object, "product_id");  // checked like the other texts, not kept
  f.name = text(object, "name");
  f.measuringUnit = text(object, "measuring_unit");
  f.buyingPrice = decimal(object, "buying_price");
  f.unitPrice = decimal(object, "unit_price");
  f.quantity = integer(object, "quantity", 0);
  f.unit = integer(object, "unit", 1);
  f.date = integer(object, "date", 0);
  return f;
}

}  // namespace stockline

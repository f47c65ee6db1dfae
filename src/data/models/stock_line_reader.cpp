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

// Another kind than a number reads as 0, but a number past what the service could send
// is a broken line, as in every other record.
bool isNumber(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number();  // not null, text or a boolean: text is not parsed
}

double price(const Json& object, const char* key) {
  return isNumber(object, key) ? *jsonfield::amount(object, key, "stock line") : 0;
}

qint64 count(const Json& object, const char* key) {
  return isNumber(object, key) ? *jsonfield::quantity(object, key, "stock line") : 0;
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
  f.buyingPrice = price(object, "buying_price");
  f.unitPrice = price(object, "unit_price");
  f.quantity = count(object, "quantity");
  f.unit = integer(object, "unit", 1);
  f.date = integer(object, "date", 0);
  return f;
}

}  // namespace stockline

/*
 * Reads a stock line once for both record types that derive from Fields. The local text helper
 * turns missing text into an empty string and passes on the shared record name, while the numbers
 * go to jsonfield directly, each with its own default.
 */
#include "data/models/stock_line_reader.h"

#include "core/utils/json_fields.h"

namespace stockline {
namespace {

constexpr const char* kRecord = "stock line";

QString text(const Json& object, const char* key) { return jsonfield::text(object, key, kRecord).value_or(QString()); }

}  // namespace

Fields read(const Json& object) {
  // Comes first, so the lookups below only ever work on an object.
  jsonfield::requireObject(object, kRecord);
  Fields f;
  f.id = text(object, "id");
  (void)text(object, "product_id");  // checked like the other texts, not kept
  f.name = text(object, "name");
  f.measuringUnit = text(object, "measuring_unit");
  f.buyingPrice = jsonfield::amount(object, "buying_price", kRecord).value_or(0);
  f.unitPrice = jsonfield::amount(object, "unit_price", kRecord).value_or(0);
  f.quantity = jsonfield::quantity(object, "quantity", kRecord).value_or(0);
  f.unit = jsonfield::wholeClamped(object, "unit", kRecord).value_or(1);
  f.date = jsonfield::wholeClamped(object, "date", kRecord).value_or(0);
  return f;
}

}  // namespace stockline

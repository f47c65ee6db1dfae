/*
 * Builds one best-seller entry from a JSON object of the trading summary.
 */
#include "data/models/top_product.h"

#include "core/utils/json_fields.h"

TopProduct TopProduct::fromJson(const Json& o) {
  constexpr const char* kRecord = "top product";
  // One id key is checked, not both: when "id" is present, "product_id" is not looked at.
  if (!jsonfield::present(o, "id"))
    (void)jsonfield::text(o, "product_id", kRecord);
  else
    (void)jsonfield::text(o, "id", kRecord);
  TopProduct p;
  p.name = jsonfield::text(o, "name", kRecord).value_or(QString());
  p.quantity = jsonfield::quantity(o, "quantity", kRecord, jsonfield::Sign::NotNegative).value_or(0);
  p.revenue = jsonfield::amount(o, "revenue", kRecord).value_or(0);
  return p;
}

#pragma once
#include "core/utils/json.h"
#include "data/models/stock_line_reader.h"

// A line of stock issued, as the service reports it.
struct StockOutEntry : stockline::Fields {
  // Throws TypeError when "id", "product_id", "name" or "measuring_unit" is neither
  // text nor null, or a price or quantity is past the service's bounds; a value of another
  // kind under a number key falls back (stockline::read).
  [[nodiscard]] static StockOutEntry fromJson(const Json& object);
};

#pragma once
#include "core/utils/json.h"
#include "data/models/stock_line_reader.h"

// A line of stock received, as the service reports it.
struct StockInEntry : stockline::Fields {
  // Throws TypeError when "id", "product_id", "name" or "measuring_unit" is neither
  // text nor null; numbers never fail, they fall back.
  [[nodiscard]] static StockInEntry fromJson(const Json& object);
};

#include "data/models/stock_out_entry.h"

#include "data/models/stock_line_reader.h"

StockOutEntry StockOutEntry::fromJson(const Json& object) {
  auto f = stockline::read(object);
  return StockOutEntry{.id = std::move(f.id),
                       .name = std::move(f.name),
                       .measuringUnit = std::move(f.measuringUnit),
                       .buyingPrice = f.buyingPrice,
                       .unitPrice = f.unitPrice,
                       .quantity = f.quantity,
                       .unit = f.unit,
                       .date = f.date};
}

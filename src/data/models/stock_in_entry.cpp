#include "data/models/stock_in_entry.h"

#include "data/models/stock_line_reader.h"

StockInEntry StockInEntry::fromJson(const Json& object) {
  auto f = stockline::read(object);
  return StockInEntry{.id = std::move(f.id),
                      .name = std::move(f.name),
                      .measuringUnit = std::move(f.measuringUnit),
                      .buyingPrice = f.buyingPrice,
                      .unitPrice = f.unitPrice,
                      .quantity = f.quantity,
                      .unit = f.unit,
                      .date = f.date};
}

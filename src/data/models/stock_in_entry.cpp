/*
 * Wraps the fields that stockline::read takes from the JSON in the stock-in type.
 */
#include "data/models/stock_in_entry.h"

StockInEntry StockInEntry::fromJson(const Json& object) { return StockInEntry{stockline::read(object)}; }

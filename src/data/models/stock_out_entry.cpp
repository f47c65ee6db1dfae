/*
 * Wraps the fields that stockline::read takes from the JSON in the stock-out type.
 */
#include "data/models/stock_out_entry.h"

StockOutEntry StockOutEntry::fromJson(const Json& object) { return StockOutEntry{stockline::read(object)}; }

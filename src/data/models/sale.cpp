/*
 * Sums a sale's lines afresh on each call; a sale without lines gives 0 units and 0 cost.
 */
#include "data/models/sale.h"

qint64 Sale::itemCount() const {
  qint64 n = 0;
  for (const SaleItem& item : items) n += item.quantity;
  return n;
}

double Sale::totalCost() const {
  double cost = 0;
  for (const SaleItem& item : items) cost += item.costPrice * static_cast<double>(item.quantity);
  return cost;
}

#include "data/models/product.h"

Product Product::copyWith(qint64 newQuantity) const {
  Product p = *this;
  p.quantity = newQuantity;
  return p;
}

double Product::margin() const {
  // Written so that a NaN cost also lands on 0.
  if (!(buyingPrice > 0)) return 0;
  return (sellingPrice - buyingPrice) / buyingPrice * 100;
}

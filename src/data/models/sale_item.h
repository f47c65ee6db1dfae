#pragma once
#include "data/models/record_id.h"

#include <QString>

// One line of a sale, with the product's name and prices as they were when sold.
// Fields without a default must be given.
struct SaleItem {
  QString id = newRecordId();
  QString productId;
  QString productName;
  qint64 quantity;
  double unitPrice;
  double costPrice;
  double discount = 0;  // nothing in the system gives a line a discount

  [[nodiscard]] SaleItem copyWith(qint64 newQuantity) const {
    SaleItem i = *this;
    i.quantity = newQuantity;
    return i;
  }
  [[nodiscard]] double amount() const { return unitPrice * static_cast<double>(quantity) - discount; }
};

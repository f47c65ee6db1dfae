#pragma once
#include "core/utils/clock.h"
#include "data/models/record_id.h"
#include "data/models/sale_item.h"
#include "data/models/sale_status.h"
#include "data/models/sale_type.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A recorded sale. Whoever makes one computes the amounts from the lines; the record
// does not check that they agree. Fields without a default must be given.
struct Sale {
  QString id = newRecordId();
  // The cart's customer id as it was ("walk-in" for the walk-in customer); none for a
  // service record without a customer.
  std::optional<QString> customerId;
  QString personName;
  QList<SaleItem> items;
  double subtotal;
  double taxRate = 0.16;  // a fraction, unlike Product::taxRate
  double taxAmount;
  double discount = 0;  // nothing in the system gives a sale a discount
  double total;  // subtotal + taxAmount - discount
  double amountPaid;
  SaleType type;
  SaleStatus status = SaleStatus::completed;
  QDateTime createdAt = clock_::now();
  std::optional<QString> paymentMethod = std::nullopt;  // set for M-Pesa payments

  [[nodiscard]] Sale copyWith(double newAmountPaid) const {
    Sale s = *this;
    s.amountPaid = newAmountPaid;
    return s;
  }

  [[nodiscard]] qint64 itemCount() const;
  [[nodiscard]] double totalCost() const;
  // The total includes the tax, so the profit does too.
  [[nodiscard]] double totalProfit() const { return total - totalCost(); }
};

#pragma once
// One sold product line of the group sales report, as the service reports it; the
// dashboard also makes these from local sales for its top products.
#include <QString>

struct SaleEntry {
  QString id;  // never empty for lines read from the service
  QString name;  // product name, "" when absent
  QString personName;  // buyer, "" when absent
  QString customerId;  // "" when absent
  double unitPrice = 0;
  qint64 quantity = 0;
  qint64 date = 0;  // milliseconds since the epoch, 0 when absent
  bool paymentStatus = false;  // the line is paid
  bool isCashSale = false;

  // No tax or discount enters a line's amount.
  [[nodiscard]] double amount() const { return unitPrice * static_cast<double>(quantity); }
};

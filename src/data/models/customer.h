#pragma once
#include "core/utils/clock.h"
#include "data/models/record_id.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A customer of the group. Fields without a default must be given: `email`, `address`
// and `notes` as none or as text.
struct Customer {
  QString id = newRecordId();
  QString name;
  QString phone;
  std::optional<QString> email;
  std::optional<QString> address;
  double creditLimit;
  double totalDebt = 0;  // what the customer still owes
  std::optional<QString> taxId = std::nullopt;
  std::optional<QString> category = std::nullopt;  // "Individual" or "Corporate" from the form
  std::optional<QString> secondaryPhone = std::nullopt;
  std::optional<QString> notes;
  bool isActive = true;
  QDateTime createdAt = clock_::now();

  [[nodiscard]] Customer copyWith(double newTotalDebt) const {
    Customer c = *this;
    c.totalDebt = newTotalDebt;
    return c;
  }
};

#pragma once
#include "core/utils/clock.h"
#include "data/models/payment_method.h"
#include "data/models/record_id.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Money received. `source` is the income source's name, not an id.
// Fields without a default must be given.
struct Income {
  QString id = newRecordId();
  QString source;
  QString description;
  double amount;
  QDateTime date = clock_::now();
  std::optional<QString> notes = std::nullopt;
  PaymentMethod paymentMethod = PaymentMethod::cash;
};

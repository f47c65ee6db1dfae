#pragma once
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "data/models/record_id.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A payment against a customer's debt, kept in memory for the run. Its id and date are
// always made here; how the customer paid is not kept.
struct CustomerPayment {
  CustomerPayment(QString forCustomer, std::optional<QString> note, double paid)
      : customerId(std::move(forCustomer)), amount(paid), notes(std::move(note)) {}

  QString id = newRecordId();
  QString customerId;
  double amount = 0;
  std::optional<QString> notes;
  QDateTime date = clock_::now();
};

namespace customerpayments {

// The outbox rows of customer payments carry this kind.
inline const QString kKind = QStringLiteral("customerPayment");

// A payment back from its outbox row's snapshot (customerpayments::snapshot writes it);
// none when the snapshot does not read. The sales read it too, to spread the payment
// over the credit sales.
[[nodiscard]] std::optional<CustomerPayment> fromSnapshot(const Json& snapshot);

}  // namespace customerpayments

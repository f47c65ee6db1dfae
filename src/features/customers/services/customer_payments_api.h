#pragma once
// A customer's payment as the service receives it, and as this device keeps it in the
// outbox until the service has it. The payment is money received, so it is never sent
// from here: the notifier writes it to the outbox and the outbox sender posts it with
// the payment's id as its Idempotency-Key.
#include "core/services/record_outbox.h"
#include "core/utils/json.h"
#include "data/models/customer_payment.h"
#include "data/models/payment_method.h"

#include <QString>

#include <optional>

namespace customerpayments {

// {"amount": ..., "method": "cash" | "bank" | "mobile", "notes": note or ""}, in that order.
[[nodiscard]] Json paymentBody(double amount, PaymentMethod method, const std::optional<QString>& notes);

// The payment with its method, as the outbox keeps it beside the body (read back by
// fromSnapshot, data/models/customer_payment.h).
[[nodiscard]] Json snapshot(const CustomerPayment& payment, PaymentMethod method);

// The outbox row that posts `payment` for the customer in the group.
[[nodiscard]] OutboxRecord outboxRecord(const CustomerPayment& payment, PaymentMethod method, const QString& groupId,
                                        const QString& userId);

}  // namespace customerpayments

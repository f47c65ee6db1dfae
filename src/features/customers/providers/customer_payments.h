#pragma once
// Recording a customer payment on this device. The payments recorded since start live in
// DataStore::customerPayments, one list for every group; the service's own record of
// each is its outbox row, posted by the outbox sender with the payment's id as its
// Idempotency-Key, so a payment taken while the service is unreachable reaches it later
// and is never counted twice.
#include "data/models/customer_payment.h"
#include "data/models/payment_method.h"

#include <QString>

#include <functional>
#include <optional>

class DataStore;
class RecordOutbox;

namespace customerpayments {

struct Recording {
  DataStore* store = nullptr;
  std::optional<QString> groupId;  // none or empty: nothing is posted
  RecordOutbox* outbox = nullptr;  // may be null without a group
  QString userId;                  // whose session posts it
  // Spreads the whole amount over the customer's open credit sales.
  std::function<void(const QString& customerId, double amount)> allocate;
  // Starts the group sales report's reload without waiting for it.
  std::function<void()> refreshReport;
};

// Everything of a recorded payment but publishing the customer list: finds the
// customer in the working list (none: nothing at all happens and none is given), writes
// the post to the outbox when a group is active (before any list changes, so a payment
// that cannot be kept on disk changes nothing: OutboxError reaches the caller), lowers
// the debt (never below 0) in the working list and the group's entry, appends the
// payment to the store's list, hands the whole amount to `allocate` and starts
// `refreshReport`. Gives the payment.
std::optional<CustomerPayment> record(const Recording& with, const QString& customerId, PaymentMethod method,
                                      const std::optional<QString>& notes, double amount);

}  // namespace customerpayments

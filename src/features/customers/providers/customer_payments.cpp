/*
 * Takes one payment through the outbox and the store's lists. The payment is built once and that
 * same object is posted, listed and returned, so its id agrees everywhere.
 */
#include "features/customers/providers/customer_payments.h"

#include "core/services/record_outbox.h"
#include "data/repositories/data_store.h"
#include "features/customers/services/customer_payments_api.h"

#include <algorithm>

namespace customerpayments {

std::optional<CustomerPayment> record(const Recording& with, const QString& customerId, PaymentMethod method,
                                      const std::optional<QString>& notes, double amount) {
  DataStore& store = *with.store;
  const auto found = std::find_if(store.customers.begin(), store.customers.end(),
                                  [&customerId](const Customer& c) { return c.id == customerId; });
  if (found == store.customers.end()) return std::nullopt;

  CustomerPayment payment(customerId, notes, amount);
  const bool hasGroup = with.groupId && !with.groupId->isEmpty();
  if (hasGroup && with.outbox) with.outbox->add(outboxRecord(payment, method, *with.groupId, with.userId));

  // Only the debt is held at 0: paying 150 on a debt of 100 leaves 0, while the payment and
  // `allocate` keep the full 150.
  const Customer paid = found->copyWith(std::max(0.0, found->totalDebt - amount));
  *found = paid;
  if (hasGroup) {
    // The group's entry holds its own copy of the customer, so it is written as well; find() adds
    // no entry for a group that has none.
    const auto entry = store.customersByGroup.find(*with.groupId);
    if (entry != store.customersByGroup.end()) {
      for (Customer& c : *entry)
        if (c.id == customerId) c = paid;
    }
  }
  store.customerPayments.append(payment);
  if (with.allocate) with.allocate(customerId, amount);
  if (with.refreshReport) with.refreshReport();
  return payment;
}

}  // namespace customerpayments

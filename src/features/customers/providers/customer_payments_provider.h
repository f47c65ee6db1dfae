#pragma once
// The customer payments recorded since start (see customer_payments.h), as the customer
// detail and the statement read them.
#include "core/state/provider.h"
#include "data/models/customer_payment.h"

#include <QList>

// Every group's payments recorded since start, and the active group's payments of this
// device that the service has not taken yet or refused (from the outbox, so also after a
// restart), oldest first; readers filter by customer id. Recomputed after every change of
// the customer list (a recorded payment changes it too).
extern const state::Provider<QList<CustomerPayment>> customerPaymentsProvider;

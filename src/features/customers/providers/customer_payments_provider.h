#pragma once
// The customer payments recorded since start (see customer_payments.h), as the customer
// detail and the statement read them.
#include "core/state/provider.h"
#include "data/models/customer_payment.h"

#include <QList>

// Every group's payments; readers filter by customer id. Recomputed after every change
// of the customer list (a recorded payment changes it too).
extern const state::Provider<QList<CustomerPayment>> customerPaymentsProvider;

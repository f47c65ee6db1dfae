#include "features/customers/providers/customer_payments_provider.h"

#include "data/repositories/data_store.h"
#include "features/customers/providers/customers_provider.h"

const state::Provider<QList<CustomerPayment>> customerPaymentsProvider{
    "customerPayments", [](state::Ref& ref) {
      (void)ref.watch(customersProvider);
      return ref.watch(dataStoreProvider)->customerPayments;
    },
    // Auto-disposing, so that reading the payments does not keep the customers polling.
    state::Lifetime::AutoDispose};

#include "features/customers/providers/customer_payments_provider.h"

#include "core/providers/group_provider.h"
#include "core/services/record_outbox.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "data/repositories/data_store.h"
#include "features/customers/providers/customers_provider.h"
#include "features/customers/services/customer_payments_api.h"

#include <algorithm>

const state::Provider<QList<CustomerPayment>> customerPaymentsProvider{
    "customerPayments",
    [](state::Ref& ref) {
      (void)ref.watch(customersProvider);
      QList<CustomerPayment> payments = ref.watch(dataStoreProvider)->customerPayments;
      // Payments of this device the service has not taken yet, or refused, stay listed after
      // a restart: their outbox rows are read back, as the sales list reads its own.
      const std::optional<QString> groupId = ref.watch(activeGroupIdProvider);
      RecordOutbox* outbox = ref.read(recordOutboxProvider);
      if (!groupId || groupId->isEmpty() || !outbox) return payments;
      try {
        for (const OutboxEntry& e : outbox->shown(customerpayments::kKind, *groupId)) {
          const auto payment = customerpayments::fromSnapshot(e.record.local);
          if (!payment) continue;
          const bool listed = std::any_of(payments.cbegin(), payments.cend(),
                                          [&payment](const CustomerPayment& p) { return p.id == payment->id; });
          if (!listed) payments.append(*payment);
        }
      } catch (...) {
        devlog::write(QStringLiteral("Customer payments outbox read failed: ") + async::describeCurrent());
      }
      std::stable_sort(payments.begin(), payments.end(),
                       [](const CustomerPayment& a, const CustomerPayment& b) { return a.date < b.date; });
      return payments;
    },
    // Auto-disposing, so that reading the payments does not keep the customers polling.
    state::Lifetime::AutoDispose};

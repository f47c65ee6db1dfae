/*
 * Replays outbox rows onto its own copy of the fetched list: each row's snapshot is decoded by its
 * kind and becomes one signed change of a customer's debt.
 */
#include "features/customers/providers/customer_debts.h"

#include "core/utils/money.h"
#include "features/customers/services/customer_payments_api.h"
#include "features/sales/services/sales_api.h"

#include <algorithm>

namespace customerdebts {

namespace {

const QString kSaleKind = QStringLiteral("sale");

// Each step is rounded and held at 0, so the order counts: from 50, a payment of 80 and then a
// sale of 30 leave 30, the other way round 0.
void move(QList<Customer>& list, const QString& customerId, double by) {
  for (Customer& c : list) {
    if (c.id == customerId) c = c.copyWith(std::max(0.0, money::roundCents(c.totalDebt + by)));
  }
}

}  // namespace

// Keep in step with the branches of laidOver(), which passes over other kinds.
QStringList kinds() { return {customerpayments::kKind, kSaleKind}; }

QList<Customer> laidOver(QList<Customer> service, const QList<OutboxEntry>& unseen) {
  for (const OutboxEntry& e : unseen) {
    if (e.record.kind == customerpayments::kKind) {
      if (const auto payment = customerpayments::fromSnapshot(e.record.local))
        move(service, payment->customerId, -payment->amount);
    } else if (e.record.kind == kSaleKind) {
      const auto sale = SalesApi::fromSnapshot(e.record.local);
      if (sale && sale->type == SaleType::credit && sale->customerId) move(service, *sale->customerId, sale->total);
    }
  }
  return service;
}

}  // namespace customerdebts

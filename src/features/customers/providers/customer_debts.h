#pragma once
// Customers' debts as this device knows them. A list fetched from the service holds only
// the money records the service had taken when it answered; this device's payments and
// credit sales that it had not (still in the outbox, or acknowledged after the list left)
// are laid over it, oldest first, until a later fetch holds them. So a paid debt does not
// show again when the customers screen is left and shown, nor when a fetch lands before
// the outbox has sent the payment.
#include "core/services/record_outbox.h"
#include "data/models/customer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace customerdebts {

// The name the customers list keeps its outbox mark under.
inline const QString kReader = QStringLiteral("customers");

// The kinds of outbox rows that move a debt: customer payments and sales.
[[nodiscard]] QStringList kinds();

// `service` with each of `unseen` applied in order: a payment lowers its customer's debt
// (never below 0), a credit sale to a customer raises it by the sale's total; rows of
// customers not listed, cash sales and rows that do not read change nothing.
[[nodiscard]] QList<Customer> laidOver(QList<Customer> service, const QList<OutboxEntry>& unseen);

}  // namespace customerdebts

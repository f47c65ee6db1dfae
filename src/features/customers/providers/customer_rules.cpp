/*
 * Derives what the customer screens show from the lists they pass in, changing none of them and
 * keeping no state. The status rule is the base: the over-limit tab and the usage tone both call
 * it, so a change to its bounds moves them too.
 */
#include "features/customers/providers/customer_rules.h"

#include "core/utils/formatters.h"
#include "core/utils/money.h"

#include <algorithm>

namespace customers {

DebtStatus debtStatus(const Customer& c) {
  // The limit itself is still within bounds: with a limit of 500, a debt of 500 is Owing and
  // 500.01 is OverLimit. The second test keeps a debt of 0 from counting as over a negative limit.
  if (c.totalDebt > c.creditLimit && c.totalDebt > 0) return DebtStatus::OverLimit;
  if (c.totalDebt > 0) return DebtStatus::Owing;
  return DebtStatus::NoDebt;
}

QList<Customer> searched(const QList<Customer>& all, const QString& text) {
  if (text.isEmpty()) return all;
  const QString lower = text.toLower();
  QList<Customer> kept;
  for (const Customer& c : all)
    if (c.name.toLower().contains(lower) || c.phone.contains(text)) kept.append(c);
  return kept;
}

QList<Customer> debtors(const QList<Customer>& list) {
  QList<Customer> owing;
  for (const Customer& c : list)
    if (c.totalDebt > 0) owing.append(c);
  // Stable, so customers with equal debts stay in list order.
  std::stable_sort(owing.begin(), owing.end(),
                   [](const Customer& a, const Customer& b) { return a.totalDebt > b.totalDebt; });
  return owing;
}

QList<Customer> overLimit(const QList<Customer>& list) {
  QList<Customer> over;
  for (const Customer& c : list)
    if (debtStatus(c) == DebtStatus::OverLimit) over.append(c);
  return over;
}

Summary summaryOf(const QList<Customer>& all) {
  Summary s;
  s.customers = int(all.size());
  for (const Customer& c : all) {
    // The total adds every balance as it is, while the count takes only those above 0: debts of
    // 100, 0 and -20 give a total of 80 and one debtor.
    s.totalDebt += c.totalDebt;
    if (c.totalDebt > 0) ++s.activeDebtors;
  }
  return s;
}

// The test also prevents a division by zero. A debtor without a limit therefore has a usage of 0,
// yet usageTone() still gives Red because it asks for the status first.
double creditUsage(const Customer& c) { return c.creditLimit > 0 ? c.totalDebt / c.creditLimit : 0.0; }

UsageTone usageTone(const Customer& c) {
  if (debtStatus(c) == DebtStatus::OverLimit) return UsageTone::Red;
  // With a limit of 1000, a debt of 750 is still Green, 751 to 1000 is Orange and anything more is
  // Red.
  if (creditUsage(c) > 0.75) return UsageTone::Orange;
  return UsageTone::Green;
}

// A sale without a customer has no id to match and is left out.
QList<Sale> creditSalesOf(const QList<Sale>& sales, const QString& customerId) {
  QList<Sale> mine;
  for (const Sale& s : sales)
    if (s.customerId == customerId && s.type == SaleType::credit) mine.append(s);
  return mine;
}

QList<CustomerPayment> paymentsOf(const QList<CustomerPayment>& payments, const QString& customerId) {
  QList<CustomerPayment> mine;
  for (const CustomerPayment& p : payments)
    if (p.customerId == customerId) mine.append(p);
  return mine;
}

double openAmount(const Sale& sale, double customerDebt) {
  // This also guards the clamp below, whose upper bound must not be less than its lower one.
  if (customerDebt <= 0) return 0;
  // In cents: a sale paid in parts can leave a hair of a cent that would read as owing.
  return money::roundCents(std::clamp(money::roundCents(sale.total - sale.amountPaid), 0.0, customerDebt));
}

QString creditSaleTitle(const Sale& sale) {
  const qint64 count = sale.itemCount();
  return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
         QStringLiteral(" \u2022 ") + Formatters::currency(sale.total);
}

// Sales count up and payments down, so a sale of 300 and a payment of 100 add up to 200.
QList<StatementEntry> statementEntries(const QString& customerId, const QList<Sale>& sales,
                                       const QList<CustomerPayment>& payments) {
  QList<StatementEntry> lines;
  for (const Sale& s : sales) {
    if (s.customerId != customerId) continue;
    lines.append(StatementEntry{.date = s.createdAt,
                                .description = QStringLiteral("Sale - %1 items").arg(s.items.size()),
                                .amount = s.total,
                                .type = QStringLiteral("Sale")});
  }
  for (const CustomerPayment& p : payments) {
    if (p.customerId != customerId) continue;
    QString description = QStringLiteral("Payment Received");
    if (p.notes) description += QStringLiteral(": ") + *p.notes;
    lines.append(StatementEntry{
        .date = p.date, .description = description, .amount = -p.amount, .type = QStringLiteral("Payment")});
  }
  // Sales were appended first and the sort is stable, so a sale stands above a payment of the same
  // moment.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StatementEntry& a, const StatementEntry& b) { return a.date > b.date; });
  return lines;
}

QString initialOf(const QString& name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

}  // namespace customers

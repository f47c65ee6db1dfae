#pragma once
// The rules the customer screens show by, as pure functions over the lists, so that
// tests reach them without widgets: a customer's debt status, the search and the three
// tabs, the summary figures, the credit usage of the detail, what is still open on a
// credit sale, and the statement's lines.
#include "data/models/customer.h"
#include "data/models/customer_payment.h"
#include "data/models/sale.h"
#include "data/models/statement_entry.h"

#include <QList>
#include <QString>

namespace customers {

enum class DebtStatus {
  OverLimit,  // owes more than the limit; with a limit of 0, anything at all
  Owing,      // owes something, within the limit
  NoDebt,     // owes 0 or less
};
[[nodiscard]] DebtStatus debtStatus(const Customer& customer);

// Name in lower case contains the text in lower case, or the phone contains it exactly
// as typed. An empty text keeps everyone. The list's order is kept.
[[nodiscard]] QList<Customer> searched(const QList<Customer>& all, const QString& text);
// Owing anything, highest debt first.
[[nodiscard]] QList<Customer> debtors(const QList<Customer>& list);
// Over their limit, in list order.
[[nodiscard]] QList<Customer> overLimit(const QList<Customer>& list);

struct Summary {
  int customers = 0;
  double totalDebt = 0;
  int activeDebtors = 0;
};
// Over all customers, whatever the search.
[[nodiscard]] Summary summaryOf(const QList<Customer>& all);

// Debt over limit when the limit is above 0, else 0; not clamped.
[[nodiscard]] double creditUsage(const Customer& customer);
enum class UsageTone { Red, Orange, Green };
// Red over the limit, orange above 75 percent, else green.
[[nodiscard]] UsageTone usageTone(const Customer& customer);

// The customer's credit sales in list order.
[[nodiscard]] QList<Sale> creditSalesOf(const QList<Sale>& sales, const QString& customerId);
// The customer's payments in the order they were recorded.
[[nodiscard]] QList<CustomerPayment> paymentsOf(const QList<CustomerPayment>& payments, const QString& customerId);
// What is still open on a credit sale: 0 when the customer owes nothing, else the
// sale's total less what was paid, in cents, held between 0 and the whole debt.
[[nodiscard]] double openAmount(const Sale& sale, double customerDebt);
// "3 items • KSh 300.00"; "1 item" only for a count of exactly one unit.
[[nodiscard]] QString creditSaleTitle(const Sale& sale);

// Every sale to the customer (cash and credit) and every payment, newest first. A sale
// reads "Sale - <lines> items" with its total; a payment "Payment Received" (": note"
// when it has one) with its amount made negative.
[[nodiscard]] QList<StatementEntry> statementEntries(const QString& customerId, const QList<Sale>& sales,
                                                     const QList<CustomerPayment>& payments);

// The first character of the name in upper case; "?" for an empty name.
[[nodiscard]] QString initialOf(const QString& name);

}  // namespace customers

#pragma once
// One line of a customer statement, as the statement page builds it and the statement
// document prints it.
#include <QDateTime>
#include <QString>

// The kind of statement a page shows; a customer's sales and payments is the only kind.
enum class StatementType { customer };

// "StatementType.customer".
[[nodiscard]] inline QString statementTypeText(StatementType) { return QStringLiteral("StatementType.customer"); }

struct StatementEntry {
  QDateTime date;
  QString description;
  double amount = 0;  // a sale's total as it is, a payment's amount made negative
  QString type;       // "Sale" or "Payment"
};

#pragma once
// Sale records as the service keeps them: one row per sold product line. Recording a
// sale (from a request or the demo data) writes its lines, lowers stock and raises a
// credit customer's balance by the sale's total (its tax included); each line keeps its
// share of that total, which is what settling or marking it paid takes off the debt.
// The caller runs it inside a transaction.
#include "service_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace service {
class Database;
class PiecedBody;
}

namespace service::sales {

struct NewLine {
  QString productId;
  QString productName;
  double unitPrice = 0;
  double costPrice = 0;
  qint64 quantity = 1;
};

struct NewSale {
  QList<NewLine> lines;
  bool isCredit = false;
  QString customerId;  // "" or "walk-in" for none
  QString personName;
  std::optional<QString> paymentMethod;
  // The sale's total with its tax, as the till charged it; none from a till that sends
  // only the lines, whose sum is then the total.
  std::optional<double> total;
};

// Writes the sale's lines at `atMs` (now when 0) and gives their new ids in line order.
[[nodiscard]] QStringList record(Database& db, const QString& groupId, const QString& userId, const NewSale& sale,
                                 qint64 atMs = 0);

// One record as the sales list hands it out.
[[nodiscard]] Json recordObject(Database& db, const QString& saleId);
// The records of these ids, in their order (null for an id there is none of).
[[nodiscard]] Json recordObjects(Database& db, const QStringList& saleIds);
// The group's credit records, or the others, or all of them (none), newest first,
// written into `out` as a JSON array as they are read: a whole listing or report is
// never held as records first.
void writeRecords(Database& db, const QString& groupId, std::optional<bool> credit, PiecedBody& out);

// Money is kept in whole cents: a balance never carries 52.00000000000001.
[[nodiscard]] double roundCents(double amount);

// What the sale costs in all: the total the till sent, or the lines' sum, to the cent.
[[nodiscard]] double totalOf(const NewSale& sale);

// Whether the sale names a customer record (the walk-in customer is none).
[[nodiscard]] bool namesCustomer(const NewSale& sale);

// A line's share of its sale's total, in SQL over the sales row `s`; a line recorded
// without a total owes its price times quantity.
inline constexpr const char* kLineDueSql = "COALESCE(s.amount_due, s.unit_price * s.quantity)";

}  // namespace service::sales

#pragma once
// Sale records as the service keeps them: one row per sold product line. Recording a
// sale (from a request or the demo data) writes its lines, lowers stock and raises a
// credit customer's balance; the caller runs it inside a transaction.
#include "service_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace service {
class Database;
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
};

// Writes the sale's lines at `atMs` (now when 0) and gives their new ids in line order.
[[nodiscard]] QStringList record(Database& db, const QString& groupId, const QString& userId, const NewSale& sale,
                                 qint64 atMs = 0);

// One record as the sales list hands it out.
[[nodiscard]] Json recordObject(Database& db, const QString& saleId);
// The group's records, newest first.
[[nodiscard]] QList<Json> recordsOf(Database& db, const QString& groupId);

// Money is kept in whole cents: a balance never carries 52.00000000000001.
[[nodiscard]] double roundCents(double amount);

}  // namespace service::sales

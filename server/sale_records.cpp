#include "sale_records.h"

#include "database.h"
#include "pieced_body.h"
#include "product_records.h"
#include "stock_records.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace service::sales {

namespace {

// The columns objectFrom reads, over the records with what payments settled on each.
QString selectRecords() {
  return QStringLiteral(
             "SELECT s.id, s.product_id, s.name, s.unit_price, s.buying_price, s.quantity, s.date, s.payment_status, "
             "s.is_credit, s.customer_id, s.person_name, ") +
         QLatin1String(kLineDueSql) +
         QStringLiteral(", COALESCE(t.amount_paid, 0) FROM sales s LEFT JOIN sale_settlements t ON t.sale_id = s.id");
}

Json objectFrom(const QSqlQuery& row) {
  Json record{
      {"id", row.value(0).toString().toStdString()},
      {"product_id", row.value(1).toString().toStdString()},
      {"name", row.value(2).toString().toStdString()},
      {"unit_price", row.value(3).toDouble()},
      {"buying_price", row.value(4).toDouble()},
      {"quantity", row.value(5).toLongLong()},
      {"date", row.value(6).toLongLong()},
      {"paymentStatus", row.value(7).toBool()},
  };
  // A sale without a customer carries no "customerId" at all.
  if (!row.value(9).isNull()) record["customerId"] = row.value(9).toString().toStdString();
  record["isCredit"] = row.value(8).toBool();
  record["personName"] = row.value(10).toString().toStdString();
  // What the line owes in all (its share of the sale's total, tax included) and how much
  // of it is paid, so a till reads a part payment and the tax as the service keeps them.
  const double due = roundCents(row.value(11).toDouble());
  const bool paid = row.value(7).toBool();
  record["amountDue"] = due;
  record["amountPaid"] = paid ? due : std::min(due, roundCents(row.value(12).toDouble()));
  return record;
}

bool isCustomer(const QString& customerId) { return !customerId.isEmpty() && customerId != QLatin1String("walk-in"); }

}  // namespace

double totalOf(const NewSale& sale) {
  double linesSum = 0;
  for (const NewLine& line : sale.lines) linesSum += line.unitPrice * double(line.quantity);
  return roundCents(sale.total.value_or(linesSum));
}

bool namesCustomer(const NewSale& sale) { return isCustomer(sale.customerId); }

double roundCents(double amount) { return std::round(amount * 100.0 + (amount >= 0 ? 1e-9 : -1e-9)) / 100.0; }

QStringList record(Database& db, const QString& groupId, const QString& userId, const NewSale& sale, qint64 atMs) {
  const qint64 at = atMs > 0 ? atMs : QDateTime::currentMSecsSinceEpoch();
  const QVariant customer = isCustomer(sale.customerId) ? QVariant(sale.customerId) : QVariant();
  double linesSum = 0;
  for (const NewLine& line : sale.lines) linesSum += line.unitPrice * double(line.quantity);
  const double total = totalOf(sale);
  // Each line's share of the total, in cents, the last taking what rounding left over so
  // the shares add up to the total exactly.
  QList<double> shares;
  double shared = 0;
  for (qsizetype i = 0; i < sale.lines.size(); ++i) {
    const NewLine& line = sale.lines.at(i);
    const double lineSum = line.unitPrice * double(line.quantity);
    const double share = i + 1 == sale.lines.size() ? roundCents(total - shared)
                         : linesSum > 0             ? roundCents(total * lineSum / linesSum)
                                                    : 0.0;
    shares << share;
    shared = roundCents(shared + share);
  }
  // Each statement is prepared once for the whole sale: a sale of many lines holds every
  // other till's writes for as long as it takes.
  QSqlQuery insertLine = db.prepare(
      QStringLiteral("INSERT INTO sales (id, group_id, product_id, name, unit_price, buying_price, quantity, date, "
                     "payment_status, is_credit, customer_id, person_name, payment_method, recorded_by, amount_due) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  QSqlQuery unitOf =
      db.prepare(QStringLiteral("SELECT measuring_unit FROM products WHERE group_id = ? AND id = ?"));
  // What was sold leaves the shelf: the product's stock falls by the quantity (in one
  // statement, clamped at 0) and the line shows among the goods issued.
  QSqlQuery lowerStock = db.prepare(
      QStringLiteral("UPDATE products SET available_stock = MIN(?, MAX(0, available_stock - ?)) "
                     "WHERE group_id = ? AND id = ?"));
  stock::Writer issued(db, groupId, stock::Direction::Out);
  const QVariant method = sale.paymentMethod ? QVariant(*sale.paymentMethod) : QVariant();
  QStringList ids;
  for (qsizetype i = 0; i < sale.lines.size(); ++i) {
    const NewLine& line = sale.lines.at(i);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Database::run(insertLine, {id, groupId, line.productId, line.productName, line.unitPrice, line.costPrice,
                               line.quantity, at, !sale.isCredit, sale.isCredit, customer, sale.personName, method,
                               userId, shares.at(i)});
    ids << id;
    Database::run(unitOf, {groupId, line.productId});
    const QString unit = unitOf.next() ? unitOf.value(0).toString() : QStringLiteral("pcs");
    unitOf.finish();
    Database::run(lowerStock, {products::kMaxStock, line.quantity, groupId, line.productId});
    (void)issued.record(
        stock::Line{line.productId, line.productName, unit, line.costPrice, line.unitPrice, line.quantity, at});
  }
  if (sale.isCredit && isCustomer(sale.customerId)) {
    db.exec(QStringLiteral("UPDATE customers SET balance = ROUND(balance + ?, 2) WHERE id = ? AND group_id = ?"),
            {total, sale.customerId, groupId});
  }
  return ids;
}

Json recordObject(Database& db, const QString& saleId) {
  QSqlQuery row = db.exec(selectRecords() + QStringLiteral(" WHERE s.id = ?"), {saleId});
  return row.next() ? objectFrom(row) : Json(nullptr);
}

Json recordObjects(Database& db, const QStringList& saleIds) {
  QSqlQuery row = db.prepare(selectRecords() + QStringLiteral(" WHERE s.id = ?"));
  Json records = Json::array();
  for (const QString& id : saleIds) {
    Database::run(row, {id});
    records.push_back(row.next() ? objectFrom(row) : Json(nullptr));
    row.finish();
  }
  return records;
}

void writeRecords(Database& db, const QString& groupId, std::optional<bool> credit, PiecedBody& out) {
  QSqlQuery rows =
      credit ? db.exec(selectRecords() + QStringLiteral(" WHERE s.group_id = ? AND s.is_credit = ? "
                                                        "ORDER BY s.date DESC, s.rowid DESC"),
                       {groupId, *credit ? 1 : 0})
             : db.exec(selectRecords() + QStringLiteral(" WHERE s.group_id = ? ORDER BY s.date DESC, s.rowid DESC"),
                       {groupId});
  out.append("[");
  for (bool first = true; rows.next(); first = false) {
    if (!first) out.append(",");
    out.append(objectFrom(rows).dump());
  }
  out.append("]");
}

}  // namespace service::sales

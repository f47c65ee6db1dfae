// The sales of a group. The service keeps one record per sold product line: a posted
// sale of three lines becomes three records, each with its own id and the service's
// time. Recording a sale lowers each product's stock by the quantity sold (never to a
// figure the till sends, so two tills selling at once both count), writes the matching
// stock-out lines, and for a credit sale to a known customer raises that customer's
// balance by the sale's total (its tax included, when the till sends it), all in one
// transaction. Marking a credit line paid takes what it still owed off that balance.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "idempotency.h"
#include "routes.h"
#include "sale_records.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace service {

namespace {

[[noreturn]] void refuse(const QString& message) { throw HttpError(400, message); }

// The most lines one sale takes. A line is one product with its quantity, so no till's
// cart comes near a thousand; the bound keeps what one sale writes (and how long it holds
// every other till's writes) small, and its answer of one record per line under half a
// megabyte.
constexpr qsizetype kMaxSaleLines = 1000;

const Json& member(const Json& object, const char* key, const QString& where) {
  const auto it = object.find(key);
  if (it == object.end()) refuse(QStringLiteral("%1 needs \"%2\"").arg(where, QLatin1String(key)));
  return *it;
}

QString textOf(const Json& object, const char* key, const QString& where, qsizetype maxLength) {
  const Json& v = member(object, key, where);
  if (!v.is_string()) refuse(QStringLiteral("\"%1\" of %2 must be text").arg(QLatin1String(key), where));
  return boundedText(qtext(v), key, maxLength);
}

double amountOf(const Json& object, const char* key, const QString& where) {
  const Json& v = member(object, key, where);
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > limits::kMaxAmount)
    refuse(QStringLiteral("\"%1\" of %2 must be an amount of 0 or more").arg(QLatin1String(key), where));
  return v.get<double>();
}

sales::NewSale readSale(const Json& body) {
  const QString where = QStringLiteral("the sale");
  sales::NewSale sale;
  const Json& items = member(body, "items", where);
  if (!items.is_array() || items.empty()) refuse(QStringLiteral("A sale needs at least one item"));
  if (qsizetype(items.size()) > kMaxSaleLines)
    refuse(QStringLiteral("A sale takes at most %1 items").arg(kMaxSaleLines));
  // Each price and quantity is within its limit, and so must be what they make: every
  // line's amount and cost, and the sale's sum, are figures the service adds into
  // balances, dashboards and reports.
  double linesSum = 0;
  int n = 0;
  for (const Json& item : items) {
    const QString line = QStringLiteral("item %1").arg(++n);
    if (!item.is_object()) refuse(line + QStringLiteral(" must be an object"));
    sales::NewLine l;
    l.productId = textOf(item, "productId", line, limits::kId);
    if (l.productId.isEmpty()) refuse(QStringLiteral("\"productId\" of %1 is empty").arg(line));
    l.productName = textOf(item, "productName", line, limits::kName);
    l.unitPrice = amountOf(item, "unitPrice", line);
    l.costPrice = amountOf(item, "costPrice", line);
    const Json& quantity = member(item, "quantity", line);
    if (!quantity.is_number_integer() || quantity.get<qint64>() < 1 || quantity.get<qint64>() > 1'000'000'000)
      refuse(QStringLiteral("\"quantity\" of %1 must be a whole number of 1 or more").arg(line));
    l.quantity = quantity.get<qint64>();
    const double amount = l.unitPrice * double(l.quantity);
    if (amount > limits::kMaxAmount || l.costPrice * double(l.quantity) > limits::kMaxAmount)
      refuse(QStringLiteral("The amount of %1 passes the largest amount").arg(line));
    linesSum += amount;
    // The till's own idea of the stock left; the service counts from quantities instead.
    if (const auto left = item.find("remainingStock");
        left != item.end() && !left->is_null() && !left->is_number_integer())
      refuse(QStringLiteral("\"remainingStock\" of %1 must be a whole number or null").arg(line));
    sale.lines.append(l);
  }
  if (linesSum > limits::kMaxAmount) refuse(QStringLiteral("The amount of the sale passes the largest amount"));
  const Json& credit = member(body, "isCredit", where);
  if (!credit.is_boolean()) refuse(QStringLiteral("\"isCredit\" must be true or false"));
  sale.isCredit = credit.get<bool>();
  sale.customerId = textOf(body, "customerId", where, limits::kId);
  sale.personName = textOf(body, "personName", where, limits::kName);
  // The sale's figures with its tax, sent beside the lines; the debt of a credit sale is
  // its total. Each is optional (a till that sends only the lines owes their sum).
  for (const char* key : {"subtotal", "taxAmount", "total"}) {
    if (const auto figure = body.find(key); figure != body.end() && !figure->is_null()) {
      const double value = amountOf(body, key, where);
      if (std::string_view(key) == "total") sale.total = value;
    }
  }
  if (const auto method = body.find("paymentMethod"); method != body.end() && !method->is_null()) {
    if (!method->is_string()) refuse(QStringLiteral("\"paymentMethod\" must be text"));
    sale.paymentMethod = boundedText(qtext(*method), "paymentMethod", limits::kId);
  }
  return sale;
}

// A credit sale is a debt: it needs a customer of this group to owe it, and may not take
// that customer's balance past the largest amount the service stores.
void requireDebtor(Database& db, const QString& groupId, const sales::NewSale& sale) {
  if (!sale.isCredit) return;
  if (!sales::namesCustomer(sale)) refuse(QStringLiteral("A credit sale needs a customer"));
  const QVariant balance = db.scalar(QStringLiteral("SELECT balance FROM customers WHERE id = ? AND group_id = ?"),
                                     {sale.customerId, groupId});
  if (!balance.isValid()) refuse(QStringLiteral("The customer of this credit sale does not exist"));
  if (balance.toDouble() + sales::totalOf(sale) > limits::kMaxAmount)
    refuse(QStringLiteral("This credit sale would take the customer's balance past the largest amount"));
}

// A shop's year of sales is tens of megabytes: the listing is written as it is read,
// from one snapshot (listingInPieces), never held as records first.
QHttpServerResponse listSales(Call& call) {
  const auto caller = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, caller.groupId)) return *unchanged;
  Database& db = *call.context().db;
  return listingInPieces(call, "sales",
                         [&](PiecedBody& out) { sales::writeRecords(db, caller.groupId, std::nullopt, out); });
}

QHttpServerResponse postSale(Call& call) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::Sell);
  // Reading the body touches nothing shared: other tills' writes go on meanwhile.
  const sales::NewSale sale = call.unlocked([&] { return readSale(call.jsonObject()); });
  return idempotency::once(call, caller.groupId, [&] {
    requireDebtor(*call.context().db, caller.groupId, sale);
    const QStringList ids = sales::record(*call.context().db, caller.groupId, caller.userId, sale);
    return idempotency::Answer{201, Json{{"sales", sales::recordObjects(*call.context().db, ids)}}};
  });
}

// A credit line marked paid no longer counts in its customer's debt: the balance falls by
// what the line still owed (its share of the sale's total less what payments settled on
// it), never below 0. A line already paid changes nothing.
QHttpServerResponse markSalePaid(Call& call) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::Sell);
  Database& db = *call.context().db;
  db.transaction([&] {
    QSqlQuery line = db.exec(QStringLiteral("SELECT s.payment_status, s.is_credit, s.customer_id, ") +
                                 QLatin1String(sales::kLineDueSql) +
                                 QStringLiteral(" - COALESCE(t.amount_paid, 0) FROM sales s "
                                                "LEFT JOIN sale_settlements t ON t.sale_id = s.id "
                                                "WHERE s.id = ? AND s.group_id = ?"),
                             {call.arg(1), caller.groupId});
    if (!line.next()) throw HttpError(404, QStringLiteral("No such sale in this group"));
    const bool open = !line.value(0).toBool() && line.value(1).toBool() && !line.value(2).isNull();
    const QString customerId = line.value(2).toString();
    const double owed = std::max(0.0, sales::roundCents(line.value(3).toDouble()));
    db.exec(QStringLiteral("UPDATE sales SET payment_status = 1 WHERE id = ? AND group_id = ?"),
            {call.arg(1), caller.groupId});
    if (open && owed > 0)
      db.exec(
          QStringLiteral("UPDATE customers SET balance = MAX(0, ROUND(balance - ?, 2)) WHERE id = ? AND group_id = ?"),
          {owed, customerId, caller.groupId});
  });
  return jsonResponse(200, Json{{"sale", sales::recordObject(db, call.arg(1))}});
}

}  // namespace

void addSaleRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/sales"), Access::Bearer, listSales, limits::kJsonBodyBytes,
             Load::Heavy);
  router.add(Method::Post, QStringLiteral("/groups/<arg>/sales"), Access::Bearer, postSale);
  router.add(Method::Put, QStringLiteral("/groups/<arg>/sales/<arg>/mark-paid"), Access::Bearer, markSalePaid);
}

}  // namespace service

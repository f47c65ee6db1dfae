// A customer's payment against the debt. In one transaction the service stores the
// payment, lowers the customer's balance (never below 0: a payment larger than the debt
// leaves 0, as on the till) and settles the customer's open credit sale records oldest
// first, so the next sales fetch shows them paid. A record the payment covers only in
// part keeps what it received and stays unpaid until a later payment covers the rest.
// The till repeats a post whose answer it lost with the same Idempotency-Key; the repeat
// gets the first answer and moves no money.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "idempotency.h"
#include "routes.h"
#include "sale_records.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace service {

namespace {

// Below half a cent a record counts as covered.
constexpr double kCent = 0.005;

[[noreturn]] void refuse(const QString& message) { throw HttpError(400, message); }

struct NewPayment {
  double amount = 0;
  QString method;
  QString notes = QStringLiteral("");  // a payment without notes has "", never NULL
};

NewPayment readPayment(const Json& body) {
  NewPayment p;
  const auto amount = body.find("amount");
  if (amount == body.end() || !amount->is_number() || !std::isfinite(amount->get<double>()) ||
      amount->get<double>() <= 0 || amount->get<double>() > 1e12)
    refuse(QStringLiteral("\"amount\" must be a number greater than 0"));
  p.amount = sales::roundCents(amount->get<double>());
  if (p.amount <= 0) refuse(QStringLiteral("\"amount\" must be at least one cent"));

  p.method = requiredText(body, "method");
  if (p.method != QLatin1String("cash") && p.method != QLatin1String("bank") && p.method != QLatin1String("mobile"))
    refuse(QStringLiteral("\"method\" must be \"cash\", \"bank\" or \"mobile\""));

  if (const auto notes = body.find("notes"); notes != body.end() && !notes->is_null()) {
    if (!notes->is_string()) refuse(QStringLiteral("\"notes\" must be text"));
    p.notes = qtext(*notes);
    if (p.notes.size() > limits::kText) refuse(QStringLiteral("\"notes\" is too long"));
  }
  return p;
}

// Spreads `amount` over the customer's open credit records, oldest first; gives the ids
// of the records it made fully paid.
Json settleOpenSales(Database& db, const QString& groupId, const QString& customerId, double amount) {
  QSqlQuery open = db.exec(
      QStringLiteral("SELECT s.id, ") + QLatin1String(sales::kLineDueSql) +
          QStringLiteral(", COALESCE(t.amount_paid, 0) FROM sales s "
                         "LEFT JOIN sale_settlements t ON t.sale_id = s.id "
                         "WHERE s.group_id = ? AND s.customer_id = ? AND s.is_credit = 1 AND s.payment_status = 0 "
                         "ORDER BY s.date ASC, s.rowid ASC"),
      {groupId, customerId});
  struct Open {
    QString id;
    double total;
    double paid;
  };
  QList<Open> records;
  while (open.next())
    records.append({open.value(0).toString(), sales::roundCents(open.value(1).toDouble()), open.value(2).toDouble()});

  Json settled = Json::array();
  double left = amount;
  for (const Open& r : records) {
    if (left <= 0) break;
    const double part = std::min(r.total - r.paid, left);
    if (part <= 0) continue;
    const double paid = sales::roundCents(r.paid + part);
    left = sales::roundCents(left - part);
    db.exec(QStringLiteral("INSERT INTO sale_settlements (sale_id, amount_paid) VALUES (?, ?) "
                           "ON CONFLICT(sale_id) DO UPDATE SET amount_paid = excluded.amount_paid"),
            {r.id, paid});
    if (paid >= r.total - kCent) {
      db.exec(QStringLiteral("UPDATE sales SET payment_status = 1 WHERE id = ?"), {r.id});
      settled.push_back(r.id.toStdString());
    }
  }
  return settled;
}

QHttpServerResponse recordPayment(Call& call) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::ManageCustomers);
  const QString customerId = call.arg(1);
  const NewPayment payment = readPayment(call.jsonObject());
  Database& db = *call.context().db;
  if (!db.scalar(QStringLiteral("SELECT 1 FROM customers WHERE id = ? AND group_id = ?"), {customerId, caller.groupId})
           .isValid())
    throw HttpError(404, QStringLiteral("No such customer in this group"));

  return idempotency::once(call, caller.groupId, [&] {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    db.exec(QStringLiteral("INSERT INTO customer_payments (id, group_id, customer_id, amount, method, notes, "
                           "recorded_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, caller.groupId, customerId, payment.amount, payment.method, payment.notes, caller.userId, now});
    db.exec(
        QStringLiteral("UPDATE customers SET balance = MAX(0, ROUND(balance - ?, 2)) WHERE id = ? AND group_id = ?"),
        {payment.amount, customerId, caller.groupId});
    const Json settled = settleOpenSales(db, caller.groupId, customerId, payment.amount);
    const double balance = db.scalar(QStringLiteral("SELECT balance FROM customers WHERE id = ? AND group_id = ?"),
                                     {customerId, caller.groupId})
                               .toDouble();
    return idempotency::Answer{201, Json{{"payment",
                                          {{"id", id.toStdString()},
                                           {"customerId", customerId.toStdString()},
                                           {"amount", payment.amount},
                                           {"method", payment.method.toStdString()},
                                           {"notes", payment.notes.toStdString()},
                                           {"date", now}}},
                                         {"balance", balance},
                                         {"settledSales", settled}}};
  });
}

}  // namespace

void addCustomerPaymentRoutes(Router& router) {
  router.add(Method::Post, QStringLiteral("/groups/<arg>/customers/<arg>/payments"), Access::Bearer, recordPayment);
}

}  // namespace service

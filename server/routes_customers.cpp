// The customers of a group: every member reads them (the till's customer picker);
// adding, changing and removing them takes the right to manage customers. The
// application chooses a new customer's id itself and sends it with the record. A new
// customer starts from the balance it is sent; after that only sales, payments and
// marking sales paid move it.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "routes.h"

#include <QDateTime>

#include <cmath>

namespace service {

namespace {

constexpr qsizetype kMaxIdLength = 100;

[[noreturn]] void refuse(const QString& message) { throw HttpError(400, message); }

struct CustomerFields {
  QString name;
  QString phone;
  QVariant email;
  QVariant address;
  double balance = 0;
  double creditLimit = 0;
  QVariant notes;
  bool isActive = true;
};

QVariant optionalText(const Json& body, const char* key, qsizetype maxLength) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return QVariant();
  if (!it->is_string()) refuse(QStringLiteral("\"%1\" must be text or null").arg(QLatin1String(key)));
  return boundedText(qtext(*it), key, maxLength);
}

double amount(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return 0;
  if (!it->is_number() || !std::isfinite(it->get<double>()) || std::abs(it->get<double>()) > 1e12)
    refuse(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
  return it->get<double>();
}

CustomerFields readFields(const Json& body) {
  CustomerFields f;
  f.name = requiredText(body, "name").trimmed();
  if (f.name.isEmpty()) refuse(QStringLiteral("A customer needs a name"));
  // A customer without a phone has "" (the column holds no NULL).
  f.phone = optionalText(body, "phone", limits::kName).toString();
  if (f.phone.isNull()) f.phone = QStringLiteral("");
  f.email = optionalText(body, "email", limits::kName);
  f.address = optionalText(body, "address", limits::kText);
  f.balance = amount(body, "balance");
  if (f.balance < 0) refuse(QStringLiteral("\"balance\" must not be negative"));
  f.creditLimit = amount(body, "creditLimit");
  if (f.creditLimit < 0) refuse(QStringLiteral("\"creditLimit\" must not be negative"));
  f.notes = optionalText(body, "notes", limits::kText);
  if (const auto active = body.find("isActive"); active != body.end() && !active->is_null()) {
    if (!active->is_boolean()) refuse(QStringLiteral("\"isActive\" must be true or false"));
    f.isActive = active->get<bool>();
  }
  return f;
}

Json customerObject(Database& db, const QString& groupId, const QString& customerId) {
  QSqlQuery row = db.exec(QStringLiteral("SELECT id, name, phone, email, address, balance, credit_limit, notes, "
                                         "is_active FROM customers WHERE id = ? AND group_id = ?"),
                          {customerId, groupId});
  if (!row.next()) throw HttpError(404, QStringLiteral("No such customer in this group"));
  return Json{
      {"id", row.value(0).toString().toStdString()},
      {"name", row.value(1).toString().toStdString()},
      {"phone", row.value(2).toString().toStdString()},
      {"email", textOrNull(row.value(3))},
      {"address", textOrNull(row.value(4))},
      {"balance", row.value(5).toDouble()},
      {"creditLimit", row.value(6).toDouble()},
      {"notes", textOrNull(row.value(7))},
      {"isActive", row.value(8).toBool()},
  };
}

QHttpServerResponse listCustomers(Call& call) {
  const auto caller = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, caller.groupId)) return *unchanged;
  Database& db = *call.context().db;
  QSqlQuery rows =
      db.exec(QStringLiteral("SELECT id FROM customers WHERE group_id = ? ORDER BY name, id"), {caller.groupId});
  Json list = Json::array();
  while (rows.next()) list.push_back(customerObject(db, caller.groupId, rows.value(0).toString()));
  return listResponse(call, Json{{"customers", list}});
}

QHttpServerResponse addCustomer(Call& call) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::ManageCustomers);
  const Json body = call.jsonObject();
  const QString id = requiredText(body, "id").trimmed();
  if (id.isEmpty() || id.size() > kMaxIdLength) refuse(QStringLiteral("\"id\" must be a short non-empty text"));
  const CustomerFields f = readFields(body);
  Database& db = *call.context().db;
  if (db.scalar(QStringLiteral("SELECT 1 FROM customers WHERE id = ? AND group_id = ?"), {id, caller.groupId})
          .isValid())
    throw HttpError(409, QStringLiteral("A customer with this id already exists"));
  db.exec(QStringLiteral("INSERT INTO customers (id, group_id, name, phone, email, address, balance, credit_limit, "
                         "notes, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ROUND(?, 2), ?, ?, ?, ?)"),
          {id, caller.groupId, f.name, f.phone, f.email, f.address, f.balance, f.creditLimit, f.notes, f.isActive,
           QDateTime::currentMSecsSinceEpoch()});
  return jsonResponse(201, Json{{"customer", customerObject(db, caller.groupId, id)}});
}

// The body is the same as a creation's, "balance" included, but the balance it carries
// is only what the sending device showed when the form was opened: a sale, a payment or a
// mark-paid of another till may have moved the debt since. Those are what move it, so an
// edit of a customer's details leaves the stored balance as it is.
QHttpServerResponse updateCustomer(Call& call) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::ManageCustomers);
  const CustomerFields f = readFields(call.jsonObject());
  Database& db = *call.context().db;
  const QSqlQuery updated =
      db.exec(QStringLiteral("UPDATE customers SET name = ?, phone = ?, email = ?, address = ?, "
                             "credit_limit = ?, notes = ?, is_active = ? WHERE id = ? AND group_id = ?"),
              {f.name, f.phone, f.email, f.address, f.creditLimit, f.notes, f.isActive, call.arg(1),
               caller.groupId});
  if (updated.numRowsAffected() < 1) throw HttpError(404, QStringLiteral("No such customer in this group"));
  return jsonResponse(200, Json{{"customer", customerObject(db, caller.groupId, call.arg(1))}});
}

QHttpServerResponse deleteCustomer(Call& call) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::ManageCustomers);
  const QSqlQuery removed = call.context().db->exec(
      QStringLiteral("DELETE FROM customers WHERE id = ? AND group_id = ?"), {call.arg(1), caller.groupId});
  if (removed.numRowsAffected() < 1) throw HttpError(404, QStringLiteral("No such customer in this group"));
  return jsonResponse(200, Json{{"id", call.arg(1).toStdString()}});
}

}  // namespace

void addCustomerRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/customers"), Access::Bearer, listCustomers);
  router.add(Method::Post, QStringLiteral("/groups/<arg>/customers"), Access::Bearer, addCustomer);
  router.add(Method::Put, QStringLiteral("/groups/<arg>/customers/<arg>"), Access::Bearer, updateCustomer);
  router.add(Method::Delete, QStringLiteral("/groups/<arg>/customers/<arg>"), Access::Bearer, deleteCustomer);
}

}  // namespace service

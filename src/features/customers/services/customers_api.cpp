/*
 * Reads and writes a group's customers over the service and converts between its JSON and
 * Customer. A caller takes either the answer as sent, with its status, or the checked body;
 * decodeCustomers() makes a sorted list of a body, one record at a time through customerFromMap().
 * Create and update share customerBody(). The writes give back no record, so what the service made
 * of one shows at the next fetch.
 */
#include "features/customers/services/customers_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/service_answer.h"
#include "core/utils/json_fields.h"

#include <algorithm>

namespace {

constexpr const char* kRecord = "customer";

std::optional<QString> text(const Json& object, const char* key) { return jsonfield::text(object, key, kRecord); }
std::optional<double> amount(const Json& object, const char* key) { return jsonfield::amount(object, key, kRecord); }

Json orNull(const std::optional<QString>& value) { return value ? json::fromQString(*value) : Json(nullptr); }

}  // namespace

// Not a coroutine itself: it hands on the task of listing(), and judging the status is left to the
// caller.
QCoro::Task<ApiResponse> CustomersApi::fetchCustomersAnswer(QString groupId, QByteArray etag) const {
  return serviceanswer::listing(m_api, ApiConstants::customers(groupId), std::move(etag));
}

QCoro::Task<Json> CustomersApi::fetchCustomers(QString groupId) const {
  QueryMap query;
  query.emplace_back(QStringLiteral("canonical"), QStringLiteral("true"));
  const ApiResponse answer = co_await m_api->get(ApiConstants::customers(groupId), std::move(query));
  co_return serviceanswer::objectOf(answer);
}

QCoro::Task<void> CustomersApi::addCustomer(QString groupId, Customer customer) const {
  serviceanswer::requireSuccess(co_await m_api->post(ApiConstants::customers(groupId), customerBody(customer)));
}

QCoro::Task<void> CustomersApi::updateCustomer(QString groupId, Customer customer) const {
  serviceanswer::requireSuccess(
      co_await m_api->put(ApiConstants::customer(groupId, customer.id), customerBody(customer)));
}

QCoro::Task<void> CustomersApi::deleteCustomer(QString groupId, QString customerId) const {
  serviceanswer::requireSuccess(co_await m_api->del(ApiConstants::customer(groupId, customerId)));
}

std::optional<Customer> CustomersApi::customerFromMap(const Json& r) {
  if (!r.is_object()) throw TypeError("a customer record is not an object");
  // Each field is read before the test for id and name, so a value of the wrong kind throws even
  // in a record that would be left out.
  const auto id = text(r, "id");
  const auto name = text(r, "name");
  const QString phone = text(r, "phone").value_or(QString());
  const QString email = text(r, "email").value_or(QString());
  const QString address = text(r, "address").value_or(QString());
  // The service never lets a balance go below 0: a payment past the debt settles it.
  std::optional<double> debt = amount(r, "balance");
  // Read even when a balance is there, so that its kind is checked too. The balance wins: 120 with
  // a totalDebt of 80 gives 120, and a balance of 0 stays 0.
  const std::optional<double> totalDebt = amount(r, "totalDebt");
  if (!debt) debt = totalDebt;
  const double creditLimit = amount(r, "creditLimit").value_or(0);
  const QString notes = text(r, "notes").value_or(QString());
  const bool active = jsonfield::flag(r, "isActive", kRecord).value_or(true);
  if (!id || !name) return std::nullopt;
  return Customer{.id = *id,
                  .name = *name,
                  .phone = phone,
                  .email = email,
                  .address = address,
                  .creditLimit = creditLimit,
                  .totalDebt = debt.value_or(0),
                  .notes = notes,
                  .isActive = active};
}

QList<Customer> CustomersApi::decodeCustomers(const Json& body) {
  if (!body.is_object()) throw TypeError("the customers answer is not an object");
  QList<Customer> list;
  const Json* customers = jsonfield::present(body, "customers");
  // No list at all counts as no customers, while something other than a list is an error.
  if (!customers) return list;
  if (!customers->is_array()) throw TypeError("customers is not a list");
  // Room for all at once: grown one by one, a shop's list kept up to half its array unused.
  list.reserve(qsizetype(customers->size()));
  for (const Json& element : *customers) {
    // Skipped here, before customerFromMap() would throw for it, so one stray element does not
    // cost the whole list.
    if (!element.is_object()) continue;
    if (auto c = customerFromMap(element)) list.append(std::move(*c));
  }
  // By character code, so "Zed" comes before "alice".
  std::stable_sort(list.begin(), list.end(), [](const Customer& a, const Customer& b) {
    // The sort is stable, so customers of the same name keep the order the service sent.
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  return list;
}

Json CustomersApi::customerBody(const Customer& c) {
  Json body = Json::object();
  body["id"] = json::fromQString(c.id);
  body["name"] = json::fromQString(c.name);
  body["phone"] = json::fromQString(c.phone);
  body["email"] = orNull(c.email);
  body["address"] = orNull(c.address);
  // Sent under the key that customerFromMap() reads first.
  body["balance"] = c.totalDebt;
  body["creditLimit"] = c.creditLimit;
  body["notes"] = orNull(c.notes);
  body["isActive"] = c.isActive;
  return body;
}

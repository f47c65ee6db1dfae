#pragma once
// The customers resource of the service, and the one place its JSON is read and written.
// Reading is strict: a key present (and not null) with a value of another kind fails
// the whole answer with TypeError.
#include "core/utils/json.h"
#include "data/models/customer.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

class CustomersApi {
 public:
  explicit CustomersApi(ApiService* api) : m_api(api) {}

  // GET with canonical=true: the body of a 200 answer; ApiRefusal otherwise.
  [[nodiscard]] QCoro::Task<Json> fetchCustomers(QString groupId) const;
  // The answer as sent, asked with If-None-Match `etag` unless empty.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchCustomersAnswer(QString groupId, QByteArray etag) const;
  // Each throws ApiRefusal for a status other than 2xx.
  [[nodiscard]] QCoro::Task<void> addCustomer(QString groupId, Customer customer) const;
  [[nodiscard]] QCoro::Task<void> updateCustomer(QString groupId, Customer customer) const;
  [[nodiscard]] QCoro::Task<void> deleteCustomer(QString groupId, QString customerId) const;

  // One record, or none without "id" or "name".
  [[nodiscard]] static std::optional<Customer> customerFromMap(const Json& record);
  // The body's "customers", sorted by name by character code.
  [[nodiscard]] static QList<Customer> decodeCustomers(const Json& body);
  // The body of both create and update.
  [[nodiscard]] static Json customerBody(const Customer& customer);

 private:
  ApiService* m_api;  // Not owned.
};

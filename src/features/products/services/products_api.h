#pragma once
// The products area of the service: the group's catalogue, its writes and stock
// adjustments, and the product record as it travels.
//
// Requests return values or throw: ApiRefusal when the service answers with a status the
// call cannot use (the status and the service's "error" text), the client's failures
// otherwise. The readers and writers are pure functions, tested on literals.
//
// The request coroutines use the object only before their first wait, so a notifier may
// start one and go away while it runs.
#include "core/utils/json.h"
#include "data/models/product.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

class ProductsApi {
 public:
  explicit ProductsApi(ApiService* api) : m_api(api) {}

  // The canonical listing's body (a JSON object). ApiRefusal for any status but 200.
  [[nodiscard]] QCoro::Task<Json> fetchProducts(QString groupId) const;
  // The answer as sent, asked with If-None-Match `etag` unless empty.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchProductsAnswer(QString groupId, QByteArray etag) const;
  // Each throws ApiRefusal unless the service answers 2xx.
  [[nodiscard]] QCoro::Task<void> addProduct(QString groupId, Product product) const;
  [[nodiscard]] QCoro::Task<void> updateProduct(QString groupId, Product product) const;
  [[nodiscard]] QCoro::Task<void> deleteProduct(QString groupId, QString productId) const;
  // `delta` is the change that was asked for, not the clamped one.
  [[nodiscard]] QCoro::Task<void> adjustStock(QString groupId, QString productId, qint64 delta) const;

  // The products of an answer body, sorted by name by code unit (so "Zucchini" comes
  // before "beans"). An absent or null "products" is empty; elements that are not
  // objects, and records without "id" or "name", are skipped. Throws TypeError when
  // "products" is not a list or a record holds a present key of the wrong JSON type.
  [[nodiscard]] static QList<Product> readProducts(const Json& body);
  // One record; none without "id" or "name". Throws TypeError as above.
  [[nodiscard]] static std::optional<Product> readProduct(const Json& object);
  // The record with the keys in the service's order; prices always with a fraction.
  [[nodiscard]] static Json writeProduct(const Product& product);
  [[nodiscard]] static Json adjustStockBody(qint64 delta);

 private:
  ApiService* m_api;  // Not owned.
};

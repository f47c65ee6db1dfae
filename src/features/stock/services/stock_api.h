#pragma once
// The stock area of the service: the group's stock-in and stock-out lines, and recording
// goods received (which the service also counts into the product's stock).
//
// Requests return values or throw ApiRefusal (status and the service's "error" text) or
// the client's failures; the readers are pure functions. The request coroutines use the
// object only before their first wait.
#include "core/utils/json.h"
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

// A stock-in as the two dialogs send it; the products screen's sends no product name.
struct NewStockIn {
  QString productId;
  std::optional<QString> productName;
  qint64 quantity = 0;
  double buyingPrice = 0;
  double unitPrice = 0;
  QString measuringUnit;
};

class StockApi {
 public:
  explicit StockApi(ApiService* api) : m_api(api) {}

  // The listings' bodies (JSON objects). ApiRefusal for any status but 200.
  [[nodiscard]] QCoro::Task<Json> fetchStockIn(QString groupId) const;
  [[nodiscard]] QCoro::Task<Json> fetchStockOut(QString groupId) const;
  // The answers as sent, asked with If-None-Match `etag` unless empty.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchStockInAnswer(QString groupId, QByteArray etag) const;
  [[nodiscard]] QCoro::Task<ApiResponse> fetchStockOutAnswer(QString groupId, QByteArray etag) const;
  // ApiRefusal unless the service answers 200 or 201.
  [[nodiscard]] QCoro::Task<void> addStockIn(QString groupId, NewStockIn line) const;

  // The lines of "stockIn" / "stockOut", newest first. Absent or null is empty; elements
  // that are not objects are skipped. Throws TypeError when the value is not a list or a
  // line's text key holds another type.
  [[nodiscard]] static QList<StockInEntry> readStockIn(const Json& body);
  [[nodiscard]] static QList<StockOutEntry> readStockOut(const Json& body);
  // "productId", ["productName",] "quantity", "buyingPrice", "unitPrice", "measuringUnit".
  [[nodiscard]] static Json stockInBody(const NewStockIn& line);

 private:
  ApiService* m_api;  // Not owned.
};

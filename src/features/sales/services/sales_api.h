#pragma once
// The sales resource of the service, and the one place its JSON is read and written.
//
// The service keeps one record per sold product line, so every record reads back as a
// Sale of one line. A record with "amountDue" (the line's share of its sale's total, tax
// included) reads with that total and the difference from the lines' sum as its tax,
// and with "amountPaid" (what payments settled on it) as paid in part; without them a
// record is tax-free and paid in full or not at all, as "paymentStatus" says.
//
// Reading is strict about kinds: a key present with a value of another kind (a number
// for "id", a text for "quantity") fails the whole answer with TypeError; null counts as
// absent.
//
// A sale is posted through the outbox (the path and body below), never from here, so
// that it survives a lost answer or a closed window.
#include "core/utils/json.h"
#include "data/models/sale.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

class SalesApi {
 public:
  explicit SalesApi(ApiService* api) : m_api(api) {}

  // GET the group's sales with canonical=true: the whole body on 200. Throws ApiRefusal
  // for any other status, and what the client throws for a failed transport.
  [[nodiscard]] QCoro::Task<Json> fetchSales(QString groupId);
  // The answer as sent, asked with If-None-Match `etag` unless empty.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchSalesAnswer(QString groupId, QByteArray etag);
  // PUT mark-paid with {}: true on 200, false on any other status; throws for a failed
  // transport.
  [[nodiscard]] QCoro::Task<bool> markSalePaid(QString groupId, QString saleId);

  // One service record, or none when "id", "product_id" or "name" is missing.
  [[nodiscard]] static std::optional<Sale> saleFromMap(const Json& record);
  // The "sales" of a fetch body, newest first (absent or null: none).
  [[nodiscard]] static QList<Sale> decodeSales(const Json& body);
  // What a sale is posted as. `stockById` holds each product's stock on hand after this
  // sale; a product not in it is sent with "remainingStock": null. The sale's "subtotal",
  // "taxAmount" and "total" (tax included) follow the other keys.
  [[nodiscard]] static Json saleBody(const Sale& sale, const QHash<QString, qint64>& stockById);

  // The sale as this device keeps it in the outbox (every field), and back. A snapshot
  // that does not read is none.
  [[nodiscard]] static Json snapshot(const Sale& sale);
  [[nodiscard]] static std::optional<Sale> fromSnapshot(const Json& snapshot);

 private:
  ApiService* m_api;  // Not owned.
};

#pragma once
// A group's products as the service keeps and hands them out. The wire record has the
// application's keys in the application's order; stock is clamped to 0..999999.
#include "service_json.h"

#include <QString>

#include <optional>

namespace service {
class Database;
}  // namespace service

namespace service::products {

inline constexpr qint64 kMaxStock = 999999;
// The largest price a product may have, the service's money limit.
inline constexpr double kMaxPrice = 1e12;

struct Record {
  QString id;
  QString name;
  QString description;
  QString barcode;
  QString code;
  QString image;
  double buyingPrice = 0;
  double unitPrice = 0;
  double wholesalePrice = 0;
  double specialPrice = 0;
  double taxRate = 16;
  qint64 availableStock = 0;
  qint64 reorderLevel = 10;
  QString measuringUnit = QStringLiteral("pcs");
  QString category;
  bool isActive = true;
  qint64 date = 0;  // milliseconds since the epoch
};

// A product from a request body: "id" and "name" must be non-empty text; the other keys
// may be absent or null (their defaults) but must otherwise have their JSON type. A 400
// refusal names the first key that does not.
[[nodiscard]] Record fromBody(const Json& body);
[[nodiscard]] Json toJson(const Record& record);

// Ordered by name, as text (code units), so every listing has the same order.
[[nodiscard]] Json listOf(Database& db, const QString& groupId);
[[nodiscard]] std::optional<Record> find(Database& db, const QString& groupId, const QString& productId);
// False when the group already has a product with that id.
[[nodiscard]] bool insert(Database& db, const QString& groupId, const Record& record);
// False when there is no such product.
[[nodiscard]] bool update(Database& db, const QString& groupId, const Record& record);
[[nodiscard]] bool remove(Database& db, const QString& groupId, const QString& productId);
// Adds `delta` to the stock in one statement, clamped to 0..kMaxStock, so two
// adjustments that arrive together are both counted. The new stock, or nothing when
// there is no such product.
[[nodiscard]] std::optional<qint64> adjustStock(Database& db, const QString& groupId, const QString& productId,
                                                qint64 delta);

}  // namespace service::products

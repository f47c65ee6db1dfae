#pragma once
// The demo shop's catalogue: a small kiosk's shelves (some items low and some out of
// stock) with a few deliveries, and for benchmarks a generated catalogue of any size.
#include <QString>

namespace service {

class Database;

// Adds the shelves and deliveries to the group; run inside the demo seed.
void seedDemoCatalogue(Database& db, const QString& groupId, qint64 nowMs);

// Adds `count` generated products to the demo shop (the group named "Mama Njeri Shop"
// whose admin is the demo user); the number added, 0 when there is no demo shop.
[[nodiscard]] int seedGeneratedProducts(Database& db, int count);

}  // namespace service

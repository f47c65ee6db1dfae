/*
 * Sends the product requests and converts between the service's JSON and Product. Each write
 * builds its path and body, waits for the answer and lets requireSuccess() throw on a refusal.
 * Listings come back as a raw answer that readProducts() turns into a sorted list, calling
 * readProduct() for each element. Reading fills absent keys with defaults, and writeProduct()
 * sends a value for every key it knows.
 */
#include "features/products/services/products_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/service_answer.h"
#include "core/utils/clock.h"
#include "core/utils/json_fields.h"

#include <algorithm>
#include <limits>

namespace {

using jsonfield::present;

constexpr const char* kRecord = "product";

// None for an absent key, which lets readProduct() tell a missing id or name from an empty one.
std::optional<QString> text(const Json& object, const char* key) { return jsonfield::text(object, key, kRecord); }

double price(const Json& object, const char* key) { return jsonfield::amount(object, key, kRecord).value_or(0); }

// More lenient than the other fields: a date that is absent or not a whole number, such as 1.5 or
// a string, becomes the current time instead of failing the answer.
QDateTime createdAt(const Json& object) {
  const Json* v = present(object, "date");
  if (!v || !v->is_number_integer()) return clock_::now();
  // An unsigned value above the signed 64-bit maximum would turn negative in the conversion below,
  // so it counts as no date.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
    return clock_::now();
  return QDateTime::fromMSecsSinceEpoch(v->get<qint64>());
}

// A whole price still travels as a real number (100.0).
double asReal(double v) { return v; }

}  // namespace

QCoro::Task<Json> ProductsApi::fetchProducts(QString groupId) const {
  QueryMap query{{QStringLiteral("canonical"), QStringLiteral("true")}};
  const ApiResponse answer = co_await m_api->get(ApiConstants::products(groupId), std::move(query));
  co_return serviceanswer::objectOf(answer);
}

// Not a coroutine itself: it passes on the task from listing(), so m_api is read during the call
// and not later.
QCoro::Task<ApiResponse> ProductsApi::fetchProductsAnswer(QString groupId, QByteArray etag) const {
  return serviceanswer::listing(m_api, ApiConstants::products(groupId), std::move(etag));
}

// Group and product are taken by value because a coroutine keeps its parameters in its own frame,
// where a reference could dangle during the wait. The same holds for the writes below.
QCoro::Task<void> ProductsApi::addProduct(QString groupId, Product product) const {
  const ApiResponse answer = co_await m_api->post(ApiConstants::products(groupId), writeProduct(product));
  serviceanswer::requireSuccess(answer);
}

// The product's id goes into both the path and the body, so the two cannot differ.
QCoro::Task<void> ProductsApi::updateProduct(QString groupId, Product product) const {
  const ApiResponse answer = co_await m_api->put(ApiConstants::product(groupId, product.id), writeProduct(product));
  serviceanswer::requireSuccess(answer);
}

QCoro::Task<void> ProductsApi::deleteProduct(QString groupId, QString productId) const {
  const ApiResponse answer = co_await m_api->del(ApiConstants::product(groupId, productId));
  serviceanswer::requireSuccess(answer);
}

QCoro::Task<void> ProductsApi::adjustStock(QString groupId, QString productId, qint64 delta) const {
  const ApiResponse answer = co_await m_api->put(ApiConstants::adjustStock(groupId, productId), adjustStockBody(delta));
  serviceanswer::requireSuccess(answer);
}

std::optional<Product> ProductsApi::readProduct(const Json& o) {
  if (!o.is_object()) return std::nullopt;
  // Every key is read before deciding, so a record without a name still fails the
  // answer when another of its keys has the wrong type.
  const std::optional<QString> id = text(o, "id");
  const std::optional<QString> name = text(o, "name");
  // With only {"id": "a", "name": "Tea"} the record gets prices of 0, a tax rate of 16, no stock,
  // a reorder level of 10, the unit "pcs" and the current time. The barcode and the image stay
  // optional, so none remains distinct from empty here.
  Product p{
      .id = id.value_or(QString()),
      .name = name.value_or(QString()),
      .description = text(o, "desc").value_or(QString()),
      .barcode = text(o, "barcode"),
      .category = text(o, "category").value_or(QString()),
      .code = text(o, "code").value_or(QString()),
      .buyingPrice = price(o, "buying_price"),
      .sellingPrice = price(o, "unit_price"),
      .wholesalePrice = price(o, "wholesale_price"),
      .specialPrice = price(o, "special_price"),
      .taxRate = jsonfield::number(o, "tax_rate", kRecord).value_or(16),
      // Stock on hand below 0 is a count that ran ahead of its deliveries, not a broken record.
      .quantity = jsonfield::quantity(o, "available_stock", kRecord, jsonfield::Sign::Either).value_or(0),
      .reorderLevel = jsonfield::quantity(o, "reorder_level", kRecord).value_or(10),
      .unit = text(o, "measuring_unit").value_or(QStringLiteral("pcs")),
      .imagePath = text(o, "image"),
      .isActive = true,
      .createdAt = createdAt(o),
  };
  p.isActive = jsonfield::flag(o, "isActive", kRecord).value_or(true);
  // Only absence drops the record; an id or name that is present but empty is kept.
  if (!id || !name) return std::nullopt;
  return p;
}

// A wrong type in one record throws out of the loop, so the caller gets the complete list or none
// of it, never a part.
QList<Product> ProductsApi::readProducts(const Json& body) {
  if (!body.is_object()) throw TypeError("the products answer is not an object");
  QList<Product> products;
  const Json* list = present(body, "products");
  if (!list) return products;
  if (!list->is_array()) throw TypeError("products is not a list");
  // Room for every element; skipped records leave some of it unused.
  products.reserve(static_cast<qsizetype>(list->size()));
  for (const Json& entry : *list) {
    if (std::optional<Product> p = readProduct(entry)) products.append(std::move(*p));
  }
  // QString's order is by UTF-16 code unit: every capital before every small letter.
  std::stable_sort(products.begin(), products.end(), [](const Product& a, const Product& b) { return a.name < b.name; });
  // The sort is stable, so products with equal names keep the order of the answer, and the same
  // answer read twice gives the same list.
  return products;
}

// A missing barcode or image is written as "", so the difference between none and empty is lost on
// the way out.
Json ProductsApi::writeProduct(const Product& p) {
  Json j = Json::object();
  j["id"] = json::fromQString(p.id);
  j["name"] = json::fromQString(p.name);
  j["desc"] = json::fromQString(p.description);
  j["barcode"] = json::fromQString(p.barcode.value_or(QString()));
  j["code"] = json::fromQString(p.code);
  j["image"] = json::fromQString(p.imagePath.value_or(QString()));
  j["buying_price"] = asReal(p.buyingPrice);
  j["unit_price"] = asReal(p.sellingPrice);
  j["wholesale_price"] = asReal(p.wholesalePrice);
  j["special_price"] = asReal(p.specialPrice);
  j["tax_rate"] = asReal(p.taxRate);
  j["available_stock"] = p.quantity;
  j["reorder_level"] = p.reorderLevel;
  j["measuring_unit"] = json::fromQString(p.unit);
  j["category"] = json::fromQString(p.category);
  j["isActive"] = p.isActive;
  // Milliseconds since the epoch, the unit createdAt() reads, so a date survives the round trip.
  j["date"] = p.createdAt.toMSecsSinceEpoch();
  return j;
}

Json ProductsApi::adjustStockBody(qint64 delta) {
  Json j = Json::object();
  // Stays a whole number, unlike the prices, and may be negative when stock is taken away.
  j["delta"] = delta;
  return j;
}

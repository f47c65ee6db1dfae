/*
 * Talks to the service about a group's sales and converts a sale between its in-memory form and
 * three JSON shapes. Service records, one per sold line, come in through decodeSales, which builds
 * each sale with saleFromMap and orders the list. A sale goes out as the body saleBody makes,
 * whose keys differ from those of the records read back. snapshot and fromSnapshot form a separate
 * pair that keeps a whole sale, its id and line ids included. The functions share no state beyond
 * the API service the requests go through.
 */
#include "features/sales/services/sales_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/service_answer.h"
#include "core/utils/clock.h"
#include "core/utils/json_fields.h"
#include "core/utils/money.h"
#include "core/utils/shared_texts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kRecord = "sale";

using jsonfield::present;

std::optional<QString> text(const Json& object, const char* key) { return jsonfield::text(object, key, kRecord); }
std::optional<double> amount(const Json& object, const char* key) { return jsonfield::amount(object, key, kRecord); }
std::optional<bool> flag(const Json& object, const char* key) { return jsonfield::flag(object, key, kRecord); }

// An absent value is written as JSON null, so its key is still there in the snapshot.
Json orNull(const std::optional<QString>& value) { return value ? json::fromQString(*value) : Json(nullptr); }

}  // namespace

// Hands back the answer as it came, without looking at its status or body here; the parsed body is
// what decodeSales takes.
QCoro::Task<ApiResponse> SalesApi::fetchSalesAnswer(QString groupId, QByteArray etag) {
  return serviceanswer::listing(m_api, ApiConstants::sales(groupId), std::move(etag));
}

// Returns the parsed body of a 200 answer and throws for everything else: ApiRefusal for another
// status, TypeError for a body that is not an object.
QCoro::Task<Json> SalesApi::fetchSales(QString groupId) {
  QueryMap query;
  query.emplace_back(QStringLiteral("canonical"), QStringLiteral("true"));
  const ApiResponse response = co_await m_api->get(ApiConstants::sales(groupId), std::move(query));
  if (response.status != 200) {
    QString error;
    // Parsed with exceptions off, so an error body that is not JSON gives a discarded value, fails
    // is_object and still ends in ApiRefusal, with an empty error text.
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) error = json::toQString(body["error"]);
    throw ApiRefusal(response.status, error, response.text());
  }
  const Json body = json::parse(response.body);
  if (!body.is_object()) throw TypeError("the sales answer is not an object");
  co_return body;
}

// False means the service answered with a status other than 200; an exception from the request
// itself passes on to the caller.
QCoro::Task<bool> SalesApi::markSalePaid(QString groupId, QString saleId) {
  const ApiResponse response = co_await m_api->put(ApiConstants::markSalePaid(groupId, saleId), Json::object());
  co_return response.status == 200;
}

// Builds a one-line sale from a service record. A record without an id, product id or name gives
// none, while a key of the wrong kind throws. For example, quantity 3 at 100 with amountDue 348,
// paymentStatus false and amountPaid 100 gives subtotal 300, tax 48, total 348 and 100 paid, as a
// credit sale.
std::optional<Sale> SalesApi::saleFromMap(const Json& record) {
  if (!record.is_object()) throw TypeError("a sale record is not an object");
  // Every key is read first, so a key of the wrong kind fails even a skipped record.
  const auto id = text(record, "id");
  const auto productId = text(record, "product_id");
  const auto name = text(record, "name");
  const double unitPrice = amount(record, "unit_price").value_or(0);
  // The cost is read from buying_price first; costPrice counts only when that is absent, and with
  // neither the line's cost is 0.
  std::optional<double> costPrice = amount(record, "buying_price");
  if (!costPrice) costPrice = amount(record, "costPrice");
  const qint64 quantity = jsonfield::quantity(record, "quantity", kRecord).value_or(1);
  const qint64 dateMs = jsonfield::wholeClamped(record, "date", kRecord).value_or(0);
  // A record that does not say whether it is paid counts as paid, and without isCredit an unpaid
  // one counts as credit. With both keys missing it is therefore a cash sale paid in full.
  const bool paid = flag(record, "paymentStatus").value_or(true);
  std::optional<QString> customerId = text(record, "customerId");
  // saleBody sends an empty string for a sale without a customer, so an empty id read here means
  // no customer again.
  if (customerId && customerId->isEmpty()) customerId.reset();
  const bool credit = flag(record, "isCredit").value_or(!paid);
  const auto personName = text(record, "personName");
  const std::optional<double> amountDue = amount(record, "amountDue");
  const std::optional<double> amountPaid = amount(record, "amountPaid");
  if (!id || !productId || !name) return std::nullopt;

  // A record that says what it owes in all carries its share of the sale's tax; one that
  // says how much of that is paid may be paid in part.
  const double subtotal = static_cast<double>(quantity) * unitPrice;
  // Without amountDue the total is the plain line sum, which leaves a tax amount of 0.
  const double total = amountDue.value_or(subtotal);
  // The upper bound is kept at 0 or more because std::clamp is undefined when its bounds cross, as
  // a negative total would make them. An amountPaid of 400 against a total of 348 counts as 348.
  const double settled = paid ? total : std::clamp(amountPaid.value_or(0), 0.0, std::max(0.0, total));
  // The tax amount is what the total exceeds the subtotal by, never below 0, while the rate is a
  // fixed 0.16 not derived from the record. A date that is missing, zero or negative becomes the
  // moment of decoding, which sorts the sale among the newest.
  return Sale{
      .id = *id,
      .customerId = customerId,
      .personName = personName.value_or(QString()),
      // A service record is one sold line: the line is known by the record's id.
      .items = {SaleItem{.id = *id,
                         .productId = *productId,
                         .productName = *name,
                         .quantity = quantity,
                         .unitPrice = unitPrice,
                         .costPrice = costPrice.value_or(0)}},
      .subtotal = subtotal,
      .taxRate = 0.16,
      .taxAmount = std::max(0.0, money::roundCents(total - subtotal)),
      .total = total,
      .amountPaid = settled,
      .type = credit ? SaleType::credit : SaleType::cash,
      .createdAt = dateMs < 1 ? clock_::now() : QDateTime::fromMSecsSinceEpoch(dateMs).toLocalTime(),
  };
}

// A body without a sales list gives an empty result, but a sales value of another kind throws. One
// record with a key of the wrong kind fails the whole decoding, since nothing here catches what
// saleFromMap throws.
QList<Sale> SalesApi::decodeSales(const Json& body) {
  if (!body.is_object()) throw TypeError("the sales answer is not an object");
  const Json* list = present(body, "sales");
  QList<Sale> sales;
  if (!list) return sales;
  if (!list->is_array()) throw TypeError("sales is not a list");
  sales.reserve(qsizetype(list->size()));
  SharedTexts shared;  // a product, buyer or customer comes back on many lines
  for (const Json& element : *list) {
    // Skipped here because saleFromMap would throw on an element that is not an object.
    if (!element.is_object()) continue;
    if (auto sale = saleFromMap(element)) {
      shared.share(sale->customerId);
      shared.share(sale->personName);
      for (SaleItem& item : sale->items) {
        shared.share(item.productId);
        shared.share(item.productName);
      }
      sales.append(std::move(*sale));
    }
  }
  // Newest first; the stable sort leaves records with the same time in the order the service sent
  // them.
  std::stable_sort(sales.begin(), sales.end(), [](const Sale& a, const Sale& b) { return a.createdAt > b.createdAt; });
  return sales;
}

Json SalesApi::saleBody(const Sale& sale, const QHash<QString, qint64>& stockById) {
  Json items = Json::array();
  for (const SaleItem& item : sale.items) {
    Json line = Json::object();
    line["productId"] = json::fromQString(item.productId);
    line["productName"] = json::fromQString(item.productName);
    line["unitPrice"] = item.unitPrice;
    line["costPrice"] = item.costPrice;
    line["quantity"] = item.quantity;
    const auto stock = stockById.constFind(item.productId);
    // Null says that the stock of this product is not known here, which keeps it apart from a
    // known stock of 0.
    line["remainingStock"] = stock == stockById.cend() ? Json(nullptr) : Json(*stock);
    items.push_back(std::move(line));
  }
  Json body = Json::object();
  body["items"] = std::move(items);
  body["isCredit"] = sale.type == SaleType::credit;
  body["customerId"] = json::fromQString(sale.customerId.value_or(QString()));
  body["personName"] =
      json::fromQString(sale.personName.isEmpty() ? QStringLiteral("Walk-in Customer") : sale.personName);
  if (sale.paymentMethod) body["paymentMethod"] = json::fromQString(*sale.paymentMethod);
  // The figures the till charged, tax included, so the service owes a credit customer
  // the same total the receipt shows as "Balance Due" rather than the lines' sum.
  body["subtotal"] = sale.subtotal;
  body["taxAmount"] = sale.taxAmount;
  body["total"] = sale.total;
  return body;
}

// fromSnapshot reads these keys back by the same names, so a key renamed here must be renamed
// there too, and snapshots already stored would still carry the old one. The time is kept as
// milliseconds since the epoch and comes back as local time.
Json SalesApi::snapshot(const Sale& sale) {
  Json items = Json::array();
  for (const SaleItem& item : sale.items) {
    items.push_back(Json{{"id", item.id.toStdString()},
                         {"productId", item.productId.toStdString()},
                         {"productName", item.productName.toStdString()},
                         {"quantity", item.quantity},
                         {"unitPrice", item.unitPrice},
                         {"costPrice", item.costPrice},
                         {"discount", item.discount}});
  }
  return Json{{"id", sale.id.toStdString()},
              {"customerId", orNull(sale.customerId)},
              {"personName", sale.personName.toStdString()},
              {"items", items},
              {"subtotal", sale.subtotal},
              {"taxRate", sale.taxRate},
              {"taxAmount", sale.taxAmount},
              {"discount", sale.discount},
              {"total", sale.total},
              {"amountPaid", sale.amountPaid},
              {"type", sale.type == SaleType::credit ? "credit" : "cash"},
              {"createdAt", sale.createdAt.toMSecsSinceEpoch()},
              {"paymentMethod", orNull(sale.paymentMethod)}};
}

// Gives none when the snapshot is not an object, has no id, or holds a value of the wrong kind;
// the TypeError of such a value is caught here. Other missing keys fall back to defaults.
std::optional<Sale> SalesApi::fromSnapshot(const Json& s) {
  try {
    if (!s.is_object()) return std::nullopt;
    const auto id = text(s, "id");
    if (!id) return std::nullopt;
    QList<SaleItem> items;
    // Items that are missing or not an array leave the sale with no lines rather than rejecting
    // it.
    if (const Json* list = present(s, "items"); list && list->is_array()) {
      for (const Json& i : *list) {
        if (!i.is_object()) continue;
        // A line stored without an id gets a new one on every read, so two readings of that
        // snapshot differ in it.
        items.append(SaleItem{.id = text(i, "id").value_or(newRecordId()),
                              .productId = text(i, "productId").value_or(QString()),
                              .productName = text(i, "productName").value_or(QString()),
                              .quantity = jsonfield::quantity(i, "quantity", kRecord).value_or(1),
                              .unitPrice = amount(i, "unitPrice").value_or(0),
                              .costPrice = amount(i, "costPrice").value_or(0),
                              .discount = amount(i, "discount").value_or(0)});
      }
    }
    // Any type other than "credit", a missing one included, reads as cash. A missing createdAt
    // becomes the epoch, not the current time as in saleFromMap.
    return Sale{.id = *id,
                .customerId = text(s, "customerId"),
                .personName = text(s, "personName").value_or(QString()),
                .items = items,
                .subtotal = amount(s, "subtotal").value_or(0),
                .taxRate = jsonfield::number(s, "taxRate", kRecord).value_or(0.16),
                .taxAmount = amount(s, "taxAmount").value_or(0),
                .discount = amount(s, "discount").value_or(0),
                .total = amount(s, "total").value_or(0),
                .amountPaid = amount(s, "amountPaid").value_or(0),
                .type = text(s, "type") == QStringLiteral("credit") ? SaleType::credit : SaleType::cash,
                .createdAt = QDateTime::fromMSecsSinceEpoch(jsonfield::wholeClamped(s, "createdAt", kRecord).value_or(0)).toLocalTime(),
                .paymentMethod = text(s, "paymentMethod")};
  } catch (const TypeError&) {
    return std::nullopt;
  }
}

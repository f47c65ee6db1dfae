/*
 * Checks product JSON and keeps the resulting records in the products table, with every statement
 * limited to one group by its id. A request body becomes a Record in fromBody, whose helpers throw
 * a 400 at the first value they refuse, so nothing half-read reaches insert or update. Rows come
 * back through fromRow and leave as JSON through toJson. The column list, the row reader and the
 * insert's bound values share one column order and must change together.
 */
#include "product_records.h"

#include "database.h"
#include "http_api.h"

#include <QDateTime>

#include <cmath>

namespace service::products {

namespace {

// The order is a contract: fromRow reads these 17 columns by position, and values() binds them in
// this order after the group id. A column added in the middle shifts every index after it.
const QString kColumns = QStringLiteral(
    "id, name, description, barcode, code, image, buying_price, unit_price, wholesale_price, special_price, "
    "tax_rate, available_stock, reorder_level, measuring_unit, category, is_active, date");

// Never returns, so a caller may go on to use the value it has just checked without an else
// branch. For example, key "name" and kind "non-empty text" give: "name" must be non-empty text.
[[noreturn]] void refuse(const char* key, const char* kind) {
  throw HttpError(400, QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(kind)));
}

// Treats an absent key and an explicit null alike, which is how both come to mean the default. The
// pointer leads into `body`, so it is good only while that object lives unchanged.
const Json* present(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it == body.end() || it->is_null() ? nullptr : &*it;
}

// The length limit applies to text from the body; the fallback is returned as it is.
QString textOr(const Json& body, const char* key, const QString& fallback, qsizetype maxLength) {
  const Json* v = present(body, key);
  if (!v) return fallback;
  if (!v->is_string()) refuse(key, "text");
  return boundedText(qtext(*v), key, maxLength);
}

double numberOr(const Json& body, const char* key, double fallback) {
  const Json* v = present(body, key);
  if (!v) return fallback;
  // NaN has to be stopped here: it compares false with everything, so it would pass the range test
  // in boundedNumberOr.
  if (!v->is_number() || !std::isfinite(v->get<double>())) refuse(key, "a number");
  return v->get<double>();
}

// A price or rate, within [0, max].
double boundedNumberOr(const Json& body, const char* key, double fallback, double max, const char* kind) {
  const double value = numberOr(body, key, fallback);
  if (value < 0 || value > max) refuse(key, kind);
  return value;
}

// Drops a fraction toward zero instead of refusing it: 3.9 gives 3, and -0.5 gives 0, which then
// passes a caller's test for negative values.
qint64 wholeOr(const Json& body, const char* key, qint64 fallback) {
  const Json* v = present(body, key);
  if (!v) return fallback;
  if (!v->is_number() || !std::isfinite(v->get<double>())) refuse(key, "a number");
  const double d = std::trunc(v->get<double>());
  // Tested before the conversion below, because casting a double beyond the range of qint64 is
  // undefined. Up to 1e15 a double also still holds each whole number exactly.
  if (std::abs(d) > 1e15) refuse(key, "a number of a sensible size");
  return v->is_number_integer() ? v->get<qint64>() : static_cast<qint64>(d);
}

// The query must already stand on a row, and must have selected kColumns from its first column on.
Record fromRow(const QSqlQuery& row) {
  Record r;
  r.id = row.value(0).toString();
  r.name = row.value(1).toString();
  r.description = row.value(2).toString();
  r.barcode = row.value(3).toString();
  r.code = row.value(4).toString();
  r.image = row.value(5).toString();
  r.buyingPrice = row.value(6).toDouble();
  r.unitPrice = row.value(7).toDouble();
  r.wholesalePrice = row.value(8).toDouble();
  r.specialPrice = row.value(9).toDouble();
  r.taxRate = row.value(10).toDouble();
  r.availableStock = row.value(11).toLongLong();
  r.reorderLevel = row.value(12).toLongLong();
  r.measuringUnit = row.value(13).toString();
  r.category = row.value(14).toString();
  r.isActive = row.value(15).toBool();
  r.date = row.value(16).toLongLong();
  return r;
}

// An empty text is stored as "", never as NULL.
QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The 18 values of the INSERT in placeholder order: the group id, then the columns of kColumns.
// The UPDATE has its own order and does not use this.
QVariantList values(const QString& groupId, const Record& r) {
  return {groupId,        r.id,          nn(r.name),       nn(r.description), nn(r.barcode),
          nn(r.code),     nn(r.image),   r.buyingPrice,    r.unitPrice,       r.wholesalePrice,
          r.specialPrice, r.taxRate,     r.availableStock, r.reorderLevel,    nn(r.measuringUnit),
          nn(r.category), r.isActive ? 1 : 0, r.date};
}

}  // namespace

Record fromBody(const Json& body) {
  Record r;
  r.id = textOr(body, "id", {}, limits::kId);
  r.name = textOr(body, "name", {}, limits::kName);
  // Trimming serves only this test: an id or name of spaces alone is refused, while one with
  // spaces around it is kept with them.
  if (r.id.trimmed().isEmpty()) refuse("id", "non-empty text");
  if (r.name.trimmed().isEmpty()) refuse("name", "non-empty text");
  r.description = textOr(body, "desc", {}, limits::kText);
  r.barcode = textOr(body, "barcode", {}, limits::kId);
  r.code = textOr(body, "code", {}, limits::kId);
  r.image = textOr(body, "image", {}, limits::kUrl);
  const char* price = "an amount from 0 to 1000000000000";
  r.buyingPrice = boundedNumberOr(body, "buying_price", 0, kMaxPrice, price);
  r.unitPrice = boundedNumberOr(body, "unit_price", 0, kMaxPrice, price);
  r.wholesalePrice = boundedNumberOr(body, "wholesale_price", 0, kMaxPrice, price);
  r.specialPrice = boundedNumberOr(body, "special_price", 0, kMaxPrice, price);
  // The defaults given here (16, and below 10 and "pcs") repeat those of Record, since these
  // fields are assigned whether or not the key is present. A new default has to be set in both
  // places.
  r.taxRate = boundedNumberOr(body, "tax_rate", 16, 100, "a rate from 0 to 100");
  // Refused rather than clamped: a stock figure changed quietly would part from its ledger.
  r.availableStock = wholeOr(body, "available_stock", 0);
  // Looks at the truncated figure: 999999.5 has become 999999 and passes, while 1000000 is
  // refused.
  if (r.availableStock < 0 || r.availableStock > kMaxStock)
    refuse("available_stock", "a whole number from 0 to 999999");
  r.reorderLevel = wholeOr(body, "reorder_level", 10);
  if (r.reorderLevel < 0 || r.reorderLevel > kMaxStock) refuse("reorder_level", "a whole number from 0 to 999999");
  r.measuringUnit = textOr(body, "measuring_unit", QStringLiteral("pcs"), limits::kId);
  r.category = textOr(body, "category", {}, limits::kId);
  // With the key absent or null, the record keeps its own default, true.
  if (const Json* active = present(body, "isActive")) {
    if (!active->is_boolean()) refuse("isActive", "true or false");
    r.isActive = active->get<bool>();
  }
  const Json* date = present(body, "date");
  r.date = date && date->is_number_integer() ? date->get<qint64>() : QDateTime::currentMSecsSinceEpoch();
  return r;
}

// The keys are those fromBody reads, not the column names: the description travels as "desc" and
// is_active as "isActive".
Json toJson(const Record& r) {
  return Json{
      {"id", text(r.id)},
      {"name", text(r.name)},
      {"desc", text(r.description)},
      {"barcode", text(r.barcode)},
      {"code", text(r.code)},
      {"image", text(r.image)},
      {"buying_price", r.buyingPrice},
      {"unit_price", r.unitPrice},
      {"wholesale_price", r.wholesalePrice},
      {"special_price", r.specialPrice},
      {"tax_rate", r.taxRate},
      {"available_stock", r.availableStock},
      {"reorder_level", r.reorderLevel},
      {"measuring_unit", text(r.measuringUnit)},
      {"category", text(r.category)},
      {"isActive", r.isActive},
      {"date", r.date},
  };
}

// The id settles the order of products that share a name, so equal names do not change places
// between listings.
Json listOf(Database& db, const QString& groupId) {
  QSqlQuery rows = db.exec(QStringLiteral("SELECT ") + kColumns +
                               QStringLiteral(" FROM products WHERE group_id = ? ORDER BY name, id"),
                           {groupId});
  // Starts as an array so that a group without products is answered with [] and not null.
  Json list = Json::array();
  while (rows.next()) list.push_back(toJson(fromRow(rows)));
  return list;
}

// A product of another group is not found, even when its id is given exactly.
std::optional<Record> find(Database& db, const QString& groupId, const QString& productId) {
  QSqlQuery row = db.exec(QStringLiteral("SELECT ") + kColumns +
                              QStringLiteral(" FROM products WHERE group_id = ? AND id = ?"),
                          {groupId, productId});
  if (!row.next()) return std::nullopt;
  return fromRow(row);
}

// The lookup and the INSERT are two statements, so the false answer relies on no other writer
// adding the same id between them.
bool insert(Database& db, const QString& groupId, const Record& record) {
  if (find(db, groupId, record.id)) return false;
  db.exec(QStringLiteral("INSERT INTO products (group_id, ") + kColumns +
              QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          values(groupId, record));
  return true;
}

// Writes every column from the record, the stock included, so a caller that changes one field must
// pass the others with their current values. Stock movements belong in adjustStock, which works
// from the stored figure.
bool update(Database& db, const QString& groupId, const Record& r) {
  if (!find(db, groupId, r.id)) return false;
  db.exec(QStringLiteral("UPDATE products SET name = ?, description = ?, barcode = ?, code = ?, image = ?, "
                         "buying_price = ?, unit_price = ?, wholesale_price = ?, special_price = ?, tax_rate = ?, "
                         "available_stock = ?, reorder_level = ?, measuring_unit = ?, category = ?, is_active = ?, "
                         "date = ? WHERE group_id = ? AND id = ?"),
          {nn(r.name), nn(r.description), nn(r.barcode), nn(r.code), nn(r.image), r.buyingPrice, r.unitPrice,
           r.wholesalePrice, r.specialPrice, r.taxRate, r.availableStock, r.reorderLevel, nn(r.measuringUnit),
           nn(r.category), r.isActive ? 1 : 0, r.date, groupId, r.id});
  return true;
}

bool remove(Database& db, const QString& groupId, const QString& productId) {
  QSqlQuery q = db.exec(QStringLiteral("DELETE FROM products WHERE group_id = ? AND id = ?"), {groupId, productId});
  // Zero rows means the group had no such product; Qt's -1, for a count it cannot tell, also gives
  // false.
  return q.numRowsAffected() > 0;
}

// The sum is held to its limits inside the UPDATE: stock 5 with delta -8 becomes MAX(0, -3) = 0,
// and 999990 with delta 20 becomes 999999. The part cut off is not reported, so a caller that
// needs it must compare the figures.
std::optional<qint64> adjustStock(Database& db, const QString& groupId, const QString& productId, qint64 delta) {
  QSqlQuery q = db.exec(QStringLiteral("UPDATE products SET available_stock = "
                                       "MIN(?, MAX(0, available_stock + ?)) WHERE group_id = ? AND id = ?"),
                        {kMaxStock, delta, groupId, productId});
  if (q.numRowsAffected() <= 0) return std::nullopt;
  // Read back because the clamped result is known only to the database; adding `delta` to an
  // earlier figure could give a different number.
  const QVariant stock = db.scalar(
      QStringLiteral("SELECT available_stock FROM products WHERE group_id = ? AND id = ?"), {groupId, productId});
  return stock.toLongLong();
}

}  // namespace service::products

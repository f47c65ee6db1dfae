/*
 * Serves a group's stock-in and stock-out listings and records goods received. Each handler first
 * resolves the caller's membership and takes the group id for its queries from it. A listing ends
 * early if unchangedListing already has an answer; otherwise its lines are written into the body
 * as they are read. Recording checks permission, then the body, then the product, and writes only
 * after all of them pass, so a request refused there has changed neither lines nor stock.
 */
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "product_records.h"
#include "routes.h"
#include "stock_records.h"

#include <QDateTime>

#include <cmath>

namespace service {

namespace {

const QString kNotAllowed = QStringLiteral("You do not have permission to record stock in this group");

// Reads an optional price: a missing key and an explicit null both give the fallback, while 0 is a
// real value and is kept.
double amount(const Json& body, const char* key, double fallback) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return fallback;
  // The type test must come first, because get<double>() throws its own error on a string or
  // object instead of the 400 given here.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
    throw HttpError(400, QStringLiteral("\"%1\" must be a number of 0 or more").arg(QLatin1String(key)));
  return it->get<double>();
}

QHttpServerResponse listStockIn(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  // Membership is settled before the unchanged check, so that shortcut is never reached ahead of
  // it.
  if (auto unchanged = unchangedListing(call, member.groupId)) return *unchanged;
  Database& db = *call.context().db;
  return listingInPieces(call, "stockIn",
                         [&](PiecedBody& out) { stock::writeList(db, member.groupId, stock::Direction::In, out); });
}

QHttpServerResponse listStockOut(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, member.groupId)) return *unchanged;
  Database& db = *call.context().db;
  return listingInPieces(call, "stockOut",
                         [&](PiecedBody& out) { stock::writeList(db, member.groupId, stock::Direction::Out, out); });
}

// Records goods received and raises the product's stock by the same quantity, in one
// transaction: the stock-in line is the one place a delivery is counted.
QHttpServerResponse addStockIn(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  // Either permission is enough; the request is refused only when the member has neither.
  if (!groups::allows(member, groups::Permission::ManageStock) &&
      !groups::allows(member, groups::Permission::ManageProducts))
    throw HttpError(403, kNotAllowed);

  const Json body = call.jsonObject();
  const QString productId = requiredText(body, "productId", limits::kId);
  const auto quantity = body.find("quantity");
  // A decimal such as 3.0 is refused too, since the parser keeps it apart from integers. An
  // integer too big for qint64 turns negative in the conversion and fails the lower bound. The
  // message spells out the limit, so it has to change together with kMaxStock.
  if (quantity == body.end() || !quantity->is_number_integer() || quantity->get<qint64>() < 1 ||
      quantity->get<qint64>() > products::kMaxStock)
    throw HttpError(400, QStringLiteral("\"quantity\" must be a whole number from 1 to 999999"));

  Database& db = *call.context().db;
  const auto product = products::find(db, member.groupId, productId);
  if (!product) throw HttpError(404, QStringLiteral("No such product in this group"));
  // Refused, not clamped: the line and the stock must move by the same quantity.
  if (product->availableStock + quantity->get<qint64>() > products::kMaxStock)
    throw HttpError(400, QStringLiteral("The stock of a product cannot pass 999999"));

  stock::Line line;
  line.productId = productId;
  line.name = product->name;
  // A blank name counts as absent and leaves the product's own; trimming is only for this test,
  // and the text is stored as sent.
  if (const auto name = optionalText(body, "productName", limits::kName); name && !name->trimmed().isEmpty())
    line.name = *name;
  line.measuringUnit = product->measuringUnit;
  if (const auto unit = optionalText(body, "measuringUnit", limits::kId); unit && !unit->trimmed().isEmpty())
    line.measuringUnit = *unit;
  line.buyingPrice = amount(body, "buyingPrice", product->buyingPrice);
  line.unitPrice = amount(body, "unitPrice", product->unitPrice);
  line.quantity = quantity->get<qint64>();
  line.date = QDateTime::currentMSecsSinceEpoch();

  // Declared outside the lambda so that the answer can be built once the transaction has returned.
  Json recorded;
  db.transaction([&] {
    recorded = stock::record(db, member.groupId, stock::Direction::In, line);
    (void)products::adjustStock(db, member.groupId, productId, line.quantity);
  });
  return jsonResponse(201, Json{{"stockIn", recorded}});
}

}  // namespace

void addStockRoutes(Router& router) {
  // The body limit is passed only because the load argument follows it; the POST route takes the
  // defaults for both.
  router.add(Method::Get, QStringLiteral("/groups/<arg>/stock/in"), Access::Bearer, listStockIn, limits::kJsonBodyBytes,
             Load::Heavy);
  router.add(Method::Post, QStringLiteral("/groups/<arg>/stock/in"), Access::Bearer, addStockIn);
  router.add(Method::Get, QStringLiteral("/groups/<arg>/stock/out"), Access::Bearer, listStockOut,
             limits::kJsonBodyBytes, Load::Heavy);
}

}  // namespace service

/*
 * Lists, adds, changes and deletes a group's products and adjusts their stock. Reading needs only
 * membership of the group, while each write goes through requireProductManager first. The handlers
 * check the request and choose the status; the products functions do the storing and report a
 * refusal by returning false. Adding, updating and adjusting then read the product back, so the
 * answer shows what is stored rather than what was sent.
 */
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "product_records.h"
#include "routes.h"

#include <algorithm>

namespace service {

namespace {

const QString kNotAllowed = QStringLiteral("You do not have permission to manage products in this group");
const QString kNoSuchProduct = QStringLiteral("No such product in this group");

// The returned membership supplies the group id for the writes, so a handler that takes it from
// here cannot skip the permission check.
groups::Membership requireProductManager(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  if (!groups::allows(member, groups::Permission::ManageProducts)) throw HttpError(403, kNotAllowed);
  return member;
}

// Both listings give the full records; canonical=true is what the application asks for.
QHttpServerResponse listProducts(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, member.groupId)) return *unchanged;
  return listResponse(call, Json{{"products", products::listOf(*call.context().db, member.groupId)}});
}

QHttpServerResponse addProduct(Call& call) {
  const auto member = requireProductManager(call);
  const products::Record record = products::fromBody(call.jsonObject());
  Database& db = *call.context().db;
  // A false result must throw before the next line, which dereferences what find returns without
  // testing it.
  if (!products::insert(db, member.groupId, record))
    throw HttpError(409, QStringLiteral("A product with this id already exists"));
  return jsonResponse(201, Json{{"product", products::toJson(*products::find(db, member.groupId, record.id))}});
}

QHttpServerResponse updateProduct(Call& call) {
  const auto member = requireProductManager(call);
  Json body = call.jsonObject();
  // The path names the product; an id in the body cannot move the write to another one.
  body["id"] = text(call.arg(1));
  // Parsed only after the id is replaced: a body with id "b" sent to the path of product "a" gives
  // a record for "a".
  const products::Record record = products::fromBody(body);
  Database& db = *call.context().db;
  if (!products::update(db, member.groupId, record)) throw HttpError(404, kNoSuchProduct);
  return jsonResponse(200, Json{{"product", products::toJson(*products::find(db, member.groupId, record.id))}});
}

QHttpServerResponse deleteProduct(Call& call) {
  const auto member = requireProductManager(call);
  if (!products::remove(*call.context().db, member.groupId, call.arg(1))) throw HttpError(404, kNoSuchProduct);
  return jsonResponse(200, Json{{"deleted", true}});
}

QHttpServerResponse adjustStock(Call& call) {
  const auto member = requireProductManager(call);
  const Json body = call.jsonObject();
  const auto delta = body.find("delta");
  // A fraction such as 1.5 or the text "3" is refused; negative numbers and 0 pass.
  if (delta == body.end() || !delta->is_number_integer())
    throw HttpError(400, QStringLiteral("\"delta\" must be a whole number"));
  // Any change beyond the whole range lands on the same bound; keeping it small keeps
  // the sum inside a 64-bit integer.
  const qint64 step = std::clamp<qint64>(delta->get<qint64>(), -2 * products::kMaxStock, 2 * products::kMaxStock);
  Database& db = *call.context().db;
  if (!products::adjustStock(db, member.groupId, call.arg(1), step)) throw HttpError(404, kNoSuchProduct);
  return jsonResponse(200, Json{{"product", products::toJson(*products::find(db, member.groupId, call.arg(1)))}});
}

}  // namespace

// For the routes that name a product, arg(0) is the group and arg(1) the product.
void addProductRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/products"), Access::Bearer, listProducts);
  router.add(Method::Post, QStringLiteral("/groups/<arg>/products"), Access::Bearer, addProduct);
  router.add(Method::Put, QStringLiteral("/groups/<arg>/products/<arg>"), Access::Bearer, updateProduct);
  router.add(Method::Delete, QStringLiteral("/groups/<arg>/products/<arg>"), Access::Bearer, deleteProduct);
  router.add(Method::Put, QStringLiteral("/groups/<arg>/products/<arg>/adjust-stock"), Access::Bearer, adjustStock);
}

}  // namespace service

/*
 * Lets signed-in users read and update their own profile. Both handlers match the path's id
 * against the caller's before touching the database, and both answer by reading the record, so a
 * PUT returns what is stored rather than what was sent.
 */
#include "http_api.h"
#include "routes.h"
#include "user_records.h"

namespace service {

namespace {

// Another user's id gives 403 without a lookup, so the answer is the same whether or not that user
// exists.
QString ownUserId(Call& call) {
  const QString userId = call.arg(0);
  if (userId != call.userId()) throw HttpError(403, QStringLiteral("You can only access your own profile"));
  return userId;
}

QHttpServerResponse answerWithRecord(Call& call, const QString& userId) {
  const auto record = users::record(*call.context().db, userId);
  if (!record) throw HttpError(404, QStringLiteral("No such user"));
  return jsonResponse(200, Json{{"user", *record}});
}

QHttpServerResponse getUser(Call& call) { return answerWithRecord(call, ownUserId(call)); }

QHttpServerResponse putUser(Call& call) {
  const QString userId = ownUserId(call);
  users::applyUpdate(*call.context().db, userId, call.jsonObject());
  return answerWithRecord(call, userId);
}

}  // namespace

void addUserRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/users/<arg>"), Access::Bearer, getUser);
  router.add(Method::Put, QStringLiteral("/users/<arg>"), Access::Bearer, putUser);
}

}  // namespace service

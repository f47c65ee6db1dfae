#include "credentials.h"
#include "database.h"
#include "http_api.h"
#include "routes.h"
#include "session_tokens.h"

#include <QRegularExpression>

namespace service {

namespace {

bool isWellFormedEmail(const QString& email) {
  static const QRegularExpression shape(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
  return email.size() <= 254 && shape.match(email).hasMatch();
}

QHttpServerResponse login(Call& call) {
  const Json body = call.jsonObject();
  const QString email = requiredText(body, "email").trimmed();
  const QString password = requiredText(body, "password", limits::kText);
  Database& db = *call.context().db;

  QSqlQuery row = db.exec(QStringLiteral("SELECT id, email, password_hash, profile FROM users WHERE email = ?"),
                          {email});
  const bool known = row.next();
  if (!known) credentials::spendPasswordCheck(password);
  if (!known || !credentials::verifyPassword(password, row.value(2).toString()))
    throw HttpError(401, QStringLiteral("Invalid email or password"));

  const QString userId = row.value(0).toString();
  const Json profile = Json::parse(row.value(3).toString().toStdString(), nullptr, false);
  Json name = nullptr;
  if (profile.is_object() && profile.contains("name") && profile["name"].is_string() &&
      !profile["name"].get<std::string>().empty())
    name = profile["name"];

  return jsonResponse(200, Json{
                               {"user", {{"id", userId.toStdString()},
                                         {"email", row.value(1).toString().toStdString()},
                                         {"name", name}}},
                               {"accessToken", tokens::issue(call.context(), userId, tokens::Kind::Access).toStdString()},
                               {"refreshToken", tokens::issue(call.context(), userId, tokens::Kind::Refresh).toStdString()},
                           });
}

QHttpServerResponse refresh(Call& call) {
  const QString userId = tokens::requireUser(call.context(), call.request(), tokens::Kind::Refresh);
  return jsonResponse(200, Json{{"accessToken", tokens::issue(call.context(), userId, tokens::Kind::Access).toStdString()}});
}

QHttpServerResponse resetPassword(Call& call) {
  const QString email = requiredText(call.jsonObject(), "email").trimmed();
  if (!isWellFormedEmail(email)) throw HttpError(400, QStringLiteral("Enter a valid email address"));
  // The same answer whether or not the address has an account, so it reveals nothing.
  // This stand-in sends no mail.
  return jsonResponse(200, Json{{"message", "If an account exists for this email, password reset "
                                            "instructions have been sent."}});
}

}  // namespace

void addAuthRoutes(Router& router) {
  router.add(Method::Post, QStringLiteral("/auth/login"), Access::Key, login);
  router.add(Method::Post, QStringLiteral("/auth/refresh"), Access::Key, refresh);
  router.add(Method::Post, QStringLiteral("/auth/reset-password"), Access::Key, resetPassword);
}

}  // namespace service

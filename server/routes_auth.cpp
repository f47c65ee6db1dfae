/*
 * Answers sign-in, token renewal and password reset requests. A login first asks the shared
 * SignInGuard for leave, then reads the user, checks the password with the service lock released,
 * and issues an access and a refresh token. The guard is told the outcome on each way out once it
 * has let the attempt begin.
 */
#include "credentials.h"
#include "database.h"
#include "http_api.h"
#include "routes.h"
#include "session_tokens.h"
#include "sign_in_guard.h"

#include <QRegularExpression>

#include <memory>

namespace service {

namespace {

bool isWellFormedEmail(const QString& email) {
  static const QRegularExpression shape(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
  return email.size() <= 254 && shape.match(email).hasMatch();
}

QString waitSentence(std::chrono::seconds wait) {
  // Rounded up so that the sentence never promises too short a wait: 61 seconds reads as 2
  // minutes.
  const auto minutes = std::chrono::ceil<std::chrono::minutes>(wait).count();
  return minutes <= 1 ? QStringLiteral("Too many failed sign-ins. Try again in a minute.")
                      : QStringLiteral("Too many failed sign-ins. Try again in %1 minutes.").arg(minutes);
}

Response login(Call& call, SignInGuard& guard) {
  const Json body = call.jsonObject();
  const QString email = requiredText(body, "email").trimmed();
  // Unlike the email, the password is not trimmed: spaces around it count.
  const QString password = requiredText(body, "password", limits::kText);
  const QString address = call.request().remoteAddress().toString();
  if (const auto wait = guard.begin(address, email)) {
    Response refusal = errorResponse(429, waitSentence(*wait));
    refusal.addHeader(QByteArrayLiteral("Retry-After"), QByteArray::number(qint64(wait->count())));
    return refusal;
  }
  // The destructor reports to the guard on a return and on an exception alike. `right` stays empty
  // if something throws before the check has a result, so finish() can tell that from a wrong
  // password. The references are to locals declared earlier, which outlive this object.
  struct Try {
    SignInGuard& guard;
    const QString& address;
    const QString& email;
    std::optional<bool> right;
    ~Try() { guard.finish(address, email, right); }
  } attempt{guard, address, email, std::nullopt};

  QString userId, storedEmail, passwordHash, profileText;
  {
    QSqlQuery row = call.context().db->exec(
        QStringLiteral("SELECT id, email, password_hash, profile FROM users WHERE email = ?"), {email});
    if (row.next()) {
      userId = row.value(0).toString();
      storedEmail = row.value(1).toString();
      passwordHash = row.value(2).toString();
      profileText = row.value(3).toString();
    }
  }
  // The hash takes a good fraction of a second on purpose; other requests go on meanwhile.
  const bool known = !userId.isEmpty();
  attempt.right = call.unlocked([&] {
    // An unknown email costs a password check too, so the time taken does not tell whether the
    // account exists; the 401 below is the same for both cases.
    if (!known) credentials::spendPasswordCheck(password);
    return known && credentials::verifyPassword(password, passwordHash);
  });
  if (!*attempt.right) throw HttpError(401, QStringLiteral("Invalid email or password"));

  // Parsing without exceptions: a malformed profile yields a value that is no object, so the name
  // stays null and the sign-in still succeeds.
  const Json profile = Json::parse(profileText.toStdString(), nullptr, false);
  Json name = nullptr;
  if (profile.is_object() && profile.contains("name") && profile["name"].is_string() &&
      !profile["name"].get<std::string>().empty())
    name = profile["name"];

  return jsonResponse(200, Json{
                               {"user", {{"id", userId.toStdString()},
                                         {"email", storedEmail.toStdString()},
                                         {"name", name}}},
                               {"accessToken", tokens::issue(call.context(), userId, tokens::Kind::Access).toStdString()},
                               {"refreshToken", tokens::issue(call.context(), userId, tokens::Kind::Refresh).toStdString()},
                           });
}

// Gives a new access token only; the caller goes on using the refresh token it sent.
Response refresh(Call& call) {
  const QString userId = tokens::requireUser(call.context(), call.request(), tokens::Kind::Refresh);
  return jsonResponse(200, Json{{"accessToken", tokens::issue(call.context(), userId, tokens::Kind::Access).toStdString()}});
}

Response resetPassword(Call& call) {
  const QString email = requiredText(call.jsonObject(), "email").trimmed();
  if (!isWellFormedEmail(email)) throw HttpError(400, QStringLiteral("Enter a valid email address"));
  // The same answer whether or not the address has an account, so it reveals nothing.
  // This stand-in sends no mail.
  return jsonResponse(200, Json{{"message", "If an account exists for this email, password reset "
                                            "instructions have been sent."}});
}

}  // namespace

void addAuthRoutes(Router& router) {
  // One guard for all logins, kept alive by the handler that captures it; a guard made per call
  // would remember nothing between attempts.
  auto guard = std::make_shared<SignInGuard>();
  router.add(Method::Post, QStringLiteral("/auth/login"), Access::Key, [guard](Call& call) { return login(call, *guard); });
  router.add(Method::Post, QStringLiteral("/auth/refresh"), Access::Key, refresh);
  router.add(Method::Post, QStringLiteral("/auth/reset-password"), Access::Key, resetPassword);
}

}  // namespace service

/*
 * Issues tokens and resolves them back to users through the tokens table. Only a token's digest is
 * stored, so the plain token exists just in the value issue() returns, and a lookup has to digest
 * what the request carries. requireUser chains the header parsing and the lookup, turning a
 * failure of either into a 401.
 */
#include "session_tokens.h"

#include "credentials.h"
#include "database.h"
#include "http_api.h"

#include <QDateTime>

namespace service::tokens {

namespace {

// These names are stored in the rows and matched on lookup, so changing one would orphan the
// tokens already issued.
QString kindName(Kind kind) { return kind == Kind::Access ? QStringLiteral("access") : QStringLiteral("refresh"); }

}  // namespace

QString issue(ServiceContext& context, const QString& userId, Kind kind) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const auto ttl = kind == Kind::Access ? context.accessTtl : context.refreshTtl;
  const QString token = credentials::newToken();
  // Each issue also clears expired rows of all users; live ones stay, so a user can hold several
  // tokens at once.
  context.db->exec(QStringLiteral("DELETE FROM tokens WHERE expires_at <= ?"), {now});
  // The lifetime is in seconds and the column in milliseconds: 3600 becomes 3600000.
  context.db->exec(QStringLiteral("INSERT INTO tokens (digest, user_id, kind, expires_at) VALUES (?, ?, ?, ?)"),
                   {credentials::tokenDigest(token), userId, kindName(kind), now + qint64(ttl.count()) * 1000});
  return token;
}

std::optional<QString> userFor(ServiceContext& context, const QString& token, Kind kind) {
  if (token.isEmpty()) return std::nullopt;
  const QVariant user = context.db->scalar(
      QStringLiteral("SELECT user_id FROM tokens WHERE digest = ? AND kind = ? AND expires_at > ?"),
      {credentials::tokenDigest(token), kindName(kind), QDateTime::currentMSecsSinceEpoch()});
  if (!user.isValid()) return std::nullopt;
  return user.toString();
}

std::optional<QString> bearerToken(const Request& request) {
  const QByteArray header = request.value("Authorization").trimmed();
  const QByteArray scheme = "bearer ";
  // The header is lowercased for the comparison, so the scheme constant must stay lowercase. A
  // bare "Bearer" is too short and counts as no token.
  if (header.size() <= scheme.size() || header.left(scheme.size()).toLower() != scheme) return std::nullopt;
  return QString::fromLatin1(header.mid(scheme.size()).trimmed());
}

QString requireUser(ServiceContext& context, const Request& request, Kind kind) {
  const auto token = bearerToken(request);
  const QString what = kind == Kind::Access ? QStringLiteral("access") : QStringLiteral("refresh");
  if (!token) throw HttpError(401, QStringLiteral("Missing %1 token").arg(what));
  const auto user = userFor(context, *token, kind);
  if (!user) throw HttpError(401, QStringLiteral("Invalid or expired %1 token").arg(what));
  return *user;
}

}  // namespace service::tokens

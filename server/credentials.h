#pragma once
// Passwords are kept as salted PBKDF2-HMAC-SHA256; tokens are 256 random bits from the
// system generator, and only their SHA-256 digests are ever stored.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace service::credentials {

inline constexpr int kPasswordIterations = 100'000;

// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>"
[[nodiscard]] QString hashPassword(const QString& password, int iterations = kPasswordIterations);
[[nodiscard]] bool verifyPassword(const QString& password, const QString& stored);
// Spends the same work as a real check, so an unknown e-mail answers no faster than a
// wrong password.
void spendPasswordCheck(const QString& password);

[[nodiscard]] QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);

[[nodiscard]] QByteArray randomBytes(int count);
// A new bearer token: 32 random bytes, base64url without padding.
[[nodiscard]] QString newToken();
[[nodiscard]] QString tokenDigest(const QString& token);

// Compares without an early exit; the lengths are hidden by comparing digests.
[[nodiscard]] bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

}  // namespace service::credentials

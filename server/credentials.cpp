/*
 * Hashes and checks passwords, and makes random tokens and their digests. A password hash is one
 * text carrying its scheme, iteration count and salt, so checking needs nothing but that text and
 * the password: the key is derived again with the stored parameters and compared in constant time.
 * Both hashing and checking go through the same derivation, built on an HMAC object that is reused
 * for all its rounds.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include <vector>

namespace service::credentials {

namespace {

constexpr int kBlock = 64;  // SHA-256 block size
constexpr int kSaltBytes = 16;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// HMAC-SHA256 with the key's padded blocks prepared once: QMessageAuthenticationCode
// re-derives them on every call, which makes 100,000 rounds take seconds.
class Hmac {
 public:
  explicit Hmac(QByteArray key) {
    // Keys longer than a block are replaced by their digest and shorter ones are filled with
    // zeros, as HMAC prescribes.
    if (key.size() > kBlock) key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    key.resize(kBlock, '\0');
    m_inner.resize(kBlock);
    m_outer.resize(kBlock);
    for (int i = 0; i < kBlock; ++i) {
      m_inner[i] = char(key[i] ^ 0x36);
      m_outer[i] = char(key[i] ^ 0x5c);
    }
  }

  QByteArray operator()(QByteArrayView message) {
    m_innerHash.reset();
    m_innerHash.addData(m_inner);
    m_innerHash.addData(message);
    m_outerHash.reset();
    m_outerHash.addData(m_outer);
    // The view points into m_innerHash, so it has to be used before that hash is reset by the next
    // call.
    m_outerHash.addData(m_innerHash.resultView());
    return m_outerHash.result();
  }

 private:
  QByteArray m_inner;
  QByteArray m_outer;
  QCryptographicHash m_innerHash{QCryptographicHash::Sha256};
  QCryptographicHash m_outerHash{QCryptographicHash::Sha256};
};

}  // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
  // One output block is all we derive (32 bytes, the digest size).
  Hmac hmac(password);
  // The salt is followed by the block number 1 as four big-endian bytes. The length is given
  // explicitly because the literal starts with zero bytes and would otherwise end at once.
  QByteArray u = hmac(salt + QByteArray("\x00\x00\x00\x01", 4));
  QByteArray key = u;
  // Round one is already done above, so an iteration count of 1 skips the loop.
  for (int round = 1; round < iterations; ++round) {
    u = hmac(u);
    for (int i = 0; i < key.size(); ++i) key[i] = char(key[i] ^ u[i]);
  }
  return key;
}

QString hashPassword(const QString& password, int iterations) {
  const QByteArray salt = randomBytes(kSaltBytes);
  const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations);
  // Base64 contains no '$', so verifyPassword() gets exactly four parts back.
  return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                     QString::fromLatin1(key.toBase64())}
      .join(u'$');
}

bool verifyPassword(const QString& password, const QString& stored) {
  const QStringList parts = stored.split(u'$');
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  bool ok = false;
  // The count comes from the stored text, so older hashes still verify after the default changes.
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
  const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
  return constantTimeEquals(pbkdf2Sha256(password.toUtf8(), salt, iterations), expected);
}

void spendPasswordCheck(const QString& password) {
  (void)pbkdf2Sha256(password.toUtf8(), QByteArray(kSaltBytes, 's'), kPasswordIterations);
}

QByteArray randomBytes(int count) {
  // Rounds up to whole 32-bit words: 5 bytes take 2 words, of which the first 5 bytes are kept.
  std::vector<quint32> words(size_t((count + 3) / 4));
  QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
  return QByteArray(reinterpret_cast<const char*>(words.data()), count);
}

QString newToken() {
  // 32 bytes give 43 characters once the single padding sign is dropped.
  return QString::fromLatin1(
      randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Unsalted, so the same token gives the same digest and its row can be found by it.
QString tokenDigest(const QString& token) {
  return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) {
  const QByteArray da = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
  const QByteArray db = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
  unsigned char diff = 0;
  // Differences are gathered over all 32 digest bytes, so the time does not depend on where the
  // first one lies.
  for (int i = 0; i < da.size(); ++i) diff |= static_cast<unsigned char>(da[i] ^ db[i]);
  return diff == 0;
}

}  // namespace service::credentials

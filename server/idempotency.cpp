/*
 * Replays the stored answer when a group repeats an idempotency key, and otherwise runs the work
 * and stores its answer. A SHA-256 fingerprint of the request tells a true repeat from a key
 * reused for something else. The lookup comes before the transaction opens, so it counts on no
 * other write with the same key running between the two.
 */
#include "idempotency.h"

#include "database.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace service::idempotency {

namespace {

constexpr qsizetype kMaxKeyLength = 200;

// The method number and the path each end in a newline, so the boundaries between the parts count
// in the hash as well.
QString fingerprintOf(const Request& request) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::number(static_cast<int>(request.method())));
  hash.addData("\n");
  hash.addData(request.url().path().toUtf8());
  hash.addData("\n");
  hash.addData(request.body());
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QHttpServerResponse once(Call& call, const QString& groupId, const std::function<Answer()>& work) {
  Database& db = *call.context().db;
  const QByteArray rawKey = call.request().value("Idempotency-Key").trimmed();
  Answer answer;
  // Without a key the work still runs in a transaction, but no row is kept, so a repeat runs it
  // again.
  if (rawKey.isEmpty()) {
    db.transaction([&] { answer = work(); });
    return jsonResponse(answer.status, answer.body);
  }
  // The limit counts bytes after trimming: 200 pass, 201 are refused before the database is asked.
  if (rawKey.size() > kMaxKeyLength) throw HttpError(400, QStringLiteral("The Idempotency-Key is too long"));
  const QString key = QString::fromUtf8(rawKey);
  const QString fingerprint = fingerprintOf(call.request());

  QSqlQuery earlier = db.exec(QStringLiteral("SELECT fingerprint, status, body FROM group_idempotency_keys "
                                             "WHERE group_id = ? AND key = ?"),
                              {groupId, key});
  if (earlier.next()) {
    if (earlier.value(0).toString() != fingerprint)
      throw HttpError(422, QStringLiteral("This Idempotency-Key was already used for another request"));
    // With exceptions turned off, a stored text that does not parse comes back as discarded; the
    // repeat then gets the first status with an empty object.
    Json body = Json::parse(earlier.value(2).toString().toStdString(), nullptr, false);
    if (body.is_discarded()) body = Json::object();
    return jsonResponse(earlier.value(1).toInt(), body);
  }

  db.transaction([&] {
    answer = work();
    // Another status leaves no row, and a throw from the work never reaches this line, so the same
    // key can run the work again.
    if (answer.status >= 200 && answer.status < 300) {
      db.exec(QStringLiteral("INSERT INTO group_idempotency_keys (group_id, key, fingerprint, status, body, "
                             "created_at) VALUES (?, ?, ?, ?, ?, ?)"),
              {groupId, key, fingerprint, answer.status, QString::fromUtf8(dump(answer.body)),
               QDateTime::currentMSecsSinceEpoch()});
    }
  });
  return jsonResponse(answer.status, answer.body);
}

}  // namespace service::idempotency

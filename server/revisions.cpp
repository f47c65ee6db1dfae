/*
 * Turns change counters into ETags. Writes move the counters in changed(), and the tag methods
 * read them under the same lock before tagOf() hashes them with the epoch, caller and address.
 */
#include "revisions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace service {

Revisions::Revisions() : m_epoch(QRandomGenerator::system()->generate64()) {}

void Revisions::changed(const QString& groupId) {
  std::lock_guard lock(m_lock);
  ++m_all;
  if (groupId.isEmpty()) {
    ++m_outside;
  } else {
    // A new entry starts at 0, the value groupTag() assumes for an unknown group, so even a first
    // write changes the tag.
    ++m_groups[groupId];
  }
}

QByteArray Revisions::groupTag(const QString& groupId, const QString& userId, const QUrl& address) const {
  std::lock_guard lock(m_lock);
  return tagOf(m_outside, m_groups.value(groupId), userId, address);
}

QByteArray Revisions::anyTag(const QString& userId, const QUrl& address) const {
  std::lock_guard lock(m_lock);
  return tagOf(m_all, 0, userId, address);
}

QByteArray Revisions::tagOf(quint64 a, quint64 b, const QString& userId, const QUrl& address) const {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The separators keep counters 1 and 23 apart from 12 and 3.
  hash.addData(QByteArray::number(m_epoch) + '/' + QByteArray::number(a) + '/' + QByteArray::number(b) + '\n');
  hash.addData(userId.toUtf8() + '\n');
  hash.addData(address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
  return '"' + hash.result().toHex().left(32) + '"';
}

}  // namespace service

#pragma once
// What has changed since a listing was answered, known without building the listing.
// Every accepted write moves a counter: the counter of its group for a write under
// "/groups/<id>/...", and for every write the counter of all writes. A listing's ETag is
// made from the counters its data depends on (plus this run's random epoch, the caller
// and the address), so a poll whose If-None-Match still names it is answered 304 before
// any of the listing is read or built.
//
// A counter moves only after its write committed, and a listing reads the counters before
// its data: a listing may carry data newer than its tag (its next poll is a 200 again),
// never older, so a 304 never hides a change.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <mutex>

namespace service {

class Revisions {
 public:
  Revisions();

  // An accepted write in `groupId`'s data, or (empty) outside any group's.
  void changed(const QString& groupId);

  // The tag of a listing of `groupId`'s data: it changes with that group's writes and with
  // writes outside any group (user records, new groups).
  [[nodiscard]] QByteArray groupTag(const QString& groupId, const QString& userId, const QUrl& address) const;
  // The tag of a listing that spans groups (the caller's groups): it changes with every write.
  [[nodiscard]] QByteArray anyTag(const QString& userId, const QUrl& address) const;

 private:
  [[nodiscard]] QByteArray tagOf(quint64 a, quint64 b, const QString& userId, const QUrl& address) const;

  mutable std::mutex m_lock;
  const quint64 m_epoch;     // a restarted service never repeats a tag of the last run
  quint64 m_all = 0;         // every write
  quint64 m_outside = 0;     // writes outside any group
  QHash<QString, quint64> m_groups;
};

}  // namespace service

#pragma once
// This device's money records laid over a service list while they were still waiting for
// the service's answer. The service may have taken one before it made that list, with its
// answer still on the way: the list then counts it twice, once as the service's and once
// laid over. Nothing in the list tells which, so once none of them waits any more the
// list is asked for again, and laid over with what is still unseen then.
//
//   m_laidOver.hold(rows, mark);                        // the rows laid over a list shown
//   if (m_laidOver.answered(*outbox, kinds, group)) ... // on an outbox change: ask again
//
// Only when all have been answered: a shop's backlog sent after a time offline is
// answered row by row, and asking for a long list after each would fetch it once a row.
#include "core/services/record_outbox.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace records {

class LaidOverPending {
 public:
  // The rows laid over the list now shown, unseen since `mark`; replaces what was held.
  void hold(const QList<OutboxEntry>& laidOver, qint64 mark) {
    m_ids.clear();
    for (const OutboxEntry& e : laidOver)
      if (e.state == OutboxState::Pending) m_ids.insert(e.record.id);
    m_mark = mark;
  }

  // True, once, when some rows were held and none of them waits for an answer any more.
  // Throws OutboxError when the outbox cannot be read; the rows stay held then.
  [[nodiscard]] bool answered(RecordOutbox& outbox, const QStringList& kinds, const QString& groupId) {
    if (m_ids.isEmpty()) return false;
    for (const OutboxEntry& e : outbox.unseenSince(kinds, groupId, m_mark))
      if (e.state == OutboxState::Pending && m_ids.contains(e.record.id)) return false;
    m_ids.clear();
    return true;
  }

 private:
  QSet<QString> m_ids;
  qint64 m_mark = 0;
};

}  // namespace records

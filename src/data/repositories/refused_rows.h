#pragma once
// This device's money rows of some kinds in a group that the service turned down. A
// refused row stays in the outbox, shown as refused, but it is no money: a list that
// counted it while it waited (a debt lowered by a payment, sales paid by it) counts it
// no more as soon as it is refused, without waiting for the next fetch.
//
//   m_refused.follow(*outbox, kinds, group);            // those refused already are known
//   if (m_refused.newlyRefused(*outbox)) recount();     // on an outbox change
#include "core/services/record_outbox.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace records {

class RefusedRows {
 public:
  // Follows the rows of `kinds` in the group. Throws OutboxError when the outbox cannot
  // be read; nothing is followed then.
  void follow(RecordOutbox& outbox, QStringList kinds, QString groupId) {
    QSet<QString> known = refused(outbox, kinds, groupId);
    m_kinds = std::move(kinds);
    m_groupId = std::move(groupId);
    m_known = std::move(known);
  }

  // True when a row was refused since follow() or the last call. Throws OutboxError when
  // the outbox cannot be read; what is known stays as it was then.
  [[nodiscard]] bool newlyRefused(RecordOutbox& outbox) {
    if (m_kinds.isEmpty()) return false;
    QSet<QString> now = refused(outbox, m_kinds, m_groupId);
    const bool fresh = !(QSet<QString>(now).subtract(m_known)).isEmpty();
    m_known = std::move(now);
    return fresh;
  }

 private:
  [[nodiscard]] static QSet<QString> refused(RecordOutbox& outbox, const QStringList& kinds, const QString& groupId) {
    QSet<QString> ids;
    for (const QString& kind : kinds) {
      for (const OutboxEntry& e : outbox.shown(kind, groupId))
        if (e.state == OutboxState::Refused) ids.insert(e.record.id);
    }
    return ids;
  }

  QStringList m_kinds;
  QString m_groupId;
  QSet<QString> m_known;
};

}  // namespace records

#pragma once
// An outbox whose file has no room left, as on a full disk: its size is capped where it
// stands and filled to the cap with settled rows of a group no list reads, so the next
// record cannot be written and SQLite answers "database or disk is full".
#include "core/services/record_outbox.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace testenv {

inline void fillToTheBrim(RecordOutbox& outbox) {
  (void)outbox.acknowledgementMark();  // opens the file
  auto db = QSqlDatabase::database(outbox.connectionName(), false);
  QSqlQuery q(db);
  q.exec(QStringLiteral("PRAGMA page_count"));
  q.next();
  const qint64 pages = q.value(0).toLongLong();
  q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
  int n = 0;
  // Large rows first, then ever smaller ones, until not even a small one fits.
  for (int size : {2000, 200, 20, 1}) {
    for (;;) {
      q.prepare(QStringLiteral("INSERT INTO outbox (id, kind, path, body, user_id, group_id, local, state, created_at) "
                               "VALUES (?, 'filler', '', ?, '', 'filler', '{}', 'settled', 0)"));
      q.addBindValue(QStringLiteral("filler-%1").arg(++n));
      q.addBindValue(QString(size, u'x'));
      if (!q.exec()) break;
    }
  }
}

}  // namespace testenv

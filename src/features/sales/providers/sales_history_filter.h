#pragma once
// The rules of the sales history, apart from its widgets so they are tested as tables:
// which sales a tab, a search and a period let through, what the preset chips set and
// how the period reads. What a sale still shows as owed is data/models/outstanding.h.
#include "core/utils/date_period.h"
#include "data/models/outstanding.h"
#include "data/models/sale.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace saleshistory {

// The period of the shared rule (core/utils/date_period.h): what the preset chips set,
// how it reads and which sales it lets through.
using Period = DatePeriod;

[[nodiscard]] inline std::optional<Period> presetPeriod(const QString& key, const QDateTime& now) {
  return dateperiod::preset(key, now);
}
[[nodiscard]] inline QString periodLabel(const Period& period) { return dateperiod::label(period); }

struct Filter {
  QString query;  // as typed: matched in lower case, not trimmed
  Period period;
  std::optional<SaleType> type;
  bool overdueOnly = false;
};

// Whether a sale passes: its person name contains the query (a sale without a name fails
// any query), its type matches, it was made within the period (the whole end day counts,
// up to but not including the next midnight), and, for the overdue list, it is a credit
// sale still showing money owed. `lowerName` is the person name in lower case.
[[nodiscard]] bool passes(const Sale& sale, const QString& lowerName, double outstanding, const Filter& filter);

// The indexes of the sales that pass, in order; a pure function over copies, so a tab
// can run it on a worker.
[[nodiscard]] QList<int> acceptedRows(const QList<Sale>& sales, const Outstanding& owed, const Filter& filter);

// The rows of each filter, as acceptedRows gives them, in one pass over the sales: the
// tabs of one screen share the list, and what a sale owes and its name in lower case are
// worked out once for them all.
[[nodiscard]] QList<QList<int>> acceptedRowsOfEach(const QList<Sale>& sales, const Outstanding& owed,
                                                   const QList<Filter>& filters);

}  // namespace saleshistory

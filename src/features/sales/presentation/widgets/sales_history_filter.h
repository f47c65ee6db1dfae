#pragma once
// The rules of the sales history, apart from its widgets so they are tested as tables:
// which amount a sale still shows as owed, which sales a tab, a search and a period let
// through, what the preset chips set and how the period reads.
#include "core/utils/date_period.h"
#include "data/models/customer.h"
#include "data/models/sale.h"

#include <QDateTime>
#include <QHash>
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

// What a credit sale shows as still owed. For a sale of a known customer (by id, else by
// name in any letter case) it is that customer's whole debt, not what is left of this one
// sale; otherwise the sale's total less what was paid. Cash sales owe nothing. Built once
// per customers list, so ten thousand sales do not each walk the list.
class Outstanding {
 public:
  explicit Outstanding(const QList<Customer>& customers);
  [[nodiscard]] double of(const Sale& sale) const;
  friend bool operator==(const Outstanding&, const Outstanding&) = default;

 private:
  QHash<QString, double> m_byId;         // the first customer with each id
  QHash<QString, double> m_byLowerName;  // the first customer with each trimmed lower-case name
};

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

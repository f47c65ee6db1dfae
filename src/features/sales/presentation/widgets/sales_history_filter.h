#pragma once
// The rules of the sales history, apart from its widgets so they are tested as tables:
// which amount a sale still shows as owed, which sales a tab, a search and a period let
// through, what the preset chips set and how the period reads.
#include "data/models/customer.h"
#include "data/models/sale.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace saleshistory {

// A period: no start is all time; the end is only ever set together with a start, and
// both sit at 00:00 of their day (a preset's start may be any moment).
struct Period {
  std::optional<QDateTime> start;
  std::optional<QDateTime> end;
  friend bool operator==(const Period&, const Period&) = default;
};

// The period a preset chip sets, from one `now`: "all", "today", "7days", "30days" or
// "month". None for any other key (the period stays as it was).
[[nodiscard]] std::optional<Period> presetPeriod(const QString& key, const QDateTime& now);
// "All Time", "From 01 Mar 2024" or "01 Mar 2024 – 03 Mar 2024".
[[nodiscard]] QString periodLabel(const Period& period);

// What a credit sale shows as still owed. For a sale of a known customer (by id, else by
// name in any letter case) it is that customer's whole debt, not what is left of this one
// sale; otherwise the sale's total less what was paid. Cash sales owe nothing. Built once
// per customers list, so ten thousand sales do not each walk the list.
class Outstanding {
 public:
  explicit Outstanding(const QList<Customer>& customers);
  [[nodiscard]] double of(const Sale& sale) const;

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

}  // namespace saleshistory

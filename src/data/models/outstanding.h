#pragma once
// What a credit sale still shows as owed, the one rule of the sales history and the
// reports' credit list.
#include "data/models/customer.h"
#include "data/models/sale.h"

#include <QHash>
#include <QList>
#include <QString>

namespace saleshistory {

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

}  // namespace saleshistory

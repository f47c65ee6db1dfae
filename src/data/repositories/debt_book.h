#pragma once
// Where a credit sale raises its customer's debt at once: the customers' list, as the
// sales list sees it, so the sales reach it without knowing the customers' notifier.
#include <QString>

namespace records {

class DebtBook {
 public:
  // Raises the debt shown of a listed customer; an id that is not listed changes nothing.
  virtual void addDebt(const QString& customerId, double amount) = 0;

 protected:
  ~DebtBook() = default;
};

}  // namespace records

/*
 * Tells sales income by its source first, then by phrases in the description.
 */
#include "features/expenses/providers/is_sales_income.h"

bool isSalesIncome(const Income& income) {
  if (income.source.trimmed().toLower() == QLatin1String("sales")) return true;
  // Trimmed, "Bread is sold" has no blank after "sold" and does not match.
  const QString d = income.description.trimmed().toLower();
  return d.contains(QLatin1String(" is sold ")) || d.startsWith(QLatin1String("multiple products sold")) ||
         d.startsWith(QLatin1String("multi-product sale")) || d.startsWith(QLatin1String("sold "));
}

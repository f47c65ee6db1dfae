#pragma once
#include "data/models/income.h"

// Whether an income entry is money from sales: its source is "sales" (any case, blanks
// around it ignored), or its description reads like one the till writes for a sale
// (contains " is sold ", or begins with "multiple products sold", "multi-product sale"
// or "sold "). The reports count such entries as sales, not as other income.
[[nodiscard]] bool isSalesIncome(const Income& income);

#pragma once
#include <QString>

enum class SaleType { cash, credit };

// The value's name as the service and the documents spell it.
[[nodiscard]] inline QString saleTypeName(SaleType t) {
  return t == SaleType::credit ? QStringLiteral("credit") : QStringLiteral("cash");
}

#pragma once
#include <QString>

// In the order the expense and income forms list them.
enum class PaymentMethod { cash, bank, mobile };

// The value's name as the service receives it.
[[nodiscard]] inline QString paymentMethodName(PaymentMethod m) {
  switch (m) {
    case PaymentMethod::bank: return QStringLiteral("bank");
    case PaymentMethod::mobile: return QStringLiteral("mobile");
    case PaymentMethod::cash: break;
  }
  return QStringLiteral("cash");
}

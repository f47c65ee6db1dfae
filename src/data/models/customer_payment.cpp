#include "data/models/customer_payment.h"

#include "core/utils/json_fields.h"

namespace customerpayments {

std::optional<CustomerPayment> fromSnapshot(const Json& s) {
  if (!s.is_object()) return std::nullopt;
  const auto text = [&s](const char* key) -> std::optional<QString> {
    const auto it = s.find(key);
    if (it == s.end() || !it->is_string()) return std::nullopt;
    return json::toQString(*it);
  };
  const auto id = text("id");
  const auto customerId = text("customerId");
  const auto amount = s.find("amount");
  const auto date = s.find("date");
  if (!id || !customerId || amount == s.end() || !amount->is_number() || date == s.end() || !date->is_number_integer())
    return std::nullopt;
  // A kept row with an amount the service would never take was damaged on disk: it is no
  // payment to count against a debt.
  if (!jsonfield::isAmount(amount->get<double>())) return std::nullopt;
  CustomerPayment payment(*customerId, text("notes"), amount->get<double>());
  payment.id = *id;
  payment.date = QDateTime::fromMSecsSinceEpoch(date->get<qint64>());
  return payment;
}

}  // namespace customerpayments

/*
 * Turns a customer's payment into the outbox row that carries it to the service. outboxRecord()
 * pairs the body to be posted with a fuller local snapshot and files both under the payment's own
 * id. Nothing is sent or stored here.
 */
#include "features/customers/services/customer_payments_api.h"

#include "core/constants/api_constants.h"
#include "core/utils/json_fields.h"

namespace customerpayments {

Json paymentBody(double amount, PaymentMethod method, const std::optional<QString>& notes) {
  Json body = Json::object();
  body["amount"] = amount;
  body["method"] = json::fromQString(paymentMethodName(method));
  // The service gets an empty string for a missing note, while the snapshot below keeps null for
  // it.
  body["notes"] = json::fromQString(notes.value_or(QString()));
  return body;
}

// The date is kept as milliseconds since the epoch, a plain instant with no time zone to read
// back.
Json snapshot(const CustomerPayment& payment, PaymentMethod method) {
  return Json{{"id", payment.id.toStdString()},
              {"customerId", payment.customerId.toStdString()},
              {"amount", payment.amount},
              {"notes", payment.notes ? Json(payment.notes->toStdString()) : Json(nullptr)},
              {"date", payment.date.toMSecsSinceEpoch()},
              {"method", paymentMethodName(method).toStdString()}};
}

OutboxRecord outboxRecord(const CustomerPayment& payment, PaymentMethod method, const QString& groupId,
                          const QString& userId) {
  return OutboxRecord{.id = payment.id,
                      .kind = kKind,
                      .path = ApiConstants::customerPayment(groupId, payment.customerId),
                      .body = paymentBody(payment.amount, method, payment.notes),
                      .userId = userId,
                      .groupId = groupId,
                      .local = snapshot(payment, method)};
}

}  // namespace customerpayments

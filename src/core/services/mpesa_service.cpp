#include "core/services/mpesa_service.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/utils/async.h"
#include "core/utils/json_fields.h"
#include "core/utils/log.h"
#include "core/utils/money.h"

#include <cmath>

namespace {

// A JSON object, or TypeError.
Json objectBody(const ApiResponse& answer) {
  Json body = json::parse(answer.body);
  if (!body.is_object()) throw TypeError("the answer is not a JSON object");
  return body;
}

constexpr const char* kRecord = "M-Pesa answer";

bool flag(const Json& body, const char* key) { return jsonfield::flag(body, key, kRecord).value_or(false); }
std::optional<QString> text(const Json& body, const char* key) { return jsonfield::text(body, key, kRecord); }
std::optional<double> number(const Json& body, const char* key) { return jsonfield::number(body, key, kRecord); }

}  // namespace

PaybillVerifyResult PaybillVerifyResult::empty() {
  PaybillVerifyResult r;
  r.message = QStringLiteral("Status check failed — will retry");
  return r;
}

Json MpesaService::pushBody(const QString& groupId, const QString& phone, const QString& reference, double amount) {
  // Rounded to cents first, so a total of 52.00000000000001 asks for 52, not 53.
  const auto whole = static_cast<qint64>(std::ceil(money::roundCents(amount)));
  return Json{{"phone", phone.toStdString()},
              {"amount", whole},
              {"reference", reference.toStdString()},
              {"groupId", groupId.toStdString()}};
}

Json MpesaService::statusBody(const QString& checkoutRequestId, const QString& groupId) {
  return Json{{"checkoutRequestId", checkoutRequestId.toStdString()}, {"groupId", groupId.toStdString()}};
}

Json MpesaService::paybillBody(const QString& groupId, const QString& reference, double amount) {
  // A double always goes out with its decimal part: 1500 as 1500.0.
  return Json{{"reference", reference.toStdString()}, {"amount", amount}, {"groupId", groupId.toStdString()}};
}

MpesaInitResult MpesaService::readPush(const ApiResponse& answer) {
  MpesaInitResult result;
  if (answer.status == 200) {
    const Json body = objectBody(answer);
    result.checkoutRequestId = text(body, "checkoutRequestId");
    result.merchantRequestId = text(body, "merchantRequestId");
    return result;
  }
  const QString fallback = QStringLiteral("Failed to initiate payment (%1)").arg(answer.status);
  Json body;
  try {
    body = json::parse(answer.body);
  } catch (const FormatError&) {
    result.error = fallback;
    return result;
  }
  if (!body.is_object()) {
    result.error = fallback;
    return result;
  }
  const auto error = body.find("error");
  if (error == body.end() || error->is_null())
    result.error = QStringLiteral("Failed to initiate payment");
  else if (error->is_string())
    result.error = json::toQString(*error);
  else
    result.error = fallback;
  return result;
}

MpesaStatusResult MpesaService::readStatus(const ApiResponse& answer) {
  if (answer.status != 200) return MpesaStatusResult::empty();
  const Json body = objectBody(answer);
  MpesaStatusResult result;
  result.verified = flag(body, "verified");
  result.cancelled = flag(body, "cancelled");
  if (const auto code = number(body, "resultCode")) {
    if (!std::isfinite(*code) || std::abs(*code) > 2e9) throw TypeError("\"resultCode\" is out of range");
    result.resultCode = static_cast<int>(std::trunc(*code));
  }
  result.message = text(body, "message");
  return result;
}

PaybillVerifyResult MpesaService::readPaybill(const ApiResponse& answer) {
  if (answer.status != 200) return PaybillVerifyResult::empty();
  const Json body = objectBody(answer);
  PaybillVerifyResult result;
  result.verified = flag(body, "verified");
  result.amountMismatch = flag(body, "amountMismatch");
  (void)flag(body, "pending");  // read for its type only
  result.receipt = text(body, "receipt");
  result.amountPaid = jsonfield::amount(body, "amountPaid", kRecord);
  result.customer = text(body, "customer");
  result.message = text(body, "message");
  return result;
}

QCoro::Task<MpesaInitResult> MpesaService::initiateStkPush(QString groupId, QString phone, QString reference,
                                                           double amount) {
  auto task = m_api->post(ApiConstants::mpesaStkPush(), pushBody(groupId, phone, reference, amount));
  try {
    const ApiResponse answer = co_await std::move(task);
    co_return readPush(answer);
  } catch (...) {
    devlog::write(QStringLiteral("STK push error: ") + async::describeCurrent());
  }
  MpesaInitResult failed;
  failed.error = QStringLiteral("Network error. Please try again.");
  co_return failed;
}

QCoro::Task<MpesaStatusResult> MpesaService::queryStkStatus(QString checkoutRequestId, QString groupId) {
  auto task = m_api->post(ApiConstants::mpesaStkQuery(), statusBody(checkoutRequestId, groupId));
  try {
    const ApiResponse answer = co_await std::move(task);
    co_return readStatus(answer);
  } catch (...) {
    devlog::write(QStringLiteral("STK query error: ") + async::describeCurrent());
  }
  co_return MpesaStatusResult::empty();
}

QCoro::Task<PaybillVerifyResult> MpesaService::queryPaybillPayment(QString groupId, QString reference,
                                                                    double amount) {
  auto task = m_api->post(ApiConstants::mpesaPaybillQuery(), paybillBody(groupId, reference, amount));
  try {
    const ApiResponse answer = co_await std::move(task);
    co_return readPaybill(answer);
  } catch (...) {
    devlog::write(QStringLiteral("Paybill query error: ") + async::describeCurrent());
  }
  co_return PaybillVerifyResult::empty();
}

#pragma once
// The point of sale's client for the service's three M-Pesa operations: push a payment
// prompt to a customer's phone, ask whether that prompt was paid, and ask whether a Pay
// Bill payment with an account reference and amount has arrived. The service does the
// talking to the operator. No call throws: every failure comes back as a result, the
// push with a sentence for the cashier, the two queries as a payment not there yet, so
// a caller that polls just keeps polling.
//
//   MpesaService mpesa(api);
//   const MpesaInitResult push = co_await mpesa.initiateStkPush(groupId, phone, reference, 2499.5);
//   if (!push.accepted()) show(push.error);                  // the push asks for 2500
//   const MpesaStatusResult s = co_await mpesa.queryStkStatus(*push.checkoutRequestId, groupId);
#include "core/services/api_service.h"
#include "core/utils/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

struct MpesaInitResult {
  std::optional<QString> checkoutRequestId;  // names the prompt in every later query
  std::optional<QString> merchantRequestId;
  std::optional<QString> error;              // the sentence to show when not accepted
  [[nodiscard]] bool accepted() const { return checkoutRequestId.has_value() && !error.has_value(); }
};

struct MpesaStatusResult {
  bool verified = false;
  bool cancelled = false;
  int resultCode = -1;  // the operator's code; -1 when the answer had none
  std::optional<QString> message;
  // The answer of a query that failed: a payment still pending.
  [[nodiscard]] static MpesaStatusResult empty() { return {}; }
};

struct PaybillVerifyResult {
  bool verified = false;
  bool amountMismatch = false;
  std::optional<QString> receipt;
  std::optional<double> amountPaid;
  std::optional<QString> customer;
  std::optional<QString> message;
  // The answer of a query that failed.
  [[nodiscard]] static PaybillVerifyResult empty();
};

class MpesaService {
 public:
  explicit MpesaService(ApiService* api) : m_api(api) {}
  virtual ~MpesaService() = default;

  // POST "/mpesa/stk-push". The amount goes as a whole number, rounded up.
  [[nodiscard]] virtual QCoro::Task<MpesaInitResult> initiateStkPush(QString groupId, QString phone,
                                                                     QString reference, double amount);
  // POST "/mpesa/stk-query".
  [[nodiscard]] virtual QCoro::Task<MpesaStatusResult> queryStkStatus(QString checkoutRequestId, QString groupId);
  // POST "/mpesa/paybill-query". The amount goes exactly, always with a decimal part.
  [[nodiscard]] virtual QCoro::Task<PaybillVerifyResult> queryPaybillPayment(QString groupId, QString reference,
                                                                             double amount);

  // The request bodies and answer readers, pure so they are tested with literals. The
  // readers throw (FormatError, TypeError) where the answer is not what the calls take;
  // the calls fold that into their results with one log line.
  [[nodiscard]] static Json pushBody(const QString& groupId, const QString& phone, const QString& reference,
                                     double amount);
  [[nodiscard]] static Json statusBody(const QString& checkoutRequestId, const QString& groupId);
  [[nodiscard]] static Json paybillBody(const QString& groupId, const QString& reference, double amount);
  [[nodiscard]] static MpesaInitResult readPush(const ApiResponse& answer);
  [[nodiscard]] static MpesaStatusResult readStatus(const ApiResponse& answer);
  [[nodiscard]] static PaybillVerifyResult readPaybill(const ApiResponse& answer);

 private:
  ApiService* m_api;
};

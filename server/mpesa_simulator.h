#pragma once
// The service's stand-in for the mobile-money operator. A pushed prompt gets an outcome
// when it is pushed: pending for a number of status queries, then confirmed, cancelled by
// the customer (1032) or failed with another code, or pending for ever. The outcome is
// the one set for the next push, else the service's default (--mpesa-outcome). Pay Bill
// payments are registered by hand through the control route and found by account
// reference within their group.
//
// Outcome texts: "confirm:N" (confirmed on query N), "cancel:N", "fail:N:CODE", "pending".
// Everything runs under the service lock, like every handler.
#include <QHash>
#include <QString>

#include <optional>

namespace service {

struct MpesaOutcome {
  enum class Kind { Confirm, Cancel, Fail, Pending };
  Kind kind = Kind::Confirm;
  int onQuery = 3;   // the query that gives the outcome; the ones before it are pending
  int resultCode = 0;

  // Nothing for a text that is none of the forms above.
  [[nodiscard]] static std::optional<MpesaOutcome> parse(const QString& text);
};

class MpesaSimulator {
 public:
  struct Push {
    QString groupId;
    qint64 amount = 0;
    QString phone;
    MpesaOutcome outcome;
    int queries = 0;
    QString receipt;
  };
  struct Answer {
    bool verified = false;
    bool cancelled = false;
    std::optional<int> resultCode;
    QString message;
    std::optional<QString> receipt;
  };
  struct PaybillPayment {
    QString groupId;
    QString reference;
    double amount = 0;
    QString receipt;
    QString customer;
  };

  explicit MpesaSimulator(MpesaOutcome defaultOutcome) : m_default(defaultOutcome) {}

  // A new prompt; its checkout request id.
  QString push(const QString& groupId, const QString& phone, qint64 amount);
  // One status query; nothing for an id the group never pushed.
  [[nodiscard]] std::optional<Answer> query(const QString& checkoutRequestId, const QString& groupId);
  void setNextOutcome(MpesaOutcome outcome) { m_next = outcome; }

  void registerPaybill(PaybillPayment payment);
  // The payment with this reference in the group (the last registered), if any.
  [[nodiscard]] std::optional<PaybillPayment> paybill(const QString& groupId, const QString& reference) const;

 private:
  MpesaOutcome m_default;
  std::optional<MpesaOutcome> m_next;
  QHash<QString, Push> m_pushes;
  QHash<QString, PaybillPayment> m_paybill;  // by group id + "\n" + reference
};

}  // namespace service

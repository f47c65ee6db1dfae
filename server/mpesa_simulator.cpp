/*
 * Plays the operator's side of mobile payments in memory. A push fixes its outcome and receipt at
 * once and is stored under a random id; each query then raises that push's counter until the
 * outcome falls due. Pay Bill payments take a separate path, stored and found by group and
 * reference together.
 */
#include "mpesa_simulator.h"

#include "credentials.h"

#include <QStringList>

namespace service {

namespace {

// Each byte becomes two hex digits, so 12 bytes give 24 characters.
QString randomCode(int bytes) {
  return QString::fromLatin1(credentials::randomBytes(bytes).toHex().toUpper());
}

// The newline keeps the two parts apart: "a" with "bc" and "ab" with "c" would otherwise share a
// key.
QString paybillKey(const QString& groupId, const QString& reference) { return groupId + u'\n' + reference; }

}  // namespace

// Requires the exact number of parts for each kind. "cancel:2" becomes Cancel with onQuery 2 and
// code 1032; "confirm" alone or "pending:1" gives nothing. Case and outer spaces do not matter.
std::optional<MpesaOutcome> MpesaOutcome::parse(const QString& text) {
  const QStringList parts = text.trimmed().split(u':');
  // A query number runs from 1 to 1000.
  const auto count = [&](int i) -> std::optional<int> {
    bool ok = false;
    const int n = parts.value(i).toInt(&ok);
    if (!ok || n < 1 || n > 1000) return std::nullopt;
    return n;
  };
  MpesaOutcome outcome;
  const QString kind = parts.value(0).toLower();
  if (kind == u"pending" && parts.size() == 1) {
    outcome.kind = Kind::Pending;
    return outcome;
  }
  if ((kind == u"confirm" || kind == u"cancel") && parts.size() == 2) {
    const auto n = count(1);
    if (!n) return std::nullopt;
    outcome.kind = kind == u"confirm" ? Kind::Confirm : Kind::Cancel;
    outcome.onQuery = *n;
    outcome.resultCode = kind == u"confirm" ? 0 : 1032;
    return outcome;
  }
  if (kind == u"fail" && parts.size() == 3) {
    const auto n = count(1);
    bool ok = false;
    const int code = parts.value(2).toInt(&ok);
    // A failure may not use 0 or 1032, because those codes stand for confirmed and cancelled.
    if (!n || !ok || code == 0 || code == 1032 || code < 1 || code > 99999) return std::nullopt;
    outcome.kind = Kind::Fail;
    outcome.onQuery = *n;
    outcome.resultCode = code;
    return outcome;
  }
  return std::nullopt;
}

QString MpesaSimulator::push(const QString& groupId, const QString& phone, qint64 amount) {
  const QString id = QStringLiteral("ws_CO_") + randomCode(12);
  Push p;
  p.groupId = groupId;
  p.phone = phone;
  p.amount = amount;
  // The outcome set for the next push wins over the default and is cleared below, so it serves one
  // push only.
  p.outcome = m_next.value_or(m_default);
  p.receipt = QStringLiteral("SIM") + randomCode(4);
  m_next.reset();
  m_pushes.insert(id, p);
  return id;
}

std::optional<MpesaSimulator::Answer> MpesaSimulator::query(const QString& checkoutRequestId, const QString& groupId) {
  const auto it = m_pushes.find(checkoutRequestId);
  // An id that belongs to another group gets the same empty result as an unknown one, and its
  // counter does not move.
  if (it == m_pushes.end() || it->groupId != groupId) return std::nullopt;
  Push& p = *it;
  ++p.queries;
  Answer a;
  // The counter was raised first, so with onQuery 3 the queries 1 and 2 are pending and the third
  // gives the outcome, as does every later one. A pending answer leaves resultCode empty.
  if (p.outcome.kind == MpesaOutcome::Kind::Pending || p.queries < p.outcome.onQuery) {
    a.message = QStringLiteral("The transaction is being processed");
    return a;
  }
  switch (p.outcome.kind) {
    case MpesaOutcome::Kind::Confirm:
      a.verified = true;
      a.resultCode = 0;
      a.message = QStringLiteral("The service request is processed successfully.");
      a.receipt = p.receipt;
      break;
    case MpesaOutcome::Kind::Cancel:
      a.cancelled = true;
      a.resultCode = 1032;
      a.message = QStringLiteral("Request cancelled by user");
      break;
    case MpesaOutcome::Kind::Fail:
      // Both flags stay false for a failure; the result code being set is what tells it from a
      // pending answer.
      a.resultCode = p.outcome.resultCode;
      a.message = p.outcome.resultCode == 1 ? QStringLiteral("The balance is insufficient for the transaction.")
                                            : QStringLiteral("The transaction failed.");
      break;
    case MpesaOutcome::Kind::Pending:
      break;
  }
  return a;
}

void MpesaSimulator::registerPaybill(PaybillPayment payment) {
  if (payment.receipt.isEmpty()) payment.receipt = QStringLiteral("SIM") + randomCode(4);
  // The key must be built before the payment is moved into the map. A second payment with the same
  // group and reference replaces the first.
  const QString key = paybillKey(payment.groupId, payment.reference);
  m_paybill.insert(key, std::move(payment));
}

std::optional<MpesaSimulator::PaybillPayment> MpesaSimulator::paybill(const QString& groupId,
                                                                     const QString& reference) const {
  const auto it = m_paybill.find(paybillKey(groupId, reference));
  if (it == m_paybill.end()) return std::nullopt;
  return *it;
}

}  // namespace service

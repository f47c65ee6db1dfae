// The M-Pesa operations, answered by the simulator in place of the operator. Every call
// names its group in the body and is refused (403) to anyone not a member of it (a push
// also to a member whose role does not sell), and a prompt is only ever answered to the
// group that pushed it. Two control routes script the simulator for tests and demos:
// they take the service key and answer only callers on this machine. A group may push
// only so many prompts a minute (429 past that), since each one rings a customer.
#include "group_records.h"
#include "http_api.h"
#include "mpesa_simulator.h"
#include "routes.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace service {

namespace {

// The payment sheet's rule: 0, 254 or +254, then 7 or 1, then eight digits, once blanks
// and hyphens are gone.
bool validPhone(QString phone) {
  static const QRegularExpression kSeparators(QStringLiteral("[\\s-]"));
  static const QRegularExpression kRule(QStringLiteral("^(?:(?:\\+?254)|0)[17]\\d{8}$"));
  phone.remove(kSeparators);
  return kRule.match(phone).hasMatch();
}

qint64 wholeAmount(const Json& body) {
  const auto it = body.find("amount");
  if (it == body.end() || !it->is_number_integer() || it->get<qint64>() < 1 || it->get<qint64>() > 1'000'000'000)
    throw HttpError(400, QStringLiteral("\"amount\" must be a whole number of 1 or more"));
  return it->get<qint64>();
}

double exactAmount(const Json& body) {
  const auto it = body.find("amount");
  if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0 ||
      it->get<double>() > 1e12)
    throw HttpError(400, QStringLiteral("\"amount\" must be an amount above 0"));
  return it->get<double>();
}

qint64 cents(double amount) { return std::llround(amount * 100.0); }

// The prompts each group pushed in the last minute, on the steady clock.
class PushRateLimit {
 public:
  explicit PushRateLimit(int perMinute) : m_perMinute(perMinute) {}

  // Counts a push for the group; false, counting nothing, when the group has had its
  // share of the last minute.
  bool admit(const QString& groupId) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_lock);
    std::deque<std::chrono::steady_clock::time_point>& times = m_pushes[groupId];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
    if (std::ssize(times) >= m_perMinute) return false;
    times.push_back(now);
    return true;
  }

 private:
  const int m_perMinute;
  std::mutex m_lock;
  std::map<QString, std::deque<std::chrono::steady_clock::time_point>> m_pushes;
};

void requireLocalCaller(const Call& call) {
  if (!call.request().remoteAddress().isLoopback())
    throw HttpError(403, QStringLiteral("The simulator is controlled from this machine only"));
}

}  // namespace

void addMpesaRoutes(Router& router, std::shared_ptr<MpesaSimulator> simulator, int pushesPerMinute) {
  auto rateLimit = std::make_shared<PushRateLimit>(pushesPerMinute);
  router.add(Method::Post, QStringLiteral("/mpesa/stk-push"), Access::Bearer, [simulator, rateLimit](Call& call) {
    const Json body = call.jsonObject();
    const QString groupId = requiredText(body, "groupId", limits::kId);
    // A prompt asks a customer for money on the group's behalf: only those who sell may.
    (void)groups::requirePermission(call, groupId, groups::Permission::Sell);
    const QString phone = requiredText(body, "phone", limits::kName);
    (void)requiredText(body, "reference", limits::kName);
    if (!validPhone(phone)) throw HttpError(400, QStringLiteral("Invalid phone number"));
    const qint64 amount = wholeAmount(body);
    if (!rateLimit->admit(groupId))
      throw HttpError(429, QStringLiteral("Too many payment prompts in the last minute. Please wait and try again."));
    const QString id = simulator->push(groupId, phone, amount);
    return jsonResponse(200, Json{{"merchantRequestId", text(QStringLiteral("MR-") + id.mid(6))},
                                  {"checkoutRequestId", text(id)},
                                  {"message", "Success. Request accepted for processing"}});
  });

  router.add(Method::Post, QStringLiteral("/mpesa/stk-query"), Access::Bearer, [simulator](Call& call) {
    const Json body = call.jsonObject();
    const QString groupId = requiredText(body, "groupId", limits::kId);
    (void)groups::requireMember(call, groupId);
    const QString id = requiredText(body, "checkoutRequestId", limits::kId);
    const auto answer = simulator->query(id, groupId);
    if (!answer) throw HttpError(404, QStringLiteral("No such payment request"));
    Json out{{"verified", answer->verified}, {"cancelled", answer->cancelled}};
    out["resultCode"] = answer->resultCode ? Json(*answer->resultCode) : Json(nullptr);
    out["message"] = text(answer->message);
    if (answer->receipt) out["receipt"] = text(*answer->receipt);
    return jsonResponse(200, out);
  });

  router.add(Method::Post, QStringLiteral("/mpesa/paybill-query"), Access::Bearer, [simulator](Call& call) {
    const Json body = call.jsonObject();
    const QString groupId = requiredText(body, "groupId", limits::kId);
    (void)groups::requireMember(call, groupId);
    const QString reference = requiredText(body, "reference", limits::kName);
    const double amount = exactAmount(body);
    const auto payment = simulator->paybill(groupId, reference);
    if (!payment) return jsonResponse(200, Json{{"verified", false}, {"pending", true}, {"amountMismatch", false}});
    const bool matches = cents(payment->amount) == cents(amount);
    return jsonResponse(200, Json{{"verified", matches},
                                  {"pending", false},
                                  {"amountMismatch", !matches},
                                  {"receipt", text(payment->receipt)},
                                  {"amountPaid", payment->amount},
                                  {"customer", text(payment->customer)}});
  });

  router.add(Method::Post, QStringLiteral("/mpesa/simulator/next-push"), Access::Key, [simulator](Call& call) {
    requireLocalCaller(call);
    const Json body = call.jsonObject();
    const QString outcome = requiredText(body, "outcome", limits::kId);
    const auto parsed = MpesaOutcome::parse(outcome);
    if (!parsed) throw HttpError(400, QStringLiteral("Unknown outcome: ") + outcome);
    simulator->setNextOutcome(*parsed);
    return jsonResponse(200, Json{{"outcome", text(outcome)}});
  });

  router.add(Method::Post, QStringLiteral("/mpesa/simulator/paybill"), Access::Key, [simulator](Call& call) {
    requireLocalCaller(call);
    const Json body = call.jsonObject();
    MpesaSimulator::PaybillPayment payment;
    payment.groupId = requiredText(body, "groupId", limits::kId);
    payment.reference = requiredText(body, "reference", limits::kName);
    payment.amount = exactAmount(body);
    payment.receipt = optionalText(body, "receipt", limits::kId).value_or(QString());
    payment.customer = optionalText(body, "customer", limits::kName).value_or(QStringLiteral("SIMULATED CUSTOMER"));
    simulator->registerPaybill(payment);
    const auto stored = simulator->paybill(payment.groupId, payment.reference);
    return jsonResponse(200, Json{{"registered", true}, {"receipt", text(stored->receipt)}});
  });
}

}  // namespace service

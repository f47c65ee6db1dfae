/*
 * Translates expense and income entries between JSON and the values the app works with. On the way
 * in, fetch() returns a checked answer body, listOf() finds its list and readFacts() turns one
 * element into Facts; on the way out, body() and removal() build what is sent. The snapshot
 * readers restore entries kept on the device and fall back to defaults for missing parts. A
 * missing value is tolerated, while an impossible one raises TypeError or goes through
 * wrongKind().
 */
#include "features/expenses/services/money_entry_wire.h"

#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/clock.h"
#include "core/utils/json_fields.h"
#include "data/models/record_id.h"

#include <cmath>

namespace money_entries {

using jsonfield::present;
using jsonfield::wrongKind;

std::optional<Facts> readFacts(const Json& element, const char* record) {
  // Every key is read first, so a key of the wrong kind fails even a skipped element.
  const auto name = jsonfield::text(element, "name", record);
  const auto id = jsonfield::text(element, "id", record);

  std::optional<qint64> ms;
  if (const Json* t = present(element, "timestamp")) {
    if (!t->is_number()) wrongKind(record, "timestamp", "a number");
    if (t->is_number_unsigned()) {
      // Compared while still unsigned: 2^63 would turn negative as a qint64, pass the later check
      // and be taken for a missing moment.
      if (t->get<quint64>() > quint64(kLatestMs)) wrongKind(record, "timestamp", "a moment in the date range");
      ms = qint64(t->get<quint64>());
    } else if (t->is_number_integer()) {
      ms = t->get<qint64>();
    } else {
      const double d = t->get<double>();
      if (!std::isfinite(d)) wrongKind(record, "timestamp", "a finite number");
      // The range is checked before the cast, because converting a double that does not fit a
      // qint64 is undefined behaviour.
      if (d >= 1 && std::trunc(d) > double(kLatestMs)) wrongKind(record, "timestamp", "a moment in the date range");
      // The fraction is dropped: 1500.9 becomes 1500, and 0.5 becomes 0, which counts as no moment
      // below.
      ms = d < 1 ? 0 : qint64(std::trunc(d));
    }
    if (*ms > kLatestMs) wrongKind(record, "timestamp", "a moment in the date range");
  }

  const double amount = jsonfield::amount(element, "price", record).value_or(0);
  if (!name) return std::nullopt;
  return Facts{.id = id.value_or(newRecordId()),
               .description = *name,
               .amount = amount,
               .date = (!ms || *ms < 1) ? clock_::now() : QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime()};
}

// The result points into `body`, so the body must outlive it. Null means there is no list, which
// differs from an empty one.
const Json* listOf(const Json& body, const char* listKey) {
  if (!body.is_object()) throw TypeError("the answer is not an object");
  const Json* list = present(body, listKey);
  if (list && !list->is_array()) throw TypeError(std::string(listKey) + " is not a list");
  return list;
}

double snapshotAmount(const Json& s) {
  const auto amount = s.find("amount");
  if (amount == s.end() || !amount->is_number()) return 0;
  // A kept entry with an amount the service would never take was damaged on disk.
  if (!jsonfield::isAmount(amount->get<double>())) throw TypeError("a kept entry's amount is out of range");
  return amount->get<double>();
}

// A missing date, or one that is not an integer, becomes the epoch and not the current moment as
// in readFacts().
QDateTime snapshotDate(const Json& s) {
  const auto date = s.find("date");
  const qint64 ms = date != s.end() && date->is_number_integer() ? date->get<qint64>() : 0;
  return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

// Names are matched through paymentMethodName(), so its spelling is the one that counts; an
// unknown name falls back to cash.
PaymentMethod snapshotMethod(const Json& s) {
  const auto method = s.find("paymentMethod");
  if (method == s.end() || !method->is_string()) return PaymentMethod::cash;
  const QString name = json::toQString(*method);
  for (PaymentMethod m : {PaymentMethod::cash, PaymentMethod::bank, PaymentMethod::mobile})
    if (paymentMethodName(m) == name) return m;
  return PaymentMethod::cash;
}

Json body(const QString& id, const QString& description, double amount, const QDateTime& date) {
  Json b = Json::object();
  b["id"] = json::fromQString(id);
  b["name"] = json::fromQString(description);
  b["price"] = amount;  // a double: written with its decimal part (250.0)
  b["timestamp"] = date.toMSecsSinceEpoch();
  return b;
}

QCoro::Task<Json> fetch(ApiService* api, QString path, QString what) {
  QueryMap query;
  query.emplace_back(QStringLiteral("canonical"), QStringLiteral("true"));
  const ApiResponse response = co_await api->get(std::move(path), std::move(query));
  if (response.status != 200) {
    QString error;
    // Parsing without exceptions: a body that is not JSON gives a discarded value, `error` stays
    // empty and the refusal still carries its status and text.
    const Json answer = Json::parse(response.body.toStdString(), nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
      error = json::toQString(answer["error"]);
    throw ApiRefusal(response.status, error, response.text());
  }
  Json answer = json::parse(response.body);
  if (!answer.is_object()) throw TypeError(("the " + what + " answer is not an object").toStdString());
  co_return answer;
}

OutboxRecord removal(const QString& kind, const QString& entryId, const QString& path, const QString& userId,
                     const QString& groupId) {
  OutboxRecord r;
  // Entry "e1" gets the row id "delete:e1", while `local` keeps the plain "e1" to name the entry.
  r.id = QStringLiteral("delete:") + entryId;
  r.kind = kind;
  r.path = path;
  r.body = Json::object();
  r.userId = userId;
  r.groupId = groupId;
  r.local = Json{{"id", entryId.toStdString()}};
  r.method = QStringLiteral("DELETE");
  return r;
}

}  // namespace money_entries

#pragma once
// What expenses and income entries share on the wire. The service keeps four facts of an
// entry: its id, its description ("name"), its amount ("price") and its moment
// ("timestamp", milliseconds since the epoch). Everything else typed into the forms
// (category, notes, payment method) stays on this device.
//
// Reading is strict about kinds: a key present with a value of another kind fails the
// whole answer with TypeError; null counts as absent.
#include "core/services/record_outbox.h"
#include "core/utils/json.h"
#include "data/models/payment_method.h"

#include <QCoroTask>
#include <QList>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <optional>

class ApiService;

namespace money_entries {

struct Facts {
  QString id;
  QString description;
  double amount = 0;
  QDateTime date;
};

// The latest moment the readers accept (100,000,000 days after the epoch); a later one
// makes the whole answer unreadable.
inline constexpr qint64 kLatestMs = 8'640'000'000'000'000;

// The four facts of one element; none when "name" is missing. A missing "id" gets a new
// one; a missing "timestamp", or one below 1, is the moment of reading.
[[nodiscard]] std::optional<Facts> readFacts(const Json& element, const char* record);

// The listed elements under `listKey` of an answer body (absent or null: none); elements
// that are not objects are skipped.
[[nodiscard]] const Json* listOf(const Json& body, const char* listKey);

// The entries of `listKey` that `read` accepts, newest first (equal dates keep their
// order); elements that are not objects are skipped.
template <class Entry, class Read>
[[nodiscard]] QList<Entry> decodeList(const Json& body, const char* listKey, Read read) {
  QList<Entry> entries;
  const Json* list = listOf(body, listKey);
  if (!list) return entries;
  entries.reserve(qsizetype(list->size()));
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    if (auto e = read(element)) entries.append(std::move(*e));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
  return entries;
}

// Parts of the outbox snapshot of an entry ("amount", "date" in milliseconds,
// "paymentMethod" by name), with defaults for what is missing. An amount past the
// service's bounds (jsonfield::isAmount) throws TypeError.
[[nodiscard]] double snapshotAmount(const Json& snapshot);
[[nodiscard]] QDateTime snapshotDate(const Json& snapshot);
[[nodiscard]] PaymentMethod snapshotMethod(const Json& snapshot);

// The create body: "id", "name", "price" (always with a decimal part), "timestamp"
// (whole milliseconds), in this order.
[[nodiscard]] Json body(const QString& id, const QString& description, double amount, const QDateTime& date);

// GET `path` with canonical=true: the whole body of a 200 answer. Throws ApiRefusal for
// any other status, TypeError when the body is not an object, and what the client
// throws for a failed transport.
[[nodiscard]] QCoro::Task<Json> fetch(ApiService* api, QString path, QString what);

// The outbox row that removes an entry: DELETE `path`, keyed apart from the create of
// the same entry (the service would take the same key for the same request only).
[[nodiscard]] OutboxRecord removal(const QString& kind, const QString& entryId, const QString& path,
                                   const QString& userId, const QString& groupId);

}  // namespace money_entries

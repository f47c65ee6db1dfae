/*
 * Reads income from the service's JSON and prepares the outbox rows that create or delete it.
 * Unlike an expense, a fetched entry can carry its own source, which incomeFromMap picks from
 * several fields. The source of an entry made here is not part of the posted body, so it travels
 * in the row's snapshot, from which fromSnapshot restores it.
 */
#include "features/expenses/services/income_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/service_answer.h"
#include "core/utils/json_fields.h"
#include "features/expenses/services/money_entry_wire.h"

#include <algorithm>

namespace {

constexpr const char* kRecord = "income";

}  // namespace

QCoro::Task<Json> IncomeApi::fetchIncome(QString groupId) {
  return money_entries::fetch(m_api, ApiConstants::income(groupId), QStringLiteral("income"));
}

// Must stay a plain function: incomeFeed calls it on a temporary IncomeApi, so a coroutine using
// m_api after a suspension would touch a destroyed object.
QCoro::Task<ApiResponse> IncomeApi::fetchIncomeAnswer(QString groupId, QByteArray etag) const {
  return serviceanswer::listing(m_api, ApiConstants::income(groupId), std::move(etag));
}

std::optional<Income> IncomeApi::incomeFromMap(const Json& element) {
  // The first of these that is there and not null names the source.
  const auto source = jsonfield::text(element, "source", kRecord);
  const auto category = jsonfield::text(element, "category", kRecord);
  const auto sales = jsonfield::flag(element, "isSalesIncome", kRecord);
  auto facts = money_entries::readFacts(element, kRecord);
  if (!facts) return std::nullopt;
  // With a null source, category "Rent" and isSalesIncome true, the result is "Rent", as the flag
  // counts only when both texts are missing. A flag that does count gives "Sales", which
  // isSalesIncome() then recognises by source.
  QString named = QStringLiteral("Other");
  if (source)
    named = *source;
  else if (category)
    named = *category;
  else if (sales)
    named = *sales ? QStringLiteral("Sales") : QStringLiteral("Other");
  return Income{.id = facts->id,
                .source = named,
                .description = facts->description,
                .amount = facts->amount,
                .date = facts->date};
}

// The list's key in the answer is "incomes", although the cache name and the outbox kind use the
// singular.
QList<Income> IncomeApi::decodeIncome(const Json& body) {
  return money_entries::decodeList<Income>(body, "incomes", [](const Json& element) { return incomeFromMap(element); });
}

Json IncomeApi::incomeBody(const Income& e) { return money_entries::body(e.id, e.description, e.amount, e.date); }

// The body is what gets posted, while local is what compose() shows until the row settles. Both
// carry the entry's id, so compose() can drop the service's copy before appending this one.
OutboxRecord IncomeApi::createRecord(const Income& e, const QString& groupId, const QString& userId) {
  OutboxRecord r;
  r.id = e.id;
  r.kind = QLatin1String(kCreateKind);
  r.path = ApiConstants::income(groupId);
  r.body = incomeBody(e);
  r.userId = userId;
  r.groupId = groupId;
  r.local = snapshot(e);
  return r;
}

OutboxRecord IncomeApi::deleteRecord(const QString& incomeId, const QString& groupId, const QString& userId) {
  return money_entries::removal(QLatin1String(kDeleteKind), incomeId, ApiConstants::incomeEntry(groupId, incomeId),
                                userId, groupId);
}

Json IncomeApi::snapshot(const Income& e) {
  return Json{{"id", e.id.toStdString()},
              {"source", e.source.toStdString()},
              {"description", e.description.toStdString()},
              {"amount", e.amount},
              {"date", e.date.toMSecsSinceEpoch()},
              {"notes", e.notes ? Json(e.notes->toStdString()) : Json(nullptr)},
              {"paymentMethod", paymentMethodName(e.paymentMethod).toStdString()}};
}

// Only a missing id rejects the whole snapshot, because compose() matches entries by it; a missing
// source becomes "Other" and a missing description an empty text.
std::optional<Income> IncomeApi::fromSnapshot(const Json& s) {
  try {
    if (!s.is_object()) return std::nullopt;
    const auto id = jsonfield::text(s, "id", kRecord);
    if (!id) return std::nullopt;
    return Income{.id = *id,
                  .source = jsonfield::text(s, "source", kRecord).value_or(QStringLiteral("Other")),
                  .description = jsonfield::text(s, "description", kRecord).value_or(QString()),
                  .amount = money_entries::snapshotAmount(s),
                  .date = money_entries::snapshotDate(s),
                  .notes = jsonfield::text(s, "notes", kRecord),
                  .paymentMethod = money_entries::snapshotMethod(s)};
  } catch (const TypeError&) {
    // A value of the wrong type costs just this entry its place in the list, not the rows after
    // it.
    return std::nullopt;
  }
}

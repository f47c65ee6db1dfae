/*
 * Converts expenses between the service's JSON, the Expense the application uses and the rows of
 * the outbox. Fetched bodies come in through decodeExpenses and expenseFromMap. A new expense
 * leaves through createRecord, which puts the reduced body to post and the full snapshot in one
 * row; fromSnapshot later rebuilds the expense from that snapshot for the list.
 */
#include "features/expenses/services/expenses_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/service_answer.h"
#include "core/utils/json_fields.h"
#include "features/expenses/services/money_entry_wire.h"

#include <algorithm>

namespace {

constexpr const char* kRecord = "expense";

}  // namespace

QCoro::Task<Json> ExpensesApi::fetchExpenses(QString groupId) {
  return money_entries::fetch(m_api, ApiConstants::expenses(groupId), QStringLiteral("expenses"));
}

QCoro::Task<ApiResponse> ExpensesApi::fetchExpensesAnswer(QString groupId, QByteArray etag) const {
  return serviceanswer::listing(m_api, ApiConstants::expenses(groupId), std::move(etag));
}

// Notes and payment method are left at the defaults of Expense, since the facts do not hold them.
// While a create row is shown, compose() replaces this copy with the fuller snapshot of the same
// id.
std::optional<Expense> ExpensesApi::expenseFromMap(const Json& element) {
  auto facts = money_entries::readFacts(element, kRecord);
  if (!facts) return std::nullopt;
  return Expense{.id = facts->id,
                 .category = QStringLiteral("Other"),
                 .description = facts->description,
                 .amount = facts->amount,
                 .date = facts->date};
}

QList<Expense> ExpensesApi::decodeExpenses(const Json& body) {
  return money_entries::decodeList<Expense>(body, "expenses", [](const Json& element) { return expenseFromMap(element); });
}

Json ExpensesApi::expenseBody(const Expense& e) { return money_entries::body(e.id, e.description, e.amount, e.date); }

OutboxRecord ExpensesApi::createRecord(const Expense& e, const QString& groupId, const QString& userId) {
  OutboxRecord r;
  r.id = e.id;
  r.kind = QLatin1String(kCreateKind);
  r.path = ApiConstants::expenses(groupId);
  r.body = expenseBody(e);
  r.userId = userId;
  r.groupId = groupId;
  r.local = snapshot(e);
  return r;
}

// The same arguments must give the same row id: compose() builds this record again just to look up
// whether an expense has a delete of its own.
OutboxRecord ExpensesApi::deleteRecord(const QString& expenseId, const QString& groupId, const QString& userId) {
  return money_entries::removal(QLatin1String(kDeleteKind), expenseId, ApiConstants::expense(groupId, expenseId),
                                userId, groupId);
}

// The date is kept as milliseconds since the epoch, so one second after it is 1000. Missing notes
// are written as null, which fromSnapshot reads back as no notes.
Json ExpensesApi::snapshot(const Expense& e) {
  return Json{{"id", e.id.toStdString()},
              {"category", e.category.toStdString()},
              {"description", e.description.toStdString()},
              {"amount", e.amount},
              {"date", e.date.toMSecsSinceEpoch()},
              {"notes", e.notes ? Json(e.notes->toStdString()) : Json(nullptr)},
              {"paymentMethod", paymentMethodName(e.paymentMethod).toStdString()}};
}

std::optional<Expense> ExpensesApi::fromSnapshot(const Json& s) {
  try {
    if (!s.is_object()) return std::nullopt;
    const auto id = jsonfield::text(s, "id", kRecord);
    if (!id) return std::nullopt;
    return Expense{.id = *id,
                   .category = jsonfield::text(s, "category", kRecord).value_or(QStringLiteral("Other")),
                   .description = jsonfield::text(s, "description", kRecord).value_or(QString()),
                   .amount = money_entries::snapshotAmount(s),
                   .date = money_entries::snapshotDate(s),
                   .notes = jsonfield::text(s, "notes", kRecord),
                   .paymentMethod = money_entries::snapshotMethod(s)};
  } catch (const TypeError&) {
    // Returning none makes compose() skip this one row; an exception let through would end its
    // whole pass over the outbox.
    return std::nullopt;
  }
}

#pragma once
// The expenses resource of the service, and the one place its JSON is read and written.
//
// The service keeps only the four facts of money_entry_wire.h, so an expense read back
// has the category "Other", no notes and the payment method cash. Creates and deletes
// are not sent from here: they are rows of the outbox (the records below), so that none
// is lost to a closed window or an unreachable service, and they arrive in the order
// they were made.
#include "core/services/record_outbox.h"
#include "core/utils/json.h"
#include "data/models/expense.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

class ExpensesApi {
 public:
  // The outbox kinds of a create and of a delete.
  static constexpr auto kCreateKind = "expense";
  static constexpr auto kDeleteKind = "expense-delete";

  explicit ExpensesApi(ApiService* api) : m_api(api) {}

  // GET the group's expenses with canonical=true: the whole body on 200. Throws
  // ApiRefusal for any other status, and what the client throws for a failed transport.
  [[nodiscard]] QCoro::Task<Json> fetchExpenses(QString groupId);
  // The listing as the service sent it, asked with If-None-Match `etag` unless empty.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchExpensesAnswer(QString groupId, QByteArray etag) const;

  // One service element; none when it has no "name".
  [[nodiscard]] static std::optional<Expense> expenseFromMap(const Json& element);
  // The "expenses" of an answer body, newest first (absent or null: none).
  [[nodiscard]] static QList<Expense> decodeExpenses(const Json& body);
  // What an expense is posted as.
  [[nodiscard]] static Json expenseBody(const Expense& expense);

  // The outbox rows of a create and of a delete in a group.
  [[nodiscard]] static OutboxRecord createRecord(const Expense& expense, const QString& groupId,
                                                 const QString& userId);
  [[nodiscard]] static OutboxRecord deleteRecord(const QString& expenseId, const QString& groupId,
                                                 const QString& userId);

  // The expense as this device keeps it in the outbox (every field), and back. A snapshot
  // that does not read is none.
  [[nodiscard]] static Json snapshot(const Expense& expense);
  [[nodiscard]] static std::optional<Expense> fromSnapshot(const Json& snapshot);

 private:
  ApiService* m_api;  // Not owned.
};

#pragma once
// The income resource of the service, and the one place its JSON is read and written.
//
// Like the expenses (expenses_api.h), with the source of an entry read from what the
// service sends ("source", else "category", else "isSalesIncome": Sales or Other) and
// never sent.
#include "core/services/record_outbox.h"
#include "core/utils/json.h"
#include "data/models/income.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

class IncomeApi {
 public:
  static constexpr auto kCreateKind = "income";
  static constexpr auto kDeleteKind = "income-delete";

  explicit IncomeApi(ApiService* api) : m_api(api) {}

  // GET the group's income with canonical=true: the whole body on 200. Throws
  // ApiRefusal for any other status, and what the client throws for a failed transport.
  [[nodiscard]] QCoro::Task<Json> fetchIncome(QString groupId);
  // The listing as the service sent it, asked with If-None-Match `etag` unless empty.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchIncomeAnswer(QString groupId, QByteArray etag) const;

  [[nodiscard]] static std::optional<Income> incomeFromMap(const Json& element);
  // The "incomes" of an answer body, newest first (absent or null: none).
  [[nodiscard]] static QList<Income> decodeIncome(const Json& body);
  [[nodiscard]] static Json incomeBody(const Income& income);

  [[nodiscard]] static OutboxRecord createRecord(const Income& income, const QString& groupId, const QString& userId);
  [[nodiscard]] static OutboxRecord deleteRecord(const QString& incomeId, const QString& groupId,
                                                 const QString& userId);

  [[nodiscard]] static Json snapshot(const Income& income);
  [[nodiscard]] static std::optional<Income> fromSnapshot(const Json& snapshot);

 private:
  ApiService* m_api;  // Not owned.
};

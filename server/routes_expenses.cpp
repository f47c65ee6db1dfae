// The expenses and the income of a group. The service keeps four facts of an entry: the
// id the application chose, its description ("name"), its amount ("price") and its
// moment ("timestamp", milliseconds since the epoch). Income entries also carry the
// service's own "source" (none for what the application posts) and whether the entry is
// sales income, which the demo data uses. Every member reads them (the dashboard and the
// reports show them); adding and removing them takes the right to manage expenses.
//
// Creating and deleting are money writes sent from the application's outbox, so both
// honour Idempotency-Key. Deleting an entry that is not there answers 200 as well: the
// entry is gone either way, and a delete queued behind a create the service refused
// must not turn into a second refusal.
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "idempotency.h"
#include "routes.h"

#include <cmath>

namespace service {

namespace {

// The latest moment a client's date type can hold (100,000,000 days after the epoch).
constexpr double kLatestMs = 8.64e15;

[[noreturn]] void refuse(const QString& message) { throw HttpError(400, message); }

// The two kinds share one table and one set of handlers.
struct Kind {
  const char* code;        // the table's kind column
  const char* listKey;     // the list's key in a listing
  const char* recordKey;   // the record's key in a create answer
  const char* noun;        // for refusals: "An expense", "An income entry"
};

const Kind kExpense{"expense", "expenses", "expense", "An expense"};
const Kind kIncome{"income", "incomes", "income", "An income entry"};

struct NewEntry {
  QString id;
  QString name;
  double price = 0;
  qint64 timestamp = 0;
};

NewEntry readEntry(const Json& body, const Kind& kind) {
  NewEntry e;
  e.id = requiredText(body, "id", limits::kId).trimmed();
  if (e.id.isEmpty()) refuse(QStringLiteral("\"id\" must not be empty"));
  e.name = requiredText(body, "name", limits::kText).trimmed();
  if (e.name.isEmpty()) refuse(QStringLiteral("%1 needs a description").arg(QLatin1String(kind.noun)));
  const auto price = body.find("price");
  if (price == body.end() || !price->is_number() || !std::isfinite(price->get<double>()) ||
      price->get<double>() <= 0 || price->get<double>() > 1e12)
    refuse(QStringLiteral("\"price\" must be an amount greater than 0"));
  e.price = price->get<double>();
  const auto timestamp = body.find("timestamp");
  if (timestamp == body.end() || !timestamp->is_number() || !std::isfinite(timestamp->get<double>()) ||
      timestamp->get<double>() < 0 || timestamp->get<double>() > kLatestMs)
    refuse(QStringLiteral("\"timestamp\" must be milliseconds since the epoch"));
  e.timestamp = timestamp->is_number_integer() ? timestamp->get<qint64>()
                                                : static_cast<qint64>(std::trunc(timestamp->get<double>()));
  return e;
}

Json entryObject(const QSqlQuery& row, const Kind& kind) {
  Json entry{{"id", row.value(0).toString().toStdString()},
             {"name", row.value(1).toString().toStdString()},
             {"price", row.value(2).toDouble()},
             {"timestamp", row.value(3).toLongLong()}};
  if (&kind == &kIncome) {
    entry["source"] = textOrNull(row.value(4));
    entry["isSalesIncome"] = row.value(5).toBool();
  }
  return entry;
}

const char* const kSelect = "SELECT id, name, price, timestamp, source, is_sales_income FROM money_entries ";

QHttpServerResponse list(Call& call, const Kind& kind) {
  const auto caller = groups::requireMember(call, call.arg(0));
  if (auto unchanged = unchangedListing(call, caller.groupId)) return *unchanged;
  QSqlQuery rows = call.context().db->exec(
      QLatin1String(kSelect) + QStringLiteral("WHERE group_id = ? AND kind = ? ORDER BY timestamp DESC, rowid DESC"),
      {caller.groupId, QLatin1String(kind.code)});
  Json entries = Json::array();
  while (rows.next()) entries.push_back(entryObject(rows, kind));
  return listResponse(call, Json{{kind.listKey, entries}});
}

QHttpServerResponse create(Call& call, const Kind& kind) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::ManageExpenses);
  const NewEntry entry = readEntry(call.jsonObject(), kind);
  return idempotency::once(call, caller.groupId, [&] {
    Database& db = *call.context().db;
    if (db.scalar(QStringLiteral("SELECT 1 FROM money_entries WHERE group_id = ? AND kind = ? AND id = ?"),
                  {caller.groupId, QLatin1String(kind.code), entry.id})
            .isValid())
      throw HttpError(409, QStringLiteral("%1 with this id already exists").arg(QLatin1String(kind.noun)));
    db.exec(QStringLiteral("INSERT INTO money_entries (group_id, kind, id, name, price, timestamp, source, "
                           "is_sales_income, recorded_by) VALUES (?, ?, ?, ?, ?, ?, NULL, 0, ?)"),
            {caller.groupId, QLatin1String(kind.code), entry.id, entry.name, entry.price, entry.timestamp,
             caller.userId});
    QSqlQuery row = db.exec(QLatin1String(kSelect) + QStringLiteral("WHERE group_id = ? AND kind = ? AND id = ?"),
                            {caller.groupId, QLatin1String(kind.code), entry.id});
    row.next();
    return idempotency::Answer{201, Json{{kind.recordKey, entryObject(row, kind)}}};
  });
}

QHttpServerResponse remove(Call& call, const Kind& kind) {
  const auto caller = groups::requirePermission(call, call.arg(0), groups::Permission::ManageExpenses);
  return idempotency::once(call, caller.groupId, [&] {
    const QSqlQuery gone = call.context().db->exec(
        QStringLiteral("DELETE FROM money_entries WHERE group_id = ? AND kind = ? AND id = ?"),
        {caller.groupId, QLatin1String(kind.code), call.arg(1)});
    return idempotency::Answer{200, Json{{"deleted", gone.numRowsAffected() > 0}}};
  });
}

}  // namespace

void addExpenseRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/expenses"), Access::Bearer,
             [](Call& call) { return list(call, kExpense); });
  router.add(Method::Post, QStringLiteral("/groups/<arg>/expenses"), Access::Bearer,
             [](Call& call) { return create(call, kExpense); });
  router.add(Method::Delete, QStringLiteral("/groups/<arg>/expenses/<arg>"), Access::Bearer,
             [](Call& call) { return remove(call, kExpense); });
  router.add(Method::Get, QStringLiteral("/groups/<arg>/income"), Access::Bearer,
             [](Call& call) { return list(call, kIncome); });
  router.add(Method::Post, QStringLiteral("/groups/<arg>/income"), Access::Bearer,
             [](Call& call) { return create(call, kIncome); });
  router.add(Method::Delete, QStringLiteral("/groups/<arg>/income/<arg>"), Access::Bearer,
             [](Call& call) { return remove(call, kIncome); });
}

}  // namespace service

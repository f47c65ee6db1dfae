#pragma once
// --seed-demo: a month of the demo shop's expenses and income, dated back from `now`.
#include <QString>

namespace service {

class Database;

void seedDemoMoney(Database& db, const QString& groupId, const QString& recordedBy, qint64 now);

}  // namespace service

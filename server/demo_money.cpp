/*
 * Turns two fixed tables, one of expenses and one of income, into rows of money_entries for one
 * group. A table row holds an age instead of a date, so the entries look recent whenever the
 * seeding runs. Each call adds the whole set again under fresh ids, so the caller decides when it
 * runs and groups the writes.
 */
#include "demo_money.h"

#include "database.h"

#include <QUuid>

namespace service {

namespace {

struct DemoEntry {
  int daysAgo;
  int hour;          // of that day, counted back from `now`'s time of day
  const char* name;
  double price;
  const char* source;  // income only; null: none
  // True on the weekly sales rows alone; those have no source, while every other income row names
  // one.
  bool salesIncome;
};

// Both constants are 64-bit so that the age is too: 29 days is 2,505,600,000 ms, more than a
// 32-bit int holds.
constexpr qint64 kHourMs = 3600LL * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

const DemoEntry kExpenses[] = {
    {29, 2, "Shop rent for the month", 25000, nullptr, false},
    {28, 3, "Electricity tokens", 3200, nullptr, false},
    {26, 1, "Boda boda delivery to Kawangware", 350, nullptr, false},
    {24, 4, "Carrier bags and receipt rolls", 1850, nullptr, false},
    {21, 2, "Water bill", 850, nullptr, false},
    {19, 5, "Fridge repair", 4500, nullptr, false},
    {17, 1, "Matatu fare to the wholesaler", 400, nullptr, false},
    {14, 3, "Shop assistant wages, first half", 9000, nullptr, false},
    {12, 2, "Posters for the weekend offer", 1200, nullptr, false},
    {9, 4, "Cleaning supplies", 780, nullptr, false},
    {6, 1, "Boda boda delivery to Kangemi", 300, nullptr, false},
    {3, 2, "Internet bundle", 1000, nullptr, false},
    {1, 3, "Shop assistant wages, second half", 9000, nullptr, false},
};

const DemoEntry kIncome[] = {
    {28, 1, "Sales for the week", 38500, nullptr, true},
    {25, 2, "M-Pesa agent commission", 2150, "Commission", false},
    {21, 1, "Sales for the week", 41200, nullptr, true},
    {18, 3, "Delivery service for a neighbour shop", 1500, "Services", false},
    {14, 1, "Sales for the week", 39750, nullptr, true},
    {11, 2, "Refund from the supplier for spoilt milk", 960, "Refund", false},
    {7, 1, "Sales for the week", 44300, nullptr, true},
    {4, 2, "Interest on the savings account", 420, "Interest", false},
    {2, 3, "Phone charging service", 600, "Services", false},
};

void insert(Database& db, const QString& groupId, const QString& kind, const DemoEntry& e, const QString& by,
            qint64 now) {
  // The values follow the column order. Days and hours both count back: {29, 2} lands 29 * 24 + 2
  // = 698 hours before `now`. A null source is bound as SQL NULL, not as empty text.
  db.exec(QStringLiteral("INSERT INTO money_entries (group_id, kind, id, name, price, timestamp, source, "
                         "is_sales_income, recorded_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {groupId, kind, QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromUtf8(e.name), e.price,
           now - e.daysAgo * kDayMs - e.hour * kHourMs, e.source ? QVariant(QString::fromUtf8(e.source)) : QVariant(),
           e.salesIncome ? 1 : 0, by});
}

}  // namespace

void seedDemoMoney(Database& db, const QString& groupId, const QString& recordedBy, qint64 now) {
  for (const DemoEntry& e : kExpenses) insert(db, groupId, QStringLiteral("expense"), e, recordedBy, now);
  for (const DemoEntry& e : kIncome) insert(db, groupId, QStringLiteral("income"), e, recordedBy, now);
}

}  // namespace service

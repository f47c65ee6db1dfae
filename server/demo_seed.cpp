/*
 * Creates the demo logins, a shop and a savings group, and returns each login with the roles it
 * holds. The password hashes are started on threads of their own, then one transaction writes the
 * users, the groups with their members, and the shop's records. The keys in kPeople tie this
 * together: seats name a person by key, and two maps lead from the key to the user id and to the
 * roles. The demo user's email marks the work as done, so a second run changes nothing.
 */
#include "demo_seed.h"

#include "credentials.h"
#include "demo_catalogue.h"
#include "database.h"
#include "demo_money.h"
#include "group_records.h"
#include "sale_records.h"
#include "user_records.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSqlQuery>
#include <QUuid>

#include <future>
#include <vector>

namespace service {

namespace {

// `key` is used only inside this file and must match the text in the seats exactly: a key that is
// not in the map would give an empty user id. `phone` leaves out the country code, which the
// profile stores separately.
struct Person {
  const char* key;
  const char* email;
  const char* name;
  const char* phone;
  const char* gender;
};

// The order matters: it pairs each person with a hash, sets the account numbers and orders the
// returned list.
const Person kPeople[] = {
    {"demo", kDemoEmail, "Demo Owner", "712000001", "Female"},
    {"owner", "owner@varnok.test", "Grace Wanjiru", "712000002", "Female"},
    {"sale", "sale@varnok.test", "Peter Otieno", "712000003", "Male"},
    {"stock", "stock@varnok.test", "Mary Akinyi", "712000004", "Female"},
    {"expenses", "expenses@varnok.test", "John Kamau", "712000005", "Male"},
    {"products", "products@varnok.test", "Faith Chebet", "712000006", "Female"},
    {"editgroup", "editgroup@varnok.test", "Samuel Mutua", "712000007", "Male"},
    {"norole", "norole@varnok.test", "Lucy Njoki", "712000008", "Female"},
    {"chair", "chair@varnok.test", "Esther Wambui", "712000009", "Female"},
};

struct Seat {
  const char* person;
  const char* role;
};

// seedScale() looks the shop up by this same text, so a new name has to be changed there too.
const QString kShop = QStringLiteral("Mama Njeri Shop");
const QString kSavings = QStringLiteral("Umoja Savings Group");

// Members besides each group's admin, who holds "OWNER".
const Seat kShopSeats[] = {{"owner", "OWNER"},          {"sale", "Sale"},         {"stock", "Stock"},
                           {"expenses", "Expenses"},    {"products", "Products Manager"},
                           {"editgroup", "Edit Group"}, {"norole", "No Role"}};
// The demo login is an ordinary member here and the admin of the shop, so one login shows both
// sides.
const Seat kSavingsSeats[] = {{"demo", "Sale"}, {"owner", "Expenses"}};

struct DemoCustomer {
  const char* name;
  const char* phone;
  const char* email;
  double creditLimit;
  double balance;
};

// One customer over the limit (Brian), one who owes nothing (Catherine).
const DemoCustomer kCustomers[] = {
    {"Alice Wambui", "0712345678", "alice.wambui@example.com", 5000, 1200},
    {"Brian Ochieng", "0723456789", nullptr, 2000, 2750},
    {"Catherine Njeri", "0734567890", "catherine@example.com", 3000, 0},
    {"Daniel Kiprop", "0745678901", nullptr, 10000, 4300.5},
    {"Kamau Hardware Ltd", "0756789012", "accounts@kamauhardware.example", 20000, 8600},
};

// These opening balances are written directly, with no sale behind them. seedSales() picks its
// debtors by balance, so it has to run after this.
void seedCustomers(Database& db, const QString& groupId, qint64 now) {
  for (const DemoCustomer& c : kCustomers) {
    db.exec(QStringLiteral("INSERT INTO customers (id, group_id, name, phone, email, address, balance, credit_limit, "
                           "notes, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
            {QUuid::createUuid().toString(QUuid::WithoutBraces), groupId, QString::fromUtf8(c.name),
             QString::fromLatin1(c.phone), c.email ? QVariant(QString::fromLatin1(c.email)) : QVariant(),
             QStringLiteral("Nairobi"), c.balance, c.creditLimit, QVariant(), now});
  }
}

// Two weeks of sales over the shop's shelves: a few a day, some on credit to the
// customers who owe (never to the one who owes nothing). Recorded as the till records
// them, so stock and balances follow.
void seedSales(Database& db, const QString& groupId, const QString& cashierId, qint64 now) {
  // The fixed order by name lets the same draws pick the same products as long as the catalogue is
  // unchanged.
  QSqlQuery rows = db.exec(QStringLiteral("SELECT id, name, unit_price, buying_price FROM products "
                                          "WHERE group_id = ? AND is_active = 1 ORDER BY name"),
                           {groupId});
  QList<sales::NewLine> shelf;
  while (rows.next())
    shelf.append({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toDouble(),
                  rows.value(3).toDouble(), 1});
  // With no products the draw below would divide by zero, so the shop is left without sales.
  if (shelf.isEmpty()) return;
  // Read once before any sale, so credit sales made below do not change who can be picked.
  QSqlQuery owing = db.exec(QStringLiteral("SELECT id, name FROM customers WHERE group_id = ? AND balance > 0 "
                                           "ORDER BY name"),
                            {groupId});
  QList<QPair<QString, QString>> debtors;
  while (owing.next()) debtors.append({owing.value(0).toString(), owing.value(1).toString()});

  constexpr qint64 kDay = 24LL * 3600 * 1000;
  quint32 seed = 7;
  // The fixed start value repeats the same sequence on each run. The first step gives 1025555898,
  // shifted 4006077, so next(5) is 2 and the oldest day gets 3 + 2 = 5 sales.
  const auto next = [&seed](quint32 bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  for (int day = 14; day >= 1; --day) {
    const int count = 3 + int(next(5));
    for (int n = 0; n < count; ++n) {
      sales::NewSale sale;
      const int lines = 1 + int(next(3));
      for (int l = 0; l < lines; ++l) {
        // A copy, so setting the quantity to 1 or 2 leaves the shelf entry as it was.
        sales::NewLine line = shelf.at(int(next(quint32(shelf.size()))));
        line.quantity = 1 + qint64(next(2));
        sale.lines.append(line);
      }
      // The empty check comes first because the pick below divides by the number of debtors. About
      // one sale in five is on credit.
      const bool credit = !debtors.isEmpty() && next(5) == 0;
      sale.isCredit = credit;
      if (credit) {
        const auto& who = debtors.at(int(next(quint32(debtors.size()))));
        sale.customerId = who.first;
        sale.personName = who.second;
      } else {
        sale.customerId = QStringLiteral("walk-in");
        sale.personName = QStringLiteral("Walk-in Customer");
      }
      // Hours are added to `now`'s own time of day, `day` days back. The latest case, day 1 with n
      // = 6 and 49 minutes, is still 9 h 11 min before `now`. Since the minutes stay under an
      // hour, sales are recorded in order of time.
      const qint64 at = now - day * kDay + (8 + n) * 3600LL * 1000 + qint64(next(50)) * 60'000;
      (void)sales::record(db, groupId, cashierId, sale, at);
    }
  }
}

}  // namespace

QList<DemoLogin> seedDemo(Database& db, const QString& password) {
  if (db.scalar(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {QString::fromLatin1(kDemoEmail)}).isValid())
    return {};

  // Each hash costs a tenth of a second or more; work on them side by side.
  std::vector<std::future<QString>> hashes;
  // The password is captured by value, so each thread has its own copy. Hash i belongs to person
  // i. If something throws later, destroying the futures still waits for their threads.
  for (size_t i = 0; i < std::size(kPeople); ++i)
    hashes.push_back(std::async(std::launch::async, [password] { return credentials::hashPassword(password); }));

  QHash<QString, QString> ids;
  QHash<QString, QStringList> roles;
  db.transaction([&] {
    int n = 0;
    for (const Person& person : kPeople) {
      // get() waits for this person's hash and rethrows an error from its thread; it can be called
      // only once per future.
      users::NewUser user{QString::fromLatin1(person.email), QString::fromUtf8(person.name),
                          hashes[size_t(n)].get(), Json::object()};
      user.profile["phoneNum"] = person.phone;
      user.profile["countryCode"] = "+254";
      user.profile["gender"] = person.gender;
      // Numbers run from VNK-100001 for the first person to VNK-100009 for the ninth.
      user.profile["accountNumber"] = QStringLiteral("VNK-%1").arg(100001 + n).toStdString();
      ids.insert(QLatin1String(person.key), users::create(db, user));
      ++n;
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // create() seats the admin itself, so "demo" is missing from kShopSeats and its role text is
    // added by hand.
    const QString shop = groups::create(db, {kShop, ids.value("demo"), true, true,
                                             QStringLiteral("Welcome to Mama Njeri Shop!"), now});
    roles["demo"] << QStringLiteral("OWNER (admin) in ") + kShop;
    for (const Seat& seat : kShopSeats) {
      groups::addMember(db, shop, ids.value(QLatin1String(seat.person)), QLatin1String(seat.role));
      roles[QLatin1String(seat.person)] << QLatin1String(seat.role) + QStringLiteral(" in ") + kShop;
    }
    // The sales read the products and the customers who owe, so both must be in place first.
    seedDemoCatalogue(db, shop, now);
    seedCustomers(db, shop, now);
    seedSales(db, shop, ids.value("sale"), now);
    seedDemoMoney(db, shop, ids.value("demo"), now);

    // Dated one hour earlier, so groupIdsOf() lists the shop before it.
    const QString savings = groups::create(db, {kSavings, ids.value("chair"), false, true,
                                                QStringLiteral("Next meeting on Saturday at 10 am."),
                                                now - 3600 * 1000});
    roles["chair"] << QStringLiteral("OWNER (admin) in ") + kSavings;
    for (const Seat& seat : kSavingsSeats) {
      groups::addMember(db, savings, ids.value(QLatin1String(seat.person)), QLatin1String(seat.role));
      roles[QLatin1String(seat.person)] << QLatin1String(seat.role) + QStringLiteral(" in ") + kSavings;
    }
  });

  // Someone in two groups gets both roles in one text, joined by "; ".
  QList<DemoLogin> logins;
  for (const Person& person : kPeople)
    logins << DemoLogin{QString::fromLatin1(person.email), QString::fromUtf8(person.name),
                        roles.value(QLatin1String(person.key)).join(QStringLiteral("; "))};
  return logins;
}

}  // namespace service

// The service's dashboard summary over HTTP: its shape, its figures against the group's
// own lists, a posted sale moving today's figures by its total with tax (an older line
// by its price times quantity), and who may read it.
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

namespace {

QString asText(const Json& value) { return QString::fromStdString(value.dump()); }

// Names come out in the object's own iteration order, and the callers compare them as text. An
// extra, missing or moved key therefore fails the check.
Json keys(const Json& object) {
  Json names = Json::array();
  for (const auto& [key, value] : object.items()) names.push_back(key);
  return names;
}

// Sums of doubles drift in their last digits: 0.1 + 0.2 gives 0.30000000000000004, and this brings
// it back to 0.3. Expected totals are rounded here before they are compared with the service's.
double cents(double v) { return std::round(v * 100) / 100; }

// A cash sale of milk at 60, with the sale's own figures when given.
Json milkSale(qint64 quantity, const Json& figures = Json::object()) {
  Json body{{"items", Json::array({Json{{"productId", "p-milk"},
                                        {"productName", "Milk"},
                                        {"unitPrice", 60.0},
                                        {"costPrice", 45.0},
                                        {"quantity", quantity}}})},
            {"isCredit", false},
            {"customerId", "walk-in"},
            {"personName", "Walk-in Customer"}};
  // The given figures become top-level keys beside "items". With the default empty object the body
  // carries no subtotal, tax or total at all.
  body.update(figures);
  return body;
}

}  // namespace

class DashboardRouteTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The service is started once and shared, and earlier tests leave their sales in it. The tests
  // below therefore compare with a summary read beforehand or with the group's lists, not with
  // fixed figures.
  void initTestCase() {
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_token = m_client->token(ServiceFixture::demoEmail());
    m_shop = m_client->shopId(m_token);
    QVERIFY(!m_shop.isEmpty());
  }

  void everyKeyIsThereWithTheKindTheClientReads() {
    // summary() gives an empty object when the request fails, so the comparison of keys right
    // below reports that case before any field is read.
    const Json d = summary();
    QCOMPARE(asText(keys(d)),
             asText(Json::array({"today", "week", "month", "outstandingCredit", "lowStockAlerts", "topProducts"})));
    for (const char* period : {"today", "week", "month"}) {
      QCOMPARE(asText(keys(d[period])), asText(Json::array({"total", "count"})));
      QVERIFY(d[period]["total"].is_number());
      QVERIFY(d[period]["count"].is_number_integer());
    }
    QVERIFY(d["outstandingCredit"].is_number());
    QVERIFY(d["lowStockAlerts"].is_array());
    for (const Json& a : d["lowStockAlerts"]) {
      QCOMPARE(asText(keys(a)),
               asText(Json::array({"id", "name", "available_stock", "reorder_level", "measuring_unit"})));
      QVERIFY(a["id"].is_string() && a["name"].is_string() && a["measuring_unit"].is_string());
      QVERIFY(a["available_stock"].is_number_integer() && a["reorder_level"].is_number_integer());
    }
    QVERIFY(d["topProducts"].is_array());
    QVERIFY(d["topProducts"].size() <= 5);
    for (const Json& p : d["topProducts"]) {
      QCOMPARE(asText(keys(p)), asText(Json::array({"id", "name", "quantity", "revenue"})));
      QVERIFY(p["id"].is_string() && p["name"].is_string());
      QVERIFY(p["quantity"].is_number_integer() && p["revenue"].is_number());
    }
  }

  // The periods are calendar ones in the service's local time: today from midnight, the
  // week from Monday, the month from its first; each up to the start of the next.
  void theFiguresAreTheGroupsOwnSalesCustomersAndProducts() {
    // The date is noted before the two requests and compared after them. If midnight passes in
    // between, the summary and the sales list may belong to different days, and the test is
    // skipped instead of failing.
    const QDate day = QDate::currentDate();
    const Json d = summary();
    const Json sales = list(QStringLiteral("/sales?canonical=true"), "sales");
    if (QDate::currentDate() != day) QSKIP("the day changed while the figures were read");
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. A Wednesday (3) goes back 2 days and a
    // Sunday goes back 6, while a Monday stays where it is.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    const QDate first(day.year(), day.month(), 1);
    struct Period {
      const char* key;
      QDate from;
      QDate to;
    };
    for (const Period& p : {Period{"today", day, day.addDays(1)}, Period{"week", monday, monday.addDays(7)},
                            Period{"month", first, first.addMonths(1)}}) {
      // startOfDay() uses this process's local time zone, so the bounds match the service's only
      // if both run in the same zone. It also copes with days that are not 24 hours long.
      const qint64 from = p.from.startOfDay().toMSecsSinceEpoch();
      const qint64 to = p.to.startOfDay().toMSecsSinceEpoch();
      double total = 0;
      qint64 count = 0;
      for (const Json& s : sales) {
        const qint64 at = s["date"].get<qint64>();
        // The start belongs to the period and the end does not, so a sale at midnight exactly
        // counts for the new day alone.
        if (at < from || at >= to) continue;
        total += s["amountDue"].get<double>();
        ++count;
      }
      QCOMPARE(d[p.key]["count"].get<qint64>(), count);
      // The amounts are added unrounded and rounded once at the end; rounding each sale first
      // could shift the total by a cent.
      QCOMPARE(d[p.key]["total"].get<double>(), cents(total));
    }

    // A negative balance counts as 0 and does not reduce what others owe: balances of 100 and -20
    // give 100, not 80.
    double owed = 0;
    for (const Json& c : list(QStringLiteral("/customers?canonical=true"), "customers"))
      owed += std::max(0.0, c["balance"].get<double>());
    QCOMPARE(d["outstandingCredit"].get<double>(), cents(owed));

    // Stock equal to the reorder level already counts as low. The summary lists at most 50 such
    // products, so 60 low ones are expected to show as 50.
    int low = 0;
    for (const Json& p : list(QStringLiteral("/products?canonical=true"), "products"))
      if (p["available_stock"].get<qint64>() <= p["reorder_level"].get<qint64>()) ++low;
    QCOMPARE(int(d["lowStockAlerts"].size()), std::min(low, 50));
    // Starting from the smallest possible value lets the first alert pass whatever its stock, even
    // below zero.
    qint64 previous = std::numeric_limits<qint64>::min();
    for (const Json& a : d["lowStockAlerts"]) {
      QVERIFY(a["available_stock"].get<qint64>() <= a["reorder_level"].get<qint64>());
      QVERIFY(a["available_stock"].get<qint64>() >= previous);  // lowest stock first
      previous = a["available_stock"].get<qint64>();
    }
  }

  // Three packs at 60 are one sale of 180, so each period's count rises by 1, not by 3. The
  // comparison with the earlier summary holds only while both were read on the same day, hence the
  // skip.
  void aSaleMadeNowMovesTodayWeekAndMonth() {
    const QDate day = QDate::currentDate();
    const Json before = summary();
    QCOMPARE(m_client->send("POST", path(QStringLiteral("/sales")), milkSale(3), m_token).status, 201);
    const Json after = summary();
    if (QDate::currentDate() != day) QSKIP("the day changed during the test");
    for (const char* period : {"today", "week", "month"}) {
      QCOMPARE(after[period]["count"].get<qint64>(), before[period]["count"].get<qint64>() + 1);
      QCOMPARE(after[period]["total"].get<double>(), cents(before[period]["total"].get<double>() + 180));
    }
    bool milkListed = false;
    for (const Json& p : after["topProducts"]) milkListed |= p["name"] == "Milk";
    // Five other products may outrank milk, so its absence is accepted when the list is already
    // full.
    QVERIFY(milkListed || after["topProducts"].size() == 5);
  }

  // A sale counts what it came to with its tax, as the till charged it and the sales list
  // hands it out; a line recorded before tills sent totals keeps no share of one and
  // counts its price times its quantity.
  void aSaleCountsItsTotalWithTaxAndAnOlderLineItsPriceTimesQuantity() {
    const QDate day = QDate::currentDate();
    const Json before = summary();
    // 60 plus 9.6 tax comes to 69.6. The same line is later stripped of its amount and must then
    // count 60, so the two summaries differ by exactly the tax.
    const Json taxedBody = milkSale(1, Json{{"subtotal", 60.0}, {"taxAmount", 9.6}, {"total", 69.6}});
    const auto posted = m_client->send("POST", path(QStringLiteral("/sales")), taxedBody, m_token);
    QCOMPARE(posted.status, 201);
    const QString line = json::toQString(posted.json["sales"][0]["id"]);
    const Json taxed = summary();

    // The service is stopped before the test writes to its database file, so the two do not have
    // it open at the same time.
    m_service->stop();
    {
      // The connection has its own name and lives inside this block. Both the database object and
      // the query must be gone before removeDatabase() is called, or Qt warns that the connection
      // is still in use.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older-line"));
      db.setDatabaseName(m_service->databasePath());
      QVERIFY(db.open());
      QSqlQuery q(db);
      q.prepare(QStringLiteral("UPDATE sales SET amount_due = NULL WHERE id = ?"));
      q.addBindValue(line);
      QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
      // An UPDATE that matches no row is not an SQL error, so exec() alone would not show that the
      // id was wrong.
      QCOMPARE(q.numRowsAffected(), 1);
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older-line"));
    // The summary after the restart is read with the same client and the same token as before it.
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    const Json older = summary();
    if (QDate::currentDate() != day) QSKIP("the day changed during the test");
    for (const char* period : {"today", "week", "month"}) {
      QCOMPARE(taxed[period]["total"].get<double>(), cents(before[period]["total"].get<double>() + 69.6));
      QCOMPARE(older[period]["total"].get<double>(), cents(before[period]["total"].get<double>() + 60));
    }
  }

  // A valid token from outside the group gets 403, while a request with no token gets 401.
  void onlyMembersWithATokenReadIt() {
    const QString outsider = m_client->token(ServiceFixture::savingsAdminEmail());
    QCOMPARE(m_client->send("GET", path(QStringLiteral("/dashboard")), nullptr, outsider).status, 403);
    QCOMPARE(m_client->send("GET", path(QStringLiteral("/dashboard"))).status, 401);
    // Every member reads it, whatever the role.
    const QString noRole = m_client->token(ServiceFixture::memberEmail(QStringLiteral("No Role")));
    QCOMPARE(m_client->send("GET", path(QStringLiteral("/dashboard")), nullptr, noRole).status, 200);
  }

 private:
  // The rest must begin with a slash and may carry a query, as in "/sales?canonical=true".
  [[nodiscard]] QString path(const QString& rest) const { return QStringLiteral("/groups/") + m_shop + rest; }

  Json summary() {
    const auto answer = m_client->send("GET", path(QStringLiteral("/dashboard")), nullptr, m_token);
    if (answer.status != 200) return Json::object();
    return answer.json["dashboard"];
  }

  // Returns the list by value, so a range-for can loop directly over the call's result. The status
  // is not looked at here.
  Json list(const QString& rest, const char* key) {
    return m_client->send("GET", path(rest), nullptr, m_token).json[key];
  }

  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_token;
  QString m_shop;
};

VARNOK_TEST_MAIN(DashboardRouteTest)
#include "dashboard_route_test.moc"

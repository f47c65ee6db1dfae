// Every reader of money and of counts of units, against figures no service could have
// sent: each such record is refused as malformed (the answer fails, or a kept row is no
// row), where a plain figure of the same key is read. Keys that may be below 0 take -5.
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/mpesa_service.h"
#include "data/models/chat_message.h"
#include "data/models/group_account.h"
#include "features/customers/services/customer_payments_api.h"
#include "features/customers/services/customers_api.h"
#include "features/dashboard/providers/dashboard_data.h"
#include "features/expenses/services/expenses_api.h"
#include "features/expenses/services/income_api.h"
#include "features/products/services/products_api.h"
#include "features/reports/services/group_reports_api.h"
#include "features/sales/services/sales_api.h"
#include "support/test_main.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// One figure of one record: `refuses` reads a record holding `value` there and tells
// whether the reader refused it.
struct Figure {
  const char* name;
  bool mayBeNegative;
  std::function<bool(const Json& value)> refuses;
};

bool throwsTypeError(const std::function<void()>& read) {
  try {
    read();
  } catch (const TypeError&) {
    return true;
  }
  return false;
}

Json with(Json record, const char* key, const Json& value) {
  record[key] = value;
  return record;
}

const Json kSale{{"id", "s1"}, {"product_id", "p"}, {"name", "Tea"}};
const Json kCustomer{{"id", "c1"}, {"name", "Ann"}};
const Json kProduct{{"id", "p1"}, {"name", "Tea"}};
const Json kReportLine{{"id", "r1"}, {"name", "Tea"}};
const Json kStockLine{{"id", "l1"}, {"name", "Tea"}, {"measuring_unit", "pcs"}};
const Json kEntry{{"id", "e1"}, {"name", "Rent"}};
const Json kMessage{{"id", "m1"}, {"message", "hi"}};

Figure sale(const char* key) {
  return {key, false, [key](const Json& v) {
            return throwsTypeError([&] { (void)SalesApi::decodeSales(Json{{"sales", {with(kSale, key, v)}}}); });
          }};
}
Figure keptSale(const char* key) {
  return {key, false, [](const Json& v) { return !SalesApi::fromSnapshot(Json{{"id", "s1"}, {"total", v}}); }};
}
Figure customer(const char* key) {
  return {key, false, [key](const Json& v) {
            return throwsTypeError(
                [&] { (void)CustomersApi::decodeCustomers(Json{{"customers", {with(kCustomer, key, v)}}}); });
          }};
}
Figure keptPayment() {
  return {"amount", false, [](const Json& v) {
            return !customerpayments::fromSnapshot(Json{{"id", "p1"}, {"customerId", "c1"}, {"amount", v}, {"date", 0}});
          }};
}
// A figure of the dashboard summary, `place` making the payload that holds it.
Figure dashboard(const char* name, std::function<Json(const Json&)> place) {
  return {name, false, [place = std::move(place)](const Json& v) {
            return throwsTypeError([&] { (void)DashboardData::fromJson(place(v)); });
          }};
}
Figure reportLine(const char* key) {
  return {key, false, [key](const Json& v) {
            return throwsTypeError(
                [&] { (void)GroupReportsApi::decodeSalesReport(Json{{"sales", {with(kReportLine, key, v)}}}); });
          }};
}
Figure stockLine(const char* key) {
  return {key, false, [key](const Json& v) {
            return throwsTypeError([&] {
              (void)GroupReportsApi::decodeStockReport(
                  Json{{"stockIn", {with(kStockLine, key, v)}}, {"stockOut", Json::array()}});
            });
          }};
}
Figure message(const char* key, bool mayBeNegative) {
  return {key, mayBeNegative,
          [key](const Json& v) { return throwsTypeError([&] { (void)ChatMessage::fromJson(with(kMessage, key, v)); }); }};
}
Figure loan(const char* key) {
  return {key, false, [key](const Json& v) {
            return throwsTypeError([&] {
              (void)ChatMessage::fromJson(with(kMessage, "loanRequestModel", Json{{key, v}, {"status", "pending"}}));
            });
          }};
}
Figure product(const char* key, bool mayBeNegative = false) {
  return {key, mayBeNegative, [key](const Json& v) {
            return throwsTypeError(
                [&] { (void)ProductsApi::readProducts(Json{{"products", {with(kProduct, key, v)}}}); });
          }};
}

struct Reader {
  const char* name;
  std::vector<Figure> figures;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all{
      {"sale", {sale("unit_price"), sale("buying_price"), sale("amountDue"), sale("amountPaid"), sale("quantity")}},
      {"kept sale", {keptSale("total")}},
      {"customer", {customer("balance"), customer("totalDebt"), customer("creditLimit")}},
      {"kept customer payment", {keptPayment()}},
      {"dashboard",
       {dashboard("today.total", [](const Json& v) { return Json{{"today", {{"total", v}}}}; }),
        dashboard("month.total", [](const Json& v) { return Json{{"month", {{"total", v}}}}; }),
        dashboard("week.count", [](const Json& v) { return Json{{"week", {{"count", v}}}}; }),
        dashboard("outstandingCredit", [](const Json& v) { return Json{{"outstandingCredit", v}}; }),
        dashboard("topProducts.quantity", [](const Json& v) { return Json{{"topProducts", {{{"quantity", v}}}}}; }),
        dashboard("topProducts.revenue", [](const Json& v) { return Json{{"topProducts", {{{"revenue", v}}}}}; })}},
      {"report line", {reportLine("unit_price"), reportLine("quantity")}},
      {"stock line", {stockLine("buying_price"), stockLine("unit_price"), stockLine("quantity")}},
      {"chat message",
       {message("memberWithdrawalAmount", false), message("memberAccountTransactionAmount", true), loan("amount"),
        loan("totalRepayment")}},
      {"group account",
       {{"balance", true,
         [](const Json& v) { return throwsTypeError([&] { (void)GroupAccount::fromJson(Json{{"balance", v}}); }); }}}},
      {"expense",
       {{"price", false,
         [](const Json& v) {
           return throwsTypeError(
               [&] { (void)ExpensesApi::decodeExpenses(Json{{"expenses", {with(kEntry, "price", v)}}}); });
         }},
        {"kept amount", false,
         [](const Json& v) { return !ExpensesApi::fromSnapshot(Json{{"id", "e1"}, {"amount", v}}); }}}},
      {"income",
       {{"price", false,
         [](const Json& v) {
           return throwsTypeError([&] { (void)IncomeApi::decodeIncome(Json{{"incomes", {with(kEntry, "price", v)}}}); });
         }},
        {"kept amount", false,
         [](const Json& v) { return !IncomeApi::fromSnapshot(Json{{"id", "i1"}, {"amount", v}}); }}}},
      {"product",
       {product("buying_price"), product("unit_price"), product("wholesale_price"), product("special_price"),
        product("available_stock", true), product("reorder_level")}},
      {"M-Pesa payment check",
       {{"amountPaid", false, [](const Json& v) {
           return throwsTypeError([&] {
             (void)MpesaService::readPaybill(ApiResponse{.status = 200, .body = json::dump(Json{{"amountPaid", v}}), .etag = {}});
           });
         }}}},
  };
  return all;
}

// Every figure of every reader, in one list, so a row can name one by its place.
std::vector<std::pair<QByteArray, const Figure*>> everyFigure() {
  std::vector<std::pair<QByteArray, const Figure*>> list;
  for (const Reader& reader : readers())
    for (const Figure& figure : reader.figures) list.emplace_back(QByteArray(reader.name) + " " + figure.name, &figure);
  return list;
}

}  // namespace

class RecordAmountsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aFigureNoServiceCouldSendIsRefused_data() {
    QTest::addColumn<int>("figure");  // its place in everyFigure()
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("refused");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto all = everyFigure();
    for (int i = 0; i < int(all.size()); ++i) {
      const QByteArray& row = all[size_t(i)].first;
      QTest::newRow(row + " 12.5") << i << 12.5 << false;
      QTest::newRow(row + " 1e308") << i << 1e308 << true;
      QTest::newRow(row + " NaN") << i << nan << true;
      QTest::newRow(row + " infinity") << i << inf << true;
      QTest::newRow(row + " 1e21") << i << 1e21 << true;
      QTest::newRow(row + " -5") << i << -5.0 << !all[size_t(i)].second->mayBeNegative;
    }
  }
  void aFigureNoServiceCouldSendIsRefused() {
    QFETCH(int, figure);
    QFETCH(double, value);
    QFETCH(bool, refused);
    // The M-Pesa reader parses its body again, where NaN and infinity are written as null.
    if (!std::isfinite(value) && QByteArray(QTest::currentDataTag()).startsWith("M-Pesa")) QSKIP("not on the wire");
    QCOMPARE(everyFigure().at(size_t(figure)).second->refuses(Json(value)), refused);
  }

  // The money of a money message is text, shown as it stands; text that reads as an
  // amount past the service's bounds is refused as a number there would be.
  void aMoneyMessageWithAnAmountPastTheBoundsIsRefused_data() {
    QTest::addColumn<QString>("money");
    QTest::addColumn<bool>("refused");
    QTest::newRow("1,500") << "1,500" << false;
    QTest::newRow("text that is no amount") << "a goat" << false;
    QTest::newRow("a 22-digit amount") << "1000000000000000000000" << true;
    QTest::newRow("-5") << "-5" << true;
  }
  void aMoneyMessageWithAnAmountPastTheBoundsIsRefused() {
    QFETCH(QString, money);
    QFETCH(bool, refused);
    const Json record = with(kMessage, "money", json::fromQString(money));
    QCOMPARE(throwsTypeError([&] { (void)ChatMessage::fromJson(record); }), refused);
  }
};

VARNOK_TEST_MAIN(RecordAmountsTest)
#include "record_amounts_test.moc"

#include "features/reports/services/group_reports_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/service_answer.h"
#include "core/utils/async.h"
#include "core/utils/heap.h"
#include "core/utils/json_fields.h"
#include "core/utils/shared_texts.h"
#include "data/repositories/record_notifier.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

constexpr const char* kRecord = "report line";

using jsonfield::present;

QString text(const Json& object, const char* key) { return jsonfield::text(object, key, kRecord).value_or(QString()); }
std::optional<bool> flag(const Json& object, const char* key) { return jsonfield::flag(object, key, kRecord); }
double amount(const Json& object, const char* key) { return jsonfield::amount(object, key, kRecord).value_or(0); }
qint64 count(const Json& object, const char* key) { return jsonfield::quantity(object, key, kRecord).value_or(0); }

// The value under `key` as a list; absent or null is none.
const Json* listUnder(const Json& body, const char* key) {
  const Json* v = present(body, key);
  if (v && !v->is_array()) throw TypeError(std::string(key) + " is not a list");
  return v;
}

template <class L>
void newestFirst(QList<L>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const L& a, const L& b) { return a.date > b.date; });
}

void requireOk(const ApiResponse& response) {
  if (response.status != 200) {
    QString error;
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) error = json::toQString(body["error"]);
    throw ApiRefusal(response.status, error, response.text());
  }
}

// One list of a report as its elements end in the answer's text: each element is read
// into its line and dropped from the parse tree, so a report of tens of megabytes is
// never held whole as a tree. The first failure of a list is kept, not thrown, because
// whether the list counts is only known once the whole answer is read.
struct ListReading {
  std::function<void(const Json&)> read;  // one element of the list
  std::exception_ptr failure;
};

// Parses `text`, handing every element of a list under `lists`' keys of the answer's
// object to its reading and dropping it; what is left (each list emptied) is the answer
// for the kind checks. A repeated key starts its list over, as the later value wins.
template <class Start>
Json parseDroppingLines(const QByteArray& text, std::map<std::string, ListReading>& lists, Start start) {
  ListReading* open = nullptr;  // the list whose elements are being read
  bool topIsObject = false;
  using Event = Json::parse_event_t;
  auto each = [&](int depth, Event event, Json& parsed) -> bool {
    if (depth == 0) {
      if (event == Event::object_start) topIsObject = true;
      if (event == Event::array_start) topIsObject = false;
      return true;
    }
    if (depth == 1) {
      if (event == Event::key) {
        open = nullptr;
        if (!topIsObject || !parsed.is_string()) return true;
        auto found = lists.find(parsed.get_ref<const std::string&>());
        if (found != lists.end()) {
          start(found->first);
          found->second.failure = nullptr;
          open = &found->second;
        }
        return true;
      }
      if (event == Event::object_start || event == Event::array_end || event == Event::object_end) open = nullptr;
      return true;
    }
    if (depth != 2 || !open) return true;
    // An element of the open list: an object once it has ended, anything else at once.
    const Json placeholder = Json::array();
    const Json* element = nullptr;
    if (event == Event::object_end || event == Event::value) element = &parsed;
    else if (event == Event::array_start) element = &placeholder;
    if (!element) return true;
    if (!open->failure) {
      try {
        open->read(*element);
      } catch (...) {
        open->failure = std::current_exception();
      }
    }
    return false;
  };
  Json body;
  try {
    body = Json::parse(text.begin(), text.end(), each);
  } catch (const Json::exception& e) {  // as json::parse(): syntax, numbers out of range, bad UTF-8
    throw FormatError(e.what());
  }
  if (!body.is_object()) throw TypeError("the report answer is not an object");
  return body;
}

// Sale lines read one by one; a product, buyer or customer comes back on many lines.
struct SaleLines {
  QList<SaleEntry> lines;
  SharedTexts shared;
  void add(const Json& element, std::optional<bool> cash) {
    if (!element.is_object()) return;
    if (auto line = GroupReportsApi::mapSaleEntry(element, cash)) {
      shared.share(line->name);
      shared.share(line->personName);
      shared.share(line->customerId);
      lines.append(std::move(*line));
    }
  }
};

// A product's name and unit come back on every one of its lines.
template <class E>
struct StockLines {
  QList<E> lines;
  SharedTexts shared;
  const char* key;
  void add(const Json& element) {
    if (!element.is_object()) throw TypeError(std::string("an element of ") + key + " is not an object");
    E line = E::fromJson(element);
    shared.share(line.name);
    shared.share(line.measuringUnit);
    lines.append(std::move(line));
  }
};

QList<SaleEntry> linesOf(const Json* list, std::optional<bool> cash) {
  SaleLines lines;
  if (!list) return {};
  lines.lines.reserve(qsizetype(list->size()));
  for (const Json& element : *list) lines.add(element, cash);
  return std::move(lines.lines);
}

// The stock report's list under `key`, which must be one.
const Json& stockList(const Json& body, const char* key) {
  const Json* list = present(body, key);
  if (!list || !list->is_array()) throw TypeError(std::string("the stock report has no list ") + key);
  return *list;
}

template <class E>
QList<E> stockLines(const Json& body, const char* key) {
  const Json* list = &stockList(body, key);
  StockLines<E> lines{{}, {}, key};
  lines.lines.reserve(qsizetype(list->size()));
  for (const Json& element : *list) lines.add(element);
  newestFirst(lines.lines);
  return std::move(lines.lines);
}

// A list read as it came, once the answer is whole and `list` is what its kind check
// found: the list's first failure, in the order the tree's reader would meet it.
void settle(const Json* list, const ListReading& reading) {
  if (list && reading.failure) std::rethrow_exception(reading.failure);
}

// A report read from its body, or why it could not be.
template <class Report>
struct ReadReport {
  Report report;
  std::exception_ptr failure;
};

template <class Report>
ReadReport<Report> readReport(const QByteArray& body, Report (*read)(const QByteArray&)) {
  ReadReport<Report> r;
  try {
    r.report = read(body);
  } catch (...) {
    r.failure = std::current_exception();
  }
  return r;
}

// The answer's report, read on a worker when it is large.
template <class Report>
QCoro::Task<ReportAnswer<Report>> reportOf(ApiResponse response, bool sentTag, Report (*decode)(const QByteArray&)) {
  ReportAnswer<Report> answer;
  answer.etag = response.etag;
  if (sentTag && response.status == 304) co_return answer;
  requireOk(response);
  ReadReport<Report> read;
  if (response.body.size() >= records::kWorkerReadBytes) {
    // The body is the task's alone and let go as soon as it is read, on the worker.
    auto work = [body = std::move(response.body), decode]() mutable {
      ReadReport<Report> r = readReport(body, decode);
      body = QByteArray();
      heap::releaseFreedWhenQuiet();
      return r;
    };
    auto task = async::compute(std::move(work));
    read = co_await std::move(task);
  } else {
    read = readReport(response.body, decode);
  }
  if (read.failure) std::rethrow_exception(read.failure);
  answer.report = std::move(read.report);
  co_return answer;
}

}  // namespace

QCoro::Task<ReportAnswer<SalesReport>> GroupReportsApi::salesReport(QString groupId, QByteArray etag) {
  const bool sentTag = !etag.isEmpty();
  ApiResponse response = co_await serviceanswer::listing(m_api, ApiConstants::salesReport(groupId), std::move(etag));
  auto read = reportOf<SalesReport>(std::move(response), sentTag, &GroupReportsApi::readSalesReport);
  co_return co_await std::move(read);
}

QCoro::Task<ReportAnswer<StockReport>> GroupReportsApi::stockReport(QString groupId, QByteArray etag) {
  const bool sentTag = !etag.isEmpty();
  ApiResponse response = co_await serviceanswer::listing(m_api, ApiConstants::stockReport(groupId), std::move(etag));
  auto read = reportOf<StockReport>(std::move(response), sentTag, &GroupReportsApi::readStockReport);
  co_return co_await std::move(read);
}

std::optional<SaleEntry> GroupReportsApi::mapSaleEntry(const Json& object, std::optional<bool> cash) {
  // Every key is read before the id decides, so a key of the wrong kind fails the
  // report even on a line that would be left out.
  const QString id = text(object, "id");
  const auto isCredit = flag(object, "isCredit");
  const auto paymentStatus = flag(object, "paymentStatus");
  (void)text(object, "product_id");
  SaleEntry line;
  line.name = text(object, "name");
  line.personName = text(object, "personName");
  line.customerId = text(object, "customerId");
  line.unitPrice = amount(object, "unit_price");
  line.quantity = count(object, "quantity");
  line.date = jsonfield::wholeClamped(object, "date", kRecord).value_or(0);
  if (id.isEmpty()) return std::nullopt;

  bool credit = false;
  if (cash) credit = !*cash;
  else if (isCredit) credit = *isCredit;
  else credit = paymentStatus.has_value() && !*paymentStatus;
  line.id = id;
  line.isCashSale = !credit;
  line.paymentStatus = paymentStatus.value_or(!credit);
  return line;
}

SalesReport GroupReportsApi::decodeSalesReport(const Json& body) {
  if (!body.is_object()) throw TypeError("the sales report is not an object");
  SalesReport report;
  if (body.contains("cashSales") && body.contains("creditSales")) {
    report.cashSales = linesOf(listUnder(body, "cashSales"), true);
    report.creditSales = linesOf(listUnder(body, "creditSales"), false);
  } else {
    for (SaleEntry& line : linesOf(listUnder(body, "sales"), std::nullopt))
      (line.isCashSale ? report.cashSales : report.creditSales).append(std::move(line));
  }
  newestFirst(report.cashSales);
  newestFirst(report.creditSales);
  return report;
}

StockReport GroupReportsApi::decodeStockReport(const Json& body) {
  if (!body.is_object()) throw TypeError("the stock report is not an object");
  return StockReport{stockLines<StockInEntry>(body, "stockIn"), stockLines<StockOutEntry>(body, "stockOut")};
}

SalesReport GroupReportsApi::readSalesReport(const QByteArray& text) {
  SaleLines cash, credit, sales;
  std::map<std::string, ListReading> lists;
  lists["cashSales"].read = [&cash](const Json& e) { cash.add(e, true); };
  lists["creditSales"].read = [&credit](const Json& e) { credit.add(e, false); };
  lists["sales"].read = [&sales](const Json& e) { sales.add(e, std::nullopt); };
  const auto start = [&](const std::string& key) {
    SaleLines& lines = key == "cashSales" ? cash : key == "creditSales" ? credit : sales;
    lines = SaleLines{};
  };
  const Json body = parseDroppingLines(text, lists, start);
  SalesReport report;
  if (body.contains("cashSales") && body.contains("creditSales")) {
    settle(listUnder(body, "cashSales"), lists["cashSales"]);
    settle(listUnder(body, "creditSales"), lists["creditSales"]);
    report.cashSales = std::move(cash.lines);
    report.creditSales = std::move(credit.lines);
  } else {
    settle(listUnder(body, "sales"), lists["sales"]);
    for (SaleEntry& line : sales.lines) (line.isCashSale ? report.cashSales : report.creditSales).append(std::move(line));
  }
  newestFirst(report.cashSales);
  newestFirst(report.creditSales);
  return report;
}

StockReport GroupReportsApi::readStockReport(const QByteArray& text) {
  StockLines<StockInEntry> in{{}, {}, "stockIn"};
  StockLines<StockOutEntry> out{{}, {}, "stockOut"};
  std::map<std::string, ListReading> lists;
  lists["stockIn"].read = [&in](const Json& e) { in.add(e); };
  lists["stockOut"].read = [&out](const Json& e) { out.add(e); };
  const auto start = [&](const std::string& key) {
    if (key == "stockIn") in = StockLines<StockInEntry>{{}, {}, "stockIn"};
    else out = StockLines<StockOutEntry>{{}, {}, "stockOut"};
  };
  const Json body = parseDroppingLines(text, lists, start);
  settle(&stockList(body, "stockIn"), lists["stockIn"]);
  settle(&stockList(body, "stockOut"), lists["stockOut"]);
  newestFirst(in.lines);
  newestFirst(out.lines);
  return StockReport{std::move(in.lines), std::move(out.lines)};
}

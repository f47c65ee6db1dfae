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
#include <limits>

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

QList<SaleEntry> linesOf(const Json* list, std::optional<bool> cash) {
  QList<SaleEntry> lines;
  if (!list) return lines;
  lines.reserve(qsizetype(list->size()));
  SharedTexts shared;  // a product, buyer or customer comes back on many lines
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    if (auto line = GroupReportsApi::mapSaleEntry(element, cash)) {
      shared.share(line->name);
      shared.share(line->personName);
      shared.share(line->customerId);
      lines.append(std::move(*line));
    }
  }
  return lines;
}

template <class L>
void newestFirst(QList<L>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const L& a, const L& b) { return a.date > b.date; });
}

template <class E>
QList<E> stockLines(const Json& body, const char* key) {
  const Json* list = present(body, key);
  if (!list || !list->is_array()) throw TypeError(std::string("the stock report has no list ") + key);
  QList<E> lines;
  lines.reserve(qsizetype(list->size()));
  SharedTexts shared;  // a product's name and unit come back on every one of its lines
  for (const Json& element : *list) {
    if (!element.is_object()) throw TypeError(std::string("an element of ") + key + " is not an object");
    E line = E::fromJson(element);
    shared.share(line.name);
    shared.share(line.measuringUnit);
    lines.append(std::move(line));
  }
  newestFirst(lines);
  return lines;
}

void requireOk(const ApiResponse& response) {
  if (response.status != 200) {
    QString error;
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) error = json::toQString(body["error"]);
    throw ApiRefusal(response.status, error, response.text());
  }
}

Json objectIn(const QByteArray& text) {
  Json body = json::parse(text);
  if (!body.is_object()) throw TypeError("the report answer is not an object");
  return body;
}

// A report read from its body, or why it could not be.
template <class Report>
struct ReadReport {
  Report report;
  std::exception_ptr failure;
};

template <class Report>
ReadReport<Report> readReport(const QByteArray& body, Report (*decode)(const Json&)) {
  ReadReport<Report> read;
  try {
    read.report = decode(objectIn(body));
  } catch (...) {
    read.failure = std::current_exception();
  }
  return read;
}

// The answer's report, read on a worker when it is large; the parse tree is freed there.
template <class Report>
QCoro::Task<ReportAnswer<Report>> reportOf(ApiResponse response, bool sentTag, Report (*decode)(const Json&)) {
  ReportAnswer<Report> answer;
  answer.etag = response.etag;
  if (sentTag && response.status == 304) co_return answer;
  requireOk(response);
  answer.body = response.body;  // shared, not copied: kept for the payload cache
  ReadReport<Report> read;
  if (response.body.size() >= records::kWorkerReadBytes) {
    auto work = [body = std::move(response.body), decode] {
      ReadReport<Report> r = readReport(body, decode);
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
  auto read = reportOf<SalesReport>(std::move(response), sentTag, &GroupReportsApi::decodeSalesReport);
  co_return co_await std::move(read);
}

QCoro::Task<ReportAnswer<StockReport>> GroupReportsApi::stockReport(QString groupId, QByteArray etag) {
  const bool sentTag = !etag.isEmpty();
  ApiResponse response = co_await serviceanswer::listing(m_api, ApiConstants::stockReport(groupId), std::move(etag));
  auto read = reportOf<StockReport>(std::move(response), sentTag, &GroupReportsApi::decodeStockReport);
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

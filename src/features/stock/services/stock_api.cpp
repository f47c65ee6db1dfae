/*
 * Makes the stock requests and converts between JSON and the stock types. Listings can be fetched
 * as a checked JSON body or as the whole answer for an etag request, and both directions share one
 * reader that sorts the lines newest first. The request functions only borrow the client, which
 * must outlive the requests.
 */
#include "features/stock/services/stock_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/service_answer.h"
#include "core/utils/shared_texts.h"

#include <algorithm>

namespace {

// A free function with its arguments by value, so a waiting request does not depend on the
// StockApi that began it.
QCoro::Task<Json> fetchBody(ApiService* api, QString path) {
  QueryMap query{{QStringLiteral("canonical"), QStringLiteral("true")}};
  const ApiResponse answer = co_await api->get(std::move(path), std::move(query));
  co_return serviceanswer::objectOf(answer);
}

template <class Entry>
QList<Entry> readLines(const Json& body, const char* key) {
  // An answer of the wrong shape is an error, while a missing or null list below just means no
  // lines.
  if (!body.is_object()) throw TypeError("the stock answer is not an object");
  QList<Entry> lines;
  const auto list = body.find(key);
  if (list == body.end() || list->is_null()) return lines;
  if (!list->is_array()) throw TypeError(std::string(key) + " is not a list");
  lines.reserve(qsizetype(list->size()));
  SharedTexts shared;  // a product's name and unit come back on every one of its lines
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    // An exception from fromJson() ends the whole reading; only elements that are not objects are
    // passed over.
    Entry line = Entry::fromJson(entry);
    shared.share(line.name);
    shared.share(line.measuringUnit);
    lines.append(std::move(line));
  }
  // Lines with equal dates keep the service's order. The comparison must stay strict, since >=
  // would break what the sort requires.
  std::stable_sort(lines.begin(), lines.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
  return lines;
}

}  // namespace

QCoro::Task<Json> StockApi::fetchStockIn(QString groupId) const { return fetchBody(m_api, ApiConstants::stockIn(groupId)); }

QCoro::Task<Json> StockApi::fetchStockOut(QString groupId) const {
  return fetchBody(m_api, ApiConstants::stockOut(groupId));
}

// Hands on the whole answer and not just its body, so the caller can see a 304 when the etag still
// matches.
QCoro::Task<ApiResponse> StockApi::fetchStockInAnswer(QString groupId, QByteArray etag) const {
  return serviceanswer::listing(m_api, ApiConstants::stockIn(groupId), std::move(etag));
}

QCoro::Task<ApiResponse> StockApi::fetchStockOutAnswer(QString groupId, QByteArray etag) const {
  return serviceanswer::listing(m_api, ApiConstants::stockOut(groupId), std::move(etag));
}

QCoro::Task<void> StockApi::addStockIn(QString groupId, NewStockIn line) const {
  // The path and the body are made before the wait, so this object is not needed once the answer
  // arrives.
  const ApiResponse answer = co_await m_api->post(ApiConstants::stockIn(groupId), stockInBody(line));
  if (answer.status != 200 && answer.status != 201) throw refusalOf(answer);
}

QList<StockInEntry> StockApi::readStockIn(const Json& body) { return readLines<StockInEntry>(body, "stockIn"); }

QList<StockOutEntry> StockApi::readStockOut(const Json& body) { return readLines<StockOutEntry>(body, "stockOut"); }

Json StockApi::stockInBody(const NewStockIn& line) {
  Json j = Json::object();
  j["productId"] = json::fromQString(line.productId);
  // Without a name the key is left out, not sent as null; a name that is set but empty is sent.
  if (line.productName) j["productName"] = json::fromQString(*line.productName);
  j["quantity"] = line.quantity;
  j["buyingPrice"] = line.buyingPrice;
  j["unitPrice"] = line.unitPrice;
  j["measuringUnit"] = json::fromQString(line.measuringUnit);
  return j;
}

#pragma once
// The group's sales and stock reports on the service, and the one place their JSON is
// read. Reading is strict about kinds: a key present with a value of another kind (a
// number under "id", a text under "quantity" or "isCredit") fails the whole report with
// TypeError, where a line without an id is only left out.
#include "core/utils/json.h"
#include "data/models/stock_in_entry.h"
#include "data/models/stock_out_entry.h"
#include "features/reports/providers/sale_entry.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;

struct SalesReport {
  QList<SaleEntry> cashSales;    // newest first
  QList<SaleEntry> creditSales;  // newest first
};

struct StockReport {
  QList<StockInEntry> stockIn;    // newest first
  QList<StockOutEntry> stockOut;  // newest first
};

// A report as the service answered it: read from a 200 with the answer's tag, or none
// for a 304, when the tag sent still names the report.
template <class Report>
struct ReportAnswer {
  std::optional<Report> report;
  QByteArray etag;
};

class GroupReportsApi {
 public:
  explicit GroupReportsApi(ApiService* api) : m_api(api) {}

  // GET the report with canonical=true and If-None-Match `etag` unless it is empty, read.
  // Throws ApiRefusal for a status other than 200 (or 304 to a tag sent), what the
  // client throws for a failed transport, and what the reader throws. A large body (a
  // shop's reports run to tens of megabytes) is read on a worker, line by line, so the
  // event loop never waits for it and the whole answer is never one parse tree.
  [[nodiscard]] QCoro::Task<ReportAnswer<SalesReport>> salesReport(QString groupId, QByteArray etag = {});
  [[nodiscard]] QCoro::Task<ReportAnswer<StockReport>> stockReport(QString groupId, QByteArray etag = {});

  // One line. `cash` is the list's own verdict ("cashSales" or "creditSales"); without
  // it the line's "isCredit", else its "paymentStatus", decides. None without an id.
  [[nodiscard]] static std::optional<SaleEntry> mapSaleEntry(const Json& object, std::optional<bool> cash);
  // Both "cashSales" and "creditSales" present: those two lists; otherwise "sales"
  // split by each line's kind.
  [[nodiscard]] static SalesReport decodeSalesReport(const Json& body);
  // "stockIn" and "stockOut" must both be lists of objects.
  [[nodiscard]] static StockReport decodeStockReport(const Json& body);
  // The same reports read from the answer's text, each line as its object ends, so the
  // whole answer is never held as a parse tree; they read and fail as the answer parsed
  // (FormatError), checked to be an object (TypeError) and decoded above would.
  [[nodiscard]] static SalesReport readSalesReport(const QByteArray& text);
  [[nodiscard]] static StockReport readStockReport(const QByteArray& text);

 private:
  ApiService* m_api;  // Not owned.
};

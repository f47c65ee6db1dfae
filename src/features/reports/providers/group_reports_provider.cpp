#include "features/reports/providers/group_reports_provider.h"

#include "core/providers/group_provider.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/services/refusal_status.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "data/repositories/record_notifier.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

const QString kSalesFailed = QStringLiteral("Failed to load sales");
const QString kStockFailed = QStringLiteral("Failed to load stock");

bool hasGroup(const std::optional<QString>& groupId) { return groupId && !groupId->isEmpty(); }

const QString kSalesCache = QStringLiteral("groupSalesReport");
const QString kStockCache = QStringLiteral("groupStockReport");

// Fetched and read in one task, so an answer that does not read is the load's failure.
QCoro::Task<ReportAnswer<SalesReport>> readSalesReport(GroupReportsApi api, QString groupId, QByteArray etag) {
  co_return co_await api.salesReport(std::move(groupId), std::move(etag));
}

QCoro::Task<ReportAnswer<StockReport>> readStockReport(GroupReportsApi api, QString groupId, QByteArray etag) {
  co_return co_await api.stockReport(std::move(groupId), std::move(etag));
}

// The report the cache keeps for the group from an earlier notifier of this run, with
// its tag. Only what was kept in memory is taken: after a restart the first load asks
// for the whole report.
template <class Report>
std::optional<Report> keptReport(LocalCacheService* cache, const QString& name, const std::optional<QString>& groupId,
                                 QByteArray& etag) {
  if (!cache || !hasGroup(groupId)) return std::nullopt;
  const std::optional<LocalCacheService::Kept> kept = cache->kept(name, groupId);
  if (!kept) return std::nullopt;
  const auto* report = std::any_cast<Report>(&kept->reading);
  if (!report) return std::nullopt;
  etag = kept->etag;
  return *report;
}

// What was read from a whole answer goes to the cache with its tag, for the next
// notifier; the lists are shared with the state shown, so they are held once. The entry
// itself holds no report: nothing reads one back, and a shop's report is tens of
// megabytes of text that would be held until written.
template <class Report>
void keepReport(LocalCacheService* cache, const QString& name, const QString& groupId,
                const ReportAnswer<Report>& answer) {
  if (!cache || !answer.report) return;
  async::start(cache->writePayload(name, Json::object(), groupId, answer.etag, std::any(*answer.report)),
               name + QStringLiteral(" cache write"));
}

// A refusal was logged by the client already.
state::FailureSeen logUnlessRefused(QString prefix) {
  return [prefix = std::move(prefix)](const std::exception_ptr& failure) {
    if (!refusalStatus(failure)) async::logFailure(prefix, failure);
  };
}

}  // namespace

GroupSalesReportNotifier::GroupSalesReportNotifier(ApiService* api, std::optional<QString> groupId,
                                                   LocalCacheService* cache)
    : LoadedNotifier(GroupSalesReportState{}), m_api(api), m_groupId(std::move(groupId)), m_cache(cache) {
  if (auto kept = keptReport<SalesReport>(m_cache, kSalesCache, m_groupId, m_etag)) {
    update([&kept](GroupSalesReportState& s) {
      s.cashSales = std::move(kept->cashSales);
      s.creditSales = std::move(kept->creditSales);
    });
  }
  async::start(loadSalesReport(), QStringLiteral("Sales report load"));
}

namespace {

// A shop's reports hold some 50,000 lines each, a quarter of a million strings: when the
// reports are left they are freed on a worker, not on the event loop. The lists are shared
// with the state the notifier still holds until it is gone, so the worker takes them one
// turn of the event loop later, as their last holder.
template <class State>
void releaseWhenGone(const State& state) {
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [held = state]() mutable { records::releaseOnWorker(std::move(held)); });
}

}  // namespace

GroupSalesReportNotifier::~GroupSalesReportNotifier() { releaseWhenGone(state()); }

QCoro::Task<void> GroupSalesReportNotifier::refresh() { co_await loadSalesReport(); }

QCoro::Task<void> GroupSalesReportNotifier::loadSalesReport() {
  if (!hasGroup(m_groupId)) co_return;
  update([](GroupSalesReportState& s) {
    s.isLoading = true;
    s.error.reset();
  });
  // Named before it is awaited: GCC 12 destroys the temporaries of a co_await expression
  // twice, and the failure callback is a std::function holding its prefix.
  auto loading = load(
      readSalesReport(m_api, *m_groupId, m_etag),
      [this](async::Outcome<ReportAnswer<SalesReport>> answer) {
        if (answer.ok() && answer.value().report) {
          m_etag = answer.value().etag;
          keepReport(m_cache, kSalesCache, *m_groupId, answer.value());
        }
        update([&answer](GroupSalesReportState& s) {
          s.isLoading = false;
          if (!answer.ok()) {
            s.error = kSalesFailed;  // the lists of the last good load stay
            return;
          }
          s.error.reset();
          if (!answer.value().report) return;  // unchanged: the lists shown are the service's
          s.cashSales = std::move(answer.value().report->cashSales);
          s.creditSales = std::move(answer.value().report->creditSales);
        });
      },
      logUnlessRefused(QStringLiteral("Failed to load sales report: ")));
  co_await std::move(loading);
}

GroupStockReportNotifier::GroupStockReportNotifier(ApiService* api, std::optional<QString> groupId,
                                                   LocalCacheService* cache)
    : LoadedNotifier(GroupStockReportState{}), m_api(api), m_groupId(std::move(groupId)), m_cache(cache) {
  if (auto kept = keptReport<StockReport>(m_cache, kStockCache, m_groupId, m_etag)) {
    update([&kept](GroupStockReportState& s) {
      s.stockIn = std::move(kept->stockIn);
      s.stockOut = std::move(kept->stockOut);
    });
  }
  async::start(loadStockReport(), QStringLiteral("Stock report load"));
}

GroupStockReportNotifier::~GroupStockReportNotifier() { releaseWhenGone(state()); }

QCoro::Task<void> GroupStockReportNotifier::refresh() { co_await loadStockReport(); }

QCoro::Task<void> GroupStockReportNotifier::loadStockReport() {
  if (!hasGroup(m_groupId)) co_return;
  update([](GroupStockReportState& s) {
    s.isLoading = true;
    s.error.reset();
  });
  auto loading = load(
      readStockReport(m_api, *m_groupId, m_etag),
      [this](async::Outcome<ReportAnswer<StockReport>> answer) {
        if (answer.ok() && answer.value().report) {
          m_etag = answer.value().etag;
          keepReport(m_cache, kStockCache, *m_groupId, answer.value());
        }
        update([&answer](GroupStockReportState& s) {
          s.isLoading = false;
          if (!answer.ok()) {
            s.error = kStockFailed;
            return;
          }
          s.error.reset();
          if (!answer.value().report) return;
          s.stockIn = std::move(answer.value().report->stockIn);
          s.stockOut = std::move(answer.value().report->stockOut);
        });
      },
      logUnlessRefused(QStringLiteral("Failed to load stock report: ")));
  co_await std::move(loading);
}

const state::Provider<GroupSalesReportNotifier> groupSalesReportProvider{
    "groupSalesReport",
    [](state::Ref& ref) {
      const auto groupId = ref.watch(activeGroupIdProvider);
      return std::make_unique<GroupSalesReportNotifier>(ref.read(apiServiceProvider), groupId,
                                                        ref.read(localCacheProvider));
    },
    state::Lifetime::AutoDispose};

const state::Provider<GroupStockReportNotifier> groupStockReportProvider{
    "groupStockReport",
    [](state::Ref& ref) {
      const auto groupId = ref.watch(activeGroupIdProvider);
      return std::make_unique<GroupStockReportNotifier>(ref.read(apiServiceProvider), groupId,
                                                        ref.read(localCacheProvider));
    },
    state::Lifetime::AutoDispose};

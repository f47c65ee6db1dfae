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

// Fetched and read in one task, so an answer that does not read is the load's failure.
QCoro::Task<SalesReport> readSalesReport(GroupReportsApi api, QString groupId) {
  co_return co_await api.salesReport(std::move(groupId));
}

QCoro::Task<StockReport> readStockReport(GroupReportsApi api, QString groupId) {
  co_return co_await api.stockReport(std::move(groupId));
}

// A refusal was logged by the client already.
state::FailureSeen logUnlessRefused(QString prefix) {
  return [prefix = std::move(prefix)](const std::exception_ptr& failure) {
    if (!refusalStatus(failure)) async::logFailure(prefix, failure);
  };
}

}  // namespace

GroupSalesReportNotifier::GroupSalesReportNotifier(ApiService* api, std::optional<QString> groupId)
    : LoadedNotifier(GroupSalesReportState{}), m_api(api), m_groupId(std::move(groupId)) {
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
      readSalesReport(m_api, *m_groupId),
      [this](async::Outcome<SalesReport> answer) {
        update([&answer](GroupSalesReportState& s) {
          s.isLoading = false;
          if (!answer.ok()) {
            s.error = kSalesFailed;  // the lists of the last good load stay
            return;
          }
          s.cashSales = std::move(answer.value().cashSales);
          s.creditSales = std::move(answer.value().creditSales);
          s.error.reset();
        });
      },
      logUnlessRefused(QStringLiteral("Failed to load sales report: ")));
  co_await std::move(loading);
}

GroupStockReportNotifier::GroupStockReportNotifier(ApiService* api, std::optional<QString> groupId)
    : LoadedNotifier(GroupStockReportState{}), m_api(api), m_groupId(std::move(groupId)) {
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
      readStockReport(m_api, *m_groupId),
      [this](async::Outcome<StockReport> answer) {
        update([&answer](GroupStockReportState& s) {
          s.isLoading = false;
          if (!answer.ok()) {
            s.error = kStockFailed;
            return;
          }
          s.stockIn = std::move(answer.value().stockIn);
          s.stockOut = std::move(answer.value().stockOut);
          s.error.reset();
        });
      },
      logUnlessRefused(QStringLiteral("Failed to load stock report: ")));
  co_await std::move(loading);
}

const state::Provider<GroupSalesReportNotifier> groupSalesReportProvider{
    "groupSalesReport",
    [](state::Ref& ref) {
      const auto groupId = ref.watch(activeGroupIdProvider);
      return std::make_unique<GroupSalesReportNotifier>(ref.read(apiServiceProvider), groupId);
    },
    state::Lifetime::AutoDispose};

const state::Provider<GroupStockReportNotifier> groupStockReportProvider{
    "groupStockReport",
    [](state::Ref& ref) {
      const auto groupId = ref.watch(activeGroupIdProvider);
      return std::make_unique<GroupStockReportNotifier>(ref.read(apiServiceProvider), groupId);
    },
    state::Lifetime::AutoDispose};

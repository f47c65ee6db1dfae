#include "features/reports/providers/group_reports_provider.h"

#include "core/providers/group_provider.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

namespace {

const QString kSalesFailed = QStringLiteral("Failed to load sales");
const QString kStockFailed = QStringLiteral("Failed to load stock");

bool hasGroup(const std::optional<QString>& groupId) { return groupId && !groupId->isEmpty(); }

}  // namespace

GroupSalesReportNotifier::GroupSalesReportNotifier(ApiService* api, std::optional<QString> groupId)
    : StateNotifier(GroupSalesReportState{}), m_api(api), m_groupId(std::move(groupId)) {
  async::start(loadSalesReport(), QStringLiteral("Sales report load"));
}

QCoro::Task<void> GroupSalesReportNotifier::refresh() { co_await loadSalesReport(); }

QCoro::Task<void> GroupSalesReportNotifier::loadSalesReport() {
  if (!hasGroup(m_groupId)) co_return;
  update([](GroupSalesReportState& s) {
    s.isLoading = true;
    s.error.reset();
  });
  auto alive = guard();
  try {
    const Json body = co_await m_api.fetchSalesReport(*m_groupId);
    if (!alive) co_return;
    SalesReport report = GroupReportsApi::decodeSalesReport(body);
    update([&report](GroupSalesReportState& s) {
      s.isLoading = false;
      s.cashSales = std::move(report.cashSales);
      s.creditSales = std::move(report.creditSales);
      s.error.reset();
    });
  } catch (const ApiRefusal&) {
    // The client has logged the status already.
    if (!alive) co_return;
    update([](auto& s) {
      s.isLoading = false;
      s.error = kSalesFailed;
    });
  } catch (...) {
    if (!alive) co_return;
    devlog::write(QStringLiteral("Failed to load sales report: ") + async::describeCurrent());
    update([](auto& s) {
      s.isLoading = false;
      s.error = kSalesFailed;
    });
  }
}

GroupStockReportNotifier::GroupStockReportNotifier(ApiService* api, std::optional<QString> groupId)
    : StateNotifier(GroupStockReportState{}), m_api(api), m_groupId(std::move(groupId)) {
  async::start(loadStockReport(), QStringLiteral("Stock report load"));
}

QCoro::Task<void> GroupStockReportNotifier::refresh() { co_await loadStockReport(); }

QCoro::Task<void> GroupStockReportNotifier::loadStockReport() {
  if (!hasGroup(m_groupId)) co_return;
  update([](GroupStockReportState& s) {
    s.isLoading = true;
    s.error.reset();
  });
  auto alive = guard();
  try {
    const Json body = co_await m_api.fetchStockReport(*m_groupId);
    if (!alive) co_return;
    StockReport report = GroupReportsApi::decodeStockReport(body);
    update([&report](GroupStockReportState& s) {
      s.isLoading = false;
      s.stockIn = std::move(report.stockIn);
      s.stockOut = std::move(report.stockOut);
      s.error.reset();
    });
  } catch (const ApiRefusal&) {
    if (!alive) co_return;
    update([](auto& s) {
      s.isLoading = false;
      s.error = kStockFailed;
    });
  } catch (...) {
    if (!alive) co_return;
    devlog::write(QStringLiteral("Failed to load stock report: ") + async::describeCurrent());
    update([](auto& s) {
      s.isLoading = false;
      s.error = kStockFailed;
    });
  }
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

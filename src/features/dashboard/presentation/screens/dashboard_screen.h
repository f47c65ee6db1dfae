#pragma once
// "Dashboard": the active group's trading at a glance. Six counting figure cards, the
// revenue breakdown, the seven-day sales chart beside the stock alerts, the top products
// by revenue and the five most recent sales. The figures come from the local lists of
// sales, products, customers and expenses, with the service's summary taking over the
// week and month totals, the outstanding credit and, when above 0, today's revenue
// (dashboard_figures.h holds the rules).
//
// It comes together over a few turns of the event loop after the one that makes its title
// bar (StagedBuild): the cards, then the lists watched. The screen watches its six
// providers and renders whenever one changes; the service
// summary is fetched when the screen first watches it, so coming back to the tab fetches
// it again. With large lists the figures are worked out on a worker, and only the newest
// result is shown.
#include "core/state/provider.h"
#include "features/dashboard/presentation/screens/dashboard_figures.h"

#include <QCoroTask>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AnimatedListItem;
class CountUpText;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SevenDayBarChart;
class StagedBuild;

namespace dashboard {
class AlertsPanel;
class KpiGrid;
class RecentSalesCard;
class RevenueSummaryCard;
class TopProductsCard;
}  // namespace dashboard

class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  // Lists up to this many sales and products are summed at once; longer ones on a worker.
  static constexpr qsizetype kWorkerFrom = 3000;

  explicit DashboardScreen(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~DashboardScreen() override;

  // The figures on screen (those of the newest computation that has finished).
  [[nodiscard]] const dashboard::Figures& figures() const { return m_figures; }
  // True while a worker computes figures that will replace these.
  [[nodiscard]] bool computing() const { return m_computing; }
  [[nodiscard]] SevenDayBarChart* chart() const { return m_chart; }
  [[nodiscard]] int figureColumns() const;
  // Whether the chart and the stock alerts stand side by side.
  [[nodiscard]] bool chartBesideAlerts() const;

  // Tests put a recording opener here; empty restores the sale details dialog.
  using SaleOpener = std::function<void(QWidget* context, const Sale& sale)>;
  static void setSaleOpener(SaleOpener opener);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void present(dashboard::Figures figures);
  void relayout();
  void refreshAll();
  void openSale(const Sale& sale);
  [[nodiscard]] QCoro::Task<void> computeOnWorker(dashboard::Inputs inputs, quint64 ticket);
  [[nodiscard]] QCoro::Task<void> openSalesHistory();

  state::ProviderContainer& m_container;
  StagedBuild* m_build = nullptr;  // Owned (child).
  std::vector<state::ProviderSubscription> m_subscriptions;
  dashboard::Figures m_figures;
  quint64 m_latestRender = 0;
  bool m_computing = false;

  QLabel* m_groupName = nullptr;
  QLabel* m_subtitle = nullptr;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_column = nullptr;
  dashboard::KpiGrid* m_grid = nullptr;
  dashboard::RevenueSummaryCard* m_revenue = nullptr;
  QBoxLayout* m_chartRow = nullptr;
  QWidget* m_chartCard = nullptr;
  QLabel* m_chartTitle = nullptr;
  SevenDayBarChart* m_chart = nullptr;
  dashboard::AlertsPanel* m_alerts = nullptr;
  dashboard::TopProductsCard* m_topProducts = nullptr;
  dashboard::RecentSalesCard* m_recent = nullptr;
};

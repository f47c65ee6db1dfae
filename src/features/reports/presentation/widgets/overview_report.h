#pragma once
// "Business Overview": five metric cards, and while the group's sales report from the
// service has sales ("live") the revenue breakdown and the group's top products; then
// the seven-day sales trend and the sales by type. Live figures and charts carry a
// green "Live" tag; a group report that failed to load shows a banner, and its figures
// fall back to the local lists. The reports screen hands it the group report states it
// watches; the local lists it watches itself.
//
// It comes together over several turns of the event loop after the one that makes its
// header (StagedBuild: its cards made a few a turn, polished one a turn, then the page
// put in place, then the lists watched and the figures worked out), so that none of them
// holds the loop for long; meanwhile its page is hidden and its kStillBuilding property
// (AnimatedSwitcher) is true.
#include "core/state/provider.h"
#include "data/models/customer.h"
#include "data/models/expense.h"
#include "data/models/product.h"
#include "data/models/sale.h"
#include "features/reports/providers/group_sales_report_state.h"
#include "features/reports/providers/group_stock_report_state.h"
#include "features/reports/services/report_figures.h"

#include <QCoroTask>
#include <QScrollArea>

#include <array>
#include <functional>

class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QBoxLayout;
class DonutChart;
class SevenDayBarChart;
class StagedBuild;

class OverviewReport : public QScrollArea {
  Q_OBJECT
 public:
  // Starts from the group report states the screen watches (empty ones when it watches
  // none), so the figures are worked out once when the report opens.
  OverviewReport(state::ProviderContainer& container, GroupSalesReportState sales, GroupStockReportState stock,
                 QWidget* parent = nullptr);

  void setGroupReports(GroupSalesReportState sales, GroupStockReportState stock);

  [[nodiscard]] const OverviewFigures& figures() const { return m_figures; }
  [[nodiscard]] bool computing() const { return m_running > 0; }
  // How many times the figures were worked out (or sent to a worker) since the report was made.
  [[nodiscard]] int runs() const { return m_runs; }
  [[nodiscard]] int metricColumns() const { return m_columns; }
  [[nodiscard]] SevenDayBarChart* trendChart() const { return m_trend; }
  [[nodiscard]] DonutChart* typeChart() const { return m_donut; }
  // "KSh 1,200.00 (40.0%)" of each legend line.
  [[nodiscard]] QString cashLegend() const;
  [[nodiscard]] QString creditLegend() const;
  // Whether every build step ran: the page is in place and the lists watched, so changes
  // refresh the figures (which may still be on a worker).
  [[nodiscard]] bool isWhole() const;

 Q_SIGNALS:
  void computed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Plans the turns after the pieces are made: each polished, the page put in place,
  // the lists watched, the figures worked out.
  void planFinish();
  static void polishPiece(QWidget* piece);
  void refresh();
  void render();
  void layOutGrid();
  [[nodiscard]] QCoro::Task<void> runOnWorker(quint64 generation);

  state::ProviderContainer* m_lists;  // Not owned; outlives the report.
  StagedBuild* m_build = nullptr;     // Owned (child): the building left for later turns
  state::ProviderSubscription m_salesSub;
  state::ProviderSubscription m_productsSub;
  state::ProviderSubscription m_customersSub;
  state::ProviderSubscription m_expensesSub;
  GroupSalesReportState m_groupSales;
  GroupStockReportState m_groupStock;
  QList<Sale> m_sales;
  QList<Product> m_products;
  QList<Customer> m_customers;
  QList<Expense> m_expenses;
  OverviewFigures m_figures;
  quint64 m_generation = 0;
  int m_running = 0;
  int m_runs = 0;
  int m_columns = 0;

  QWidget* m_page;
  QLabel* m_subtitle;
  QWidget* m_livePill;
  QFrame* m_banner;
  QGridLayout* m_grid;
  std::array<QFrame*, 5> m_metrics{};
  QFrame* m_breakdown;
  QFrame* m_topProducts;
  QFrame* m_trendCard;
  QWidget* m_trendLive;
  QFrame* m_typeCard;
  QWidget* m_typeLive;
  SevenDayBarChart* m_trend;
  DonutChart* m_donut;
  QBoxLayout* m_typeBody;
  QLabel* m_cashLegend;
  QLabel* m_creditLegend;
};

#pragma once
// "Stock Management": the active group's stock-in and stock-out lines in two tabs, and
// the stock-in dialog. The service raises the product's stock on a stock-in; this screen
// then refetches the products instead of changing the stock itself.
#include "core/state/provider.h"
#include "features/stock/presentation/widgets/add_stock_in_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class PaddedListView;
class QStackedWidget;
class QTabBar;
class QToolButton;
class StockLineModel;
class QLabel;

class StockScreen : public QWidget {
  Q_OBJECT
 public:
  explicit StockScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] QTabBar* tabs() const { return m_tabs; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Tab {
    QStackedWidget* states = nullptr;  // loading, error, empty, list
    QLabel* errorText = nullptr;
    StockLineModel* model = nullptr;
    PaddedListView* list = nullptr;
  };
  Tab buildTab(bool in);
  template <class State>
  void renderTab(Tab& tab, const State& state);
  void showTab(int index);
  QCoro::Task<void> showAddStockInDialog();
  static QCoro::Task<void> recordStockIn(QPointer<state::ProviderContainer> container, QPointer<QWidget> dialog,
                                         StockInEntryForm entry);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_inSub;
  state::ProviderSubscription m_outSub;
  QTabBar* m_tabs;
  QStackedWidget* m_pages;
  Tab m_in;
  Tab m_out;
  QToolButton* m_fab;
};

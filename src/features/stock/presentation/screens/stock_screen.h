#pragma once
// "Stock Management": the active group's stock-in and stock-out lines in two tabs, and
// the stock-in dialog. The service raises the product's stock on a stock-in; this screen
// then refetches the products instead of changing the stock itself.
//
// The shell builds it over turns (StagedBuild): the title and the tabs with the screen,
// then each tab's pages, then the add button and the lists watched a turn each, so that
// no turn of opening it holds the loop for a frame.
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
  enum class Build { AtOnce, OverTurns };

  explicit StockScreen(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);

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
  // The parts the screen is made of, in the order the eye and the keyboard meet them.
  Tab buildTab(bool in);
  void watchLists();
  template <class State>
  void renderTab(Tab& tab, const State& state);
  void showTab(int index);
  void padLists();
  QCoro::Task<void> showAddStockInDialog();
  static QCoro::Task<void> recordStockIn(QPointer<state::ProviderContainer> container, QPointer<QWidget> dialog,
                                         StockInEntryForm entry);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_inSub;
  state::ProviderSubscription m_outSub;
  QTabBar* m_tabs;
  QStackedWidget* m_pages;
  Tab m_in;  // None of a tab's parts until it is built.
  Tab m_out;
  QToolButton* m_fab = nullptr;
};

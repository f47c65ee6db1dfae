#pragma once
// "Sales History": the active group's sales with a customer search, a period (preset
// chips or a picked range of days) and four tabs: all, cash, credit, and credit sales
// still showing money owed. A sale opens its details; an outstanding credit sale can be
// marked fully paid. The search and period live as long as the screen: the shell builds
// it afresh each time "Sales" is chosen.
//
// One model holds the sales (with each row's amount owed worked out once per state);
// each tab is a filter over it with a painted delegate, so long histories scroll and
// filter without a pause: over a long history the tabs' rows are worked out on a worker,
// the shown tab's first and then the other three's in one pass, so the screen paints at
// once and its counts come when they are known.
//
// The shell builds it over turns (StagedBuild): the title bar with the screen, then the
// search row, the chips, the tabs and the first tab's list a turn each, then the lists
// watched, so that no turn of opening it holds the loop for a frame.
#include "core/state/provider.h"
#include "data/models/sale.h"
#include "features/sales/providers/sales_history_filter.h"

#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <array>
#include <optional>

class PaddedListView;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class SaleFilterGroup;
class SaleFilterModel;
class SaleListModel;
class SaleTileDelegate;
class SalesNotifier;
class StaggeredEntrance;

class SalesHistoryScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabCount = 4;
  enum class Build { AtOnce, OverTurns };

  explicit SalesHistoryScreen(state::ProviderContainer& container, Build build = Build::AtOnce,
                              QWidget* parent = nullptr);

  [[nodiscard]] SaleListModel* model() const { return m_model; }
  [[nodiscard]] SaleFilterModel* tab(int i) const { return m_tabs[static_cast<size_t>(i)].filter; }
  // A tab's list is built when the tab is first shown (or asked for here).
  [[nodiscard]] PaddedListView* list(int i);
  [[nodiscard]] SaleTileDelegate* delegate(int i);
  [[nodiscard]] const saleshistory::Period& period() const { return m_period; }
  [[nodiscard]] QString periodLabel() const;

  // What a preset chip does ("all", "today", "7days", "30days", "month"), with "now"
  // taken once; any other key changes nothing.
  void applyPreset(const QString& key);
  // Sets the period from a picked range of days (each at 00:00).
  void setPickedRange(const QDate& first, const QDate& last);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Tab {
    SaleFilterModel* filter = nullptr;
    PaddedListView* list = nullptr;
    SaleTileDelegate* delegate = nullptr;
    QStackedWidget* states = nullptr;  // the list, or "No sales found"; none until first shown
  };

  // The parts the screen is made of, in the order the eye and the keyboard meet them.
  void buildSearchRow(QBoxLayout* controls);
  void buildChips(QBoxLayout* controls);
  void buildTabBar(QBoxLayout* controls);
  void buildFirstList(QBoxLayout* root);
  void watchLists();
  void buildTab(int i);
  // Builds the list of tab `i` the first time it is needed.
  Tab& page(int i);
  void showTab(int i);
  void refilter();
  void render();
  void publishSales(SalesNotifier& notifier);
  void openSale(int tab, const QModelIndex& index);
  QCoro::Task<void> pickDateRange();
  QCoro::Task<void> markSalePaid(Sale sale, double outstanding);
  QCoro::Task<void> showDetails(Sale sale, double outstanding);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_salesSub;
  state::ProviderSubscription m_customersSub;

  QString m_query;
  saleshistory::Period m_period;
  std::optional<QString> m_preset;  // the chip that set the period, while it holds
  bool m_entrancePending = false;    // rows came to an empty list; their entrance waits for the tab's rows

  SaleListModel* m_model;  // Owned (child).
  SaleFilterGroup* m_filters;  // Owned (child): the tabs' filters, worked out together
  StaggeredEntrance* m_entrance;
  std::array<Tab, kTabCount> m_tabs;
  QLineEdit* m_search = nullptr;
  QPushButton* m_periodButton = nullptr;
  std::array<QPushButton*, 5> m_chips{};
  // The looks last given, so that they are set again only when they change.
  std::optional<bool> m_periodActive;
  QColor m_periodIconColour;
  QTabBar* m_tabBar = nullptr;
  QWidget* m_overdueDot = nullptr;
  QStackedWidget* m_pages = nullptr;  // made last: until then there is nothing to render
};

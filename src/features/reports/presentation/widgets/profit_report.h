#pragma once
// "Profit & Loss Statement" of the whole local lists: revenue less the cost of goods,
// other income and operating expenses down to the net result, and three key ratios.
// Sums over months of sales run on a worker when the lists are long.
#include "core/state/provider.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/sale.h"
#include "features/reports/services/report_figures.h"

#include <QCoroTask>
#include <QHash>
#include <QScrollArea>

class QFrame;
class QLabel;

class ProfitReport : public QScrollArea {
  Q_OBJECT
 public:
  explicit ProfitReport(state::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] const ProfitFigures& figures() const { return m_figures; }
  [[nodiscard]] bool computing() const { return m_running > 0; }
  // The value text of a line ("Revenue (Sales)", "Gross Margin", "Net Profit" or "Net Loss").
  [[nodiscard]] QString valueOf(const QString& line) const;
  [[nodiscard]] QString resultLabel() const;

 Q_SIGNALS:
  void computed();

 private:
  void refresh();
  void render();
  [[nodiscard]] QCoro::Task<void> runOnWorker(QList<Sale> sales, QList<Expense> expenses, QList<Income> incomes,
                                              quint64 generation);

  bool m_ready = false;
  state::ProviderSubscription m_salesSub;
  state::ProviderSubscription m_expensesSub;
  state::ProviderSubscription m_incomeSub;
  QList<Sale> m_sales;
  QList<Expense> m_expenses;
  QList<Income> m_incomes;
  ProfitFigures m_figures;
  quint64 m_generation = 0;
  int m_running = 0;

  QHash<QString, QLabel*> m_values;
  QFrame* m_resultBox;
  QLabel* m_resultLabel;
  QLabel* m_resultValue;
  QList<QWidget*> m_ratioBars;
};

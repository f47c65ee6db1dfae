#pragma once
// "Expenses & Income": the active group's expenses and income entries on two tabs, the
// totals of both and the balance between them, the forms to add an entry, the details
// with deletion, and the report of the shown tab. Totals are over the whole lists.
//
// Adds and deletes are started and not waited for; the lists show them at once. An entry
// this device has not got onto the service yet says so under its card, and one the
// service refused says why (money_entries_notifier.h).
//
// The shell builds it over turns (StagedBuild): the title bar with the screen, then the
// tabs, the cards, the expenses page, the income page and the add button a turn each,
// then the lists watched, so that no turn of opening it holds the loop for a frame.
#include "core/state/provider.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "features/expenses/presentation/widgets/money_entry_list_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

#include <functional>

class ChipStrip;
class EmptyState;
class MoneyEntryListModel;
class PaddedListView;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QWidget;

class ExpensesScreen : public QWidget {
  Q_OBJECT
 public:
  using ReportGenerator = std::function<QCoro::Task<QByteArray>()>;
  // Opens the report preview page and completes when it is closed.
  using ReportOpener = std::function<QCoro::Task<void>(QWidget* context, state::ProviderContainer& container,
                                                       ReportGenerator generator, QString fileName, QString title)>;

  enum class Build { AtOnce, OverTurns };

  explicit ExpensesScreen(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);
  ~ExpensesScreen() override;

  // Tests put a recording opener here; empty restores the report preview page.
  static void setReportOpener(ReportOpener opener);

  [[nodiscard]] MoneyEntryListModel* expenseModel() const { return m_expenseModel; }
  [[nodiscard]] MoneyEntryListModel* incomeModel() const { return m_incomeModel; }
  [[nodiscard]] bool reportOpening() const { return m_reportOpening; }

  // The group name the report files are named by: the active group's name trimmed,
  // "Varnok" without one.
  [[nodiscard]] QString activeGroupName() const;
  // The signed-in user's role label in the active group; "Member" when unknown.
  [[nodiscard]] QString activeGroupRole() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The parts the screen is made of, in the order the eye and the keyboard meet them.
  void buildTabs(QBoxLayout* root);
  void buildCards(QBoxLayout* root);
  void buildExpensesPage(QBoxLayout* root);
  void buildIncomePage();
  void buildAddButton();
  void watchLists();
  // A list's entry opens its details, on a click or Enter.
  void connectOpening(PaddedListView* list, bool income);
  // The cards' figures drop a size in a phone-wide screen.
  void fitCards();
  void render();
  void renderChips(const QList<Expense>& expenses);
  // Sets a list's cards from `make`: at once for a short list, else on a worker, only the
  // newest run being shown.
  void fillRows(bool income, std::function<QList<MoneyEntryRow>()> make, qsizetype entries);
  QCoro::Task<void> fillRowsOnWorker(bool income, quint64 run, std::function<QList<MoneyEntryRow>()> make);
  void followFailures();
  [[nodiscard]] bool incomeTab() const;

  QCoro::Task<void> openAddForm();
  QCoro::Task<void> showExpense(Expense expense);
  QCoro::Task<void> showIncome(Income income);
  QCoro::Task<void> openPdfPreview();
  // The report of the shown tab, from the lists as they are when it is asked for.
  QCoro::Task<QByteArray> reportDocument();

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_expensesSub;
  state::ProviderSubscription m_incomeSub;
  QMetaObject::Connection m_expenseFailures;
  QMetaObject::Connection m_incomeFailures;
  const void* m_followedExpenses = nullptr;
  const void* m_followedIncome = nullptr;
  bool m_reportOpening = false;
  bool m_watching = false;       // the lists are watched: until then there is nothing to render
  quint64 m_expenseRowsRun = 0;  // the newest fill of each list's cards
  quint64 m_incomeRowsRun = 0;
  QStringList m_chipTexts;  // what the category chips say

  QToolButton* m_reportButton;
  QWidget* m_reportSpinner;
  // The parts after the title bar: none until made.
  QTabBar* m_tabs = nullptr;
  QHBoxLayout* m_cards = nullptr;
  QLabel* m_totalExpenses = nullptr;
  QLabel* m_totalIncome = nullptr;
  QLabel* m_netBalance = nullptr;
  QStackedWidget* m_pages = nullptr;
  QStackedWidget* m_expensesBody = nullptr;
  QStackedWidget* m_incomeBody = nullptr;
  ChipStrip* m_chips = nullptr;
  PaddedListView* m_expenseList = nullptr;
  PaddedListView* m_incomeList = nullptr;
  MoneyEntryListModel* m_expenseModel = nullptr;  // Owned (child).
  MoneyEntryListModel* m_incomeModel = nullptr;   // Owned (child).
  EmptyState* m_expensesEmpty = nullptr;
  EmptyState* m_incomeEmpty = nullptr;
  QToolButton* m_fab = nullptr;
};

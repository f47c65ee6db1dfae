#include "features/expenses/presentation/screens/expenses_screen.h"

#include "core/providers/group_labels.h"
#include "core/providers/group_provider.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "core/utils/responsive_utils.h"
#include "data/models/record_id.h"
#include "features/expenses/presentation/widgets/entry_details_dialog.h"
#include "features/expenses/presentation/widgets/entry_form_dialog.h"
#include "features/expenses/presentation/widgets/money_entry_delegate.h"
#include "features/expenses/presentation/widgets/money_entry_list_model.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/expenses/providers/money_entries_notifier.h"
#include "features/reports/presentation/screens/report_preview_screen.h"
#include "features/reports/services/report_pdf_service.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_add_button.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace {

constexpr char32_t kExpensesEmptyIcon = LineIcon::MoneySend;
constexpr char32_t kIncomeEmptyIcon = LineIcon::MoneyRecive;
// From this many entries a list's cards are made on a worker: formatting thousands of
// dates and amounts would hold the window up.
constexpr qsizetype kOffLoopFrom = 2'000;

ExpensesScreen::ReportOpener& openerSeam() {
  static ExpensesScreen::ReportOpener opener;
  return opener;
}

// Where the report button leads: the report preview page, which asks the generator for
// the document whenever it needs it.
QCoro::Task<void> openReportPreview(QWidget* context, state::ProviderContainer& container,
                                    ExpensesScreen::ReportGenerator generator, QString fileName, QString title) {
  co_await ReportPreviewScreen::open(context, container, std::move(generator), std::move(fileName), std::move(title));
}

// What the preview gets when the page that asked for it is gone.
QCoro::Task<QByteArray> noDocument() {
  throw PlainError(QStringLiteral("The expenses page was closed"));
  co_return {};
}

// The icon of an expense category; categories of the user's own get the general one.
Glyph categoryIcon(const QString& category) {
  static const QHash<QString, QString> kIcons{
      {QStringLiteral("rent"), QStringLiteral("home")},
      {QStringLiteral("utilities"), QStringLiteral("bolt")},
      {QStringLiteral("salary"), QStringLiteral("payments")},
      {QStringLiteral("transport"), QStringLiteral("local_shipping")},
      {QStringLiteral("maintenance"), QStringLiteral("build")},
      {QStringLiteral("supplies"), QStringLiteral("inventory_2")},
      {QStringLiteral("marketing"), QStringLiteral("campaign")},
  };
  return AppIcons::material(kIcons.value(category.toLower(), QStringLiteral("receipt_long")));
}

Glyph incomeIcon() { return AppIcons::material(QStringLiteral("trending_up")); }

QString methodWord(PaymentMethod m) { return paymentMethodName(m).toUpper(); }

// "Transport - 05 Mar 2024 (MOBILE)"
QString lineOf(const QString& label, const QDateTime& date, PaymentMethod method) {
  return label + QStringLiteral(" - ") + Formatters::date(date) + QStringLiteral(" (") + methodWord(method) +
         QStringLiteral(")");
}

template <class Mark>
QString statusOf(const Mark* mark) {
  if (!mark) return {};
  if (mark->removal) return QStringLiteral("Delete refused by the service: ") + mark->error;
  if (mark->refused) return QStringLiteral("Refused by the service: ") + mark->error;
  return QStringLiteral("Waiting to be sent");
}

// One of the three summary cards: the value above the title, in the card's colour.
QFrame* financeCard(const Glyph& icon, const QString& title, const QString& objectName, QLabel** value,
                    QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  card->setProperty("role", QStringLiteral("card"));
  card->setMinimumWidth(0);
  auto* column = ui::column(ui::kGapSmall, card);
  column->setContentsMargins(ui::margins(14, ui::kGapMedium));
  auto* glyph = new QLabel(card);
  glyph->setObjectName(objectName + QStringLiteral("Icon"));
  glyph->setFixedSize(22, 22);
  column->addWidget(glyph);
  *value = ui::moneyLabel(QString(), ui::Text::Title);
  (*value)->setObjectName(objectName + QStringLiteral("Value"));
  column->addWidget(*value);
  auto* caption = ui::label(title, ui::Text::Caption, ui::Tone::Muted);
  caption->setObjectName(objectName + QStringLiteral("Title"));
  caption->setWordWrap(true);
  column->addWidget(caption);
  card->setProperty("glyph", QVariant::fromValue(icon.codePoint));
  card->setProperty("glyphFamily", icon.family);
  return card;
}

// Three equal cards share a phone-wide window, so there their figures drop a size to
// stay whole.
void fitCard(QLabel* value, bool narrow) {
  const QString role = narrow ? QStringLiteral("subtitle") : QStringLiteral("title");
  if (value->property("role").toString() == role) return;
  value->setProperty("role", role);
  value->style()->unpolish(value);
  value->style()->polish(value);
  if (auto* box = value->parentWidget(); box && box->layout()) {
    const int side = narrow ? 10 : 14;
    box->layout()->setContentsMargins(ui::margins(side, ui::kGapMedium));
  }
}

// A card's tint and its figure's colour are rules of the theme's sheet, by their names
// (the balance's by its `negative` property): a sheet of each card's own polished it
// again at every visit. Its icon is drawn again only when its colour changes, as the
// screen renders on every resize.
void paintCard(QFrame* card, const QColor& color) {
  if (card->property("paintedColour").value<QColor>() == color) return;
  card->setProperty("paintedColour", color);
  const Glyph glyph{card->property("glyphFamily").toString(), card->property("glyph").value<char32_t>()};
  if (auto* icon = card->findChild<QLabel*>(card->objectName() + QStringLiteral("Icon")))
    icon->setPixmap(glyph.pixmap(22, color, card->devicePixelRatioF()));
}

using Marks = QHash<QString, money_entries::Mark>;

// One entry's card, with what the outbox says of it.
MoneyEntryRow entryRow(const QString& id, const Glyph& icon, const QString& title, QString subtitle, double amount,
                       const QColor& tone, const Marks& marks) {
  const auto mark = marks.constFind(id);
  const auto* m = mark == marks.cend() ? nullptr : &*mark;
  return MoneyEntryRow{.id = id,
                       .icon = icon,
                       .title = title,
                       .subtitle = std::move(subtitle),
                       .amount = Formatters::currency(amount),
                       .tone = tone,
                       .status = statusOf(m),
                       .refused = m && m->refused};
}

// The cards of the lists: pure functions of copies, so that long lists are made on a
// worker.
QList<MoneyEntryRow> expenseRows(const QList<Expense>& expenses, const Marks& marks) {
  QList<MoneyEntryRow> rows;
  rows.reserve(expenses.size());
  for (const Expense& e : expenses)
    rows.append(entryRow(e.id, categoryIcon(e.category), e.description, lineOf(e.category, e.date, e.paymentMethod),
                         e.amount, AppColors::red, marks));
  return rows;
}

QList<MoneyEntryRow> incomeRows(const QList<Income>& income, const Marks& marks) {
  QList<MoneyEntryRow> rows;
  rows.reserve(income.size());
  const Glyph icon = incomeIcon();
  for (const Income& i : income)
    rows.append(entryRow(i.id, icon, i.description, lineOf(i.source, i.date, i.paymentMethod), i.amount,
                         AppColors::green, marks));
  return rows;
}

PaddedListView* entryList(const QString& objectName, MoneyEntryListModel* model, QWidget* parent) {
  auto* list = new PaddedListView(parent);
  list->setObjectName(objectName);
  list->setModel(model);
  list->setItemDelegate(new MoneyEntryDelegate(list));
  presetList(list, {.selection = QAbstractItemView::SingleSelection, .uniformRows = false});
  return list;
}

// A small turning arc, shown in place of the report button while a report opens.
class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
    startTimer(40);
  }

 protected:
  void timerEvent(QTimerEvent*) override {
    if (!isVisible()) return;
    m_angle = (m_angle + 20) % 360;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::brandBlue, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(4, 4, 16, 16), -m_angle * 16, 270 * 16);
  }

 private:
  int m_angle = 0;
};

}  // namespace

void ExpensesScreen::setReportOpener(ReportOpener opener) { openerSeam() = std::move(opener); }

ExpensesScreen::ExpensesScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("expensesScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);

  // The bar: the title and the report button (or its spinner).
  auto* bar = ui::titleBar(QStringLiteral("Expenses & Income"), QStringLiteral("expensesTitle"));
  m_reportButton =
      ui::iconButton(AppIcons::material(QStringLiteral("picture_as_pdf")),
                     QStringLiteral("Preview / Print / Export PDF"), QStringLiteral("reportButton"), 24, this);
  bar->addWidget(m_reportButton);
  m_reportSpinner = new Spinner(this);
  m_reportSpinner->setObjectName(QStringLiteral("reportSpinner"));
  m_reportSpinner->hide();
  bar->addWidget(m_reportSpinner);
  root->addLayout(bar);
  connect(m_reportButton, &QToolButton::clicked, this,
          [this] { async::start(openPdfPreview(), QStringLiteral("Expenses report")); });

  // Built at once, in the tap that opens its tab, the screen held the loop for more than
  // a frame at a shop four times a real one's size, with no part of it over a few ms.
  // Every widget a part makes is shown or polished in its turn: the category chips are
  // made inside the shown strip when the lists are watched.
  StagedBuild::buildParts(
      this,
      {[this, root] { buildTabs(root); }, [this, root] { buildCards(root); }, [this, root] { buildExpensesPage(root); },
       [this] { buildIncomePage(); }, [this] { buildAddButton(); }, [this] { watchLists(); }},
      build == Build::OverTurns, StagedBuild::Made::Descendants);
}

void ExpensesScreen::buildTabs(QBoxLayout* root) {
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QStringLiteral("expensesTabs"));
  m_tabs->addTab(QStringLiteral("Expenses"));
  m_tabs->addTab(QStringLiteral("Income"));
  m_tabs->setExpanding(true);
  m_tabs->setDrawBase(false);
  m_tabs->setCurrentIndex(0);
  auto* tabRow = ui::row(0);
  tabRow->setContentsMargins(ui::margins(ui::kGapLarge, 0));
  tabRow->addWidget(m_tabs, 1);
  root->addLayout(tabRow);
  connect(m_tabs, &QTabBar::currentChanged, this, [this] { render(); });
}

void ExpensesScreen::buildCards(QBoxLayout* root) {
  m_cards = ui::row(ui::kGap);
  m_cards->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapMedium));
  m_cards->addWidget(financeCard(AppIcons::material(QStringLiteral("arrow_upward")), QStringLiteral("Total Expenses"),
                                 QStringLiteral("totalExpensesCard"), &m_totalExpenses, this),
                     1);
  m_cards->addWidget(financeCard(AppIcons::material(QStringLiteral("arrow_downward")), QStringLiteral("Total Income"),
                                 QStringLiteral("totalIncomeCard"), &m_totalIncome, this),
                     1);
  m_cards->addWidget(financeCard(AppIcons::material(QStringLiteral("account_balance_wallet")),
                                 QStringLiteral("Net Balance"), QStringLiteral("netBalanceCard"), &m_netBalance, this),
                     1);
  root->addLayout(m_cards);
  // Made after the screen was given its size (built over turns), the cards fit it now:
  // its resize came before them.
  if (testAttribute(Qt::WA_Resized)) fitCards();
}

void ExpensesScreen::buildExpensesPage(QBoxLayout* root) {
  // The two tabs' contents.
  m_pages = new QStackedWidget(this);
  m_expenseModel = new MoneyEntryListModel(this);
  m_incomeModel = new MoneyEntryListModel(this);

  auto* expensesPage = new QWidget(m_pages);
  auto* expensesColumn = ui::column(ui::kGap, expensesPage);
  expensesColumn->setContentsMargins(0, 0, 0, 0);
  m_chips = new ChipStrip(QStringLiteral("categoryChipStrip"), expensesPage);
  m_chips->row()->setContentsMargins(ui::margins(ui::kGapLarge, 0));
  // One chip per category can run long: the bar says there is more to the side.
  m_chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_expensesBody = new QStackedWidget(expensesPage);
  m_expenseList = entryList(QStringLiteral("expenseList"), m_expenseModel, m_expensesBody);
  m_expensesEmpty = new EmptyState(kExpensesEmptyIcon, QStringLiteral("No expenses recorded"),
                                   QStringLiteral("Tap + to add your first expense"), m_expensesBody);
  m_expensesEmpty->setObjectName(QStringLiteral("expensesEmptyState"));
  auto* listPage = new QWidget(m_expensesBody);
  auto* listColumn = ui::column(ui::kGap, listPage);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->addWidget(m_chips);
  listColumn->addWidget(m_expenseList, 1);
  m_expensesBody->addWidget(listPage);
  m_expensesBody->addWidget(m_expensesEmpty);
  expensesColumn->addWidget(m_expensesBody, 1);
  m_pages->addWidget(expensesPage);
  root->addWidget(m_pages, 1);
  connectOpening(m_expenseList, false);
}

void ExpensesScreen::buildIncomePage() {
  m_incomeBody = new QStackedWidget(m_pages);
  m_incomeList = entryList(QStringLiteral("incomeList"), m_incomeModel, m_incomeBody);
  m_incomeEmpty = new EmptyState(kIncomeEmptyIcon, QStringLiteral("No income recorded"),
                                 QStringLiteral("Tap + to add your first income entry"), m_incomeBody);
  m_incomeEmpty->setObjectName(QStringLiteral("incomeEmptyState"));
  m_incomeBody->addWidget(m_incomeList);
  m_incomeBody->addWidget(m_incomeEmpty);
  m_pages->addWidget(m_incomeBody);
  // Hidden behind the expenses page, it is polished now as it is with the screen built at
  // once, not in the tap that first shows it.
  m_incomeBody->ensurePolished();
  connectOpening(m_incomeList, true);
}

void ExpensesScreen::buildAddButton() {
  m_fab = new FloatingAddButton(QStringLiteral("Add Expense"), this);
  m_fab->setObjectName(QStringLiteral("addEntryButton"));
  connect(m_fab, &QToolButton::clicked, this, [this] { async::start(openAddForm(), QStringLiteral("Add entry")); });
}

void ExpensesScreen::connectOpening(PaddedListView* list, bool income) {
  auto show = [this, income](const QModelIndex& index) {
    const QString id = index.data(MoneyEntryListModel::IdRole).toString();
    if (income) {
      for (const Income& i : m_container.read(incomeProvider).state())
        if (i.id == id) return async::start(showIncome(i), QStringLiteral("Income details"));
    } else {
      for (const Expense& e : m_container.read(expensesProvider).state())
        if (e.id == id) return async::start(showExpense(e), QStringLiteral("Expense details"));
    }
  };
  connect(list, &QListView::clicked, this, show);
  connect(list, &QListView::activated, this, show);
}

void ExpensesScreen::watchLists() {
  // Both in one turn: the lists are disposed of on the turn after the last listener goes,
  // and render() reads both.
  m_watching = true;
  // The cards and the chips are made when a list changes; render() sets the rest.
  m_expensesSub = m_container.listen(expensesProvider, [this](ExpensesNotifier& expenses) {
    fillRows(
        false, [list = expenses.state(), marks = expenses.marks()] { return expenseRows(list, marks); },
        expenses.state().size());
    renderChips(expenses.state());
    render();
  });
  m_incomeSub = m_container.listen(incomeProvider, [this](IncomeNotifier& income) {
    fillRows(
        true, [list = income.state(), marks = income.marks()] { return incomeRows(list, marks); },
        income.state().size());
    render();
  });
  render();
}

ExpensesScreen::~ExpensesScreen() {
  disconnect(m_expenseFailures);
  disconnect(m_incomeFailures);
}

bool ExpensesScreen::incomeTab() const { return m_tabs && m_tabs->currentIndex() == 1; }

void ExpensesScreen::followFailures() {
  auto& expenses = m_container.read(expensesProvider);
  if (m_followedExpenses != &expenses) {
    disconnect(m_expenseFailures);
    m_followedExpenses = &expenses;
    m_expenseFailures =
        connect(&expenses.events(), &records::RecordEvents::writeFailed, this,
                [this](const QString& sentence) { SnackBar::show(this, sentence, SnackKind::Failure); });
  }
  auto& income = m_container.read(incomeProvider);
  if (m_followedIncome != &income) {
    disconnect(m_incomeFailures);
    m_followedIncome = &income;
    m_incomeFailures = connect(&income.events(), &records::RecordEvents::writeFailed, this,
                               [this](const QString& sentence) { SnackBar::show(this, sentence, SnackKind::Failure); });
  }
}

void ExpensesScreen::render() {
  if (!m_watching) return;  // still coming together: watching the lists renders it all
  followFailures();
  const ExpensesNotifier& expenseNotifier = m_container.read(expensesProvider);
  const IncomeNotifier& incomeNotifier = m_container.read(incomeProvider);
  const QList<Expense>& expenses = expenseNotifier.state();
  const QList<Income>& income = incomeNotifier.state();

  const double totalExpenses = money::sum(expenses, [](const Expense& e) { return e.amount; });
  const double totalIncome = money::sum(income, [](const Income& i) { return i.amount; });
  const double balance = money::roundCents(totalIncome - totalExpenses);
  m_totalExpenses->setText(Formatters::compactCurrency(totalExpenses));
  m_totalIncome->setText(Formatters::compactCurrency(totalIncome));
  m_netBalance->setText(Formatters::compactCurrency(balance));
  auto* balanceCard = findChild<QFrame*>(QStringLiteral("netBalanceCard"));
  if (m_netBalance->property("negative").toBool() != (balance < 0)) {
    for (QWidget* w : {static_cast<QWidget*>(balanceCard), static_cast<QWidget*>(m_netBalance)}) {
      w->setProperty("negative", balance < 0);
      if (w->testAttribute(Qt::WA_WState_Polished)) ui::repolish(w);
    }
  }
  paintCard(findChild<QFrame*>(QStringLiteral("totalExpensesCard")), AppColors::red);
  paintCard(findChild<QFrame*>(QStringLiteral("totalIncomeCard")), AppColors::green);
  paintCard(balanceCard, balance < 0 ? AppColors::red : AppColors::brandBlue);

  m_expensesBody->setCurrentIndex(expenses.isEmpty() ? 1 : 0);
  m_incomeBody->setCurrentIndex(income.isEmpty() ? 1 : 0);
  m_pages->setCurrentIndex(incomeTab() ? 1 : 0);
  const QString addTip = incomeTab() ? QStringLiteral("Add Income") : QStringLiteral("Add Expense");
  m_fab->setToolTip(addTip);
  m_fab->setAccessibleName(addTip);
  m_reportButton->setVisible(!m_reportOpening);
  m_reportSpinner->setVisible(m_reportOpening);

  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  // The list ends with room under its last row for the add button.
  for (PaddedListView* list : {m_expenseList, m_incomeList}) list->setPadding(QMargins(padding, 0, padding, 80));
  m_cards->setContentsMargins(ui::margins(padding, ui::kGapMedium));
}

void ExpensesScreen::fillRows(bool income, std::function<QList<MoneyEntryRow>()> make, qsizetype entries) {
  quint64& latest = income ? m_incomeRowsRun : m_expenseRowsRun;
  const quint64 run = ++latest;
  if (entries < kOffLoopFrom) {
    (income ? m_incomeModel : m_expenseModel)->setRows(make());
    return;
  }
  async::start(fillRowsOnWorker(income, run, std::move(make)), QStringLiteral("Entry cards"));
}

QCoro::Task<void> ExpensesScreen::fillRowsOnWorker(bool income, quint64 run,
                                                   std::function<QList<MoneyEntryRow>()> make) {
  QPointer<ExpensesScreen> self(this);
  auto work = async::compute(std::move(make));
  QList<MoneyEntryRow> rows = co_await std::move(work);
  // Only the newest list's cards are shown.
  if (!self || run != (income ? m_incomeRowsRun : m_expenseRowsRun)) co_return;
  (income ? m_incomeModel : m_expenseModel)->setRows(std::move(rows));
}

void ExpensesScreen::renderChips(const QList<Expense>& expenses) {
  // One chip per category, in the order the categories first occur (newest first).
  // Each category's total is added in the list's order and rounded once (money::sum),
  // without a list of its amounts: thousands of entries are read at every visit.
  QStringList order;
  QHash<QString, double> totals;
  for (const Expense& e : expenses) {
    auto total = totals.find(e.category);
    if (total == totals.end()) {
      order << e.category;
      total = totals.insert(e.category, 0.0);
    }
    *total += e.amount;
  }
  QStringList texts;
  for (const QString& category : order)
    texts << category + QStringLiteral(": ") + Formatters::compactCurrency(money::roundCents(totals.value(category)));
  // The chips are widgets with looks of their own: made again only when what they say
  // changes.
  if (texts == m_chipTexts) return;
  m_chipTexts = texts;
  m_chips->clear();
  int n = 0;
  for (const QString& category : order) {
    QFrame* chip = m_chips->addFigure(QStringLiteral("categoryChip_%1").arg(n++), ui::Tone::Error);
    auto* row = ui::row(6, chip);
    row->setContentsMargins(10, ui::kGapSmall, ui::kGapMedium, ui::kGapSmall);
    auto* icon = new QLabel(chip);
    icon->setPixmap(categoryIcon(category).pixmap(16, AppColors::red, devicePixelRatioF()));
    row->addWidget(icon);
    auto* text = ui::label(texts.at(n - 1));
    text->setObjectName(QStringLiteral("chipText"));
    row->addWidget(text);
  }
  m_chips->finish();
}

void ExpensesScreen::fitCards() {
  if (!m_totalExpenses) return;
  const bool narrow = ResponsiveUtils::isMobile(width());
  for (QLabel* value : {m_totalExpenses, m_totalIncome, m_netBalance}) fitCard(value, narrow);
}

void ExpensesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitCards();
  render();
}

QCoro::Task<void> ExpensesScreen::openAddForm() {
  QPointer<ExpensesScreen> self(this);
  const EntryKind kind = incomeTab() ? EntryKind::Income : EntryKind::Expense;
  for (;;) {
    // The names as they are when the form opens; a fresh form after one was added.
    QStringList names;
    std::function<void(const QString&)> addName;
    if (kind == EntryKind::Expense) {
      names = m_container.read(expenseCategoriesProvider).state();
      addName = [self](const QString& name) {
        if (self) self->m_container.read(expenseCategoriesProvider).add(name);
      };
    } else {
      names = m_container.read(incomeSourcesProvider).state();
      addName = [self](const QString& name) {
        if (self) self->m_container.read(incomeSourcesProvider).add(name);
      };
    }
    const EntryFormDialog::Result result = co_await EntryFormDialog::show(this, kind, names, addName);
    if (!self) co_return;
    if (result.outcome == EntryFormDialog::Outcome::Reopen) continue;
    if (result.outcome != EntryFormDialog::Outcome::Added) co_return;
    const EntryDraft& d = result.draft;
    if (kind == EntryKind::Expense) {
      m_container.read(expensesProvider)
          .add(Expense{.id = newRecordId(),
                       .category = d.label,
                       .description = d.description,
                       .amount = d.amount,
                       .date = clock_::now(),
                       .notes = d.notes,
                       .paymentMethod = d.paymentMethod});
    } else {
      m_container.read(incomeProvider)
          .add(Income{.id = newRecordId(),
                      .source = d.label,
                      .description = d.description,
                      .amount = d.amount,
                      .date = clock_::now(),
                      .notes = d.notes,
                      .paymentMethod = d.paymentMethod});
    }
    co_return;
  }
}

QCoro::Task<void> ExpensesScreen::showExpense(Expense e) {
  QPointer<ExpensesScreen> self(this);
  const auto& marks = m_container.read(expensesProvider).marks();
  const auto mark = marks.constFind(e.id);
  // Built before the wait: GCC 12 destroys a temporary made inside a co_await expression twice.
  EntryDetails details{.title = QStringLiteral("Expense Details"),
                       .icon = categoryIcon(e.category),
                       .tone = AppColors::red,
                       .description = e.description,
                       .label = e.category,
                       .amount = e.amount,
                       .date = e.date,
                       .paymentMethod = e.paymentMethod,
                       .notes = e.notes,
                       .status = statusOf(mark == marks.cend() ? nullptr : &*mark)};
  auto shown = EntryDetailsDialog::show(this, std::move(details));
  const bool remove = co_await std::move(shown);
  if (!self || !remove) co_return;
  m_container.read(expensesProvider).remove(e.id);
}

QCoro::Task<void> ExpensesScreen::showIncome(Income i) {
  QPointer<ExpensesScreen> self(this);
  const auto& marks = m_container.read(incomeProvider).marks();
  const auto mark = marks.constFind(i.id);
  EntryDetails details{.title = QStringLiteral("Income Details"),
                       .icon = incomeIcon(),
                       .tone = AppColors::green,
                       .description = i.description,
                       .label = i.source,
                       .amount = i.amount,
                       .date = i.date,
                       .paymentMethod = i.paymentMethod,
                       .notes = i.notes,
                       .status = statusOf(mark == marks.cend() ? nullptr : &*mark)};
  auto shown = EntryDetailsDialog::show(this, std::move(details));
  const bool remove = co_await std::move(shown);
  if (!self || !remove) co_return;
  m_container.read(incomeProvider).remove(i.id);
}

QString ExpensesScreen::activeGroupName() const { return groupLabels::activeGroupName(m_container); }

QString ExpensesScreen::activeGroupRole() const { return groupLabels::activeGroupRole(m_container); }

QCoro::Task<void> ExpensesScreen::openPdfPreview() {
  if (m_reportOpening) co_return;
  m_reportOpening = true;
  render();
  QPointer<ExpensesScreen> self(this);
  const QString title = incomeTab() ? QStringLiteral("Income Report") : QStringLiteral("Expenses Report");
  const QString fileName = activeGroupName() + QStringLiteral("_") + title;
  // The page asks for the document whenever it needs it, from the lists as they are then.
  ReportGenerator generator = [self]() -> QCoro::Task<QByteArray> {
    return self ? self->reportDocument() : noDocument();
  };
  const ReportOpener opener = openerSeam() ? openerSeam() : ReportOpener(&openReportPreview);
  QCoro::Task<void> opening = opener(this, m_container, std::move(generator), fileName, title);
  const async::Outcome<void> opened = co_await async::attempt(std::move(opening));
  if (self) {
    m_reportOpening = false;
    render();
  }
  opened.rethrowIfFailed();  // async::start logs it
}

QCoro::Task<QByteArray> ExpensesScreen::reportDocument() {
  // The lists as they are when the page asks, copied before any wait.
  if (incomeTab()) {
    auto document = ReportPdfService::buildIncomeReport(activeGroupName(), activeGroupRole(),
                                                        m_container.read(incomeProvider).state());
    co_return co_await std::move(document);
  }
  auto document = ReportPdfService::buildExpensesReport(m_container.read(expensesProvider).state(), activeGroupName(),
                                                        activeGroupRole());
  co_return co_await std::move(document);
}

/*
 * Builds a scrolling profit and loss statement with key ratios and keeps it in step with the
 * sales, expense and income lists. The constructor lays out the lines with empty values, then
 * listens to the three lists; a change stores the new list and calls refresh, which works the
 * figures out at once or on a worker. A run that is still current ends in render, which fills the
 * labels from m_figures and emits computed. Building, render and valueOf share the m_values map,
 * keyed by the line's visible text. A generation number shared by both ways of computing keeps an
 * older result from replacing a newer one.
 */
#include "features/reports/presentation/widgets/profit_report.h"

#include "core/theme/app_colors.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive_utils.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <array>
#include <cmath>

namespace {

QString bracketed(double amount) { return u'(' + Formatters::currency(amount) + u')'; }

QFrame* card(QWidget* parent, const QString& objectName) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(objectName);
  frame->setProperty("card", true);
  return frame;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setProperty("divider", true);
  return line;
}

}  // namespace

ProfitReport::ProfitReport(state::ProviderContainer& container, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("profitReport"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(this);
  page->setAttribute(Qt::WA_TranslucentBackground, true);
  viewport()->setAutoFillBackground(false);
  auto* column = ui::column(ui::kGapLarge, page);
  // Measured on the parent where there is one, as this scroll area has not been laid out yet.
  const int padding = static_cast<int>(ResponsiveUtils::padding(parent ? parent : this));
  column->setContentsMargins(padding, ui::kGapLarge, padding, ui::kGapSection);
  auto* title = ui::label(QStringLiteral("Profit & Loss Statement"), ui::Text::Headline, ui::Tone::Normal, page);
  title->setObjectName(QStringLiteral("reportTitle"));
  column->addWidget(title);

  // The statement.
  auto* statement = card(page, QStringLiteral("profitStatement"));
  auto* lines = ui::column(ui::kGapMedium, statement);
  lines->setContentsMargins(ui::margins(18, ui::kGapLarge));
  // The label doubles as the key in m_values, and render looks it up by the same literal. Reword a
  // line in both places: operator[] on an unknown key inserts a null pointer, which render would
  // then dereference.
  const auto addLine = [&](const QString& label, bool bold, std::optional<QColor> color) {
    auto* row = ui::row(ui::kGap);
    // In a narrow window the line's name wraps, so its amount keeps room to show whole.
    auto* name = ui::wrappedLabel(label, ui::Text::Body, ui::Tone::Normal, statement);
    auto* value = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, statement);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
      ui::setWeight(name, QFont::Bold);
      ui::setPixelSize(name, 15);
      ui::setWeight(value, QFont::Bold);
    }
    ui::setPixelSize(value, bold ? 16 : 14);
    if (color) ui::setInk(value, *color);
    row->addWidget(name, 1);
    row->addWidget(value);
    lines->addLayout(row);
    m_values.insert(label, value);
  };
  addLine(QStringLiteral("Revenue (Sales)"), true, std::nullopt);
  addLine(QStringLiteral("Less: Cost of Goods Sold"), false, AppColors::red);
  lines->addWidget(divider(statement));
  addLine(QStringLiteral("Gross Profit"), true, AppColors::green);
  addLine(QStringLiteral("Add: Other Income"), false, AppColors::green);
  addLine(QStringLiteral("Less: Operating Expenses"), false, AppColors::red);
  lines->addWidget(divider(statement));
  // The result line is kept out of m_values because its name changes between "Net Profit" and "Net
  // Loss"; it has members of its own instead.
  m_resultBox = new QFrame(statement);
  m_resultBox->setObjectName(QStringLiteral("profitResult"));
  auto* result = ui::row(ui::kGap, m_resultBox);
  result->setContentsMargins(ui::margins(ui::kGapLarge, 14));
  m_resultLabel = ui::label(QString(), ui::Text::Subtitle, ui::Tone::Normal, m_resultBox);
  m_resultLabel->setObjectName(QStringLiteral("profitResultLabel"));
  m_resultValue = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, m_resultBox);
  ui::setWeight(m_resultValue, QFont::ExtraBold);
  ui::setPixelSize(m_resultValue, 22);
  m_resultValue->setObjectName(QStringLiteral("profitResultValue"));
  m_resultValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  result->addWidget(m_resultLabel, 1);
  result->addWidget(m_resultValue);
  lines->addWidget(m_resultBox);
  column->addWidget(statement);

  // The ratios.
  auto* ratios = card(page, QStringLiteral("profitRatios"));
  auto* ratioLines = ui::column(ui::kGapMedium, ratios);
  ratioLines->setContentsMargins(ui::margins(18, ui::kGapLarge));
  auto* ratiosTitle = ui::label(QStringLiteral("Key Ratios"), ui::Text::Subtitle, ui::Tone::Normal, ratios);
  ratioLines->addWidget(ratiosTitle);
  // The order matters: render reaches the net margin's bar as m_ratioBars[1].
  for (const QString& label :
       {QStringLiteral("Gross Margin"), QStringLiteral("Net Margin"), QStringLiteral("Expense Ratio")}) {
    auto* row = ui::row(10);
    auto* bar = new QFrame(ratios);
    bar->setFixedSize(4, 22);
    // Named for the theme's sheet, which gives it its colour: grossMarginBar, ...
    QString name = QString(label).remove(u' ') + QStringLiteral("Bar");
    name[0] = name[0].toLower();
    bar->setObjectName(name);
    row->addWidget(bar);
    row->addWidget(ui::label(label, ui::Text::Body, ui::Tone::Normal, ratios), 1);
    auto* value = ui::label(QString(), ui::Text::Body, ui::Tone::Normal, ratios);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    ratioLines->addLayout(row);
    m_values.insert(label, value);
    m_ratioBars.append(bar);
  }
  column->addWidget(ratios);
  column->addStretch(1);
  setWidget(page);

  // A callback that runs while the constructor is still subscribing only stores its list. Without
  // the m_ready check, figures could be worked out from lists that are only partly filled.
  m_incomeSub = container.listen(incomeProvider, [this](IncomeNotifier& n) {
    m_incomes = n.state();
    if (m_ready) refresh();
  });
  m_expensesSub = container.listen(expensesProvider, [this](ExpensesNotifier& n) {
    m_expenses = n.state();
    if (m_ready) refresh();
  });
  m_salesSub = container.listen(salesProvider, [this](SalesNotifier& n) {
    m_sales = n.state();
    if (m_ready) refresh();
  });
  m_ready = true;
  refresh();
}

// Only the result name now on show has a value: during a loss, "Net Profit" gives an empty string.
// An unknown line does too, since value() returns null without adding an entry.
QString ProfitReport::valueOf(const QString& line) const {
  if (line == QLatin1String("Net Profit") || line == QLatin1String("Net Loss"))
    return m_resultLabel->text() == line ? m_resultValue->text() : QString();
  const QLabel* value = m_values.value(line);
  return value ? value->text() : QString();
}

QString ProfitReport::resultLabel() const { return m_resultLabel->text(); }

void ProfitReport::refresh() {
  // Raised on the direct path too, so a worker still busy with longer lists is outdated. If run 4
  // is on a worker and run 5 is computed here, run 4 comes back, finds 4 != 5 and is dropped.
  const quint64 generation = ++m_generation;
  if (m_sales.size() + m_expenses.size() + m_incomes.size() < CardReportView::kOffLoopFrom) {
    m_figures = reportfigures::profit(m_sales, m_expenses, m_incomes);
    render();
    return;
  }
  // A count, not a flag, because a new change can start a second run before the first is back;
  // computing() stays true until both have ended.
  ++m_running;
  async::start(runOnWorker(m_sales, m_expenses, m_incomes, generation), QStringLiteral("Profit figures"));
}

// The lists come by value, so the coroutine holds its own while m_sales and the others may be
// replaced during the wait.
QCoro::Task<void> ProfitReport::runOnWorker(QList<Sale> sales, QList<Expense> expenses, QList<Income> incomes,
                                            quint64 generation) {
  QPointer<ProfitReport> self(this);
  auto task = async::compute([sales = std::move(sales), expenses = std::move(expenses), incomes = std::move(incomes)] {
    return reportfigures::profit(sales, expenses, incomes);
  });
  async::Outcome<ProfitFigures> figures = co_await async::attempt(std::move(task));
  // The report may have been destroyed during the wait, so this test must come before any member
  // is touched.
  if (!self) co_return;
  // Lowered before the rethrow and the generation test, so a failed or outdated run does not leave
  // computing() true.
  --m_running;
  // A failure leaves here with the previous figures still shown and computed not emitted.
  figures.rethrowIfFailed();
  if (generation != m_generation) co_return;
  m_figures = std::move(figures).value();
  render();
}

void ProfitReport::render() {
  const ProfitFigures& f = m_figures;
  const QColor resultColor = f.isLoss() ? AppColors::red : AppColors::green;
  m_values[QStringLiteral("Revenue (Sales)")]->setText(Formatters::currency(f.revenue));
  m_values[QStringLiteral("Less: Cost of Goods Sold")]->setText(bracketed(f.costOfGoods));
  m_values[QStringLiteral("Gross Profit")]->setText(Formatters::currency(f.grossProfit));
  m_values[QStringLiteral("Add: Other Income")]->setText(Formatters::currency(f.otherIncome));
  m_values[QStringLiteral("Less: Operating Expenses")]->setText(bracketed(f.operatingExpenses));
  m_resultLabel->setText(f.isLoss() ? QStringLiteral("Net Loss") : QStringLiteral("Net Profit"));
  ui::setInk(m_resultLabel, resultColor);
  // The label tells the direction, so the amount drops its sign: a net of -500 reads "Net Loss"
  // with 500.
  m_resultValue->setText(Formatters::currency(std::abs(f.net)));
  ui::setInk(m_resultValue, resultColor);
  // The box and the net margin's bar are green, or red for a loss.
  if (m_resultBox->property("loss") != QVariant(f.isLoss())) {
    m_resultBox->setProperty("loss", f.isLoss());
    ui::repolish(m_resultBox);
    m_ratioBars[1]->setProperty("loss", f.isLoss());
    ui::repolish(m_ratioBars[1]);
  }
  const std::array<std::pair<QString, QColor>, 3> ratios{{{QStringLiteral("Gross Margin"), AppColors::brandBlue},
                                                          {QStringLiteral("Net Margin"), resultColor},
                                                          {QStringLiteral("Expense Ratio"), AppColors::orange}}};
  // Matched to the names above by position, so both arrays must keep the same order. A ratio can
  // be absent, and ratioText also takes that case.
  const std::array<std::optional<double>, 3> values{f.grossMargin, f.netMargin, f.expenseRatio};
  for (size_t i = 0; i < ratios.size(); ++i) {
    QLabel* value = m_values[ratios[i].first];
    value->setText(reportfigures::ratioText(values[i]));
    ui::setWeight(value, QFont::Bold);
    ui::setInk(value, ratios[i].second);
  }
  // Emitted once the labels are filled, so a listener can read valueOf. With short lists the first
  // emission happens inside the constructor, before a caller can connect.
  Q_EMIT computed();
}

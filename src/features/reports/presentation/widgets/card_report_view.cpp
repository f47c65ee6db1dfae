/*
 * Builds the page's widgets once in the constructor and afterwards pours results into them. A new
 * period, from a chip or from the picker dialog, is stored in m_period and drawn on the bar before
 * the subclass's refresh() is called, which is meant to come back through recompute(). From there
 * a short job goes straight to showResult(), and a long one passes through runOnWorker() first.
 * Each run takes a number from m_generation, so a late result can be told from the current one.
 */
#include "features/reports/presentation/widgets/card_report_view.h"

#include "core/theme/app_colors.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/responsive_utils.h"
#include "features/reports/presentation/widgets/report_list_view.h"
#include "features/reports/presentation/widgets/report_period_bar.h"
#include "features/reports/presentation/widgets/report_stat.h"
#include "shared/widgets/date_range_picker.h"
#include "shared/widgets/ui.h"

#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

CardReportView::CardReportView(const QString& title, const QList<QList<Tile>>& tileRows, const QString& heading,
                               bool withPeriod, QWidget* parent)
    : QWidget(parent) {
  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);
  if (withPeriod) {
    // Without a period the pointer stays null, which renderPeriod() tests before using it.
    m_periodBar = new ReportPeriodBar(this);
    connect(m_periodBar, &ReportPeriodBar::presetRequested, this, &CardReportView::applyPreset);
    connect(m_periodBar, &ReportPeriodBar::pickRequested, this,
            [this] { async::start(pickDateRange(), QStringLiteral("Report period picker")); });
    root->addWidget(m_periodBar);
  }

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("reportHeader"));
  header->setAttribute(Qt::WA_TranslucentBackground, true);
  auto* column = ui::column(ui::kGap, header);
  column->setContentsMargins(0, ui::kGapLarge, 0, ui::kGapSmall);
  auto* titleLabel = ui::label(title, ui::Text::Headline, ui::Tone::Normal, header);
  titleLabel->setObjectName(QStringLiteral("reportTitle"));
  column->addWidget(titleLabel);
  column->addSpacing(ui::kGapSmall);
  for (const QList<Tile>& tiles : tileRows) {
    auto* row = ui::row(ui::kGap);
    for (const Tile& t : tiles) {
      auto* stat = new ReportStat(t.label, t.color, t.objectName, header);
      row->addWidget(stat, 1);
      // showResult() fills the tiles by their position in this flat list, so rows of two and three
      // tiles take values 0 to 1 and 2 to 4. stat() finds the same widgets by object name.
      m_tiles.append(stat);
      m_stats.insert(t.objectName, stat);
    }
    column->addLayout(row);
  }
  column->addSpacing(ui::kGap);
  auto* headingLabel = ui::label(heading, ui::Text::Subtitle, ui::Tone::Normal, header);
  headingLabel->setObjectName(QStringLiteral("reportHeading"));
  column->addWidget(headingLabel);

  m_list = new ReportListView(header, this);
  m_list->setObjectName(QStringLiteral("reportList"));
  root->addWidget(m_list, 1);
  // Only the period is drawn here: refresh() is pure virtual and the subclass is not constructed
  // yet.
  renderPeriod();
}

void CardReportView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  m_list->setPadding(QMargins(padding, 0, padding, ui::kGapLarge));
}

void CardReportView::applyPreset(const QString& key) {
  const auto preset = dateperiod::preset(key, clock_::now());
  if (!preset) return;
  m_period = *preset;
  renderPeriod();
  refresh();
}

void CardReportView::setPickedRange(const QDate& first, const QDate& last) {
  m_period = dateperiod::range(first, last);
  renderPeriod();
  refresh();
}

void CardReportView::renderPeriod() {
  if (m_periodBar) m_periodBar->setPeriod(m_period, clock_::now());
}

void CardReportView::recompute(Work work, qsizetype size) {
  // Counted up for a short run too, so that a worker still busy with older lists finds its number
  // outdated and cannot overwrite these figures.
  const quint64 generation = ++m_generation;
  if (size < kOffLoopFrom) {
    showResult(work());
    return;
  }
  ++m_running;
  async::start(runOnWorker(std::move(work), generation), QStringLiteral("Report figures"));
}

QCoro::Task<void> CardReportView::runOnWorker(Work work, quint64 generation) {
  QPointer<CardReportView> self(this);
  auto task = async::compute(std::move(work));
  Result result;
  try {
    result = co_await std::move(task);
  } catch (...) {
    // A failed run is no longer running either; without this computing() would stay true.
    if (self) --self->m_running;
    throw;
  }
  if (!self) co_return;
  // Lowered before the generation is compared, since an outdated run has ended as well.
  --m_running;
  if (generation != m_generation) co_return;  // a newer run is on its way
  showResult(std::move(result));
}

void CardReportView::showResult(Result result) {
  // value(i) gives an empty string past the end, so a result with too few values blanks the
  // remaining tiles.
  for (qsizetype i = 0; i < m_tiles.size(); ++i) m_tiles[i]->setValue(result.tileValues.value(i));
  m_list->setCards(std::move(result.cards));
  m_list->headerChanged();
  renderPeriod();  // the lit chips follow the clock
  Q_EMIT computed();
}

QCoro::Task<void> CardReportView::pickDateRange() {
  QPointer<CardReportView> self(this);
  const QDateTime now = clock_::now();
  DateRangePicker::Options options{.firstDate = QDate(2020, 1, 1),
                                   .lastDate = now.date(),
                                   .initialRange = std::nullopt,
                                   .primary = AppColors::brandBlue};
  // A period with a start but no end opens the picker with today as its last day; one without a
  // start opens it with no range chosen.
  if (m_period.start) options.initialRange = DateRange{m_period.start->date(), m_period.end.value_or(now).date()};
  const std::optional<DateRange> picked = co_await DateRangePicker::pick(this, std::move(options));
  // The view may have been destroyed while the dialog was open, and a cancelled dialog changes
  // nothing.
  if (!self || !picked) co_return;
  setPickedRange(picked->start, picked->end);
}

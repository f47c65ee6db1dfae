/*
 * Shows the business overview as one scrolling page of metric cards, a revenue breakdown, top
 * products and two charts. The constructor makes the header and the banner and queues the rest as
 * steps of m_build, which end by subscribing to the four local lists and calling refresh(). From
 * then on a changed list or group report goes through refresh(), which works out m_figures inline
 * or on a worker, and then render(), which writes them into the existing widgets. A resize calls
 * render() alone. The widgets are found again by object name, so the names given while building
 * and those looked up in render() must agree.
 */
#include "features/reports/presentation/widgets/overview_report.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive_utils.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/donut_chart.h"
#include "shared/widgets/seven_day_bar_chart.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace {

// One card of the metric grid. The object name is also the stem of its children's names:
// "totalRevenueMetric" gives "totalRevenueMetricValue", "totalRevenueMetricBadge" and
// "totalRevenueMetricIcon".
struct Metric {
  const char* title;
  const char* objectName;
  char32_t icon;
  QColor accent;
};
// The order counts: render() pairs these entries by index with its arrays of values and badges, so
// a metric that is moved or added here has to be moved or added there too.
const std::array<Metric, 5> kMetrics{{
    {"Total Revenue", "totalRevenueMetric", LineIcon::MoneyRecive, AppColors::brandBlue},
    {"Gross Profit", "grossProfitMetric", LineIcon::Chart1, AppColors::green},
    {"Total Expenses", "totalExpensesMetric", LineIcon::Wallet3, AppColors::red},
    {"Unpaid Credit", "unpaidCreditMetric", LineIcon::MoneySend, AppColors::orange},
    {"Stock Value", "stockValueMetric", LineIcon::Box1, AppColors::lightBlue},
}};

// A bar filled to a share, in its colour on light grey.
class ShareBar : public QWidget {
 public:
  ShareBar(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }
  // A share outside 0 to 1 is clamped, so 1.3 fills the bar and a negative share leaves it empty.
  void setShare(double share, const QColor& color) {
    m_share = std::clamp(share, 0.0, 1.0);
    m_color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    p.setBrush(AppTheme::current().colors().outline);
    p.drawRoundedRect(rect(), r, r);
    // An empty share paints just the grey track.
    if (m_share > 0) {
      p.setBrush(m_color);
      // The fill starts at the left edge and takes its part of the full width: a share of 0.25 in
      // a bar 200 pixels wide paints 50.
      p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), r, r);
    }
  }

 private:
  double m_share = 0;
  QColor m_color;
};

// A product's name on one line, ending in "..." at whatever width its row gets: the row
// is laid out after the figures that name it are shown.
class NameLabel : public QLabel {
 public:
  explicit NameLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // With an ignored horizontal hint and no minimum width, a long name cannot push the row wider;
    // it takes the room the rank and the revenue leave.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
  }
  // The whole name is kept beside the label's own text, which may be shortened. Code that needs
  // the name should read fullText(), as text() can end in dots.
  void setFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    refit();
  }
  [[nodiscard]] const QString& fullText() const { return m_full; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    refit();
  }

 private:
  // Shortens from m_full each time and not from the text on show, so the name grows back when the
  // row gets wider.
  void refit() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width())); }
  QString m_full;
};

QFrame* cardFrame(const QString& objectName, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(objectName);
  frame->setProperty("card", true);
  return frame;
}

// The ranks' colours, first to fifth; the theme's sheet gives each row's rank and revenue
// the same ones.
const std::array<QColor, 5> kRankColors{AppColors::orange, AppColors::brandBlue, AppColors::green,
                                        AppColors::lightBlue, AppColors::purple};

// The widgets' looks are rules of the theme's sheet, keyed by their names: a sheet of the
// page's own made Qt polish the whole page again at every visit.

// The small green "Live" tag in text of `size` pixels (9, 10 or 12); with a dot, the
// header's pill.
QWidget* liveTag(const QString& objectName, bool withDot, int size, QWidget* parent) {
  auto* pill = new QFrame(parent);
  pill->setObjectName(objectName);
  auto* row = ui::row(ui::kGapSmall, pill);
  row->setContentsMargins(ui::margins(ui::kGap, ui::kGapTiny));
  if (withDot) {
    auto* dot = new QWidget(pill);
    dot->setObjectName(QStringLiteral("liveDot"));
    dot->setFixedSize(7, 7);
    row->addWidget(dot, 0, Qt::AlignVCenter);
  }
  auto* text = ui::label(QStringLiteral("Live"), ui::Text::Caption, ui::Tone::Normal, pill);
  // The size is not applied here; it only ends the name, as in "liveTagText9", by which the
  // theme's sheet sets the font. A new size therefore needs a rule of its own there.
  text->setObjectName(QStringLiteral("liveTagText") + QString::number(size));
  row->addWidget(text);
  // Keeps the pill at the size of its text where the layout has room to spare.
  pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return pill;
}

// Builds a card with its icon and badge at the top and the amount and title at the bottom. The
// amount starts empty; render() finds it and the badge by the names made from the metric's.
QFrame* metricCard(const Metric& m, QWidget* parent) {
  const QString name = QString::fromLatin1(m.objectName);
  auto* card = cardFrame(name, parent);
  auto* column = ui::column(ui::kGapSmall, card);
  column->setContentsMargins(ui::margins(14, ui::kGapMedium));
  auto* top = ui::row(ui::kGap);
  auto* icon = new QLabel(card);
  icon->setFixedSize(34, 34);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(AppIcons::line(m.icon).pixmap(20, m.accent, card->devicePixelRatioF()));
  icon->setObjectName(name + QStringLiteral("Icon"));
  top->addWidget(icon);
  top->addStretch(1);
  QWidget* badge = liveTag(name + QStringLiteral("Badge"), false, 9, card);
  top->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(top);
  column->addStretch(1);
  auto* value = ui::moneyLabel(QString(), ui::Text::Title, ui::Tone::Normal, card);
  value->setObjectName(name + QStringLiteral("Value"));
  column->addWidget(value);
  auto* title = ui::label(QString::fromLatin1(m.title), ui::Text::Caption, ui::Tone::Muted, card);
  title->setObjectName(QStringLiteral("overviewMetricTitle"));
  column->addWidget(title);
  card->setMinimumSize(0, 0);
  return card;
}

// A bold title; its size is the sheet's, by its name.
QLabel* boldLabel(const QString& text, QWidget* parent, const QString& objectName) {
  auto* label = ui::label(text, ui::Text::Body, ui::Tone::Normal, parent);
  label->setObjectName(objectName);
  return label;
}

// A bold amount, shown whole; its size is the sheet's, by its name.
QLabel* figureLabel(QWidget* parent, const QString& objectName) {
  auto* label = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, parent);
  label->setObjectName(objectName);
  return label;
}

// Returns the row without a parent layout, so the caller has to add it to its card. The stretch at
// its end pushes whatever the caller appends to the right edge, as "by revenue" is in the top
// products card.
QHBoxLayout* cardHeader(char32_t icon, const QColor& color, const QString& title, QWidget* parent) {
  auto* row = ui::row(ui::kGap);
  auto* glyph = new QLabel(parent);
  glyph->setPixmap(AppIcons::line(icon).pixmap(20, color, parent->devicePixelRatioF()));
  row->addWidget(glyph);
  row->addWidget(boldLabel(title, parent, QStringLiteral("overviewCardTitle")));
  row->addStretch(1);
  return row;
}

// "Cash Sales" and "Credit Sales" of the breakdown: the label, the share and the amount,
// a bar under them.
// A small square of the colour named `tint` ("Green", "Orange").
QWidget* swatch(const char* tint, QWidget* parent) {
  auto* square = new QWidget(parent);
  square->setFixedSize(10, 10);
  square->setObjectName(QStringLiteral("overviewSwatch") + QString::fromLatin1(tint));
  return square;
}

// Adds two lines to the card. The key is the stem of three names, so "breakdownCash" gives
// "breakdownCashShare", "breakdownCashAmount" and "breakdownCashBar", which setRow in render()
// looks up.
void addBreakdownRow(QVBoxLayout* column, const QString& label, const char* tint, const QString& key, QWidget* parent) {
  auto* row = ui::row(ui::kGap);
  QWidget* square = swatch(tint, parent);
  row->addWidget(square);
  row->addWidget(ui::label(label, ui::Text::Body, ui::Tone::Normal, parent), 1);
  auto* share = ui::label(QString(), ui::Text::Caption, ui::Tone::Muted, parent);
  share->setObjectName(key + QStringLiteral("Share"));
  row->addWidget(share);
  row->addWidget(figureLabel(parent, key + QStringLiteral("Amount")));
  column->addLayout(row);
  auto* bar = new ShareBar(5, parent);
  bar->setObjectName(key + QStringLiteral("Bar"));
  column->addWidget(bar);
}

}  // namespace

// When the constructor returns, the cards and charts do not exist yet; they come with the steps of
// m_build. Code that can be called from outside before then has to ask isWhole() before it touches
// them.
OverviewReport::OverviewReport(state::ProviderContainer& container, GroupSalesReportState sales,
                               GroupStockReportState stock, QWidget* parent)
    : QScrollArea(parent), m_lists(&container), m_groupSales(std::move(sales)), m_groupStock(std::move(stock)) {
  setObjectName(QStringLiteral("overviewReport"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  // Made in the viewport, where the scroll area puts it, and hidden until it is whole:
  // what its pieces are polished into on the turns below is where they stay.
  m_page = new QWidget(viewport());
  m_page->hide();
  m_page->setAttribute(Qt::WA_TranslucentBackground, true);
  auto* column = ui::column(0, m_page);
  // The page is never squeezed below its cards' fixed heights; the area scrolls instead.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  // The header.
  auto* header = ui::row(ui::kGap);
  auto* titles = ui::column(ui::kGapSmall);
  auto* title = ui::label(QStringLiteral("Business Overview"), ui::Text::Headline, ui::Tone::Normal, m_page);
  title->setObjectName(QStringLiteral("reportTitle"));
  titles->addWidget(title);
  m_subtitle = ui::label(QString(), ui::Text::Body, ui::Tone::Muted, m_page);
  m_subtitle->setObjectName(QStringLiteral("overviewSubtitle"));
  m_subtitle->setWordWrap(true);
  m_subtitle->setText(QStringLiteral("Keep track of your key business metrics"));
  titles->addWidget(m_subtitle);
  header->addLayout(titles, 1);
  m_livePill = liveTag(QStringLiteral("overviewLivePill"), true, 12, m_page);
  header->addWidget(m_livePill, 0, Qt::AlignTop);
  column->addLayout(header);

  // The banner of a failed load.
  m_banner = new QFrame(m_page);
  m_banner->setObjectName(QStringLiteral("overviewBanner"));
  auto* bannerRow = ui::row(ui::kGap, m_banner);
  bannerRow->setContentsMargins(ui::margins(ui::kGapMedium, 10));
  auto* cloud = new QLabel(m_banner);
  cloud->setPixmap(AppIcons::material(QStringLiteral("cloud_off")).pixmap(18, AppColors::red, devicePixelRatioF()));
  bannerRow->addWidget(cloud);
  auto* bannerText = ui::label(QStringLiteral("Could not load group data \u2014 showing local data"), ui::Text::Body,
                               ui::Tone::Normal, m_banner);
  bannerText->setObjectName(QStringLiteral("overviewBannerText"));
  bannerText->setWordWrap(true);
  bannerRow->addWidget(bannerText, 1);
  column->addWidget(m_banner);

  // The cards are made a few a turn (the first visit of the report makes its icons'
  // and fonts' first pictures too), then polished one a turn.
  m_build = new StagedBuild(this);
  // The steps build on one another's widgets and append to the same column, so their order is also
  // the order of the cards down the page.
  m_build->then([this, column] {
    // The metric grid.
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    // The cards are only created here. Their cells in the grid depend on the width and are given
    // out by layOutGrid().
    for (size_t i = 0; i < kMetrics.size(); ++i) m_metrics[i] = metricCard(kMetrics[i], m_page);
    column->addLayout(m_grid);
  });
  m_build->then([this, column] {
    // The revenue breakdown.
    m_breakdown = cardFrame(QStringLiteral("revenueBreakdown"), m_page);
    auto* breakdown = ui::column(10, m_breakdown);
    breakdown->setContentsMargins(ui::margins(ui::kGapLarge, 14));
    breakdown->addLayout(
        cardHeader(LineIcon::Chart2, AppColors::brandBlue, QStringLiteral("Revenue Breakdown"), m_breakdown));
    // The tint names the swatch for the sheet, while the bar gets its colour from render(); the
    // two have to be kept matching by hand.
    addBreakdownRow(breakdown, QStringLiteral("Cash Sales"), "Green", QStringLiteral("breakdownCash"), m_breakdown);
    addBreakdownRow(breakdown, QStringLiteral("Credit Sales"), "Orange", QStringLiteral("breakdownCredit"),
                    m_breakdown);
    auto* rule = new QFrame(m_breakdown);
    rule->setObjectName(QStringLiteral("breakdownRule"));
    rule->setFixedHeight(1);
    breakdown->addWidget(rule);
    auto* last = ui::row(ui::kGap);
    auto* unpaid = ui::column(ui::kGapTiny);
    unpaid->addWidget(ui::label(QStringLiteral("Unpaid Credit"), ui::Text::Caption, ui::Tone::Muted, m_breakdown));
    auto* unpaidValue = figureLabel(m_breakdown, QStringLiteral("breakdownUnpaid"));
    unpaid->addWidget(unpaidValue);
    last->addLayout(unpaid, 1);
    auto* stockIn = ui::column(ui::kGapTiny);
    auto* stockInCaption = ui::label(QStringLiteral("Stock In Value"), ui::Text::Caption, ui::Tone::Muted, m_breakdown);
    stockInCaption->setAlignment(Qt::AlignRight);
    stockIn->addWidget(stockInCaption);
    auto* stockInValue = figureLabel(m_breakdown, QStringLiteral("breakdownStockIn"));
    stockInValue->setAlignment(Qt::AlignRight);
    stockIn->addWidget(stockInValue);
    last->addLayout(stockIn, 1);
    breakdown->addLayout(last);
    column->addWidget(m_breakdown);
  });
  m_build->then([this, column] {
    // The top products: five rows made once, shown as many as there are products.
    m_topProducts = cardFrame(QStringLiteral("topProducts"), m_page);
    auto* top = ui::column(10, m_topProducts);
    top->setContentsMargins(ui::margins(ui::kGapLarge, 14));
    auto* topHeader = cardHeader(LineIcon::Star1, AppColors::orange, QStringLiteral("Top Products"), m_topProducts);
    topHeader->addWidget(ui::label(QStringLiteral("by revenue"), ui::Text::Caption, ui::Tone::Muted, m_topProducts));
    top->addLayout(topHeader);
    for (int k = 0; k < 5; ++k) {
      auto* rowBox = new QWidget(m_topProducts);
      // Names count from 0 and the rank on show from 1, so "topProduct0" is the row that reads 1.
      rowBox->setObjectName(QStringLiteral("topProduct%1").arg(k));
      auto* rowColumn = ui::column(ui::kGapSmall, rowBox);
      auto* row = ui::row(10);
      auto* rank = new QLabel(QString::number(k + 1), rowBox);
      // The names inside a row are the same in all five rows, so render() finds the row first and
      // searches within it.
      rank->setObjectName(QStringLiteral("rank"));
      rank->setFixedSize(22, 22);
      rank->setAlignment(Qt::AlignCenter);
      row->addWidget(rank);
      // The name ends in "..." at whatever width its row gets.
      auto* name = new NameLabel(rowBox);
      name->setObjectName(QStringLiteral("name"));
      row->addWidget(name, 1);
      auto* revenue = figureLabel(rowBox, QStringLiteral("revenue"));
      row->addWidget(revenue);
      rowColumn->addLayout(row);
      auto* bar = new ShareBar(4, rowBox);
      bar->setObjectName(QStringLiteral("bar"));
      rowColumn->addWidget(bar);
      top->addWidget(rowBox);
    }
    column->addWidget(m_topProducts);
  });
  m_build->then([this, column] {
    // The charts.
    m_trendCard = cardFrame(QStringLiteral("salesTrendCard"), m_page);
    auto* trend = ui::column(ui::kGapMedium, m_trendCard);
    trend->setContentsMargins(ui::margins(ui::kGapLarge, 14));
    auto* trendHeader = ui::row(ui::kGap);
    trendHeader->addWidget(
        boldLabel(QStringLiteral("Sales Trend (7 Days)"), m_trendCard, QStringLiteral("overviewCardTitle")));
    m_trendLive = liveTag(QStringLiteral("salesTrendLive"), false, 10, m_trendCard);
    trendHeader->addWidget(m_trendLive);
    trendHeader->addStretch(1);
    trend->addLayout(trendHeader);
    m_trend = new SevenDayBarChart(SevenDayBarChart::Style{20, 200, 11}, m_trendCard);
    m_trend->setObjectName(QStringLiteral("salesTrendChart"));
    trend->addWidget(m_trend);
    column->addWidget(m_trendCard);

    m_typeCard = cardFrame(QStringLiteral("salesByTypeCard"), m_page);
    auto* type = ui::column(ui::kGapMedium, m_typeCard);
    type->setContentsMargins(ui::margins(ui::kGapLarge, 14));
    auto* typeHeader = ui::row(ui::kGap);
    typeHeader->addWidget(boldLabel(QStringLiteral("Sales by Type"), m_typeCard, QStringLiteral("overviewCardTitle")));
    m_typeLive = liveTag(QStringLiteral("salesByTypeLive"), false, 10, m_typeCard);
    typeHeader->addWidget(m_typeLive);
    typeHeader->addStretch(1);
    type->addLayout(typeHeader);
    // A plain box layout, because render() turns its direction to put the pie above or beside the
    // legend.
    m_typeBody = new QBoxLayout(QBoxLayout::LeftToRight);
    m_donut = new DonutChart(DonutChart::Style{}, m_typeCard);
    m_donut->setObjectName(QStringLiteral("salesByTypeChart"));
    m_donut->setFixedSize(120, 120);
    m_typeBody->addWidget(m_donut, 0, Qt::AlignCenter);
    auto* legend = ui::column(10);
    // Hands back the box, which goes into the legend's layout, together with the amount label
    // inside it, which render() fills later.
    const auto legendItem = [this](const char* tint, const QString& label, const QString& objectName) {
      auto* box = new QWidget(m_typeCard);
      auto* rows = ui::column(ui::kGapTiny, box);
      auto* top = ui::row(ui::kGap);
      top->addWidget(swatch(tint, box));
      auto* name = ui::label(label, ui::Text::Body, ui::Tone::Normal, box);
      name->setObjectName(QStringLiteral("overviewLegendName"));
      top->addWidget(name, 1);
      rows->addLayout(top);
      auto* amount = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, box);
      amount->setObjectName(objectName);
      rows->addWidget(amount);
      return std::pair<QWidget*, QLabel*>{box, amount};
    };
    auto [cashBox, cashAmount] = legendItem("Green", QStringLiteral("Cash Sales"), QStringLiteral("cashLegend"));
    auto [creditBox, creditAmount] =
        legendItem("Orange", QStringLiteral("Credit Sales"), QStringLiteral("creditLegend"));
    m_cashLegend = cashAmount;
    m_creditLegend = creditAmount;
    legend->addWidget(cashBox);
    legend->addWidget(creditBox);
    m_typeBody->addLayout(legend, 1);
    type->addLayout(m_typeBody);
    column->addWidget(m_typeCard);
    column->addStretch(1);
    // Until its first figures the page shows what no figures show: nothing live, no
    // banner, no breakdown.
    for (QWidget* shown : {m_livePill, static_cast<QWidget*>(m_banner), static_cast<QWidget*>(m_breakdown),
                           static_cast<QWidget*>(m_topProducts), m_trendLive, m_typeLive})
      shown->hide();
    for (size_t i = 0; i < m_metrics.size(); ++i)
      m_metrics[i]->findChild<QWidget*>(QString::fromLatin1(kMetrics[i].objectName) + QStringLiteral("Badge"))->hide();
    // Planned from inside the last building step and not from the constructor: planFinish() copies
    // the card pointers into its own steps, and they are set only once the steps above have run.
    planFinish();
  });
}

// Appends the closing steps in a fixed order: polish each card, hand the page to the scroll area,
// subscribe to the lists, then work out the first figures.
void OverviewReport::planFinish() {
  // Polishing the whole page, as the scroll area does when it gets it, and making the
  // lists' notifiers (the customers' reads their cached list) cost more than a frame
  // together: each is a turn of its own, after the one that made the screen.
  for (QFrame* card : m_metrics) m_build->then([card] { polishPiece(card); });
  // The pointer is captured by value, so each step keeps its own card after the loop has moved on.
  for (QFrame* card : {m_banner, m_breakdown, m_topProducts, m_trendCard, m_typeCard})
    m_build->then([card] { polishPiece(card); });
  // Comes after the cards are polished, so that this turn has less of that work left to do.
  m_build->then([this] { setWidget(m_page); });
  state::ProviderContainer* lists = m_lists;
  m_build->then([this, lists] {
    // Every change copies the notifier's list into a member, which is what refresh() reads. While
    // the build is still going on the copy is all that happens, so four lists arriving one after
    // another do not start four runs.
    m_salesSub = lists->listen(salesProvider, [this](SalesNotifier& n) {
      m_sales = n.state();
      if (isWhole()) refresh();
    });
    m_productsSub = lists->listen(productsProvider, [this](ProductsNotifier& n) {
      m_products = n.state();
      if (isWhole()) refresh();
    });
    m_expensesSub = lists->listen(expensesProvider, [this](ExpensesNotifier& n) {
      m_expenses = n.state();
      if (isWhole()) refresh();
    });
  });
  m_build->then([this, lists] {
    m_customersSub = lists->listen(customersProvider, [this](CustomersNotifier& n) {
      m_customers = n.state();
      if (isWhole()) refresh();
    });
  });
  // The first run, with whatever lists and group reports have arrived by now.
  m_build->then([this] { refresh(); });
}

// Guards the ways into refresh() and render() that can come early, since render() uses the cards,
// the grid and the charts without null checks.
bool OverviewReport::isWhole() const { return m_build->isDone(); }

// Asking for the size hints now lets the layout work for one card be done in that card's own turn;
// the returned values themselves are not needed.
void OverviewReport::polishPiece(QWidget* piece) {
  piece->ensurePolished();
  // The sizes the page's layout asks for next, worked out while the piece is polished.
  (void)piece->sizeHint();
  (void)piece->minimumSizeHint();
}

// Replaces both group reports together, so that no run mixes a new sales report with an old stock
// report. Before the page is whole they are only stored, and the last building step picks them up.
void OverviewReport::setGroupReports(GroupSalesReportState sales, GroupStockReportState stock) {
  m_groupSales = std::move(sales);
  m_groupStock = std::move(stock);
  if (isWhole()) refresh();
}

void OverviewReport::refresh() {
  // Counted for inline runs too: if a long run is on a worker and the lists then shrink, the short
  // run shows at once and the older result is dropped when it arrives.
  const quint64 generation = ++m_generation;
  ++m_runs;
  // The lengths are added up because the figures go over all of these lists: 1500 sales and 600
  // products make 2100, which reaches the limit of 2000 and goes to a worker, though neither list
  // does alone. The group's stock report is not counted.
  const qsizetype size = m_sales.size() + m_products.size() + m_customers.size() + m_expenses.size() +
                         m_groupSales.cashSales.size() + m_groupSales.creditSales.size();
  if (size < CardReportView::kOffLoopFrom) {
    m_figures = reportfigures::overview(m_groupSales, m_groupStock, m_sales, m_products, m_customers, m_expenses,
                                        clock_::now());
    render();
    return;
  }
  ++m_running;
  async::start(runOnWorker(generation), QStringLiteral("Overview figures"));
}

QCoro::Task<void> OverviewReport::runOnWorker(quint64 generation) {
  QPointer<OverviewReport> self(this);
  // The job owns copies of its inputs and of the current time, taken before the first wait. The
  // worker therefore never reads the widget, and a list that changes meanwhile does not alter a
  // run under way.
  auto task = async::compute([gs = m_groupSales, st = m_groupStock, sales = m_sales, products = m_products,
                              customers = m_customers, expenses = m_expenses, now = clock_::now()] {
    return reportfigures::overview(gs, st, sales, products, customers, expenses, now);
  });
  // A failure is held in the outcome instead of being thrown here, so the running count below is
  // lowered once for success and failure alike. The error goes on to the caller only after that.
  async::Outcome<OverviewFigures> figures = co_await async::attempt(std::move(task));
  // The page may have been destroyed during the wait; then no member may be touched, and the
  // outcome is dropped with it.
  if (!self) co_return;
  --m_running;
  figures.rethrowIfFailed();
  // A newer refresh() has started or already finished, so these figures are out of date and the
  // page keeps what it shows.
  if (generation != m_generation) co_return;
  m_figures = std::move(figures).value();
  render();
}

// Writes m_figures into the page and fits the layout to the present width. It works nothing out
// from the lists, which is why a resize can call it directly. It needs a finished build.
void OverviewReport::render() {
  const OverviewFigures& f = m_figures;
  const int window = ResponsiveUtils::windowWidth(this);
  const int gap = static_cast<int>(ResponsiveUtils::spacing(window));
  const int padding = static_cast<int>(ResponsiveUtils::padding(window));
  // The cast holds because the constructor gave the page a layout from ui::column.
  auto* column = static_cast<QVBoxLayout*>(m_page->layout());
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(gap);

  m_subtitle->setText(f.live ? QStringLiteral("Live group data from server")
                             : QStringLiteral("Keep track of your key business metrics"));
  // Restyling is costly, so it is done only when the state flips. A property that was never set
  // reads as false, so a page that starts without live data is not restyled.
  if (m_subtitle->property("live").toBool() != f.live) {
    m_subtitle->setProperty("live", f.live);
    ui::repolish(m_subtitle);
  }
  m_livePill->setVisible(f.live);
  m_banner->setVisible(f.failed);

  // Both arrays follow the order of kMetrics.
  const std::array<double, 5> values{f.totalRevenue, f.grossProfit, f.totalExpenses, f.unpaidCredit, f.stockValue};
  // Revenue and unpaid credit are marked live with the sales figures and stock value with the
  // stock report; gross profit and expenses never carry the badge.
  const std::array<bool, 5> badges{f.live, false, false, f.live, f.stockLive};
  for (size_t i = 0; i < m_metrics.size(); ++i) {
    const QString name = QString::fromLatin1(kMetrics[i].objectName);
    m_metrics[i]->findChild<QLabel*>(name + QStringLiteral("Value"))->setText(Formatters::compactCurrency(values[i]));
    m_metrics[i]->findChild<QWidget*>(name + QStringLiteral("Badge"))->setVisible(badges[i]);
  }

  // The breakdown, live only.
  m_breakdown->setVisible(f.live);
  const double both = f.cashSales + f.creditSales;
  // Without any sales the division is skipped and both shares are 0. Cash sales of 300 and credit
  // sales of 100 give 0.75 and 0.25, which are multiplied by 100 for the text and used as they are
  // for the bars.
  const double cashShare = both > 0 ? f.cashSales / both : 0;
  const double creditShare = both > 0 ? f.creditSales / both : 0;
  const auto setRow = [this](const QString& key, double amount, double share, const QColor& color) {
    m_breakdown->findChild<QLabel*>(key + QStringLiteral("Share"))->setText(Formatters::percent(share * 100));
    m_breakdown->findChild<QLabel*>(key + QStringLiteral("Amount"))->setText(Formatters::currency(amount));
    // ShareBar has no Q_OBJECT macro, so the search can only ask for a QWidget of this name. The
    // cast relies on the name being given to share bars alone.
    static_cast<ShareBar*>(m_breakdown->findChild<QWidget*>(key + QStringLiteral("Bar")))->setShare(share, color);
  };
  setRow(QStringLiteral("breakdownCash"), f.cashSales, cashShare, AppColors::green);
  setRow(QStringLiteral("breakdownCredit"), f.creditSales, creditShare, AppColors::orange);
  auto* unpaid = m_breakdown->findChild<QLabel*>(QStringLiteral("breakdownUnpaid"));
  unpaid->setText(Formatters::currency(f.unpaidCredit));
  auto* stockIn = m_breakdown->findChild<QLabel*>(QStringLiteral("breakdownStockIn"));
  stockIn->setText(Formatters::currency(f.stockInValue));

  // The top products, live and with products only.
  m_topProducts->setVisible(f.live && !f.topProducts.isEmpty());
  // The first product sets the full length of the bars: with revenues of 800 and 200 the bars fill
  // to 1 and 0.25. A later product with more revenue than the first would be clamped to a full
  // bar.
  const double best = f.topProducts.isEmpty() ? 0 : f.topProducts.first().revenue;
  for (int k = 0; k < 5; ++k) {
    auto* row = m_topProducts->findChild<QWidget*>(QStringLiteral("topProduct%1").arg(k));
    row->setVisible(k < f.topProducts.size());
    // Rows past the end of the list are hidden and left with their old contents. With three
    // products rows 0 to 2 are filled; with more than five the rest are not shown.
    if (k >= f.topProducts.size()) continue;
    const TopProduct& p = f.topProducts[k];
    const QColor color = kRankColors[static_cast<size_t>(k % 5)];
    // NameLabel is found as a QLabel for want of its own Q_OBJECT. The name is shortened to the
    // label's present width and fitted again when the layout resizes it.
    static_cast<NameLabel*>(row->findChild<QLabel*>(QStringLiteral("name")))->setFullText(p.name);
    auto* revenue = row->findChild<QLabel*>(QStringLiteral("revenue"));
    revenue->setText(Formatters::compactCurrency(p.revenue));
    static_cast<ShareBar*>(row->findChild<QWidget*>(QStringLiteral("bar")))
        ->setShare(best > 0 ? p.revenue / best : 0, color);
  }

  m_trend->setBars(f.trend);
  m_trendLive->setVisible(f.trendLive);
  m_typeLive->setVisible(f.live);
  // The sections use the same green and orange as the cash and credit bars of the breakdown.
  m_donut->setSections({{f.cashSales, AppColors::green}, {f.creditSales, AppColors::orange}});
  m_cashLegend->setText(cashLegend());
  m_creditLegend->setText(creditLegend());
  // The pie above its legend when the card is narrow, beside it otherwise.
  const bool stacked = m_typeCard->width() < 600;
  m_typeBody->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  m_typeBody->setSpacing(stacked ? 16 : 24);
  // Has to follow the setting of the page's margins above, because it reads them back to find the
  // width left for the cards.
  layOutGrid();
  // Sent after every render, so a resize sends it too, without new figures.
  Q_EMIT computed();
}

namespace {

// Writes an amount with its part of the total in brackets: 75 of 300 passes 25 to the percent
// formatter. A total of zero gives "0%" without dividing.
QString legendLine(double amount, double total) {
  const QString share = total > 0 ? Formatters::percent(amount / total * 100) : QStringLiteral("0%");
  return Formatters::currency(amount) + QStringLiteral(" (") + share + u')';
}

}  // namespace

// Reads the stored figures, so the text belongs to the last finished run even while a newer one is
// on a worker.
QString OverviewReport::cashLegend() const {
  return legendLine(m_figures.cashSales, m_figures.cashSales + m_figures.creditSales);
}

QString OverviewReport::creditLegend() const {
  return legendLine(m_figures.creditSales, m_figures.cashSales + m_figures.creditSales);
}

// Sizes the metric cards to the viewport. With 700 pixels between the margins, a gap of 12 and
// three columns, a card is (700 - 24) / 3 = 225 wide and 225 / 1.6 = 140 high, both cut to whole
// pixels.
void OverviewReport::layOutGrid() {
  const int window = ResponsiveUtils::windowWidth(this);
  const int gap = static_cast<int>(ResponsiveUtils::spacing(window) * 0.75);
  const QMargins margins = m_page->layout()->contentsMargins();
  const int available = viewport()->width() - margins.left() - margins.right();
  // Under 400 pixels the cards stand in one column and take a flatter shape, as 1.6 would make a
  // card of full width very tall: 390 pixels give a height of 156 and not 243.
  const bool single = available < 400;
  const int columns = single ? 1 : ResponsiveUtils::value(window, 2, 3, 3);
  const double ratio = single ? 2.5 : 1.6;
  // At least 1, since a viewport narrower than its margins would give a negative width.
  const int cardWidth = std::max(1, (available - gap * (columns - 1)) / columns);
  const int cardHeight = static_cast<int>(cardWidth / ratio);
  m_grid->setHorizontalSpacing(gap);
  m_grid->setVerticalSpacing(gap);
  // The cards are moved only when the number of columns changes; an ordinary resize just alters
  // gaps and heights. All are taken out before any is put back, so none keeps its old cell. In
  // three columns the fourth card goes to row 1, column 0; in two, to row 1, column 1.
  if (columns != m_columns) {
    for (QFrame* card : m_metrics) m_grid->removeWidget(card);
    for (size_t i = 0; i < m_metrics.size(); ++i)
      m_grid->addWidget(m_metrics[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    // Columns no longer used lose their stretch, otherwise going from three to two would leave an
    // empty third of the width. The loop covers three columns, the most that are asked for above.
    for (int c = 0; c < 3; ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    m_columns = columns;
  }
  // Set at every call, because the height follows the width even when the columns stay the same.
  for (QFrame* card : m_metrics) card->setFixedHeight(cardHeight);
}

void OverviewReport::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Before the build is finished there is nothing to fit; the refresh() of the last step then uses
  // the size the page has by that time.
  if (isWhole()) render();
}

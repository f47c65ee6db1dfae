#include "features/reports/presentation/screens/reports_screen.h"

#include "core/providers/group_labels.h"
#include "core/services/api_errors.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/responsive_utils.h"
#include "features/customers/providers/customers_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "features/reports/presentation/screens/report_preview_screen.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "features/reports/presentation/widgets/overview_report.h"
#include "features/reports/presentation/widgets/profit_report.h"
#include "features/reports/presentation/widgets/report_views.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/reports/services/report_request.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QCoroSignal>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <chrono>

namespace {

struct ReportType {
  const char* key;
  const char* label;
  char32_t icon;  // line-icon font
};
constexpr std::array<ReportType, 7> kReportTypes{{
    {"overview", "Overview", LineIcon::Chart2},
    {"sales", "Sales Report", LineIcon::ShoppingCart},
    {"credit", "Credit Report", LineIcon::Money3},
    {"stock", "Stock Report", LineIcon::Box1},
    {"debts", "Debts Report", LineIcon::MoneySend},
    {"expenses", "Expenses", LineIcon::Wallet3},
    {"profit", "Profit & Loss", LineIcon::Chart1},
}};

ReportsScreen::ReportOpener& openerSeam() {
  static ReportsScreen::ReportOpener opener;
  return opener;
}

QCoro::Task<void> openReportPreview(QWidget* context, state::ProviderContainer& container,
                                    ReportsScreen::ReportGenerator generator, QString fileName, QString title) {
  co_await ReportPreviewScreen::open(context, container, std::move(generator), std::move(fileName), std::move(title));
}

// What the preview gets when the screen that asked for it is gone.
QCoro::Task<QByteArray> noDocument() {
  throw PlainError(QStringLiteral("The reports page was closed"));
  co_return {};
}

// Waits while the group report loads; true when it is there and its last load went well.
template <class Notifier>
QCoro::Task<bool> loadedWell(QPointer<Notifier> report) {
  using namespace std::chrono_literals;
  while (report && report->mounted() && report->state().isLoading) {
    // A bounded wait, so a report disposed meanwhile (the group switched) ends the loop.
    auto next = qCoro(report.data(), &state::NotifierBase::changed, 250ms);
    co_await std::move(next);
  }
  co_return report && report->mounted() && !report->state().error;
}

// A button's text: "&" would mark a shortcut letter.
QString buttonText(const char* label) { return QString::fromUtf8(label).replace(u'&', QStringLiteral("&&")); }

// A checkable button that picks report `t`: a chip of narrow windows or a tile of the side
// menu, told apart in the sheet by `lookProperty`.
QPushButton* reportButton(const ReportType& t, const QString& namePrefix, const char* lookProperty, int height,
                          int iconSide, QWidget* parent) {
  auto* button = new QPushButton(buttonText(t.label), parent);
  button->setObjectName(namePrefix + QString::fromLatin1(t.key));
  button->setProperty(lookProperty, true);
  button->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(height);
  button->setIconSize(QSize(iconSide, iconSide));
  return button;
}

// The 1.5-pixel line between the menu and the report.
class MenuDivider : public QWidget {
 public:
  explicit MenuDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(2); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, 1.5, height()), AppTheme::current().colors().outline);
  }
};

// A button and the spinner that stands in for it while its work runs, in one place of the
// button's size: the title bar, and the report under it, stay put as they take turns.
QWidget* busySlot(QToolButton* button, BusyIndicator* busy, QWidget* parent) {
  auto* slot = new QWidget(parent);
  button->ensurePolished();
  slot->setFixedSize(button->sizeHint());
  auto* layout = new QGridLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button, 0, 0);
  layout->addWidget(busy, 0, 0, Qt::AlignCenter);
  return slot;
}

}  // namespace

ReportsScreen::ReportsScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("reportsScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);

  auto* bar = ui::titleBar(QStringLiteral("Reports & Analytics"), QStringLiteral("reportsTitle"));
  m_pdfBusy = new BusyIndicator(20, {}, 2, this);
  m_pdfBusy->setObjectName(QStringLiteral("reportPdfBusy"));
  m_pdfBusy->setFixedSize(20, 20);
  m_pdfButton =
      ui::iconButton(AppIcons::material(QStringLiteral("picture_as_pdf")),
                     QStringLiteral("Preview / Print / Export PDF"), QStringLiteral("reportPdfButton"), 22, this);
  connect(m_pdfButton, &QToolButton::clicked, this,
          [this] { async::start(openPdfPreview(), QStringLiteral("Report preview")); });
  bar->addWidget(busySlot(m_pdfButton, m_pdfBusy, this));
  m_refreshBusy = new BusyIndicator(20, {}, 2, this);
  m_refreshBusy->setObjectName(QStringLiteral("reportRefreshBusy"));
  m_refreshBusy->setFixedSize(20, 20);
  m_refreshButton = ui::iconButton(AppIcons::material(QStringLiteral("refresh")), QStringLiteral("Refresh group data"),
                                   QStringLiteral("reportRefreshButton"), 22, this);
  connect(m_refreshButton, &QToolButton::clicked, this, &ReportsScreen::refreshGroupReports);
  bar->addWidget(busySlot(m_refreshButton, m_refreshBusy, this));
  root->addLayout(bar);

  // The chips of narrow windows.
  m_chipStrip = new ChipStrip(QStringLiteral("reportChips"), this);
  m_chipStrip->row()->setContentsMargins(ui::margins(ui::kGapLarge, 10));
  m_chipStrip->setFixedHeight(56);
  // The chips and the menu's entries come on the turns after the frame (StagedBuild), in
  // their places, which are there from the start.
  auto* build = new StagedBuild(this);
  build->then([this] {
    for (size_t i = 0; i < kReportTypes.size(); ++i) {
      const ReportType& t = kReportTypes[i];
      auto* chip = reportButton(t, QStringLiteral("reportChip_"), "reportChip", 36, 18, nullptr);
      connect(chip, &QPushButton::clicked, this, [this, key = QString::fromLatin1(t.key)] { selectReport(key); });
      m_chipStrip->addChip(chip);
      m_chips[i] = chip;
    }
    m_chipStrip->finish();
  });
  root->addWidget(m_chipStrip);

  auto* body = ui::row(0);
  // The side menu of wide windows.
  m_menu = new QFrame(this);
  m_menu->setObjectName(QStringLiteral("reportMenu"));
  auto* menuColumn = ui::column(ui::kGapTiny, m_menu);
  menuColumn->setContentsMargins(ui::margins(ui::kGapMedium, ui::kGapLarge));
  auto* caption = ui::label(QStringLiteral("REPORTS"), ui::Text::Overline, ui::Tone::Muted, m_menu);
  caption->setObjectName(QStringLiteral("reportMenuCaption"));
  menuColumn->addWidget(caption);
  build->then([this, menuColumn] {
    for (size_t i = 0; i < kReportTypes.size(); ++i) {
      const ReportType& t = kReportTypes[i];
      auto* tile = reportButton(t, QStringLiteral("reportMenu_"), "reportTile", 40, 20, m_menu);
      connect(tile, &QPushButton::clicked, this, [this, key = QString::fromLatin1(t.key)] { selectReport(key); });
      menuColumn->addWidget(tile);
      m_menuTiles[i] = tile;
    }
    menuColumn->addStretch(1);
    render();
  });
  body->addWidget(m_menu);
  m_divider = new MenuDivider(this);
  body->addWidget(m_divider);
  m_reportHost = ui::column(0);
  body->addLayout(m_reportHost, 1);
  root->addLayout(body, 1);

  // The entries' looks are the theme's sheet's (reportChip, reportTile): a sheet of the
  // menus' own made Qt polish them again at every visit.
  selectReport(m_key);
}

ReportsScreen::~ReportsScreen() = default;

void ReportsScreen::setReportOpener(ReportOpener opener) { openerSeam() = std::move(opener); }

void ReportsScreen::selectReport(const QString& key) {
  // A period chosen in a report lasts until another report is chosen: the report shown
  // chosen again stays as it is.
  const bool same = m_report && reportrequest::title(key) == reportrequest::title(m_key);
  m_key = key;
  if (same) {
    render();
    return;
  }
  watchGroupReports();
  if (m_report) {
    m_report->hide();
    m_report->deleteLater();
    m_report = nullptr;
  }
  if (key == QLatin1String("sales")) {
    m_report = reportviews::salesReport(m_container, this);
  } else if (key == QLatin1String("credit")) {
    m_report = reportviews::creditSalesReport(m_container, this);
  } else if (key == QLatin1String("stock")) {
    m_report = reportviews::stockReport(m_container, this);
  } else if (key == QLatin1String("debts")) {
    m_report = reportviews::debtsReport(m_container, this);
  } else if (key == QLatin1String("expenses")) {
    m_report = reportviews::expensesReport(m_container, this);
  } else if (key == QLatin1String("profit")) {
    m_report = new ProfitReport(m_container, this);
  } else {
    m_report = new OverviewReport(
        m_container, m_watchingSales ? m_container.read(groupSalesReportProvider).state() : GroupSalesReportState{},
        m_watchingStock ? m_container.read(groupStockReportProvider).state() : GroupStockReportState{}, this);
  }
  m_reportHost->addWidget(m_report);
  render();
}

void ReportsScreen::watchGroupReports() {
  const bool sales = reportrequest::needsGroupSales(m_key);
  const bool stock = reportrequest::needsGroupStock(m_key);
  // A report no longer needed is let go; the provider disposes itself once nothing
  // watches it, and the next report that needs it loads it afresh.
  if (!sales) {
    m_salesReportSub = {};
    m_watchingSales = false;
  }
  if (!stock) {
    m_stockReportSub = {};
    m_watchingStock = false;
  }
  const auto changed = [this] {
    if (auto* overview = qobject_cast<OverviewReport*>(m_report)) {
      overview->setGroupReports(
          m_watchingSales ? m_container.read(groupSalesReportProvider).state() : GroupSalesReportState{},
          m_watchingStock ? m_container.read(groupStockReportProvider).state() : GroupStockReportState{});
    }
    render();
  };
  if (sales && !m_watchingSales) {
    m_salesReportSub = m_container.listen(
        groupSalesReportProvider, [changed](GroupSalesReportNotifier&) { changed(); }, false);
    m_watchingSales = true;
  }
  if (stock && !m_watchingStock) {
    m_stockReportSub = m_container.listen(
        groupStockReportProvider, [changed](GroupStockReportNotifier&) { changed(); }, false);
    m_watchingStock = true;
  }
}

void ReportsScreen::refreshGroupReports() {
  if (m_watchingSales)
    async::start(m_container.read(groupSalesReportProvider).refresh(), QStringLiteral("Sales report refresh"));
  if (m_watchingStock)
    async::start(m_container.read(groupStockReportProvider).refresh(), QStringLiteral("Stock report refresh"));
}

void ReportsScreen::render() {
  const bool wide = ResponsiveUtils::windowWidth(this) >= kWideFrom;
  m_chipStrip->setVisible(!wide);
  m_menu->setVisible(wide);
  m_divider->setVisible(wide);
  m_menu->setFixedWidth(ResponsiveUtils::windowWidth(this) >= ResponsiveUtils::kDesktopFrom ? 240 : 200);
  const ThemeColors& colors = AppTheme::current().colors();
  const bool dark = AppTheme::current().isDark();
  // The entries, once both rows of them are made.
  for (size_t i = 0; m_menuTiles.back() && i < kReportTypes.size(); ++i) {
    const bool selected = m_key == QLatin1String(kReportTypes[i].key);
    // The icons of the entries whose look changed (the one left and the one chosen, or
    // all after a change of theme).
    const int look = (selected ? 1 : 0) | (dark ? 2 : 0);
    if (m_entryLooks[i] != look) {
      m_entryLooks[i] = look;
      const Glyph glyph = AppIcons::line(kReportTypes[i].icon);
      m_chips[i]->setIcon(glyph.icon(selected ? AppColors::white : colors.text));
      m_menuTiles[i]->setIcon(glyph.icon(selected ? colors.primary : colors.mutedText));
    }
    // A click toggles a checkable button, so its state is set every time.
    m_chips[i]->setChecked(selected);
    m_menuTiles[i]->setChecked(selected);
    // Scrolled to by the chip's place once the strip is laid out on screen: before that
    // its entries have neither their sizes nor their places.
    if (selected && !wide && m_chipStrip->isVisible()) m_chipStrip->ensureWidgetVisible(m_chips[i], 16, 0);
  }
  // A key of no report shows the overview, and no entry is lit.
  m_pdfBusy->setVisible(m_pdfInProgress);
  m_pdfButton->setVisible(!m_pdfInProgress);
  const bool loading = (m_watchingSales && m_container.read(groupSalesReportProvider).state().isLoading) ||
                       (m_watchingStock && m_container.read(groupStockReportProvider).state().isLoading);
  m_refreshBusy->setVisible(loading);
  m_refreshButton->setVisible(!loading);
}

void ReportsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render();
}

QString ReportsScreen::groupName() const { return groupLabels::activeGroupName(m_container); }

QString ReportsScreen::groupRole() const { return groupLabels::activeGroupRole(m_container); }

QCoro::Task<void> ReportsScreen::openPdfPreview() {
  if (m_pdfInProgress) co_return;
  m_pdfInProgress = true;
  render();
  QPointer<ReportsScreen> self(this);
  const QString title = reportrequest::title(m_key);
  const QString fileName = groupName() + QStringLiteral("_") + title;
  ReportGenerator generator = [self]() -> QCoro::Task<QByteArray> { return self ? self->buildPdf() : noDocument(); };
  const ReportOpener opener = openerSeam() ? openerSeam() : ReportOpener(&openReportPreview);
  QCoro::Task<void> opening = opener(this, m_container, std::move(generator), fileName, title);
  const async::Outcome<void> opened = co_await async::attempt(std::move(opening));
  if (self) {
    m_pdfInProgress = false;
    render();
  }
  opened.rethrowIfFailed();  // async::start logs it
}

QCoro::Task<QByteArray> ReportsScreen::buildPdf() {
  QPointer<ReportsScreen> self(this);
  const QString key = m_key;
  // A document of a report still loading waits for it; one whose load failed is refused.
  if (m_watchingSales) {
    auto settled = loadedWell(QPointer<GroupSalesReportNotifier>(&m_container.read(groupSalesReportProvider)));
    const bool well = co_await std::move(settled);
    if (!self || !well) throw PlainError(kNoGroupDataText);
  }
  if (m_watchingStock) {
    auto settled = loadedWell(QPointer<GroupStockReportNotifier>(&m_container.read(groupStockReportProvider)));
    const bool well = co_await std::move(settled);
    if (!self || !well) throw PlainError(kNoGroupDataText);
  }
  // The lists as they are now, copied before the document is laid out.
  // Only the lists the key's document reads are asked for, so a debts document does not
  // make a sales list load.
  const bool overview = reportrequest::title(key) == reportrequest::title(QStringLiteral("overview"));
  const bool profit = key == QLatin1String("profit");
  ReportInputs inputs;
  if (m_watchingSales) inputs.groupSales = m_container.read(groupSalesReportProvider).state();
  if (m_watchingStock) inputs.groupStock = m_container.read(groupStockReportProvider).state();
  if (overview || profit) inputs.localSales = m_container.read(salesProvider).state();
  if (overview || profit || key == QLatin1String("expenses"))
    inputs.expenses = m_container.read(expensesProvider).state();
  if (profit) inputs.incomes = m_container.read(incomeProvider).state();
  if (overview || key == QLatin1String("sales") || key == QLatin1String("credit") || key == QLatin1String("debts"))
    inputs.customers = m_container.read(customersProvider).state();
  inputs.groupName = groupName();
  inputs.groupRole = groupRole();
  auto document = reportrequest::build(reportrequest::forKey(key, inputs));
  co_return co_await std::move(document);
}

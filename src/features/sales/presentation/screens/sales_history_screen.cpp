/*
 * Shows past sales in four tabs, which narrow one shared sale model by type or overdue state, by
 * search text and by period. Provider changes reach the model through watchLists(), while a new
 * search or period goes to the filter group through refilter(). Both paths, like a change in a
 * tab's rows, end in render(), which brings the counts, chips and empty texts into line. A tapped
 * sale opens its details; marking one paid asks first, then writes through salesProvider. The
 * search row, chips and tab bar must be built before the page stack, whose existence render()
 * takes as the sign that they are there.
 */
#include "features/sales/presentation/screens/sales_history_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive_utils.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "features/sales/presentation/widgets/sale_filter_model.h"
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/sales/presentation/widgets/sale_tile_delegate.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/clear_button.h"
#include "shared/widgets/date_range_picker.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/row_actions.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

#include <functional>

namespace {

// The label is the chip's text. The key ends the chip's object name, goes to
// saleshistory::presetPeriod() and is compared in render(), which treats "all" and "today" apart,
// so a key renamed here has to be renamed there too.
struct Preset {
  const char* label;
  const char* key;
};
constexpr std::array<Preset, 5> kPresets{{{"All", "all"},
                                          {"Today", "today"},
                                          {"7 Days", "7days"},
                                          {"30 Days", "30days"},
                                          {"This Month", "month"}}};

// type and overdueOnly go to the tab's filter, offersMarkPaid to its delegate. objectName names
// the list and, with "Empty" added, the label shown in its place.
struct TabRule {
  const char* label;
  const char* objectName;
  std::optional<SaleType> type;
  bool overdueOnly;
  bool offersMarkPaid;
};
// A rule's position is also the tab's index in m_tabs and in the tab bar. Overdue has to stay at
// 3, because buildTabBar() and render() reach it by that number.
const std::array<TabRule, SalesHistoryScreen::kTabCount> kTabRules{{
    {"All", "allSalesList", std::nullopt, false, true},
    {"Cash", "cashSalesList", SaleType::cash, false, false},
    {"Credit", "creditSalesList", SaleType::credit, false, true},
    {"Overdue", "overdueSalesList", std::nullopt, true, true},
}};

// The overdue tab's red dot, painted: a style sheet of its own made the screen polish it
// with a style of its own at every build, and the shell builds the screen at every visit.
class OverdueDot : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The ellipse fills the widget, so the 6 by 6 size set in buildTabBar() is the dot's diameter.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::red);
    p.drawEllipse(QRectF(rect()));
  }
};

}  // namespace

// The filters of all four tabs are made ahead of the parts, because page() hands a tab's filter to
// its list. The parts are listed in the order they depend on: buildFirstList() ends in a render()
// that touches the period button, the chips and the tab bar.
SalesHistoryScreen::SalesHistoryScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("salesHistoryScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);

  root->addLayout(ui::titleBar(QStringLiteral("Sales History"), QStringLiteral("salesHistoryTitle")));
  // The search, the period button, the chips and the tabs.
  auto* controls = ui::column(ui::kGap);
  controls->setContentsMargins(ui::kGapLarge, ui::kGapSmall, ui::kGapLarge, 0);
  root->addLayout(controls);

  m_model = new SaleListModel(this);
  m_entrance = new StaggeredEntrance(Entrance::salesHistory(), this);
  // The four tabs work their rows out together, the shown one's first over a long list.
  m_filters = new SaleFilterGroup(this);
  m_filters->setSalesModel(m_model);
  for (int i = 0; i < kTabCount; ++i) buildTab(i);

  // Built at once, in the shell's last turn beneath the picture of what was there, the
  // screen held the loop 8 to 10 ms with no part of it over 3 ms, besides its first show.
  StagedBuild::buildParts(
      this,
      {[this, controls] { buildSearchRow(controls); }, [this, controls] { buildChips(controls); },
       [this, controls] { buildTabBar(controls); }, [this, root] { buildFirstList(root); }, [this] { watchLists(); }},
      build == Build::OverTurns);
}

void SalesHistoryScreen::buildSearchRow(QBoxLayout* controls) {
  auto* searchRow = ui::row(ui::kGap);
  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("salesSearchField"));
  m_search->setPlaceholderText(QStringLiteral("Search by customer..."));
  m_search->setAccessibleName(QStringLiteral("Search sales by customer"));
  addClearButton(m_search);
  m_search->addAction(AppIcons::line(LineIcon::SearchNormal).icon(), QLineEdit::LeadingPosition);
  searchRow->addWidget(m_search, 1);
  m_periodButton = new QPushButton(this);
  m_periodButton->setObjectName(QStringLiteral("periodButton"));
  m_periodButton->setCursor(Qt::PointingHandCursor);
  m_periodButton->setFixedHeight(40);
  m_periodButton->setIconSize(QSize(16, 16));
  searchRow->addWidget(m_periodButton);
  controls->addLayout(searchRow);
  // textChanged, unlike textEdited, also fires when code sets or clears the text, so the query
  // follows that as well.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_query = text;
    refilter();
  });
  connect(m_periodButton, &QPushButton::clicked, this,
          [this] { async::start(pickDateRange(), QStringLiteral("Sales period picker")); });
}

void SalesHistoryScreen::buildChips(QBoxLayout* controls) {
  // The preset chips, scrolling sideways when the window is narrow.
  auto* chips = new ChipStrip(QStringLiteral("presetStrip"), this);
  for (size_t i = 0; i < kPresets.size(); ++i) {
    QPushButton* chip = chips->addChoice(QString::fromLatin1(kPresets[i].label),
                                         QStringLiteral("preset_") + QString::fromLatin1(kPresets[i].key));
    // The key is captured by value, as a string of its own, because the tap comes long after the
    // loop's index has gone.
    connect(chip, &QPushButton::clicked, this,
            [this, key = QString::fromLatin1(kPresets[i].key)] { applyPreset(key); });
    m_chips[i] = chip;
  }
  chips->finish();
  controls->addWidget(chips);
}

void SalesHistoryScreen::buildTabBar(QBoxLayout* controls) {
  // The tabs; the overdue one carries a red dot while it has sales.
  m_tabBar = new QTabBar(this);
  m_tabBar->setObjectName(QStringLiteral("salesTabs"));
  m_tabBar->setDrawBase(false);
  m_tabBar->setExpanding(false);
  m_tabBar->setUsesScrollButtons(true);
  for (const TabRule& rule : kTabRules) m_tabBar->addTab(QString::fromLatin1(rule.label));
  m_overdueDot = new OverdueDot(m_tabBar);
  m_overdueDot->setObjectName(QStringLiteral("overdueDot"));
  m_overdueDot->setFixedSize(6, 6);
  m_tabBar->setTabButton(3, QTabBar::RightSide, m_overdueDot);
  controls->addWidget(m_tabBar, 0, Qt::AlignLeft);
}

void SalesHistoryScreen::buildFirstList(QBoxLayout* root) {
  m_pages = new QStackedWidget(this);
  root->addWidget(m_pages, 1);
  // Only the shown tab's list is built with the screen; the others when first chosen.
  showTab(0);
  // QTabBar made its first tab current back in buildTabBar(), when nothing was connected to the
  // signal, so the first page had to be shown by hand above. From here on the bar drives
  // showTab().
  connect(m_tabBar, &QTabBar::currentChanged, this, &SalesHistoryScreen::showTab);
}

// The closing refilter() hands the filters the starting search and period and renders once,
// whether or not a listener has been called by then.
void SalesHistoryScreen::watchLists() {
  m_customersSub = m_container.listen(customersProvider, [this](CustomersNotifier& customers) {
    m_model->setCustomers(customers.state());
    render();
  });
  m_salesSub = m_container.listen(salesProvider, [this](SalesNotifier& sales) {
    // The entrance plays when the rows of a list that was empty are known.
    if (m_model->rowCount() == 0) m_entrancePending = true;
    // Publishing comes after the emptiness test, which would otherwise see the new rows and leave
    // the entrance unplayed, and before render(), which reads the counts.
    publishSales(sales);
    render();
  });
  refilter();
}

// Gives the tab its filter alone; the list waits for page(). The signals connected here may arrive
// while the screen is still being put together, which render() allows for by returning early.
void SalesHistoryScreen::buildTab(int i) {
  const TabRule& rule = kTabRules[static_cast<size_t>(i)];
  Tab& t = m_tabs[static_cast<size_t>(i)];
  t.filter = m_filters->addTab(rule.type, rule.overdueOnly);
  // Counts and the empty text follow every change of the tab's rows, and show once the
  // rows worked out on a worker have come.
  connect(t.filter, &SaleFilterModel::rowsReplaced, this, [this] { render(); });
  connect(t.filter, &SaleFilterModel::knownChanged, this, [this] { render(); });
}

// Asking for a list, or for a delegate below, makes the tab's page if it is not there yet, so a
// tab not yet visited gives a real widget and not null.
PaddedListView* SalesHistoryScreen::list(int i) { return page(i).list; }

SaleTileDelegate* SalesHistoryScreen::delegate(int i) { return page(i).delegate; }

// i indexes m_tabs without a check. currentChanged gives -1 only for a bar without tabs, and this
// one keeps its four.
void SalesHistoryScreen::showTab(int i) {
  m_filters->setShownTab(tab(i));
  m_pages->setCurrentWidget(page(i).states);
  render();
}

// Makes a tab's page on first use and returns the same one afterwards, with t.states as the sign
// that it exists. The page is a stack of two, the list at index 0 and the "No sales found" label
// at index 1; render() relies on those numbers too.
SalesHistoryScreen::Tab& SalesHistoryScreen::page(int i) {
  Tab& t = m_tabs[static_cast<size_t>(i)];
  if (t.states) return t;
  const TabRule& rule = kTabRules[static_cast<size_t>(i)];
  t.states = new QStackedWidget(m_pages);
  t.list = new PaddedListView(t.states);
  t.list->setObjectName(QString::fromLatin1(rule.objectName));
  t.list->setModel(t.filter);
  t.delegate = new SaleTileDelegate(rule.offersMarkPaid, m_entrance, this);
  t.list->setItemDelegate(t.delegate);
  RowActions::attach(t.list, t.delegate);
  presetList(t.list, {.selection = QAbstractItemView::SingleSelection});
  auto* empty = ui::label(QStringLiteral("No sales found"), ui::Text::Body, ui::Tone::Muted, t.states);
  empty->setObjectName(QString::fromLatin1(rule.objectName) + QStringLiteral("Empty"));
  empty->setAlignment(Qt::AlignCenter);
  t.states->addWidget(t.list);
  t.states->addWidget(empty);
  m_pages->addWidget(t.states);
  // A page added to a laid-out stack gets its size at the stack's next layout; a list
  // asked for before then (a click on a hidden tab) already has it.
  t.states->setGeometry(m_pages->contentsRect());

  // The delegates share one entrance, so its frames repaint every list built so far. The viewport
  // is the target because an item view draws its rows there.
  connect(m_entrance, &StaggeredEntrance::frameChanged, t.list->viewport(), qOverload<>(&QWidget::update));
  connect(t.delegate, &SaleTileDelegate::tileClicked, this, [this, i](const QModelIndex& index) { openSale(i, index); });
  connect(t.list, &QListView::activated, this, [this, i](const QModelIndex& index) { openSale(i, index); });
  connect(t.delegate, &SaleTileDelegate::markPaidClicked, this, [this, i](const QModelIndex& index) {
    // shownRow() gives a row of shown(), so both have to come from the same tab's filter. A
    // negative row leaves nothing to act on, and canMarkPaid() is asked again at the click because
    // the sale may have changed since the row was painted.
    const SaleListModel& shown = tab(i)->shown();
    const int row = tab(i)->shownRow(index);
    if (row < 0 || !shown.canMarkPaid(row)) return;
    async::start(markSalePaid(shown.saleAt(row), shown.outstandingAt(row)), QStringLiteral("Mark sale paid"));
  });
  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  t.list->setPadding(QMargins(padding - 4, ui::kGapSmall, padding - 4, ui::kGapLarge));
  // A page made after its rows were worked out gets its state here. While they are unknown it
  // starts on the list, so the empty text does not show too early.
  t.states->setCurrentIndex(t.filter->known() && t.filter->rowCount() == 0 ? 1 : 0);
  return t;
}

// Turns the notifier's outbox entries into the list's delivery states under the same keys. Sent
// and Settled both become Sent, so the list does not tell them apart. Sales and deliveries go to
// the model in one call, so neither is shown against an older copy of the other.
void SalesHistoryScreen::publishSales(SalesNotifier& notifier) {
  QHash<QString, SaleListModel::Delivery> deliveries;
  const QHash<QString, OutboxEntry>& entries = notifier.deliveries();
  for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
    SaleListModel::Delivery d;
    switch (entry->state) {
      case OutboxState::Pending: d.state = SaleDelivery::Pending; break;
      case OutboxState::Refused: d.state = SaleDelivery::Refused; break;
      case OutboxState::Sent:
      case OutboxState::Settled: d.state = SaleDelivery::Sent; break;
    }
    d.error = entry->error;
    deliveries.insert(entry.key(), d);
  }
  m_model->setSales(notifier.state(), std::move(deliveries));
}

QString SalesHistoryScreen::periodLabel() const { return saleshistory::periodLabel(m_period); }

// A key that yields no period leaves the current choice as it was. The period is worked out from
// the moment of the tap and stays fixed afterwards, even past midnight.
void SalesHistoryScreen::applyPreset(const QString& key) {
  const auto period = saleshistory::presetPeriod(key, clock_::now());
  if (!period) return;
  m_period = *period;
  m_preset = key;
  refilter();
}

// The preset is dropped because the period no longer comes from one, and render() lights chips
// such as "7 Days" by it.
void SalesHistoryScreen::setPickedRange(const QDate& first, const QDate& last) {
  m_period = dateperiod::range(first, last);
  m_preset.reset();
  refilter();
}

void SalesHistoryScreen::refilter() {
  m_filters->setSearch(m_query, m_period);
  render();
}

void SalesHistoryScreen::render() {
  if (!m_pages) return;  // still coming together: the first list's part renders it all
  const QDateTime now = clock_::now();
  for (int i = 0; i < kTabCount; ++i) {
    const Tab& t = m_tabs[static_cast<size_t>(i)];
    const int count = t.filter->rowCount();
    // While a tab's rows are being worked out it shows those it had (a count that
    // matches them) or, having none, neither a count nor "No sales found".
    const bool counted = t.filter->known() || count > 0;
    const QString label = QString::fromLatin1(kTabRules[static_cast<size_t>(i)].label);
    // With 12 rows the cash tab reads "Cash (12)", with none and the result known "Cash (0)", and
    // with none while still unknown just "Cash".
    const QString text = counted ? label + QStringLiteral(" (") + QString::number(count) + u')' : label;
    // Setting a tab's text makes the bar lay itself out again, so an unchanged text is left alone.
    if (m_tabBar->tabText(i) != text) m_tabBar->setTabText(i, text);
    if (t.states) t.states->setCurrentIndex(t.filter->known() && count == 0 ? 1 : 0);
  }
  m_overdueDot->setVisible(m_tabs[3].filter->rowCount() > 0);
  const int current = m_tabBar->currentIndex();
  // The entrance waits until the current tab's rows are known, since it is given their number.
  // Clearing the flag first makes it play once for each time it was armed.
  if (m_entrancePending && tab(current)->known()) {
    m_entrancePending = false;
    m_entrance->start(list(current), tab(current)->rowCount());
  }

  const bool active = m_period.start.has_value();
  m_periodButton->setText(periodLabel());
  // Rendering follows every change of the rows: the looks (the theme's sheet by the
  // button's `active` property) change, and re-polish it, only when the choice does.
  const QColor iconColour = active ? AppColors::brandBlue : palette().color(QPalette::Text);
  if (m_periodActive != active || m_periodIconColour != iconColour) {
    m_periodActive = active;
    m_periodIconColour = iconColour;
    m_periodButton->setIcon(AppIcons::line(LineIcon::Calendar).icon(iconColour));
    m_periodButton->setProperty("active", active);
    ui::repolish(m_periodButton);
  }
  for (size_t i = 0; i < kPresets.size(); ++i) {
    const QString key = QString::fromLatin1(kPresets[i].key);
    bool selected = false;
    if (key == QLatin1String("all")) {
      selected = !m_period.start;
    } else if (key == QLatin1String("today")) {
      // Today is recognised by its date and not by m_preset: an open period that began on 5 May
      // lights this chip on 5 May, but no longer at a render on 6 May.
      selected = m_period.start && m_period.start->date() == now.date() && !m_period.end;
    } else {
      // The remaining presets go by the chosen key, because a start date alone would not tell
      // which chip was tapped.
      selected = m_period.start && !m_period.end && m_preset == key;
    }
    m_chips[i]->setChecked(selected);
  }

  // Asked for again at each render because resizeEvent() comes through here. A padding of 16 gives
  // side margins of 12.
  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  for (Tab& t : m_tabs)
    if (t.list) t.list->setPadding(QMargins(padding - 4, ui::kGapSmall, padding - 4, ui::kGapLarge));
}

void SalesHistoryScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render();
}

// Serves both the delegate's tile click and the view's activated signal, which also covers the
// keyboard.
void SalesHistoryScreen::openSale(int tabIndex, const QModelIndex& index) {
  const SaleListModel& shown = tab(tabIndex)->shown();
  const int row = tab(tabIndex)->shownRow(index);
  if (row < 0) return;
  async::start(showDetails(shown.saleAt(row), shown.outstandingAt(row)), QStringLiteral("Sale details"));
}

// The sale is taken by value because the coroutine outlives the call that started it; a reference
// into the model could dangle once it is suspended.
QCoro::Task<void> SalesHistoryScreen::showDetails(Sale sale, double outstanding) {
  co_await SaleDetailsDialog::show(this, m_container, std::move(sale), outstanding);
}

QCoro::Task<void> SalesHistoryScreen::pickDateRange() {
  QPointer<SalesHistoryScreen> self(this);
  const QDateTime now = clock_::now();
  DateRangePicker::Options options{.firstDate = QDate(2020, 1, 1),
                                   .lastDate = now.date(),
                                   .initialRange = std::nullopt,
                                   .primary = AppColors::brandBlue};
  // The picker opens on the current period, and one without an end is taken to run to today: a
  // start of 1 March, seen on 7 March, opens as 1 to 7 March.
  if (m_period.start)
    options.initialRange = DateRange{m_period.start->date(), m_period.end.value_or(now).date()};
  const std::optional<DateRange> picked = co_await DateRangePicker::pick(this, std::move(options));
  // The screen may be destroyed while the picker is open, so self is tested before any member is
  // touched. With no range picked, the period and preset stay as they were.
  if (!self || !picked) co_return;
  setPickedRange(picked->start, picked->end);
}

// Asks, writes, then reports. The result only chooses the message; the model is not touched here,
// as sales reach it through watchLists().
QCoro::Task<void> SalesHistoryScreen::markSalePaid(Sale sale, double outstanding) {
  QPointer<SalesHistoryScreen> self(this);
  const QString who = sale.personName.isEmpty() ? QStringLiteral("this sale") : sale.personName;
  const QString question = QStringLiteral("Mark ") + who + QStringLiteral(" (") + Formatters::currency(outstanding) +
                           QStringLiteral(" balance) as fully paid?");
  QList<AlertAction> actions{{QStringLiteral("Cancel"), false},
                             {QStringLiteral("Mark Paid"), true, AlertAction::Style::Primary}};
  const QVariant choice = co_await showAlertDialog(this, QStringLiteral("Mark as Paid"), question, std::move(actions));
  // Cancel carries false, and an empty QVariant converts to false too, so only "Mark Paid" goes
  // on. The test of self has to come before m_container, which is reached through the screen.
  if (!self || !choice.toBool()) co_return;
  auto task = m_container.read(salesProvider).markSalePaid(sale.id);
  const bool paid = co_await std::move(task);
  // The screen may also have gone during the write. Only the message is dropped then; the write is
  // not undone.
  if (!self) co_return;
  if (paid) {
    SnackBar::show(this, QStringLiteral("Sale marked as paid"), SnackKind::Success);
  } else {
    SnackBar::show(this, QStringLiteral("Failed to mark as paid"), SnackKind::Failure);
  }
}

/*
 * Shows stock-in and stock-out records under two tabs and lets the user record a delivery. The
 * constructor makes the frame, then builds each tab and finally runs watchLists, at once or spread
 * over turns. From then on a provider change goes through renderTab, which picks one of four pages
 * in that tab's stack. A delivery runs the other way: the add button opens the dialog, its
 * callback starts recordStockIn, and that writes through the stock-in provider and refreshes the
 * products before closing the dialog.
 */
#include "features/stock/presentation/screens/stock_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/responsive_utils.h"
#include "features/products/providers/products_provider.h"
#include "features/stock/presentation/widgets/stock_line_model.h"
#include "features/stock/providers/stock_provider.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/floating_add_button.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <functional>

namespace {

// These are indices into each tab's stack, so buildTab has to add its pages in this same order:
// spinner, error, empty text, list.
enum Page { Loading = 0, Error = 1, Empty = 2, List = 3 };

// Takes children that were made without a parent and gives them to the page, which then owns them.
// The equal stretches above and below hold the group at mid-height.
QWidget* centred(QWidget* parent, const QList<QWidget*>& children) {
  auto* page = new QWidget(parent);
  auto* column = ui::column(ui::kGap, page);
  column->addStretch(1);
  for (QWidget* c : children) {
    c->setParent(page);
    column->addWidget(c, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return page;
}

QLabel* iconLabel(const Glyph& glyph, int size, const QColor& color) {
  auto* l = new QLabel;
  l->setPixmap(glyph.pixmap(size, color));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QLabel* centredText(const QString& text, ui::Text role, ui::Tone tone = ui::Tone::Normal) {
  auto* l = ui::label(text, role, tone);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  return l;
}

}  // namespace

StockScreen::StockScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("stockScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  auto* bar = ui::column(ui::kGap);
  bar->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapLarge, ui::kGapSmall);
  auto* title = ui::label(QStringLiteral("Stock Management"), ui::Text::Headline);
  title->setObjectName(QStringLiteral("stockTitle"));
  bar->addWidget(title);
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QStringLiteral("stockTabs"));
  // Stock In is tab 0 and Stock Out tab 1. showTab passes the tab index straight to m_pages, so
  // the build steps below must add their pages in that order.
  m_tabs->addTab(QStringLiteral("Stock In"));
  m_tabs->addTab(QStringLiteral("Stock Out"));
  m_tabs->setExpanding(true);
  m_tabs->setDrawBase(false);
  bar->addWidget(m_tabs);
  root->addLayout(bar);

  m_pages = new QStackedWidget(this);
  root->addWidget(m_pages, 1);

  // Built at once, in the shell's tap beneath the picture of what was there, the screen
  // and its first paint ran over a frame in some visits at a shop four times a real
  // one's size.
  StagedBuild::buildParts(this,
                          {[this] { m_pages->addWidget((m_in = buildTab(true)).states); },
                           [this] { m_pages->addWidget((m_out = buildTab(false)).states); }, [this] { watchLists(); }},
                          build == Build::OverTurns);
}

// The last build step, because it needs both tabs: the subscriptions render into m_in and m_out,
// so listening any earlier could reach widgets that do not exist yet. The add button also has to
// be made before showTab, which sets its visibility.
void StockScreen::watchLists() {
  m_fab = new FloatingAddButton(QStringLiteral("Add Stock"), this, FloatingAddButton::Shape::Labelled);
  m_fab->setObjectName(QStringLiteral("addStockInButton"));
  connect(m_fab, &QToolButton::clicked, this,
          [this] { async::start(showAddStockInDialog(), QStringLiteral("Stock-in dialog")); });
  connect(m_tabs, &QTabBar::currentChanged, this, &StockScreen::showTab);

  m_inSub = m_container.listen(stockInProvider, [this](StockInNotifier& n) { renderTab(m_in, n.state()); });
  m_outSub = m_container.listen(stockOutProvider, [this](StockOutNotifier& n) { renderTab(m_out, n.state()); });
  // Catches up with what happened before this step: a tab may have been clicked while its signal
  // was not connected, and padLists returned early for any resize.
  showTab(m_tabs->currentIndex());
  padLists();
}

// Builds one tab's stack with its model and returns the pointers that renderTab and padLists need
// later. The flag picks the texts, object names and stock direction; the structure is the same for
// both.
StockScreen::Tab StockScreen::buildTab(bool in) {
  const ThemeColors& colors = AppTheme::current().colors();
  Tab tab;
  tab.states = new QStackedWidget(this);
  tab.states->setObjectName(in ? QStringLiteral("stockInTab") : QStringLiteral("stockOutTab"));
  tab.states->addWidget(centred(tab.states, {new BusyIndicator(36)}));
  tab.errorText = centredText(QString(), ui::Text::Body, ui::Tone::Muted);
  tab.errorText->setObjectName(in ? QStringLiteral("stockInErrorText") : QStringLiteral("stockOutErrorText"));
  tab.states->addWidget(
      centred(tab.states,
              {iconLabel(AppIcons::material(QStringLiteral("error_outline")), 56, colors.error),
               centredText(in ? QStringLiteral("Failed to load stock in") : QStringLiteral("Failed to load stock out"),
                           ui::Text::Subtitle),
               tab.errorText}));
  auto* emptyTitle = centredText(in ? QStringLiteral("No stock entries yet") : QStringLiteral("No stock out entries"),
                                 ui::Text::Subtitle, ui::Tone::Muted);
  emptyTitle->setObjectName(in ? QStringLiteral("stockInEmptyTitle") : QStringLiteral("stockOutEmptyTitle"));
  tab.states->addWidget(
      centred(tab.states, {iconLabel(AppIcons::line(LineIcon::Box1), 64, colors.mutedText), emptyTitle,
                           centredText(in ? QStringLiteral("Tap + Add Stock to record stock in")
                                          : QStringLiteral("Stock out is recorded automatically on sales"),
                                       ui::Text::Caption)}));
  // A view does not take ownership of its model or its delegate, so each gets a parent here: the
  // screen for the model, the list for the delegate.
  tab.model = new StockLineModel(in ? StockDirection::In : StockDirection::Out, this);
  tab.list = new PaddedListView(tab.states);
  tab.list->setObjectName(in ? QStringLiteral("stockInList") : QStringLiteral("stockOutList"));
  tab.list->setModel(tab.model);
  tab.list->setItemDelegate(new StockLineDelegate(in ? StockDirection::In : StockDirection::Out, tab.list));
  presetList(tab.list, {.followsHover = false});
  tab.states->addWidget(tab.list);
  return tab;
}

// A template because the two providers have their own state types, which only need to share the
// members used here. Loading is tested first, then the error, and records are read only when
// neither holds. Both early returns leave the model's previous lines in place behind the page
// shown.
template <class State>
void StockScreen::renderTab(Tab& tab, const State& state) {
  if (state.isLoading()) {
    tab.states->setCurrentIndex(Loading);
    return;
  }
  if (state.hasError()) {
    tab.errorText->setText(friendlyError(state.error));
    tab.states->setCurrentIndex(Error);
    return;
  }
  // The lines are set before the page is switched, so the list does not appear with the previous
  // records.
  tab.model->setLines(state.records);
  tab.states->setCurrentIndex(state.records.isEmpty() ? Empty : List);
}

void StockScreen::showTab(int index) {
  m_pages->setCurrentIndex(index);
  // Only Stock In offers the add button; stock-out entries come from sales and are not typed in
  // here.
  m_fab->setVisible(index == 0);
}

void StockScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  padLists();
}

void StockScreen::padLists() {
  if (!m_in.list || !m_out.list) return;  // not built yet: padded when they are
  // The cast drops any fraction. A padding of 24, for example, leaves 24 - 8 = 16 px at each side
  // of both lists.
  const int padding = static_cast<int>(ResponsiveUtils::padding(this));
  // The list ends with room under its last row for the add button.
  for (PaddedListView* list : {m_in.list, m_out.list}) list->setPadding(QMargins(padding - 8, 0, padding - 8, 80));
}

// Opens the entry dialog and waits for it to be done. Saving does not happen in this coroutine:
// the dialog's callback starts recordStockIn separately, with its own copies of what it needs.
QCoro::Task<void> StockScreen::showAddStockInDialog() {
  // The callback captures this guarded pointer and not the screen, so a save under way does not
  // depend on the screen still existing.
  QPointer<state::ProviderContainer> container(&m_container);
  // The callback starts a named coroutine with copies: a coroutine lambda would lose its
  // captures while it waits.
  auto* content = new AddStockInDialog(m_container, [container](QPointer<QWidget> dialog, StockInEntryForm entry) {
    return recordStockIn(container, std::move(dialog), std::move(entry));
  });
  const QList<QWidget*> actions{content->cancelButton(), content->saveButton()};
  co_await ResponsiveDialog::show(this, QStringLiteral("Add Stock In"), content, actions);
}

// Records the delivery, refreshes the products, then closes the dialog, in that order. The
// parameters are taken by value so that they live in the coroutine's frame across each wait.
// Container and dialog may both be destroyed meanwhile, which is why the guarded pointers are
// tested again after waiting.
QCoro::Task<void> StockScreen::recordStockIn(QPointer<state::ProviderContainer> container, QPointer<QWidget> dialog,
                                             StockInEntryForm entry) {
  if (!container) co_return;
  // The result is empty on success and holds the message to show on failure.
  const std::optional<QString> failure = co_await container->read(stockInProvider)
                                             .addStockIn(entry.productId, entry.productName, entry.quantity,
                                                         entry.buyingPrice, entry.sellingPrice, entry.unit);
  // The container is needed again for the refresh, so the coroutine ends here if it went away
  // during the write.
  if (!container) co_return;
  if (failure) {
    // The dialog stays with what was typed, so the delivery can be corrected or retried.
    if (dialog)
      SnackBar::show(
          dialog, QStringLiteral("Could not add stock to \"") + entry.productName + QStringLiteral("\": ") + *failure,
          SnackKind::Failure);
    co_return;
  }
  // The service raised the product's stock; show it as the service now has it.
  co_await container->read(productsProvider).refresh();
  // The dialog stays open until the refresh has finished. If it was closed in the meantime, the
  // delivery is still recorded and there is nothing left to close.
  if (dialog) ResponsiveDialog::close(dialog);
}

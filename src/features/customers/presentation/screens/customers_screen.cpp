/*
 * Shows the customer list under three summary figures, a search field and three tabs, and opens
 * the dialogs that add, edit, delete and take payment. The constructor makes the app bar, then
 * hands StagedBuild three steps whose order matters: watchLists() uses the widgets that
 * buildSummary() and buildList() create. After that everything on view comes from render(), which
 * reads the customers provider, m_search and the current tab, and runs again when one of them
 * changes. The dialogs leave the model alone: they call the notifier, and its change comes back
 * through the subscription.
 */
#include "features/customers/presentation/screens/customers_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "core/utils/responsive_utils.h"
#include "features/customers/presentation/widgets/customer_detail_dialog.h"
#include "features/customers/presentation/widgets/customer_form_dialog.h"
#include "features/customers/presentation/widgets/customer_list_model.h"
#include "features/customers/presentation/widgets/customer_row_delegate.h"
#include "features/customers/presentation/widgets/green_button.h"
#include "features/customers/providers/customer_rules.h"
#include "features/customers/providers/customers_provider.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/clear_button.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_add_button.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/row_actions.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// One figure: icon, value in large bold type of its colour, label in small grey type.
class SummaryCard : public TintedBox {
 public:
  // The object name goes to the value label, not to the card, so a lookup by name finds the figure
  // itself. The label starts empty and render() fills it.
  SummaryCard(char32_t icon, const QString& label, QColor color, ui::Tone tone, const QString& objectName)
      : TintedBox(color) {
    auto* col = ui::column(ui::kGapSmall, this);
    col->setContentsMargins(ui::margins(ui::kGapMedium));
    auto* glyph = new QLabel;
    glyph->setPixmap(AppIcons::line(icon).pixmap(22, color, devicePixelRatioF()));
    col->addWidget(glyph);
    m_value = ui::label(QString(), ui::Text::Title, tone);
    m_value->setObjectName(objectName);
    col->addWidget(m_value);
    col->addWidget(ui::label(label, ui::Text::Caption));
  }
  QLabel* value() const { return m_value; }

 private:
  QLabel* m_value;
};

QLabel* valueOf(SummaryCard* card) { return card->value(); }

// How many a tab's rule keeps (customers::debtors, customers::overLimit), without copying them out.
template <class Rule>
qsizetype countOf(const QList<Customer>& list, Rule keeps) {
  // Gives the same type as QList::size(), so render() can choose between a size and a count in one
  // conditional expression.
  return std::count_if(list.cbegin(), list.cend(), keeps);
}

// The method values of the row's payment dialog; anything unknown is mobile money.
PaymentMethod methodOf(const QString& value) {
  // These strings are the item data that showRecordPaymentDialog() gives its combo box. "mobile"
  // has no line of its own and takes the last return, so a method added to the box needs a line
  // here, or it is recorded as mobile money.
  if (value == QLatin1String("cash")) return PaymentMethod::cash;
  if (value == QLatin1String("bank")) return PaymentMethod::bank;
  return PaymentMethod::mobile;
}

}  // namespace

// Only the app bar is made here directly. With Build::OverTurns the later parts may not exist yet
// when a resize or a click arrives, so code that can run in between must not count on their
// members, which are null until then.
CustomersScreen::CustomersScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("customersScreen"));
  auto* page = ui::column(0, this);

  // App bar: the title, the add action, and the tabs under them.
  auto* bar = new QFrame;
  bar->setProperty("surface", true);
  auto* barCol = ui::column(ui::kGap, bar);
  barCol->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapLarge, 0);
  auto* titleRow = ui::row(ui::kGap);
  titleRow->addWidget(ui::label(QStringLiteral("Customers & Debtors"), ui::Text::Title), 1);
  auto* add = ui::iconButton(AppIcons::material(QStringLiteral("person_add")), QStringLiteral("Add Customer"),
                             QStringLiteral("addCustomerButton"));
  titleRow->addWidget(add);
  barCol->addLayout(titleRow);
  m_tabs = new QTabBar;
  m_tabs->setObjectName(QStringLiteral("customerTabs"));
  m_tabs->setExpanding(true);
  m_tabs->setDrawBase(false);
  // The tabs get their texts, with the counts, from render(), which also reads their positions: 0
  // is all, 1 debtors, 2 over the limit. The first addTab() makes a tab current, but
  // currentChanged is connected only in watchLists(), so nothing is rendered before the list
  // exists.
  for (int i = 0; i < 3; ++i) m_tabs->addTab(QString());
  barCol->addWidget(m_tabs);
  page->addWidget(bar);
  QPointer<CustomersScreen> self(this);
  connect(add, &QToolButton::clicked, this, [self] {
    // Works even before the other parts are built, since showCustomerForm() is static and needs
    // just a widget and the container.
    if (self) async::start(showCustomerForm(self, self->m_container), QStringLiteral("Customer form"));
  });

  // Built at once, in the shell's tap beneath the picture of what was there, the screen
  // and its first paint ran over a frame in some first visits at a shop four times a real
  // one's size.
  StagedBuild::buildParts(
      this, {[this, page] { buildSummary(page); }, [this, page] { buildList(page); }, [this] { watchLists(); }},
      build == Build::OverTurns);
}

// Keeps pointers to the three value labels rather than to the cards, as render() replaces only
// their texts. The search field is connected later, in watchLists(), because a change of its text
// renders the list, which does not exist yet.
void CustomersScreen::buildSummary(QBoxLayout* page) {
  auto* body = ui::column(ui::kGapLarge);
  body->setContentsMargins(ui::kGapLarge, ui::kGapLarge, ui::kGapLarge, 0);
  auto* summary = ui::row(ui::kGap);
  auto* customers = new SummaryCard(LineIcon::People, QStringLiteral("Total Customers"), AppColors::brandBlue,
                                    ui::Tone::Primary, QStringLiteral("totalCustomersValue"));
  auto* debt = new SummaryCard(LineIcon::MoneySend, QStringLiteral("Total Debt"), AppColors::red, ui::Tone::Error,
                               QStringLiteral("totalDebtValue"));
  auto* debtors = new SummaryCard(LineIcon::Warning2, QStringLiteral("Active Debtors"), AppColors::orange,
                                  ui::Tone::Warning, QStringLiteral("activeDebtorsValue"));
  // The same stretch for each card shares the row's width evenly between them.
  for (auto* card : {customers, debt, debtors}) summary->addWidget(card, 1);
  m_totalCustomers = valueOf(customers);
  m_totalDebt = valueOf(debt);
  m_activeDebtors = valueOf(debtors);
  body->addLayout(summary);

  m_searchField = new QLineEdit;
  m_searchField->setObjectName(QStringLiteral("customerSearchField"));
  m_searchField->setPlaceholderText(QStringLiteral("Search by name or phone..."));
  m_searchField->setAccessibleName(QStringLiteral("Search customers by name or phone"));
  m_searchField->addAction(AppIcons::line(LineIcon::SearchNormal).icon(), QLineEdit::LeadingPosition);
  addClearButton(m_searchField);
  body->addWidget(m_searchField);
  page->addLayout(body);
}

// Must run after buildSummary(): both append to the same page layout, so the order of the calls is
// the order on the screen. The stack has stretch 1 and takes the height left over.
void CustomersScreen::buildList(QBoxLayout* page) {
  m_stack = new QStackedWidget;
  m_list = new PaddedListView;
  m_list->setObjectName(QStringLiteral("customerList"));
  presetList(m_list);
  m_list->viewport()->setAttribute(Qt::WA_Hover);
  // The list ends with room under its last row for the add button.
  m_list->setPadding(QMargins(ui::kGapLarge, ui::kGap, ui::kGapLarge, 88));
  // A Qt item view owns neither its model nor its delegate, so these objects are made children of
  // the screen and go when it goes.
  m_model = new CustomerListModel(this);
  m_delegate = new CustomerRowDelegate(this);
  m_entrance = new StaggeredEntrance(Entrance::customersList(), this);
  m_delegate->setEntrance(m_entrance);
  m_list->setModel(m_model);
  m_list->setItemDelegate(m_delegate);
  RowActions::attach(m_list, m_delegate);
  connect(m_entrance, &StaggeredEntrance::frameChanged, m_list, [this] { m_entrance->repaintMoving(m_list); });
  // The list is page 0 of the stack and the empty message page 1. render() switches by these
  // numbers, so the two must be added in this order.
  m_stack->addWidget(m_list);
  auto* empty = new EmptyState(LineIcon::People, QStringLiteral("No customers found"),
                               QStringLiteral("Add customers to track debts and sales"));
  empty->setObjectName(QStringLiteral("customersEmpty"));
  auto* emptyHolder = new QWidget;
  auto* emptyCol = ui::column(0, emptyHolder);
  emptyCol->addWidget(empty, 0, Qt::AlignTop | Qt::AlignHCenter);
  emptyCol->addStretch(1);
  m_stack->addWidget(emptyHolder);
  page->addWidget(m_stack, 1);

  // The button is a child of the screen but in no layout, so it lies over the list instead of
  // taking room from it. It is made after the stack has joined the page, because a later child is
  // stacked above its earlier siblings.
  m_fab = new FloatingAddButton(QStringLiteral("Add Customer"), this, FloatingAddButton::Shape::Round, 24);
  m_fab->setObjectName(QStringLiteral("addCustomerFab"));
}

// Runs last, as it dereferences the button, the search field, the list, the delegate and the
// entrance made by the two parts before it.
void CustomersScreen::watchLists() {
  QPointer<CustomersScreen> self(this);
  connect(m_fab, &QToolButton::clicked, this, [self] {
    if (self) async::start(showCustomerForm(self, self->m_container), QStringLiteral("Customer form"));
  });
  // The text is copied to m_search because render() filters by that member and does not look at
  // the field.
  connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_search = text;
    render();
  });
  // Each tab's list enters afresh, as when it is first filled.
  connect(m_tabs, &QTabBar::currentChanged, this, [this] {
    // render() goes first so that rowCount() is already that of the new tab. When the tab before
    // was empty, render() has started the entrance itself; the start here also covers a change
    // from one filled tab to another.
    render();
    m_entrance->start(m_list, m_model->rowCount());
  });
  // The coroutine takes the customer by value, so it keeps its own copy while the dialog is open,
  // even if a render replaces the model's rows in the meantime.
  const auto openCustomer = [this](const QModelIndex& index) {
    async::start(showCustomerDetail(m_model->customerAt(index.row())), QStringLiteral("Customer detail"));
  };
  connect(m_delegate, &CustomerRowDelegate::rowClicked, this, openCustomer);
  // Enter or Space on the current row (RowActions) opens it as a click does.
  connect(m_list, &QListView::activated, this, openCustomer);
  connect(m_delegate, &CustomerRowDelegate::paymentClicked, this, [this](const QModelIndex& index) {
    async::start(showRecordPaymentDialog(m_model->customerAt(index.row())), QStringLiteral("Record payment"));
  });

  // Subscribes only once every widget is made, since render() touches almost all of them. The
  // member holds the subscription, and the callback uses the screen through a plain this.
  m_customers = m_container.listen(customersProvider, [this](CustomersNotifier&) { render(); });
}

// Works out everything anew from the provider's list instead of applying single changes. The
// summary is taken from all customers, the tabs from those the search keeps: with 10 customers, 4
// matching the search and 2 of these owing, the tabs read "All (4)" and "Debtors (2)", while the
// figures above still describe all 10.
void CustomersScreen::render() {
  const QList<Customer>& all = m_container.read(customersProvider).state();
  const auto summary = customers::summaryOf(all);
  m_totalCustomers->setText(QString::number(summary.customers));
  m_totalDebt->setText(Formatters::compactCurrency(summary.totalDebt));
  m_activeDebtors->setText(QString::number(summary.activeDebtors));

  // Only the tab shown is copied out; the other two are counted. With no search the
  // first tab is the notifier's own list, shared, so thousands of customers are not
  // copied at every visit.
  const QList<Customer> found = customers::searched(all, m_search);
  const int tab = m_tabs->currentIndex();
  const QList<Customer> shown = tab == 1 ? customers::debtors(found) : tab == 2 ? customers::overLimit(found) : found;
  m_tabs->setTabText(0, QStringLiteral("All (%1)").arg(found.size()));
  // The shown tab's number is the size of its list, while a hidden tab's number comes from the
  // rule written here. That rule has to agree with customers::debtors(), or the number would jump
  // when the tab is opened. The same holds for the next tab and customers::overLimit().
  m_tabs->setTabText(1,
                     QStringLiteral("Debtors (%1)").arg(tab == 1 ? shown.size() : countOf(found, [](const Customer& c) {
                       return c.totalDebt > 0;
                     })));
  m_tabs->setTabText(
      2, QStringLiteral("Over Limit (%1)").arg(tab == 2 ? shown.size() : countOf(found, [](const Customer& c) {
        return customers::debtStatus(c) == customers::DebtStatus::OverLimit;
      })));
  // Must be read before setCustomers() replaces the rows. It is true at the first fill and also
  // when a search that found nothing finds something again: going from 0 rows to 12 plays the
  // entrance, while narrowing 12 rows to 5 does not.
  const bool first = m_model->rowCount() == 0;
  m_model->setCustomers(shown);
  if (first) m_entrance->start(m_list, m_model->rowCount());
  fitSpacing();
  m_stack->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

// May come before buildList() has run, which is why fitSpacing() checks for the delegate.
void CustomersScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitSpacing();
}

// The gap between rows follows the screen's width as it is now, not as it was at the
// last change of the list: a screen made before the shell gave it its size, or built over
// turns after, shows the same rows.
void CustomersScreen::fitSpacing() {
  if (!m_delegate) return;  // not built yet: fitted when it is
  const int spacing = int(ResponsiveUtils::spacing(width()));
  // Dragging a window edge sends many resize events; those that leave the whole-number spacing as
  // it was end here without a new layout of the list.
  if (spacing == m_delegate->spacing()) return;
  m_delegate->setSpacing(spacing);
  // A Qt item view listens to this signal of its delegate and lays out its items again. The
  // invalid index is used because every row changes, not one.
  Q_EMIT m_delegate->sizeHintChanged(QModelIndex());  // the rows laid out again at their new height
}

// The answer is not awaited here: a changed list reaches the screen through the subscription.
void CustomersScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  async::start(m_container.read(customersProvider).refreshUnlessFetching(), QStringLiteral("Customers refresh"));
}

// No customer means the form is for a new one. The save callback holds the container by reference,
// so the container must outlive the dialog.
QCoro::Task<void> CustomersScreen::showCustomerForm(QWidget* context, state::ProviderContainer& container,
                                                    std::optional<Customer> customer) {
  QWidget* window = context->window();
  // Measured once, when the form is made; resizing the window later does not change the form's
  // narrow flag.
  const bool narrow = ResponsiveUtils::isMobile(window ? window->width() : context->width());
  auto* form = new CustomerFormDialog(
      std::move(customer),
      [&container](const Customer& c, bool isNew) {
        auto& notifier = container.read(customersProvider);
        // Both calls are started and not awaited, so the dialog can close without waiting for them
        // to finish.
        if (isNew) {
          async::start(notifier.add(c), QStringLiteral("Add customer"));
        } else {
          async::start(notifier.update(c), QStringLiteral("Update customer"));
        }
      },
      narrow);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("customerFormCancel"));
  auto* save = ui::button(form->saveLabel(), ui::Button::Primary, QStringLiteral("customerFormSave"));
  QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { ResponsiveDialog::close(cancel); });
  QPointer<CustomerFormDialog> guarded(form);
  QObject::connect(save, &QPushButton::clicked, save, [guarded] {
    // When saveCustomer() returns false the dialog stays open with what was typed. The guarded
    // pointer covers a form that is destroyed before its button.
    if (guarded && guarded->saveCustomer()) ResponsiveDialog::close(guarded, true);
  });
  const QList<QWidget*> actions{cancel, save};
  co_await ResponsiveDialog::show(context, form->title(), form, actions);
}

QCoro::Task<void> CustomersScreen::showCustomerDetail(Customer customer) {
  QPointer<CustomersScreen> self(this);
  // Taken before the wait, so that nothing after it has to go through this to reach the container.
  state::ProviderContainer& container = m_container;
  const CustomerDetailDialog::Choice choice = co_await CustomerDetailDialog::show(this, container, customer);
  // The screen may have been destroyed while the dialog was open; past this point its members can
  // be used only because self is still set.
  if (!self) co_return;
  switch (choice) {
    // The form starts from the copy taken when the row was opened, not from a fresh read of the
    // provider.
    case CustomerDetailDialog::Choice::Edit: co_await showCustomerForm(self, container, customer); break;
    case CustomerDetailDialog::Choice::Delete:
      async::start(container.read(customersProvider).deleteCustomer(customer.id), QStringLiteral("Delete customer"));
      break;
    case CustomerDetailDialog::Choice::None: break;
  }
}

// Builds the form from plain widgets, wires its buttons, then wraps it all in a ResponsiveDialog
// and waits for that to close. The name and the debt shown are those of the copy passed in and do
// not follow later changes.
QCoro::Task<void> CustomersScreen::showRecordPaymentDialog(Customer customer) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("recordPaymentForm"));
  auto* col = ui::column(ui::kGapLarge, content);

  auto* box = new TintedBox(AppColors::green);
  auto* boxRow = ui::row(ui::kGap, box);
  boxRow->setContentsMargins(ui::margins(14, ui::kGapMedium));
  auto* name = ui::label(customer.name, ui::Text::Subtitle);
  boxRow->addWidget(name, 1);
  auto* owes =
      ui::label(QStringLiteral("Owes: ") + Formatters::currency(customer.totalDebt), ui::Text::Body, ui::Tone::Error);
  owes->setObjectName(QStringLiteral("recordPaymentOwes"));
  boxRow->addWidget(owes);
  col->addWidget(box);

  const auto field = [col](const QString& caption, QWidget* w) {
    auto* c = ui::column(ui::kGapSmall);
    c->addWidget(ui::label(caption, ui::Text::Caption));
    c->addWidget(w);
    col->addLayout(c);
  };
  auto* amount = new QLineEdit;
  amount->setObjectName(QStringLiteral("recordPaymentAmount"));
  // A hint for on-screen keyboards only: it does not stop other text from being typed or pasted,
  // so the click handler still has to parse and check the amount.
  amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field(QStringLiteral("Amount *"), amount);
  auto* method = new QComboBox;
  method->setObjectName(QStringLiteral("recordPaymentMethod"));
  // The second argument is the value methodOf() reads, so a caption can be reworded freely but the
  // data must match there. Cash is preselected, because a combo box makes its first item current.
  method->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
  method->addItem(QStringLiteral("Bank Transfer"), QStringLiteral("bank"));
  method->addItem(QStringLiteral("Mobile Money"), QStringLiteral("mobile"));
  field(QStringLiteral("Payment Method"), method);
  auto* note = new QLineEdit;
  note->setObjectName(QStringLiteral("recordPaymentNote"));
  field(QStringLiteral("Reference / Note"), note);

  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("recordPaymentCancel"));
  auto* record = ui::button(QStringLiteral("Record Payment"), ui::Button::Primary, QStringLiteral("recordPaymentSave"));
  record->setIcon(AppIcons::line(LineIcon::TickCircle).icon(AppColors::white));
  customers::paintGreen(record);
  QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { ResponsiveDialog::close(cancel); });

  QPointer<CustomersScreen> self(this);
  // The raw widget pointers belong to the same dialog as the record button, which is also the
  // connection's context, so the handler cannot run once that button is gone. The screen is a
  // different matter and is held by a QPointer.
  QObject::connect(record, &QPushButton::clicked, record, [self, customer, amount, method, note, cancel, record] {
    if (!self) return;
    const auto value = money::parse(amount->text().trimmed());
    // Text that does not parse, zero and negative amounts all stop here, before anything is
    // disabled, so the user can correct the field at once.
    if (!value || *value <= 0) {
      SnackBar::show(record, QStringLiteral("Enter a valid amount"));
      return;
    }
    // Disabled before the payment is recorded so that a second click cannot record it twice. Only
    // the failure path enables the buttons again; on success the dialog closes.
    cancel->setEnabled(false);
    record->setEnabled(false);
    const QString trimmed = note->text().trimmed();
    try {
      self->m_container.read(customersProvider)
          .recordPayment(customer.id, methodOf(method->currentData().toString()),
                         trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed), *value);
    } catch (const std::exception&) {
      // Not kept on this device, so not recorded at all: the dialog stays as it was.
      async::logFailure(QStringLiteral("Customer payment not kept: "), std::current_exception());
      SnackBar::show(record, QStringLiteral("Could not save the payment. Please try again."), SnackKind::Failure);
      cancel->setEnabled(true);
      record->setEnabled(true);
      return;
    }
    ResponsiveDialog::close(record, true);
    // Shown on the screen rather than on the button, whose dialog is closing. The failure messages
    // above use the button because the dialog stays open for them.
    SnackBar::show(self,
                   QStringLiteral("Payment of %1 recorded for %2").arg(Formatters::currency(*value), customer.name),
                   SnackKind::Success);
  });

  auto* dialog = new ResponsiveDialog(QStringLiteral("Record Payment"), content, {cancel, record});
  dialog->setObjectName(QStringLiteral("recordPaymentDialog"));
  amount->setFocus();
  // The focus is asked for a second time from the event loop, after the dialog has been put up by
  // the call below, since showing it can move the focus elsewhere. With the field as context the
  // queued call is dropped if the field is gone by then.
  QMetaObject::invokeMethod(
      amount, [amount] { amount->setFocus(); }, Qt::QueuedConnection);
  co_await ResponsiveDialog::show(this, dialog, false);
}

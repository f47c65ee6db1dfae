/*
 * Builds the detail once from values handed in and then answers its buttons. show() reads the
 * sales and payments from the container, narrows them to the customer, puts the widget in a
 * ResponsiveDialog with three actions and turns the dialog's result into a Choice. The constructor
 * lays out the debt card and fills two stacked pages, switched by the tab bar, with one row per
 * sale or payment. Paying and opening the statement are coroutines that wait for another dialog or
 * page, so they keep guarded pointers to what they touch after the wait.
 */
#include "features/customers/presentation/widgets/customer_detail_dialog.h"

#include "core/services/record_outbox.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/formatters.h"
#include "core/utils/modal_overlay.h"
#include "features/customers/presentation/screens/statement_screen.h"
#include "features/customers/presentation/widgets/green_button.h"
#include "features/customers/providers/customer_payments_provider.h"
#include "features/customers/providers/customer_rules.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/payment_dialog.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/ui.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

namespace {

// A thin bar filled to a fraction in one colour.
class UsageBar : public QWidget {
 public:
  // The fraction is clamped before it is stored, so a usage of 1.2 fills the bar exactly and a
  // negative one leaves it empty; painting relies on that range.
  UsageBar(double fraction, QColor color) : m_fraction(std::clamp(fraction, 0.0, 1.0)), m_color(color) {
    setObjectName(QStringLiteral("creditUsageBar"));
    setFixedHeight(6);
    // The class is local to this file, so these properties are how other code can read the
    // fraction and colour drawn.
    setProperty("fraction", m_fraction);
    setProperty("color", m_color.name());
  }

 protected:
  // Paints the faint track over the full width first and the solid part on top. A bar 200 wide at
  // 0.25 gets a solid part 50 wide.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor track = m_color;
    track.setAlphaF(0.18);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 3, 3);
    if (m_fraction <= 0) return;
    p.setBrush(m_color);
    p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 3, 3);
  }

 private:
  double m_fraction;
  QColor m_color;
};

// Green leaves the switch for the final return, so a value is returned on every path, even for a
// tone outside the three cases.
QColor toneColor(customers::UsageTone tone) {
  switch (tone) {
    case customers::UsageTone::Red: return AppColors::red;
    case customers::UsageTone::Orange: return AppColors::orange;
    case customers::UsageTone::Green: break;
  }
  return AppColors::green;
}

// Draws the glyph on a pale disc of the same colour. The pixmap is sized in device pixels but
// painted in logical ones: at a ratio of 2 it holds 80 by 80 pixels, while the drawing below still
// uses 40 by 40.
QLabel* roundIcon(char32_t glyph, QColor color) {
  auto* icon = new QLabel;
  icon->setFixedSize(40, 40);
  QPixmap disc(QSize(40, 40) * icon->devicePixelRatioF());
  disc.setDevicePixelRatio(icon->devicePixelRatioF());
  // A new pixmap starts with undefined content, so without this the corners outside the disc could
  // show noise.
  disc.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is handed to the label; a pixmap should
    // not be copied while it is still being painted on.
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color;
    tint.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(QRectF(0, 0, 40, 40));
    AppIcons::line(glyph).paint(&p, QRectF(10, 10, 20, 20), color);
  }
  icon->setPixmap(disc);
  return icon;
}

// A column of rows that scrolls, or the centred grey text when there are none.
QWidget* listOrText(const QList<QWidget*>& rows, const QString& emptyText, const QString& objectName) {
  // The text gets the list's name with "Empty" added, for example "paymentsListEmpty", so the two
  // outcomes can be told apart by object name. Either widget is returned without a parent, and the
  // stack it is added to takes ownership.
  if (rows.isEmpty()) {
    auto* text = ui::label(emptyText, ui::Text::Body, ui::Tone::Muted);
    text->setObjectName(objectName + QStringLiteral("Empty"));
    text->setAlignment(Qt::AlignCenter);
    return text;
  }
  auto* inner = new QWidget;
  auto* col = ui::column(ui::kGap, inner);
  col->setContentsMargins(0, ui::kGap, 0, ui::kGap);
  for (QWidget* r : rows) col->addWidget(r);
  // The stretch takes the spare height, so a few cards stay together at the top instead of
  // spreading over the page.
  col->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The cards are as wide as the list: their texts wrap rather than push them past it.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);  // the cards take the focus
  scroll->setWidget(inner);
  return scroll;
}

// The card of a credit sale is a button over the styled frame, so a click or the keyboard
// opens its details.
class SaleCardButton : public PaintedButton {
 public:
  // Adding the card to the layout makes it a child of the button, which then owns it. Mouse events
  // that a child ignores go on to its parent, which is how a click on the card reaches the button.
  explicit SaleCardButton(QWidget* card) {
    setObjectName(QStringLiteral("creditSaleCard"));
    auto* layout = ui::column(0, this);
    layout->addWidget(card);
  }

 protected:
  // Left empty because the framed card inside draws the whole look.
  void paintEvent(QPaintEvent*) override {}
};

// Any open amount above zero marks the sale as unpaid, even when part of it is settled: a sale of
// 1000 with 300 still open shows 300 and UNPAID. Zero or less gives the tick and PAID.
QWidget* creditSaleRow(const Sale& sale, double open) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("creditSaleRow"));
  card->setProperty("card", true);
  auto* row = ui::row(ui::kGapLarge, card);
  row->setContentsMargins(ui::margins(ui::kGapMedium, 10));
  row->addWidget(roundIcon(LineIcon::Clock, AppColors::orange));
  auto* texts = ui::column(ui::kGapTiny);
  auto* title = ui::wrappedLabel(customers::creditSaleTitle(sale), ui::Text::Subtitle);
  title->setObjectName(QStringLiteral("creditSaleTitle"));
  texts->addWidget(title);
  texts->addWidget(ui::wrappedLabel(Formatters::dateTime(sale.createdAt), ui::Text::Caption));
  // The texts take the spare width, which keeps the state column at the right edge at its own
  // width.
  row->addLayout(texts, 1);
  auto* state = ui::column(ui::kGapTiny);
  if (open > 0) {
    auto* balance =
        ui::label(QStringLiteral("Bal: ") + Formatters::currency(open), ui::Text::Subtitle, ui::Tone::Error);
    balance->setObjectName(QStringLiteral("creditSaleBalance"));
    balance->setAlignment(Qt::AlignRight);
    state->addWidget(balance);
    auto* word = ui::label(QStringLiteral("UNPAID"), ui::Text::Overline, ui::Tone::Error);
    word->setObjectName(QStringLiteral("creditSaleState"));
    word->setAlignment(Qt::AlignRight);
    state->addWidget(word);
  } else {
    auto* tick = new QLabel;
    tick->setPixmap(AppIcons::line(LineIcon::TickCircle).pixmap(20, AppColors::green, tick->devicePixelRatioF()));
    tick->setAlignment(Qt::AlignRight);
    state->addWidget(tick);
    auto* word = ui::label(QStringLiteral("PAID"), ui::Text::Overline, ui::Tone::Success);
    word->setObjectName(QStringLiteral("creditSaleState"));
    word->setAlignment(Qt::AlignRight);
    state->addWidget(word);
  }
  row->addLayout(state);
  // The constructor relies on this being a button when it casts the returned pointer, so a
  // different kind of widget here would still compile but break the click connection.
  return new SaleCardButton(card);
}

// The outbox entry only adds a status line. With no entry, or one in a state other than refused or
// pending, the row shows just the amount and the date.
QWidget* paymentRow(const CustomerPayment& payment, const std::optional<OutboxEntry>& sending) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("paymentRow"));
  card->setProperty("card", true);
  auto* row = ui::row(ui::kGapLarge, card);
  row->setContentsMargins(ui::margins(ui::kGapMedium, 10));
  row->addWidget(roundIcon(LineIcon::MoneyRecive, AppColors::green));
  auto* texts = ui::column(ui::kGapTiny);
  auto* amount = ui::moneyLabel(Formatters::currency(payment.amount), ui::Text::Subtitle, ui::Tone::Success);
  amount->setObjectName(QStringLiteral("paymentAmount"));
  texts->addWidget(amount);
  texts->addWidget(ui::wrappedLabel(Formatters::dateTime(payment.date), ui::Text::Caption));
  // A payment the service has not taken yet says so; one it turned down keeps its reason.
  if (sending && sending->state == OutboxState::Refused) {
    auto* refused = ui::label(QStringLiteral("Not accepted: ") + sending->error, ui::Text::Caption, ui::Tone::Error);
    refused->setObjectName(QStringLiteral("paymentRefused"));
    // The reason can be long, and the list has no horizontal scroll bar, so it has to wrap to stay
    // readable.
    refused->setWordWrap(true);
    texts->addWidget(refused);
  } else if (sending && sending->state == OutboxState::Pending) {
    auto* pending = ui::label(QStringLiteral("Waiting to send"), ui::Text::Caption, ui::Tone::Muted);
    pending->setObjectName(QStringLiteral("paymentPending"));
    texts->addWidget(pending);
  }
  row->addLayout(texts, 1);
  return card;
}

}  // namespace

// The customer is taken by value so that it lives in the coroutine's frame across the wait. The
// container is a reference and must outlive the dialog.
QCoro::Task<CustomerDetailDialog::Choice> CustomerDetailDialog::show(QWidget* context,
                                                                     state::ProviderContainer& container,
                                                                     Customer customer) {
  // The customer is copied, not moved: its id is read in the same argument list, whose order of
  // evaluation is not fixed, and its name is needed for the title afterwards.
  auto* content = new CustomerDetailDialog(
      container, customer, customers::creditSalesOf(container.read(salesProvider).state(), customer.id),
      customers::paymentsOf(container.read(customerPaymentsProvider), customer.id));
  auto* edit = ui::button(QStringLiteral("Edit"), ui::Button::Text, QStringLiteral("customerEditButton"));
  auto* remove = ui::button(QStringLiteral("Delete"), ui::Button::Destructive, QStringLiteral("customerDeleteButton"));
  auto* close = ui::button(QStringLiteral("Close"), ui::Button::Outlined, QStringLiteral("customerCloseButton"));
  // Edit closes with 1 and Delete with 2, the numbers of their Choice values. Close passes no
  // value.
  QObject::connect(edit, &QPushButton::clicked, edit, [edit] { ResponsiveDialog::close(edit, int(Choice::Edit)); });
  QObject::connect(remove, &QPushButton::clicked, remove,
                   [remove] { ResponsiveDialog::close(remove, int(Choice::Delete)); });
  QObject::connect(close, &QPushButton::clicked, close, [close] { ResponsiveDialog::close(close); });
  const QList<QWidget*> actions{edit, remove, close};
  const QVariant result = co_await ResponsiveDialog::show(context, customer.name, content, actions, false);
  // Without a valid result the choice is None. That covers the Close button and also a saved
  // payment, which closes the detail through the same call without a value.
  co_return result.isValid() ? static_cast<Choice>(result.toInt()) : Choice::None;
}

CustomerDetailDialog::CustomerDetailDialog(state::ProviderContainer& container, Customer customer,
                                           QList<Sale> creditSales, QList<CustomerPayment> payments, QWidget* parent)
    : QWidget(parent), m_container(container), m_customer(std::move(customer)) {
  setObjectName(QStringLiteral("customerDetail"));
  // Refers to the member because the parameter of nearly the same name has been moved from and may
  // be empty by now.
  const Customer& c = m_customer;
  auto* col = ui::column(ui::kGapLarge, this);

  auto* phoneRow = ui::row(ui::kGap);
  auto* phoneIcon = new QLabel;
  phoneIcon->setPixmap(AppIcons::line(LineIcon::Call).pixmap(18, AppColors::brandBlue, devicePixelRatioF()));
  phoneRow->addWidget(phoneIcon);
  auto* phone = ui::label(c.phone);
  phone->setObjectName(QStringLiteral("customerPhone"));
  phoneRow->addWidget(phone, 1);
  col->addLayout(phoneRow);

  // The debt card, tinted red with a red border when over the limit.
  const bool over = customers::debtStatus(c) == customers::DebtStatus::OverLimit;
  auto* card = new TintedBox(over ? AppColors::red : AppColors::brandBlue);
  card->setObjectName(QStringLiteral("debtCard"));
  card->setBordered(over);
  auto* cardCol = ui::column(ui::kGap, card);
  cardCol->setContentsMargins(ui::margins(ui::kGapLarge, 14));
  auto* debtRow = ui::row(ui::kGap);
  debtRow->addWidget(ui::label(QStringLiteral("Outstanding Debt"), ui::Text::Body), 1);
  // A debt of zero, or a negative one, is shown in the success tone; only an amount above zero
  // counts as owed.
  auto* debt = ui::moneyLabel(Formatters::currency(c.totalDebt), ui::Text::Headline,
                         c.totalDebt > 0 ? ui::Tone::Error : ui::Tone::Success);
  debt->setObjectName(QStringLiteral("outstandingDebtLabel"));
  debtRow->addWidget(debt);
  cardCol->addLayout(debtRow);
  cardCol->addWidget(new UsageBar(customers::creditUsage(c), toneColor(customers::usageTone(c))));
  auto* buttons = ui::row(ui::kGap);
  auto* pay = ui::button(QStringLiteral("Pay Debt"), ui::Button::Primary, QStringLiteral("payDebtButton"));
  customers::paintGreen(pay);
  auto* statement = ui::button(QStringLiteral("Statement"), ui::Button::Outlined, QStringLiteral("statementButton"));
  buttons->addWidget(pay, 1);
  buttons->addWidget(statement, 1);
  cardCol->addLayout(buttons);
  col->addWidget(card);

  auto* tabs = new QTabBar;
  tabs->setObjectName(QStringLiteral("customerDetailTabs"));
  tabs->setExpanding(true);
  tabs->setDrawBase(false);
  // The order of the tabs must match the order in which the pages are added to the stack below,
  // because the tab's index is used directly as the page's index.
  tabs->addTab(QStringLiteral("Credit Sales"));
  tabs->addTab(QStringLiteral("Payments"));
  col->addWidget(tabs);

  QList<QWidget*> saleRows;
  for (const Sale& s : creditSales) {
    // The open part depends on the customer's whole debt as well as on the sale. It is worked out
    // once and given to both the card and the sale's details, so the two show the same figure.
    const double open = customers::openAmount(s, c.totalDebt);
    auto* card = static_cast<QAbstractButton*>(creditSaleRow(s, open));
    // The sale and its open amount are captured by value, since the list they come from is gone
    // once the constructor returns and a click comes later.
    connect(card, &QAbstractButton::clicked, this, [this, s, open] {
      async::start(SaleDetailsDialog::show(this, m_container, s, open), QStringLiteral("Sale details"));
    });
    saleRows.append(card);
  }
  // The outbox may be null; the payments are then listed without a sending state. Each state is
  // looked up once, while the row is built.
  RecordOutbox* outbox = container.read(recordOutboxProvider);
  QList<QWidget*> paymentRows;
  for (const CustomerPayment& p : payments)
    paymentRows.append(paymentRow(p, outbox ? outbox->entry(p.id) : std::nullopt));
  auto* stack = new QStackedWidget;
  stack->addWidget(listOrText(saleRows, QStringLiteral("No credit sales"), QStringLiteral("creditSalesList")));
  stack->addWidget(listOrText(paymentRows, QStringLiteral("No payments yet"), QStringLiteral("paymentsList")));
  // Keeps room for the rows when the dialog is short, while the stretch factor below lets the
  // lists take any extra height.
  stack->setMinimumHeight(220);
  col->addWidget(stack, 1);
  // Tab bar and stack both start at index 0, so connecting them after they are filled leaves them
  // in step.
  connect(tabs, &QTabBar::currentChanged, stack, &QStackedWidget::setCurrentIndex);

  connect(pay, &QPushButton::clicked, this, [this] { async::start(payDebt(), QStringLiteral("Pay debt")); });
  connect(statement, &QPushButton::clicked, this,
          [this] { async::start(openStatement(), QStringLiteral("Customer statement")); });
}

// Shows the payment form over the detail and waits for it. The form is given the debt as it was
// when the detail opened, and its callback records the payment through the customers provider.
QCoro::Task<void> CustomerDetailDialog::payDebt() {
  // The detail can be destroyed while the payment dialog is open. The guarded pointer then turns
  // null, where using the members after the wait would touch freed memory.
  QPointer<CustomerDetailDialog> self(this);
  // A local reference lets the form's callback reach the container without capturing the detail
  // itself.
  state::ProviderContainer& container = m_container;
  auto* form = new PaymentDialog(
      m_customer.id, m_customer.name, m_customer.totalDebt,
      [&container](const QString& id, PaymentMethod method, const std::optional<QString>& notes, double amount) {
        container.read(customersProvider).recordPayment(id, method, notes, amount);
      });
  const QVariant saved = co_await ResponsiveDialog::show(this, QStringLiteral("Record Payment"), form);
  if (!AppNavigator::isShown(self)) co_return;
  // A dismissed form yields a value that does not convert to true, so the detail stays open; only
  // a saved payment closes it.
  if (saved.toBool()) ResponsiveDialog::close(self);
}

QCoro::Task<void> CustomerDetailDialog::openStatement() {
  AppNavigator* nav = AppNavigator::of(this);
  // Checked before the overlay steps aside, so the detail is not hidden when there is no navigator
  // to show the statement.
  if (!nav) co_return;
  // Dialogs lie over the window's pages: the detail steps aside while the statement is
  // shown, and is there again, as it was, when the statement is left.
  QPointer<ModalOverlay> overlay = ModalOverlay::enclosing(this);
  if (overlay) overlay->stepAside();
  co_await nav->push(new StatementScreen(m_container, m_customer.id, StatementType::customer), slideRoute());
  // After the wait only the overlay is used, through its guarded pointer, and no member of the
  // detail, so it does not matter whether the detail still exists.
  if (overlay) overlay->stepBack();
}

/*
 * Builds the payment form in code and runs it. The constructor lays out the fields, choose() keeps
 * the stored method and the three buttons in step, and submit() checks the amount, hands the entry
 * to the callback and closes the surrounding dialog. The form stores no payment itself: an
 * exception from the callback is how it learns of a failure, and a normal return counts as
 * success.
 */
#include "shared/widgets/payment_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/attempt.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

PaymentDialog::PaymentDialog(QString customerId, QString customerName, double outstandingBalance, Record record,
                             QWidget* parent)
    : QWidget(parent), m_customerId(std::move(customerId)), m_record(std::move(record)) {
  setObjectName(QStringLiteral("paymentDialog"));
  auto* col = ui::column(ui::kGapLarge, this);

  auto* box = new TintedBox(AppColors::brandBlue);
  box->setObjectName(QStringLiteral("outstandingBox"));
  auto* boxRow = ui::row(ui::kGapLarge, box);
  boxRow->setContentsMargins(ui::margins(ui::kGapLarge));
  auto* icon = new QLabel;
  icon->setPixmap(AppIcons::line(LineIcon::MoneySend).pixmap(28, AppColors::brandBlue, devicePixelRatioF()));
  boxRow->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = ui::column(ui::kGapSmall);
  texts->addWidget(ui::label(QStringLiteral("Outstanding Balance for ") + customerName, ui::Text::Caption));
  auto* balance = ui::moneyLabel(Formatters::currency(outstandingBalance), ui::Text::Headline, ui::Tone::Error);
  balance->setObjectName(QStringLiteral("outstandingBalanceLabel"));
  texts->addWidget(balance);
  boxRow->addLayout(texts, 1);
  col->addWidget(box);

  col->addWidget(ui::label(QStringLiteral("Payment Details"), ui::Text::Subtitle));

  auto* amountCol = ui::column(ui::kGapSmall);
  amountCol->addWidget(ui::label(QStringLiteral("Amount Paid"), ui::Text::Caption));
  m_amount = new QLineEdit;
  m_amount->setObjectName(QStringLiteral("paymentAmountField"));
  m_amount->setPlaceholderText(QStringLiteral("0.00"));
  // The hint guides on-screen keyboards and does not restrict what can be typed, so submit() still
  // has to parse the text.
  m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amountCol->addWidget(m_amount);
  m_amountError = ui::label(QString(), ui::Text::Caption, ui::Tone::Error);
  m_amountError->setObjectName(QStringLiteral("paymentAmountError"));
  m_amountError->hide();
  amountCol->addWidget(m_amountError);
  col->addLayout(amountCol);

  col->addWidget(ui::label(QStringLiteral("Payment Method"), ui::Text::Caption));
  auto* methods = ui::row(ui::kGap);
  const struct {
    PaymentMethod method;
    const char* label;
    const char* name;
    char32_t icon;
  } choices[] = {{PaymentMethod::cash, "Cash", "methodCashButton", LineIcon::MoneyRecive},
                 {PaymentMethod::mobile, "M-Pesa", "methodMpesaButton", LineIcon::Mobile},
                 {PaymentMethod::bank, "Bank", "methodBankButton", LineIcon::Building}};
  for (const auto& c : choices) {
    auto* b = ui::button(QString::fromLatin1(c.label), ui::Button::Neutral, QString::fromLatin1(c.name));
    b->setIcon(AppIcons::line(c.icon).icon());
    b->setCheckable(true);
    b->setMinimumHeight(44);
    // The lambda outlives both the loop variable and the local array, so it captures the method by
    // value.
    const PaymentMethod m = c.method;
    connect(b, &QPushButton::clicked, this, [this, m] { choose(m); });
    methods->addWidget(b, 1);
    m_methods.append({c.method, b});
  }
  col->addLayout(methods);

  auto* notesCol = ui::column(ui::kGapSmall);
  notesCol->addWidget(ui::label(QStringLiteral("Notes (Optional)"), ui::Text::Caption));
  m_notes = new QPlainTextEdit;
  m_notes->setObjectName(QStringLiteral("paymentNotesField"));
  m_notes->setPlaceholderText(QStringLiteral("e.g. Received via M-Pesa"));
  // Tab moves on to the save button; otherwise it would put a tab character into the note.
  m_notes->setTabChangesFocus(true);
  // Room for two lines and 28 pixels around them: a line spacing of 18 gives 2 * 18 + 28 = 64.
  m_notes->setFixedHeight(2 * m_notes->fontMetrics().lineSpacing() + 28);
  notesCol->addWidget(m_notes);
  col->addLayout(notesCol);

  auto* save = ui::button(QStringLiteral("Save Payment"), ui::Button::Primary, QStringLiteral("savePaymentButton"));
  save->setMinimumHeight(48);
  connect(save, &QPushButton::clicked, this, &PaymentDialog::submit);
  col->addWidget(save);
  // Has to follow the loop that fills m_methods: the member's default alone would leave all three
  // buttons unmarked.
  choose(PaymentMethod::cash);
}

// Sets every button anew rather than just the clicked one. A checkable button toggles itself
// before it reports the click, so a click on the chosen method would uncheck it if this did not
// check it again.
void PaymentDialog::choose(PaymentMethod method) {
  m_method = method;
  for (const auto& [m, b] : m_methods) {
    b->setChecked(m == method);
    b->setProperty("variant", m == method ? QStringLiteral("primary") : QString());
    ui::repolish(b);
  }
}

void PaymentDialog::submit() {
  const QString text = m_amount->text().trimmed();
  // Empty means "not acceptable" for the rest of the method. A parsed 0 or -5 is reset to empty,
  // so the error display and the early return need a single test.
  std::optional<double> amount;
  if (text.isEmpty()) {
    m_amountError->setText(QStringLiteral("Enter amount"));
  } else {
    amount = money::parse(text);
    if (!amount || *amount <= 0) {
      amount.reset();
      m_amountError->setText(QStringLiteral("Enter valid amount"));
    }
  }
  // Runs for a good amount too, which clears the message and the error look left by an earlier
  // attempt.
  m_amountError->setVisible(!amount);
  m_amount->setProperty("error", !amount);
  // A style sheet does not follow a changed dynamic property by itself; the field has to be
  // polished again.
  ui::repolish(m_amount);
  if (!amount) return;

  const QString notes = m_notes->toPlainText();
  try {
    // The amount is above zero here. A note left empty is passed as no note, while one of blanks
    // alone is passed on as typed.
    if (m_record) m_record(m_customerId, m_method, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes), *amount);
  } catch (const std::exception&) {
    // The payment could not be kept on this device: nothing was recorded, so the form
    // stays open with what was typed.
    async::logFailure(QStringLiteral("Customer payment not kept: "), std::current_exception());
    SnackBar::show(this, QStringLiteral("Could not save the payment. Please try again."), SnackKind::Failure);
    return;
  }
  // Reached after the callback returned, so a caller that receives true can take the payment as
  // recorded.
  ResponsiveDialog::close(this, true);
}

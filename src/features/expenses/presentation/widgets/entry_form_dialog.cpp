/*
 * Collects a new expense or income entry and hands it back as the result of a coroutine. show()
 * puts the form in a ResponsiveDialog; its "Add" button asks draft() for the entry and closes the
 * dialog only if there is one. Choosing the last line of the name list takes another path:
 * askForName() prompts over the form, passes the name to the caller's callback and closes the form
 * itself. Both paths close with an Outcome sent as an int, which show() turns back into a Result.
 */
#include "features/expenses/presentation/widgets/entry_form_dialog.h"

#include "core/utils/async.h"
#include "core/utils/money.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The order ties the combo box to the values: the constructor adds the lines from this array and
// draft() looks the chosen index up in it, so index 1 is bank. A fourth method would also need the
// upper bound of the clamp in draft() raised.
const PaymentMethod kMethods[] = {PaymentMethod::cash, PaymentMethod::bank, PaymentMethod::mobile};

QString capitalised(const QString& name) { return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1); }

QWidget* labelled(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = ui::column(6, box);
  column->addWidget(ui::label(caption, ui::Text::Caption));
  column->addWidget(field);
  return box;
}

}  // namespace

EntryFormDialog::EntryFormDialog(EntryKind kind, QStringList names, std::function<void(const QString&)> addName,
                                 QWidget* parent)
    : QWidget(parent), m_kind(kind), m_names(std::move(names)), m_addName(std::move(addName)) {
  const bool expense = kind == EntryKind::Expense;
  setObjectName(expense ? QStringLiteral("expenseForm") : QStringLiteral("incomeForm"));
  auto* column = ui::column(ui::kGapLarge, this);

  m_label = new QComboBox(this);
  m_label->setObjectName(QStringLiteral("labelField"));
  // The names come first and in the order of m_names, so an index below its size is a name and the
  // index equal to it is the "+ Add New ..." line. The activated handler and draft() both count on
  // this.
  m_label->addItems(m_names);
  m_label->addItem(expense ? QStringLiteral("+ Add New Category") : QStringLiteral("+ Add New Source"));
  m_label->setCurrentIndex(0);
  column->addWidget(labelled(expense ? QStringLiteral("Category") : QStringLiteral("Source"), m_label, this));

  m_description = new QLineEdit(this);
  m_description->setObjectName(QStringLiteral("descriptionField"));
  m_description->setAccessibleName(QStringLiteral("Description"));
  column->addWidget(labelled(QStringLiteral("Description"), m_description, this));

  m_amount = new QLineEdit(this);
  m_amount->setObjectName(QStringLiteral("amountField"));
  m_amount->setAccessibleName(QStringLiteral("Amount"));
  m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(labelled(QStringLiteral("Amount"), m_amount, this));

  m_notes = new QPlainTextEdit(this);
  m_notes->setObjectName(QStringLiteral("notesField"));
  m_notes->setAccessibleName(QStringLiteral("Notes (optional)"));
  // Without this a Tab would be typed into the notes and the keyboard could not move on to the
  // payment method.
  m_notes->setTabChangesFocus(true);
  const int line = m_notes->fontMetrics().lineSpacing();
  // Room for about two lines: with a line spacing of 18 the field is 2 * 18 + 22 = 58 px high.
  m_notes->setFixedHeight(2 * line + 22);
  column->addWidget(labelled(QStringLiteral("Notes (optional)"), m_notes, this));

  m_method = new QComboBox(this);
  m_method->setObjectName(QStringLiteral("paymentMethodField"));
  for (PaymentMethod m : kMethods) m_method->addItem(capitalised(paymentMethodName(m)));
  m_method->setCurrentIndex(0);
  column->addWidget(labelled(QStringLiteral("Payment Method"), m_method, this));

  // activated comes from the user's choice only, not from setCurrentIndex(), so putting the index
  // back below does not run this again.
  connect(m_label, &QComboBox::activated, this, [this](int index) {
    if (index < m_names.size()) {
      m_lastLabel = index;
      return;
    }
    m_label->setCurrentIndex(m_lastLabel);
    async::start(askForName(), QStringLiteral("Add name"));
  });
  // Focus waits for the next turn of the event loop, because in the constructor the form is not in
  // its dialog yet. The field may be gone by then, hence the QPointer.
  QTimer::singleShot(0, m_description, [field = QPointer<QLineEdit>(m_description)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

std::optional<EntryDraft> EntryFormDialog::draft() const {
  const QString description = m_description->text().trimmed();
  const std::optional<double> amount = money::parse(m_amount->text());
  // The order matters: the amount is read only once it is known to be there. NaN is not <= 0, so
  // this test leaves it to money::parse to give none for it.
  if (description.isEmpty() || !amount || *amount <= 0) return std::nullopt;
  const QString notes = m_notes->toPlainText().trimmed();
  const int label = m_label->currentIndex();
  // With no names the box stands on the "+ Add New ..." line at index 0, which is not below a size
  // of 0, so the label becomes "Other". The clamp likewise turns an index of -1, meaning no
  // choice, into 0, which is cash.
  return EntryDraft{.label = label >= 0 && label < m_names.size() ? m_names.at(label) : QStringLiteral("Other"),
                    .description = description,
                    .amount = *amount,
                    .notes = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes),
                    .paymentMethod = kMethods[std::clamp(m_method->currentIndex(), 0, 2)]};
}

QCoro::Task<void> EntryFormDialog::askForName() {
  // The form can be destroyed while the prompt is open, so after the wait no member may be touched
  // before this pointer is checked.
  QPointer<EntryFormDialog> self(this);
  const bool expense = m_kind == EntryKind::Expense;
  // Built before the wait: GCC 12 destroys a temporary made inside a co_await expression twice.
  TextPrompt prompt{.title = expense ? QStringLiteral("Add Category") : QStringLiteral("Add Source"),
                    .fieldLabel = expense ? QStringLiteral("Category Name") : QStringLiteral("Source Name"),
                    .confirmText = QStringLiteral("Add"),
                    .initialText = {},
                    .capitalizeWords = true,
                    .hint = QStringLiteral("e.g. Traveling")};
  auto asked = showTextPrompt(this, std::move(prompt));
  const QVariant name = co_await std::move(asked);
  if (!self || !name.isValid()) co_return;
  const QString trimmed = name.toString().trimmed();
  if (trimmed.isEmpty()) co_return;
  // The name is handed over before the form closes, so a caller that opens a new form on Reopen
  // can already find it in its list. This form's own box is not updated.
  if (m_addName) m_addName(trimmed);
  ResponsiveDialog::close(this, QVariant::fromValue(int(Outcome::Reopen)));
}

QCoro::Task<EntryFormDialog::Result> EntryFormDialog::show(QWidget* context, EntryKind kind, QStringList names,
                                                           std::function<void(const QString&)> addName) {
  auto* form = new EntryFormDialog(kind, std::move(names), std::move(addName));
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("entryFormCancel"));
  auto* add = ui::button(QStringLiteral("Add"), ui::Button::Primary, QStringLiteral("entryFormAdd"));
  // Closes without a value, which leaves the outcome at its default, Closed.
  QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { ResponsiveDialog::close(cancel); });
  // What "Add" read, kept apart from the form: the dialog may take its content with it.
  auto drafted = std::make_shared<std::optional<EntryDraft>>();
  QPointer<EntryFormDialog> watched(form);
  QObject::connect(add, &QPushButton::clicked, add, [add, watched, drafted] {
    if (!watched) return;
    *drafted = watched->draft();
    // With no draft the dialog stays open, and the next press of "Add" reads the fields again and
    // overwrites the stored value.
    if (*drafted) ResponsiveDialog::close(add, QVariant::fromValue(int(Outcome::Added)));
  });
  const QString title = kind == EntryKind::Expense ? QStringLiteral("Add Expense") : QStringLiteral("Add Income");
  const QList<QWidget*> actions{cancel, add};
  const QVariant value = co_await ResponsiveDialog::show(context, title, form, actions);
  Result result;
  if (value.isValid()) result.outcome = static_cast<Outcome>(value.toInt());
  // The draft is filled in for Added alone; with Closed or Reopen it keeps its default values and
  // must not be used as an entry.
  if (result.outcome == Outcome::Added && *drafted) result.draft = **drafted;
  co_return result;
}

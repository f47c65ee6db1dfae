/*
 * Fills the fields from the customer being edited, or with defaults for a new one, and turns them
 * back into a Customer on saving. The credit limit becomes text through limitText and is read back
 * through readCreditLimit, which can refuse it. saveCustomer checks the required fields, then the
 * limit, and only then builds the customer and calls the save callback. The form does not close
 * itself: the returned flag tells the caller whether it may.
 */
#include "features/customers/presentation/widgets/customer_form_dialog.h"

#include "core/utils/money.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The constructor repeats this amount as the text "50000" for a new customer, so the two must be
// changed together.
constexpr double kDefaultLimit = 50000;

QLineEdit* lineEdit(const QString& objectName, const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(objectName);
  return edit;
}

QPlainTextEdit* twoLines(const QString& objectName, const QString& text) {
  auto* edit = new QPlainTextEdit(text);
  edit->setObjectName(objectName);
  // Tab moves on to the next field, as in the single-line fields, instead of typing a tab
  // character.
  edit->setTabChangesFocus(true);
  const int line = edit->fontMetrics().lineSpacing();
  // The height follows the font: with a line spacing of 16 it is 2 * 16 + 28 = 60.
  edit->setFixedHeight(2 * line + 28);
  return edit;
}

// Stacks caption, field and an optional error in a box that takes ownership of them. A hidden
// error label takes up no room in the layout.
QWidget* labelled(const QString& caption, QWidget* field, QLabel* error = nullptr) {
  auto* box = new QWidget;
  auto* col = ui::column(ui::kGapSmall, box);
  col->addWidget(ui::label(caption, ui::Text::Caption));
  col->addWidget(field);
  if (error) col->addWidget(error);
  return box;
}

QString trimmedPlain(const QPlainTextEdit* edit) { return edit->toPlainText().trimmed(); }

// Stores an optional field left empty as no value rather than as an empty string. It tests only
// for empty text, so callers trim first; otherwise a few spaces would count as a value.
std::optional<QString> orNone(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

namespace customerform {

std::optional<double> readCreditLimit(const QString& text) {
  // An empty field is the default limit; anything typed that does not read as an amount
  // ("12,50", "lots") is refused rather than replaced, so no limit is saved that the user
  // did not type.
  if (text.trimmed().isEmpty()) return kDefaultLimit;
  // No value means the text was refused, which saveCustomer shows as an error at the field.
  return money::parse(text);
}

QString limitText(double limit) {
  // Fixed notation avoids an exponent for large limits. 2500.5 starts as "2500.5000000000" and
  // loses its trailing zeros; 50000 is cut back to "50000." and gets one zero again. The decimal
  // point stops the loop, so the zeros of the whole number stay.
  QString text = QString::number(limit, 'f', 10);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.append(u'0');
  return text;
}

}  // namespace customerform

CustomerFormDialog::CustomerFormDialog(std::optional<Customer> customer, Save save, bool narrow, QWidget* parent)
    : QWidget(parent), m_customer(std::move(customer)), m_save(std::move(save)) {
  setObjectName(QStringLiteral("customerForm"));
  // Points into the member, since the parameter has been moved from; null stands for a new
  // customer.
  const Customer* c = m_customer ? &*m_customer : nullptr;
  m_name = lineEdit(QStringLiteral("customerNameField"), c ? c->name : QString());
  m_category = new QComboBox;
  m_category->setObjectName(QStringLiteral("customerCategoryField"));
  m_category->addItems({QStringLiteral("Individual"), QStringLiteral("Corporate")});
  // The items have to be in place first, because a combo box that is not editable can only select
  // a text it already holds.
  m_category->setCurrentText(c && c->category ? *c->category : QStringLiteral("Individual"));
  m_phone = lineEdit(QStringLiteral("customerPhoneField"), c ? c->phone : QString());
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_secondaryPhone = lineEdit(QStringLiteral("customerSecondaryPhoneField"), c ? c->secondaryPhone.value_or(QString()) : QString());
  m_secondaryPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_email = lineEdit(QStringLiteral("customerEmailField"), c ? c->email.value_or(QString()) : QString());
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_taxId = lineEdit(QStringLiteral("customerTaxIdField"), c ? c->taxId.value_or(QString()) : QString());
  m_creditLimit = lineEdit(QStringLiteral("customerCreditLimitField"),
                           c ? customerform::limitText(c->creditLimit) : QStringLiteral("50000"));
  // The hint guides on-screen keyboards and does not validate the text, so the limit is still
  // parsed on saving.
  m_creditLimit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_creditLimitError = ui::label(QString(), ui::Text::Caption, ui::Tone::Error);
  m_creditLimitError->setObjectName(QStringLiteral("customerCreditLimitError"));
  m_creditLimitError->hide();
  m_address = twoLines(QStringLiteral("customerAddressField"), c ? c->address.value_or(QString()) : QString());
  m_notes = twoLines(QStringLiteral("customerNotesField"), c ? c->notes.value_or(QString()) : QString());

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(ui::kGapLarge);
  grid->setVerticalSpacing(narrow ? 12 : 16);
  // The next free grid row, shared by the three helpers below. Each helper moves it on, so the
  // order of the calls is the order on the screen.
  int row = 0;
  const auto heading = [&](const QString& text) {
    grid->addWidget(ui::label(text, ui::Text::Overline), row++, 0, 1, 2);
  };
  const auto full = [&](QWidget* w) { grid->addWidget(w, row++, 0, 1, 2); };
  // Starting at row 1, a wide form puts both fields in row 1 and continues at 2; a narrow one uses
  // rows 1 and 2 and continues at 3.
  const auto pair = [&](QWidget* a, QWidget* b) {
    if (narrow) {
      full(a);
      full(b);
    } else {
      grid->addWidget(a, row, 0);
      grid->addWidget(b, row++, 1);
    }
  };
  heading(QStringLiteral("BASIC INFORMATION"));
  pair(labelled(QStringLiteral("Full Name *"), m_name), labelled(QStringLiteral("Category"), m_category));
  pair(labelled(QStringLiteral("Primary Phone *"), m_phone), labelled(QStringLiteral("Secondary Phone"), m_secondaryPhone));
  full(labelled(QStringLiteral("Email Address"), m_email));
  heading(QStringLiteral("LEGAL & CREDIT"));
  pair(labelled(QStringLiteral("KRA PIN / Tax ID"), m_taxId),
       labelled(QStringLiteral("Credit Limit"), m_creditLimit, m_creditLimitError));
  full(labelled(QStringLiteral("Store / Physical Address"), m_address));
  full(labelled(QStringLiteral("Internal Notes"), m_notes));
  // Equal stretch gives both fields of a pair the same share of the width.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
}

QString CustomerFormDialog::title() const {
  return isNew() ? QStringLiteral("Add Customer") : QStringLiteral("Edit Customer");
}

QString CustomerFormDialog::saveLabel() const {
  return isNew() ? QStringLiteral("Add Customer") : QStringLiteral("Save Changes");
}

bool CustomerFormDialog::saveCustomer() {
  // Trimmed before the check, so a name of spaces only counts as missing, and the trimmed text is
  // what gets saved.
  const QString name = m_name->text().trimmed();
  const QString phone = m_phone->text().trimmed();
  if (name.isEmpty() || phone.isEmpty()) {
    SnackBar::show(this, QStringLiteral("Please fill in required fields (*)"));
    return false;
  }
  const auto limit = customerform::readCreditLimit(m_creditLimit->text());
  // Set on success as well as on failure, so a corrected limit loses its error mark from an
  // earlier attempt.
  m_creditLimitError->setVisible(!limit);
  m_creditLimit->setProperty("error", !limit);
  // A style sheet does not react to a changed dynamic property by itself; the field must be
  // polished again to show or drop the error look.
  ui::repolish(m_creditLimit);
  if (!limit) {
    m_creditLimitError->setText(QStringLiteral("Enter valid amount"));
    return false;
  }

  // Designated initializers must follow the order in which Customer declares its members.
  Customer built{.name = name,
                 .phone = phone,
                 .email = orNone(m_email->text().trimmed()),
                 .address = orNone(trimmedPlain(m_address)),
                 .creditLimit = *limit,
                 .taxId = orNone(m_taxId->text().trimmed()),
                 .category = m_category->currentText(),
                 .secondaryPhone = orNone(m_secondaryPhone->text().trimmed()),
                 .notes = orNone(trimmedPlain(m_notes))};
  // The form has no fields for these values, so an edit carries them over from the customer it was
  // opened with. Without this, saving would reset the id and the debt to a new customer's
  // defaults.
  if (m_customer) {
    built.id = m_customer->id;
    built.totalDebt = m_customer->totalDebt;
    built.isActive = m_customer->isActive;
    built.createdAt = m_customer->createdAt;
  }
  // Calling an empty std::function throws, hence the test. The callback runs before this method
  // returns, so the caller closes the form only afterwards.
  if (m_save) m_save(built, isNew());
  return true;
}

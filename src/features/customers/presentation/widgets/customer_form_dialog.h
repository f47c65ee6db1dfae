#pragma once
// The form that adds a customer or edits one: basic information (name, category,
// phones, e-mail), then legal and credit (tax id, credit limit, address, notes). On a
// narrow window every field takes the full width; wider, the name and category, the two
// phones, and the tax id and credit limit stand in pairs.
//
//   auto* form = new CustomerFormDialog(existing, [&](const Customer& c, bool isNew) { ... });
//   if (form->saveCustomer()) ResponsiveDialog::close(form, true);
#include "data/models/customer.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class CustomerFormDialog : public QWidget {
  Q_OBJECT
 public:
  // Receives the customer the form built, and whether it is a new one.
  using Save = std::function<void(const Customer&, bool isNew)>;

  CustomerFormDialog(std::optional<Customer> customer, Save save, bool narrow, QWidget* parent = nullptr);

  [[nodiscard]] bool isNew() const { return !m_customer.has_value(); }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString saveLabel() const;

  // True when the customer was handed on and the form may close; false when it stays
  // open (a required field is empty, or the credit limit is not a valid amount).
  [[nodiscard]] bool saveCustomer();

 private:
  std::optional<Customer> m_customer;
  Save m_save;
  QLineEdit* m_name;
  QComboBox* m_category;
  QLineEdit* m_phone;
  QLineEdit* m_secondaryPhone;
  QLineEdit* m_email;
  QLineEdit* m_taxId;
  QLineEdit* m_creditLimit;
  QLabel* m_creditLimitError;
  QPlainTextEdit* m_address;
  QPlainTextEdit* m_notes;
};

namespace customerform {
// The credit limit typed into the form: an empty field gives 50000; text that is not an
// amount ("12,50", "lots", "inf", a negative number) gives none (refused).
[[nodiscard]] std::optional<double> readCreditLimit(const QString& text);
// 50000 -> "50000.0", 2500.5 -> "2500.5": the limit as the form shows it.
[[nodiscard]] QString limitText(double limit);
}  // namespace customerform

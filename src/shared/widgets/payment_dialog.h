#pragma once
// The form in which a customer's payment against the outstanding debt is entered: the
// debt in a light blue box, the amount, the method as three buttons (cash, M-Pesa,
// bank; M-Pesa only records the method, it starts no prompt) and an optional note.
// "Save Payment" checks the amount, records the payment and closes the dialog with true.
//
//   auto* form = new PaymentDialog(id, name, debt, [&](auto id, auto m, auto note, double amount) {
//     customers.recordPayment(id, m, note, amount); });
//   const bool saved = (co_await ResponsiveDialog::show(this, "Record Payment", form)).toBool();
#include "data/models/payment_method.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class PaymentDialog : public QWidget {
  Q_OBJECT
 public:
  using Record = std::function<void(const QString& customerId, PaymentMethod method,
                                    const std::optional<QString>& notes, double amount)>;

  PaymentDialog(QString customerId, QString customerName, double outstandingBalance, Record record,
                QWidget* parent = nullptr);

  [[nodiscard]] const QString& customerId() const { return m_customerId; }
  [[nodiscard]] PaymentMethod method() const { return m_method; }

 private:
  void choose(PaymentMethod method);
  void submit();

  QString m_customerId;
  Record m_record;
  PaymentMethod m_method = PaymentMethod::cash;
  QLineEdit* m_amount;
  QLabel* m_amountError;
  QPlainTextEdit* m_notes;
  QList<QPair<PaymentMethod, QPushButton*>> m_methods;
};

#pragma once
// "Add Expense" and "Add Income": the category (or source) with "+ Add New Category"
// (or "+ Add New Source") at its end, the description (focused), the amount, optional
// notes and the payment method. "Add" closes the form with what was typed only when the
// description is not blank and the amount is a number greater than 0 ("nan", "inf",
// zero, negative and unreadable amounts are not); otherwise nothing happens and the form
// stays as it is.
//
// Choosing the "+ Add New ..." line opens "Add Category" (or "Add Source") over the form;
// a name added there goes into the list and the form closes asking to be opened afresh
// (Outcome::Reopen), so the caller shows a new, empty form.
#include "data/models/payment_method.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

enum class EntryKind { Expense, Income };

struct EntryDraft {
  QString label;  // the category or the source
  QString description;
  double amount = 0;
  std::optional<QString> notes;
  PaymentMethod paymentMethod = PaymentMethod::cash;
};

class EntryFormDialog : public QWidget {
  Q_OBJECT
 public:
  enum class Outcome { Closed, Added, Reopen };
  struct Result {
    Outcome outcome = Outcome::Closed;
    EntryDraft draft;  // with Added
  };

  // `names` are the categories (or sources) as the list holds them when the form opens;
  // `addName` keeps a new one.
  EntryFormDialog(EntryKind kind, QStringList names, std::function<void(const QString&)> addName,
                  QWidget* parent = nullptr);

  static QCoro::Task<Result> show(QWidget* context, EntryKind kind, QStringList names,
                                  std::function<void(const QString&)> addName);

  // The draft when the fields can be added; none otherwise.
  [[nodiscard]] std::optional<EntryDraft> draft() const;

 private:
  QCoro::Task<void> askForName();

  EntryKind m_kind;
  QStringList m_names;
  std::function<void(const QString&)> m_addName;
  QComboBox* m_label;
  QLineEdit* m_description;
  QLineEdit* m_amount;
  QPlainTextEdit* m_notes;
  QComboBox* m_method;
  int m_lastLabel = 0;
};

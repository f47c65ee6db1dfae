#pragma once
// "Expense Details" and "Income Details": the icon, the description as a heading with the
// category (or source) under it, the amount in a panel, the date, the payment method and,
// when there are any, the notes. "Delete" and "Close" both close it at once; there is no
// confirmation.
#include "core/theme/app_icons.h"
#include "data/models/payment_method.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

struct EntryDetails {
  QString title;  // "Expense Details"
  Glyph icon;
  QColor tone;
  QString description;
  QString label;  // the category or the source
  double amount = 0;
  QDateTime date;
  PaymentMethod paymentMethod = PaymentMethod::cash;
  std::optional<QString> notes;
  QString status;  // the outbox's word on the entry; empty when it is on the service
};

class EntryDetailsDialog : public QWidget {
  Q_OBJECT
 public:
  explicit EntryDetailsDialog(const EntryDetails& details, QWidget* parent = nullptr);

  // True when "Delete" closed it.
  static QCoro::Task<bool> show(QWidget* context, EntryDetails details);
};

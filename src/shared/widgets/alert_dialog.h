#pragma once
// The small confirm-or-cancel dialog (a title, a sentence, a row of buttons), shown over
// the window and awaited for the value of the button pressed:
//
//   const QVariant choice = co_await showAlertDialog(this, tr("Sign Out?"),
//       tr("Are you sure you want to sign out? Your PIN will be cleared."),
//       {{tr("Cancel"), false}, {tr("Sign Out"), true, AlertAction::Style::Destructive}});
//   if (choice.toBool()) ...   // no value when closed by a click outside or Escape
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>

struct AlertAction {
  enum class Style { Text, Primary, Destructive };
  QString text;
  QVariant value;
  Style style = Style::Text;
};

class AlertDialog : public QFrame {
  Q_OBJECT
 public:
  AlertDialog(const QString& title, const QString& message, QList<AlertAction> actions, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

QCoro::Task<QVariant> showAlertDialog(QWidget* over, const QString& title, const QString& message,
                                      QList<AlertAction> actions, bool barrierDismissible = true);

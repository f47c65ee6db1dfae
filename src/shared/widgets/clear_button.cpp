#include "shared/widgets/clear_button.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

void addClearButton(QLineEdit* field) {
  // The style is the application's for its whole life (a theme changes only the palette
  // and the sheet), so its clear icon is too.
  static const QIcon icon = [field] {
    QStyleOptionFrame option;
    option.initFrom(field);
    return field->style()->standardIcon(QStyle::SP_LineEditClearButton, &option, field);
  }();
  auto* clear = new QAction(icon, QString(), field);
  clear->setObjectName(QStringLiteral("clearAction"));
  field->addAction(clear, QLineEdit::TrailingPosition);
  // The field shows the action as a button of its own, which this Qt does not hide with
  // the action: both follow the text.
  QToolButton* button = nullptr;
  for (QToolButton* b : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->defaultAction() == clear) button = b;
  const auto follow = [clear, button](const QString& text) {
    clear->setVisible(!text.isEmpty());
    if (button) button->setVisible(!text.isEmpty());
  };
  follow(field->text());
  QObject::connect(field, &QLineEdit::textChanged, clear, follow);
  QObject::connect(clear, &QAction::triggered, field, [field] {
    if (field->text().isEmpty()) return;
    field->clear();
    // As a user's edit, the way Qt's own button empties a field.
    Q_EMIT field->textEdited(QString());
  });
}

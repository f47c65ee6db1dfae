#include "shared/widgets/clear_button.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

void addClearButton(QLineEdit* field) {
  // The style is the application's for its whole life (a theme changes only the palette
  // and the sheet), so its clear icon is too. It is the picture Qt's own styles bundle:
  // asking the style for it first searched the icon themes on disk for one of that name
  // (20 to 30 ms, at the shell's first show), to find none: Windows has no icon themes.
  static const QIcon icon = [field] {
    static const QString bundled = QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-16.png");
    if (QFile::exists(bundled)) return QIcon(bundled);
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

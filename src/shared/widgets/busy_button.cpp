/*
 * Keeps a busy button's state on the button itself: the spinner is a child found by object name,
 * the saved label and the flag are dynamic properties.
 */
#include "shared/widgets/busy_button.h"

#include "shared/widgets/busy_indicator.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace BusyButton {

void attach(QPushButton* button) {
  if (button->findChild<BusyIndicator*>(QStringLiteral("busySpinner"))) return;
  const bool filled = button->property("variant").toString() == QLatin1String("primary");
  auto* spinner = new BusyIndicator(18, filled ? QColor(Qt::white) : QColor(), 2.5, button);
  // Replaces the name the indicator gives itself; both lookups depend on this one.
  spinner->setObjectName(QStringLiteral("busySpinner"));
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(spinner, 0, Qt::AlignCenter);
  spinner->hide();
}

void setBusy(QPushButton* button, bool busy) {
  attach(button);
  auto* spinner = button->findChild<BusyIndicator*>(QStringLiteral("busySpinner"));
  // A repeated call ends here: a second setBusy(true) would save the emptied text as the label.
  if (busy == isBusy(button)) return;
  if (busy) {
    button->setProperty("busyLabel", button->text());
    // Measured before the text goes, so the button keeps its width.
    button->setMinimumWidth(button->sizeHint().width());
    button->setText(QString());
  } else {
    button->setText(button->property("busyLabel").toString());
  }
  button->setProperty("busy", busy);
  button->setEnabled(!busy);
  spinner->setVisible(busy);
}

bool isBusy(const QPushButton* button) { return button->property("busy").toBool(); }

}  // namespace BusyButton

#pragma once
// A button that shows a small turning circle in place of its label while its work runs,
// and is disabled meanwhile, so a second press cannot start the work again.
//
//   auto* save = ui::button(QStringLiteral("Save"), ui::Button::Primary, QStringLiteral("saveButton"));
//   BusyButton::attach(save);
//   BusyButton::setBusy(save, true);  ... BusyButton::setBusy(save, false);
class QPushButton;

namespace BusyButton {

void attach(QPushButton* button);
// Keeps the label to restore; the button is disabled while busy.
void setBusy(QPushButton* button, bool busy);
[[nodiscard]] bool isBusy(const QPushButton* button);

}  // namespace BusyButton

/*
 * Sets, changes or removes the PIN through the PIN service. The page opens with a spinner while
 * checkPinStatus() asks whether a PIN is stored; the answer goes into m_pinStored, and buildForm()
 * then puts the matching form in the spinner's place. That flag also decides whether savePin()
 * asks for the current PIN first. The field pointers are null until the form is built, so saving
 * and removing can only start from its buttons and fields. A successful save or removal closes the
 * page.
 */
#include "features/settings/presentation/screens/change_pin_screen.h"

#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Digits only, at most `length` of them: letters typed or pasted are dropped, a fifth
// digit does not go in.
void keepDigits(QLineEdit* field, int length) {
  // textEdited is sent for the user's edits only, not for setText(), so the correction below does
  // not call this handler again.
  QObject::connect(field, &QLineEdit::textEdited, field, [field, length](const QString& text) {
    QString digits;
    // The range covers the ASCII digits alone, so digits of other scripts are dropped as well.
    for (QChar c : text)
      if (c >= u'0' && c <= u'9' && digits.size() < length) digits.append(c);
    if (digits == text) return;
    // setText() moves the cursor to the end, so its place is noted first and held within the
    // shorter text: pasting "12-34a" leaves "1234", and a cursor at 6 goes to 4.
    const int cursor = std::min<int>(field->cursorPosition(), digits.size());
    field->setText(digits);
    field->setCursorPosition(cursor);
  });
}

}  // namespace

ChangePinScreen::ChangePinScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("changePinScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  m_outer = ui::column(0, this);
  m_view = new QWidget(this);
  auto* loading = ui::column(0, m_view);
  loading->addWidget(new PageAppBar(QStringLiteral("PIN"), this));
  loading->addStretch(1);
  auto* spinner = new BusyIndicator(32, {}, 3, m_view);
  spinner->setObjectName(QStringLiteral("pinLoadingSpinner"));
  loading->addWidget(spinner, 0, Qt::AlignCenter);
  loading->addStretch(1);
  m_outer->addWidget(m_view);
  // Started last, because the check ends in buildForm(), which needs m_outer and m_view in place.
  async::start(checkPinStatus(), QStringLiteral("PIN status check"));
}

QCoro::Task<void> ChangePinScreen::checkPinStatus() {
  QPointer self(this);
  const bool stored = co_await m_pins.isPinSet();
  // The page may have been closed during the wait, so no member is touched before this check.
  if (!AppNavigator::isShown(self)) co_return;
  m_pinStored = stored;
  m_loading = false;
  buildForm();
}

// Makes a masked PIN field with an eye button that shows or hides its text. The button is named
// after the field: "newPinField" gets "newPinFieldEye".
QLineEdit* ChangePinScreen::pinField(QVBoxLayout* into, const QString& label, char32_t icon,
                                     const QString& objectName) {
  QLineEdit* field = settingsui::lineField(into, label, AppIcons::line(icon), objectName);
  field->setEchoMode(QLineEdit::Password);
  field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  keepDigits(field, kPinLength);
  auto* eye = field->addAction(AppIcons::line(LineIcon::EyeSlash).icon(), QLineEdit::TrailingPosition);
  eye->setObjectName(objectName + QStringLiteral("Eye"));
  eye->setToolTip(QStringLiteral("Show PIN"));
  connect(eye, &QAction::triggered, field, [field, eye] {
    // `hidden` is the state before the click, so the icon and tip below are chosen for the
    // opposite state: a field that was hidden now shows its text and offers "Hide PIN".
    const bool hidden = field->echoMode() == QLineEdit::Password;
    field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(AppIcons::line(hidden ? LineIcon::Eye : LineIcon::EyeSlash).icon());
    eye->setToolTip(hidden ? QStringLiteral("Hide PIN") : QStringLiteral("Show PIN"));
  });
  return field;
}

// Runs once, after the check, as it reads m_pinStored for the texts and for which fields and
// buttons to make.
void ChangePinScreen::buildForm() {
  auto* form = new QWidget(this);
  form->setObjectName(QStringLiteral("changePinForm"));
  auto* column = settingsui::page(form, m_pinStored ? QStringLiteral("Change PIN") : QStringLiteral("Set PIN"),
                                  QStringLiteral("changePinBody"), this);
  column->addWidget(settingsui::infoCard(AppIcons::line(LineIcon::Lock),
                                         m_pinStored ? QStringLiteral("Enter your current PIN and choose a new one.")
                                                     : QStringLiteral("Set a security PIN to protect your app. You'll "
                                                                      "need it to access the app."),
                                         QStringLiteral("pinInfoCard"), 14, form));
  auto* fields = settingsui::card(QStringLiteral("pinFieldsCard"), form);
  auto* inside = settingsui::cardColumn(fields, ui::kGap);
  // Without a stored PIN m_current stays null, which the loop over the fields below allows for.
  if (m_pinStored) {
    m_current = pinField(inside, QStringLiteral("Current PIN"), LineIcon::Lock, QStringLiteral("currentPinField"));
    inside->addWidget(settingsui::divider(fields));
    inside->addSpacing(ui::kGap);
  }
  m_new = pinField(inside, QStringLiteral("New PIN"), LineIcon::Key, QStringLiteral("newPinField"));
  m_confirm = pinField(inside, QStringLiteral("Confirm New PIN"), LineIcon::Key, QStringLiteral("confirmPinField"));
  column->addWidget(fields);

  auto* save = settingsui::saveButton(QStringLiteral("savePinButton"),
                                      m_pinStored ? QStringLiteral("Update PIN") : QStringLiteral("Set PIN"), form);
  column->addWidget(save);
  connect(save, &QPushButton::clicked, this, [this] { async::start(savePin(), QStringLiteral("PIN save")); });
  // Enter in a field acts as a click on the save button, so both ways run the same checks.
  for (QLineEdit* field : {m_current, m_new, m_confirm})
    if (field) connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
  if (m_pinStored) {
    auto* remove = ui::button(QStringLiteral("Remove PIN"), ui::Button::Text, QStringLiteral("removePinButton"), form);
    remove->setProperty("tone", QStringLiteral("error"));
    remove->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(remove, &QPushButton::clicked, this, [this] { async::start(removePin(), QStringLiteral("PIN removal")); });
    column->addWidget(remove);
  }
  column->addStretch(1);

  m_outer->replaceWidget(m_view, form);
  delete m_view;  // not in one of its own handlers: the check resumes from the PIN service
  m_view = form;
  // A widget created under a parent that is already visible stays hidden until it is shown.
  form->show();
  // What is typed goes into the first field. Queued as well: the page may not stand in
  // its window yet, and a focus set before it does is lost on the way in.
  QLineEdit* first = m_pinStored ? m_current : m_new;
  first->setFocus(Qt::OtherFocusReason);
  QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
}

// Checks in order the current PIN (if one is stored), the length and the confirmation, and stores
// the new PIN only when they pass. A refusal shows its message and leaves the page open with the
// fields as they are.
QCoro::Task<void> ChangePinScreen::savePin() {
  QPointer self(this);
  // Kept for the closing message, which has to tell an update from a first PIN.
  const bool wasStored = m_pinStored;
  if (wasStored) {
    // Checked first, exactly as typed, so a wrong current PIN is reported even when the new one is too short.
    const bool right = co_await m_pins.validatePin(m_current->text());
    if (!AppNavigator::isShown(self)) co_return;
    if (!right) {
      SnackBar::show(this, QStringLiteral("Current PIN is incorrect"));
      co_return;
    }
  }
  const QString pin = m_new->text().trimmed();
  const QString confirmation = m_confirm->text().trimmed();
  // The fields stop at kPinLength digits, so too short is the only wrong length left: "123" has 3
  // and is refused, as is an empty field.
  if (pin.size() < kPinLength) {
    SnackBar::show(this, QStringLiteral("PIN must be at least 4 digits"));
    co_return;
  }
  // Reached only with a full-length PIN, so an empty or partly typed confirmation is refused here.
  if (pin != confirmation) {
    SnackBar::show(this, QStringLiteral("PINs do not match"));
    co_return;
  }
  co_await m_pins.setPin(pin);
  if (!AppNavigator::isShown(self)) co_return;
  SnackBar::show(this, wasStored ? QStringLiteral("PIN updated successfully") : QStringLiteral("PIN set successfully"));
  if (auto* nav = AppNavigator::of(this)) nav->popPage(this);
}

QCoro::Task<void> ChangePinScreen::removePin() {
  QPointer self(this);
  QList<AlertAction> actions;
  actions.append({QStringLiteral("Cancel"), false});
  actions.append({QStringLiteral("Remove"), true, AlertAction::Style::Destructive});
  const QVariant choice =
      co_await showAlertDialog(this, QStringLiteral("Remove PIN?"),
                               QStringLiteral("Your app will no longer be protected with a PIN."), std::move(actions));
  // Closing the dialog without a choice reads as false, since an invalid QVariant converts to
  // that, and the PIN is kept.
  if (!self || !choice.toBool()) co_return;
  co_await m_pins.clearPin();
  if (!AppNavigator::isShown(self)) co_return;
  if (auto* nav = AppNavigator::of(this)) nav->popPage(this);
  SnackBar::show(this, QStringLiteral("PIN removed"));
}

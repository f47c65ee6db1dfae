/*
 * Builds a message box and hands it to the barrier dialog code, whose task the caller awaits. The
 * constructor turns the actions into buttons, and a click passes that action's value to
 * BarrierDialog::close. The box paints its own background and derives its height from the wrapped
 * text.
 */
#include "shared/widgets/alert_dialog.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRadius = 24;
constexpr int kMinWidth = 300;
constexpr int kMaxWidth = 440;
constexpr int kPreferredWidth = 400;  // a sentence reads on two lines, not five

ui::Button variantOf(AlertAction::Style style) {
  switch (style) {
    case AlertAction::Style::Primary: return ui::Button::Primary;
    case AlertAction::Style::Destructive: return ui::Button::Destructive;
    case AlertAction::Style::Text: break;
  }
  return ui::Button::Text;
}

}  // namespace

AlertDialog::AlertDialog(const QString& title, const QString& message, QList<AlertAction> actions, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("alertDialog"));
  setMinimumWidth(kMinWidth);
  setMaximumWidth(kMaxWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(ui::kGapSection, ui::kGapSection, ui::kGapSection, ui::kGapXLarge);
  // No automatic spacing, so the gaps between title, message and buttons are just the ones added
  // by hand below.
  column->setSpacing(0);
  auto* heading = ui::label(title, ui::Text::Title, ui::Tone::Normal, this);
  heading->setObjectName(QStringLiteral("alertTitle"));
  heading->setWordWrap(true);
  column->addWidget(heading);
  column->addSpacing(ui::kGapMedium);
  auto* text = ui::label(message, ui::Text::Body, ui::Tone::Normal, this);
  text->setObjectName(QStringLiteral("alertMessage"));
  text->setWordWrap(true);
  column->addWidget(text);
  column->addSpacing(ui::kGapSection);
  auto* row = new QHBoxLayout;
  row->setSpacing(ui::kGap);
  // The stretch comes first and takes the spare width, pushing the buttons to the row's end in
  // list order.
  row->addStretch(1);
  for (const AlertAction& action : actions) {
    auto* button = ui::button(action.text, variantOf(action.style), {}, this);
    // The value is copied into the handler because the actions list is gone once the constructor
    // returns.
    connect(button, &QPushButton::clicked, this, [this, value = action.value] { BarrierDialog::close(this, value); });
    row->addWidget(button);
  }
  column->addLayout(row);
}

QSize AlertDialog::sizeHint() const {
  // Wrapped labels grow taller as they narrow, so the height is asked for at the same 400 pixels
  // offered as width, which lies within the 300 to 440 limits.
  return {kPreferredWidth, layout()->totalHeightForWidth(kPreferredWidth)};
}

void AlertDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppTheme::current().colors().surface);
  painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

QCoro::Task<QVariant> showAlertDialog(QWidget* over, const QString& title, const QString& message,
                                      QList<AlertAction> actions, bool barrierDismissible) {
  // Not a coroutine itself: the dialog is built before this returns, so the title and message
  // references need not outlive the call.
  return showBarrierDialog(over, new AlertDialog(title, message, std::move(actions)), barrierDismissible);
}

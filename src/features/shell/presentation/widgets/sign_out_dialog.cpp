/*
 * Builds the confirmation card without a parent and hands it to the caller, who has to place it in
 * a dialog. Title, warning text and button row share one column. The card signs nobody out itself:
 * both buttons only close the dialog with a bool, and whoever opened it must act on the answer.
 */
#include "features/shell/presentation/widgets/sign_out_dialog.h"

#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace shell {

QWidget* signOutDialogContent() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("signOutDialog"));
  card->setProperty("card", true);
  card->setFixedWidth(400);
  auto* column = ui::column(10, card);
  column->setContentsMargins(ui::kGapSection, 22, ui::kGapSection, ui::kGapXLarge);
  auto* title = ui::label(QStringLiteral("Sign Out?"), ui::Text::Title, ui::Tone::Normal, card);
  title->setObjectName(QStringLiteral("signOutTitle"));
  column->addWidget(title);
  auto* text = ui::label(QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared."),
                         ui::Text::Body, ui::Tone::Muted, card);
  text->setObjectName(QStringLiteral("signOutText"));
  text->setWordWrap(true);
  column->addWidget(text);
  column->addSpacing(ui::kGapMedium);
  auto* buttons = ui::row(ui::kGap);
  // The stretch comes first, so both buttons sit at the right end of the row.
  buttons->addStretch(1);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("signOutCancelButton"), card);
  buttons->addWidget(cancel);
  auto* confirm = ui::button(kSignOut, ui::Button::Destructive, QStringLiteral("signOutConfirmButton"), card);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  // The card is the connection's context object, so the captured pointer is not used after the
  // card is destroyed.
  QObject::connect(cancel, &QPushButton::clicked, card, [card] { BarrierDialog::close(card, false); });
  QObject::connect(confirm, &QPushButton::clicked, card, [card] { BarrierDialog::close(card, true); });
  return card;
}

}  // namespace shell

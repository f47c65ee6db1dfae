/*
 * Paints a customer row straight from the model's roles and turns left-button releases into
 * signals. The status role steers nearly everything: the tone, the right-hand column and whether
 * the payment button exists. Painting, clicks, the tooltip and the keyboard action take the button
 * from the same rectangle and make the same no-debt test, so what is drawn and what reacts must be
 * changed together. The layout runs inwards from the right: button first, then the amount, and the
 * name and phone get the width left over.
 */
#include "features/customers/presentation/widgets/customer_row_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "features/customers/presentation/widgets/customer_list_model.h"
#include "features/customers/providers/customer_rules.h"
#include "shared/widgets/money_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kAvatar = 44;
// The whole width of the "No debt" column; for a debt it is only the first of the two widths
// handed to moneytext::columnWidth.
constexpr int kAmountWidth = 120;

// The role carries the enum as an int. A missing value reads as 0, which is OverLimit, so the
// model has to answer this role for every row.
customers::DebtStatus statusOf(const QModelIndex& index) {
  return static_cast<customers::DebtStatus>(index.data(CustomerListModel::StatusRole).toInt());
}

}  // namespace

// Pure geometry: it gives a rectangle for a debt-free row too, so callers test the status before
// they use it.
QRect CustomerRowDelegate::paymentRect(const QRect& itemRect) const { return trailingButtonRect(itemRect); }

// The position in this list is the action's number: the payment is action 0, which paint()
// compares with the focused action.
QList<RowAction> CustomerRowDelegate::rowActions(const QModelIndex& index, const QRect& itemRect) const {
  if (statusOf(index) == customers::DebtStatus::NoDebt) return {};
  return {{QStringLiteral("Record Payment"), paymentRect(itemRect)}};
}

// The action number is ignored because rowActions() offers one action at most. The signal is the
// one a click on the button sends.
void CustomerRowDelegate::pressRowAction(const QModelIndex& index, int) { Q_EMIT paymentClicked(index); }

void CustomerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ThemeColors& colors = AppTheme::current().colors();
  const auto status = statusOf(index);
  // One tone colours both the avatar and the debt figure, so an over-limit customer is red at both
  // ends of the card.
  const QColor tone = status == customers::DebtStatus::OverLimit ? AppColors::red
                      : status == customers::DebtStatus::Owing  ? AppColors::orange
                                                                : AppColors::brandBlue;
  const QRect card = cardRect(option.rect);
  const bool hovered = option.state & QStyle::State_MouseOver;

  // Saved before applyEntrance() gets the painter, so that the closing restore() keeps this row's
  // pens, fonts and entrance changes from reaching the next row.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  applyEntrance(painter, index, card);
  painter->setPen(QPen((option.state & QStyle::State_HasFocus) ? colors.primary : colors.outline, 1.2));
  painter->setBrush(hovered ? colors.primaryTint : colors.surface);
  // The outline is stroked centred on its path; the half-pixel inset keeps nearly all of its 1.2
  // width inside the card.
  painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

  // The avatar.
  const QRect avatar(card.left() + kPadding, card.center().y() - kAvatar / 2, kAvatar, kAvatar);
  // Without this the card's outline pen would also draw a ring around the avatar.
  painter->setPen(Qt::NoPen);
  painter->setBrush(AppColors::withAlpha(tone, 0.14));
  painter->drawEllipse(avatar);
  painter->setFont(AppFonts::sized(option.font, 18, QFont::Bold));
  painter->setPen(tone);
  painter->drawText(avatar, Qt::AlignCenter, index.data(CustomerListModel::InitialRole).toString());

  // The right side.
  int right = card.right() - kPadding;
  // From here `right` is the last pixel free for the amount; the button, when there is one, moves
  // it left.
  if (status != customers::DebtStatus::NoDebt) {
    const QRect button = paymentRect(option.rect);
    // The hover state is the whole row's, so the disc appears wherever the pointer is on the row,
    // not just over the button.
    if (hovered) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(AppColors::withAlpha(AppColors::green, 0.12));
      painter->drawEllipse(button);
    }
    AppIcons::line(LineIcon::MoneyRecive).paint(painter, QRectF(button).adjusted(8, 8, -8, -8), AppColors::green);
    if (RowActions::focusedAction(option, index) == 0) RowActions::paintFocus(painter, button, button.width() / 2.0);
    right = button.left() - 8;
  }
  // The debt takes what it needs, up to a third of the card, so a large one shows whole.
  const QFont debtFont = AppFonts::sized(option.font, 15, QFont::Bold);
  const int amountWidth =
      status == customers::DebtStatus::NoDebt
          ? kAmountWidth
          : moneytext::columnWidth({{index.data(CustomerListModel::DebtTextRole).toString(), debtFont}}, kAmountWidth,
                                   card.width() / 3);
  // QRect counts its right edge as left + width - 1, hence the + 1: with `right` at 300 and a
  // width of 120 the left is 181 and the right edge lands on 300 again.
  const QRect amount(right - amountWidth + 1, card.top() + kPadding, amountWidth, card.height() - 2 * kPadding);
  if (status == customers::DebtStatus::NoDebt) {
    painter->setFont(AppFonts::sized(option.font, 13, QFont::DemiBold));
    painter->setPen(AppColors::green);
    painter->drawText(amount, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("No debt"));
  } else {
    // The two lines stack around the middle of the card: the figure's 20 pixels end just above the
    // centre and the caption starts one pixel below it.
    moneytext::draw(painter, QRect(amount.left(), amount.center().y() - 20, amount.width(), 20),
                    Qt::AlignRight | Qt::AlignVCenter, index.data(CustomerListModel::DebtTextRole).toString(), debtFont,
                    tone);
    const bool over = status == customers::DebtStatus::OverLimit;
    painter->setFont(AppFonts::sized(option.font, 12, over ? QFont::DemiBold : QFont::Normal));
    painter->setPen(over ? AppColors::red : colors.mutedText);
    painter->drawText(QRect(amount.left(), amount.center().y() + 1, amount.width(), 18), Qt::AlignRight | Qt::AlignVCenter,
                      over ? QStringLiteral("Over limit!") : QStringLiteral("Owes"));
  }

  // The name over the phone.
  const int textLeft = avatar.right() + 1 + kPadding;
  // Ends 8 pixels short of the amount, so a long name is elided instead of running into the debt.
  // With the amount at 250 and the text at 80 it is 162; a very narrow card gives 0, not a
  // negative width.
  const int textWidth = std::max(0, amount.left() - 8 - textLeft);
  const QFont nameFont = AppFonts::sized(option.font, 15, QFont::Bold);
  const QFont phoneFont = AppFonts::sized(option.font, 13, QFont::Normal);
  painter->setFont(nameFont);
  painter->setPen(colors.text);
  painter->drawText(QRect(textLeft, card.center().y() - 21, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(index.data(CustomerListModel::NameRole).toString(),
                                                      Qt::ElideRight, textWidth));
  painter->setFont(phoneFont);
  painter->setPen(colors.mutedText);
  painter->drawText(QRect(textLeft, card.center().y() + 2, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(phoneFont).elidedText(index.data(CustomerListModel::PhoneRole).toString(),
                                                       Qt::ElideRight, textWidth));
  painter->restore();
}

// Acts on the release of the left button and leaves other events unhandled. Such a release counts
// as handled even when it falls outside the card, where no signal is sent.
bool CustomerRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint at = mouse->position().toPoint();
  // The button goes before the card it is drawn on, so one click sends one signal. On a debt-free
  // row the same spot counts as part of the card.
  if (statusOf(index) != customers::DebtStatus::NoDebt && paymentRect(option.rect).contains(at)) {
    Q_EMIT paymentClicked(index);
  } else if (cardRect(option.rect).contains(at)) {
    Q_EMIT rowClicked(index);
  }
  return true;
}

bool CustomerRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  // Only the button has its own tip; elsewhere the base class decides, as it does for the other
  // kinds of help event.
  if (event->type() == QEvent::ToolTip && statusOf(index) != customers::DebtStatus::NoDebt &&
      paymentRect(option.rect).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), QStringLiteral("Record Payment"), view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

/*
 * Paints one MoneyEntryRow as a card and tells the view how high it is. sizeHint() asks the model
 * for the status by role, while paint() takes the whole row from the model directly. Both work
 * from the same height constants, so a change to the card's layout has to keep the two in step.
 */
#include "features/expenses/presentation/widgets/money_entry_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/expenses/presentation/widgets/money_entry_list_model.h"
#include "shared/widgets/money_text.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 14;
constexpr int kIcon = 44;
constexpr int kCardHeight = 72;
constexpr int kStatusHeight = 18;

}  // namespace

QSize MoneyEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool hasStatus = !index.data(MoneyEntryListModel::StatusRole).toString().isEmpty();
  // A card takes 72 + 8 = 80 px, or 72 + 18 + 8 = 98 px with a status line. The 320 stands in
  // while the option has no width yet.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 320,
               kCardHeight + (hasStatus ? kStatusHeight : 0) + kGap);
}

void MoneyEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const MoneyEntryListModel*>(index.model());
  // rowAt() belongs to this model class, so behind a proxy model the cast gives null and nothing
  // is drawn.
  if (!model) return;
  const MoneyEntryRow& row = model->rowAt(index.row());
  const ThemeColors& colors = AppTheme::current().colors();
  // The gap lies at the bottom of the item's own rectangle, so it is left unpainted here and
  // counted in sizeHint().
  const QRect card = option.rect.adjusted(0, 0, 0, -kGap);
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool focused = option.state & QStyle::State_HasFocus;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(focused ? colors.primary : colors.outline, 1.2));
  painter->setBrush(hovered ? colors.primaryTint : colors.surface);
  painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

  // Centred in kCardHeight, not in card.height(), so a status line does not push the icon down: it
  // starts (72 - 44) / 2 = 14 px below the top either way.
  const int top = card.top() + (kCardHeight - kIcon) / 2;
  const QRect icon(card.left() + kPadding, top, kIcon, kIcon);
  QPainterPath disc;
  disc.addRoundedRect(QRectF(icon), 10, 10);
  painter->fillPath(disc, AppColors::withAlpha(row.tone, 0.12));
  row.icon.paint(painter, QRectF(icon).adjusted(10, 10, -10, -10), row.tone);

  const QFont base = option.font;
  const QFont amountFont = AppFonts::sized(base, 15, QFont::Bold);
  // The amount takes what it needs, up to half the card; smaller beyond that, never cut.
  const int amountWidth = moneytext::columnWidth({{row.amount, amountFont}}, 0, card.width() / 2);
  const QRect amount(card.right() - kPadding - amountWidth, card.top(), amountWidth, kCardHeight);
  moneytext::draw(painter, amount, Qt::AlignRight | Qt::AlignVCenter, row.amount, amountFont, row.tone);

  // QRect::right() is the last pixel inside, hence the + 1. For a card at x = 0 the icon covers 14
  // to 57 and the text starts at 70.
  const int textLeft = icon.right() + 1 + 12;
  // On a very narrow card the amount can leave less than nothing for the text; the width then
  // stops at 0.
  const int textWidth = std::max(0, amount.left() - 12 - textLeft);
  const QFont titleFont = AppFonts::sized(base, 14, QFont::Bold);
  const QFont lineFont = AppFonts::sized(base, 12, QFont::Normal);
  painter->setFont(titleFont);
  painter->setPen(colors.text);
  const QRect title(textLeft, card.top() + 16, textWidth, 20);
  painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(row.title, Qt::ElideRight, textWidth));
  painter->setFont(lineFont);
  painter->setPen(colors.mutedText);
  const QRect line(textLeft, title.bottom() + 3, textWidth, 18);
  painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(lineFont).elidedText(row.subtitle, Qt::ElideRight, textWidth));

  if (!row.status.isEmpty()) {
    // Starts 66 px below the card's top and ends at 84, inside the 90 px that sizeHint() leaves
    // for a card with a status.
    const QRect status(card.left() + kPadding, card.top() + kCardHeight - 6, card.width() - 2 * kPadding, kStatusHeight);
    painter->setFont(AppFonts::sized(base, 11, QFont::DemiBold));
    painter->setPen(row.refused ? AppColors::red : AppColors::orange);
    painter->drawText(status, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(row.status, Qt::ElideRight, status.width()));
  }
  painter->restore();
}

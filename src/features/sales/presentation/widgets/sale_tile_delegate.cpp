/*
 * Draws one sale of the history as a card and turns clicks and hovers on it into signals and
 * tooltips. What a row shows comes from the model's roles, while whether it offers the
 * mark-as-paid button is asked of the tab's shown list through showsMarkPaid. Painting, clicks,
 * tooltips and row actions take their areas from the same rectangle helpers, so what is drawn is
 * what reacts. The card's shapes come from a pixmap cache; texts, icons and button are drawn over
 * them on each paint.
 */
#include "features/sales/presentation/widgets/sale_tile_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "features/sales/presentation/widgets/sale_filter_model.h"
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "shared/widgets/money_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QToolTip>

namespace {

// Sides in pixels of the round icon and of the delivery mark; paint() and deliveryMarkRect() both
// compute with them, so their layouts move together.
constexpr int kLeading = 44;
constexpr int kMark = 16;
constexpr char32_t kCashIcon = LineIcon::MoneyRecive;
constexpr char32_t kCreditIcon = LineIcon::Clock;
constexpr char32_t kMarkPaidIcon = LineIcon::TickCircle;

QFont sized(int pixelSize, QFont::Weight weight) { return AppFonts::font(pixelSize, weight); }

// Meant for marked rows: whatever is not Refused gets the waiting look, here and in
// deliveryColor().
Glyph deliveryGlyph(SaleDelivery d) {
  return d == SaleDelivery::Refused ? AppIcons::material(QStringLiteral("error_outline"))
                                    : AppIcons::material(QStringLiteral("schedule"));
}

QColor deliveryColor(SaleDelivery d, const ThemeColors& c) {
  return d == SaleDelivery::Refused ? AppColors::red : c.mutedText;
}

// Service and Sent rows carry no mark. A missing delivery role reads as 0, which is Service, so it
// leaves the row unmarked too.
bool marked(SaleDelivery d) { return d == SaleDelivery::Pending || d == SaleDelivery::Refused; }

// The card with its round icon's disc. Antialiased shapes are most of what a tile costs to
// paint, and a screenful of tiles shares a few looks: each look is drawn once per size and
// device pixel ratio, then copied.
QPixmap backdrop(const QRect& card, const QRect& leading, const QColor& edge, const QColor& fill, const QColor& disc,
                 qreal ratio) {
  // Focus, hover and cash or credit reach the key through the three colours, alpha included.
  // Anything new that alters the drawing must join the key, or a tile would be given another
  // look's picture.
  const QString key = QStringLiteral("saleTile:%1x%2:%3:%4:%5:%6:%7")
                          .arg(card.width())
                          .arg(card.height())
                          .arg(edge.rgba())
                          .arg(fill.rgba())
                          .arg(disc.rgba())
                          .arg(leading.left() - card.left())
                          .arg(ratio);
  QPixmap pixmap;
  // An empty card gives a null pixmap, which draws nothing; a cached look is returned as found.
  if (card.isEmpty() || QPixmapCache::find(key, &pixmap)) return pixmap;
  // The pixmap is sized in device pixels and drawn in logical ones: a 300 by 80 card at ratio 1.5
  // gets 450 by 120 pixels, and stays sharp.
  pixmap = QPixmap((QSizeF(card.size()) * ratio).toSize());
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Both rectangles are in the view's coordinates; this moves the card's corner to the pixmap's
  // origin.
  p.translate(-card.topLeft());
  p.setPen(QPen(edge, 1.2));
  p.setBrush(fill);
  // The half-pixel inset keeps nearly all of the 1.2 wide outline, 0.6 on either side of its path,
  // inside the pixmap.
  p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(leading);
  // Painting must be over before the cache and the caller share the pixmap.
  p.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace

SaleTileDelegate::SaleTileDelegate(bool offersMarkPaid, StaggeredEntrance* entrance, QObject* parent)
    : CardRowDelegate(kTileHeight, parent), m_offersMarkPaid(offersMarkPaid) {
  setEntrance(entrance);
}

// Just the height is asked for; a width of 0 leaves the row's width to the view.
QSize SaleTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {0, CardRowDelegate::sizeHint(option, index).height()};
}

QRect SaleTileDelegate::markPaidRect(const QRect& itemRect) const { return trailingButtonRect(itemRect); }

// At most one action, so its number is 0: paint() compares the focused action with that, and
// pressRowAction() can ignore the number. A second action would need both changed.
QList<RowAction> SaleTileDelegate::rowActions(const QModelIndex& index, const QRect& itemRect) const {
  if (!showsMarkPaid(index)) return {};
  return {{QStringLiteral("Mark as Paid"), markPaidRect(itemRect)}};
}

void SaleTileDelegate::pressRowAction(const QModelIndex& index, int) { Q_EMIT markPaidClicked(index); }

// The row is looked up in the tab's shown() list, not in the source model, whose newer list may
// have other sales at the same rows while a worker filters. An index from another model, or one
// with no row behind it, offers no button.
bool SaleTileDelegate::showsMarkPaid(const QModelIndex& index) const {
  if (!m_offersMarkPaid) return false;
  const auto* tab = qobject_cast<const SaleFilterModel*>(index.model());
  if (!tab) return false;
  const int row = tab->shownRow(index);
  return row >= 0 && tab->shown().canMarkPaid(row);
}

// Width of the column for the total, measured in the font paint() draws it with. On a 360 wide
// card it runs from 72 to 120; on a 150 wide one a third is 50, so the inner max raises the upper
// bound to 72, as std::clamp needs it not below the lower.
int SaleTileDelegate::trailingWidth(const QRect& card, const QModelIndex& index, const QFont&) const {
  const QFontMetrics total(sized(15, QFont::Bold));
  const int needed = total.horizontalAdvance(index.data(SaleListModel::TotalRole).toString()) + 2;
  return std::clamp(needed, 72, std::max(72, card.width() / 3));
}

// Repeats paint()'s horizontal layout to find where the elided name ends, and puts the mark 6
// pixels after it. Any change to paddings, fonts or gaps there must be made here too, or the mark
// would drift from the name. Unmarked rows get a null rectangle.
QRect SaleTileDelegate::deliveryMarkRect(const QRect& itemRect, const QModelIndex& index, const QFont& base) const {
  const auto d = static_cast<SaleDelivery>(index.data(SaleListModel::DeliveryRole).toInt());
  if (!marked(d)) return {};
  const QRect card = cardRect(itemRect);
  const int textLeft = card.left() + kPadding + kLeading + kPadding;
  const int right = card.right() - kPadding - (showsMarkPaid(index) ? kButton + 8 : 0) - trailingWidth(card, index, base) - 12;
  const QFontMetrics title(sized(15, QFont::Bold));
  const int available = std::max(0, right - textLeft - kMark - 6);
  const QString shown = title.elidedText(index.data(SaleListModel::TitleRole).toString(), Qt::ElideRight, available);
  const int x = textLeft + title.horizontalAdvance(shown) + 6;
  // The 16 pixel mark is centred in the 22 pixel title line, 3 pixels below its top.
  return QRect(x, card.top() + kPadding + 3 + (22 - kMark) / 2, kMark, kMark);
}

void SaleTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A tile whose entrance has not begun is not seen: the first frame of a list's entrance
  // (all its tiles but the first) costs no text laid out and drawn at no opacity.
  if (entranceNotBegun(index)) return;
  const ThemeColors& c = AppTheme::current().colors();
  const bool credit = index.data(SaleListModel::IsCreditRole).toBool();
  const double outstanding = index.data(SaleListModel::OutstandingRole).toDouble();
  const auto delivery = static_cast<SaleDelivery>(index.data(SaleListModel::DeliveryRole).toInt());
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool focused = option.state & QStyle::State_HasFocus;
  QRect card = cardRect(option.rect);

  // The painter goes on to other rows, so what the entrance, pens and fonts change is undone by
  // the restore at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  applyEntrance(painter, index, card);

  // The card and the round icon: green cash, orange credit.
  const QColor kindColor = credit ? AppColors::orange : AppColors::green;
  const QRect leading(card.left() + kPadding, card.center().y() - kLeading / 2, kLeading, kLeading);
  painter->drawPixmap(card.topLeft(), backdrop(card, leading, focused ? c.primary : c.outline,
                                               hovered ? c.primaryTint : c.surface,
                                               AppColors::withAlpha(kindColor, 0.14),
                                               painter->device()->devicePixelRatioF()));
  AppIcons::line(credit ? kCreditIcon : kCashIcon).paint(painter, QRectF(leading).adjusted(11, 11, -11, -11), kindColor);

  // The mark-as-paid button.
  int right = card.right() - kPadding;
  // `right` is the edge the remaining content ends at: the button moves it left, then the total
  // takes its width from it and the name gets what is left.
  if (showsMarkPaid(index)) {
    const QRect button = markPaidRect(option.rect);
    if (hovered) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(AppColors::withAlpha(AppColors::green, 0.12));
      painter->drawEllipse(button);
    }
    AppIcons::line(kMarkPaidIcon).paint(painter, QRectF(button).adjusted(8, 8, -8, -8), AppColors::green);
    if (RowActions::focusedAction(option, index) == 0) RowActions::paintFocus(painter, button, button.width() / 2.0);
    right = button.left() - 8;
  }

  // The total above its badge, right-aligned.
  const QFont totalFont = sized(15, QFont::Bold);
  const QFont badgeFont = sized(11, QFont::Bold);
  const int trailing = trailingWidth(card, index, option.font);
  const QRect totalLine(right - trailing, card.top() + kPadding + 2, trailing, 22);
  moneytext::draw(painter, totalLine, Qt::AlignRight | Qt::AlignVCenter, index.data(SaleListModel::TotalRole).toString(),
                  totalFont, c.text);
  const QString badgeText = index.data(SaleListModel::BadgeRole).toString();
  const QFontMetrics badgeMetrics(badgeFont);
  const int badgeWidth = badgeMetrics.horizontalAdvance(badgeText) + 14;
  // Plain CASH text is right-aligned in this rectangle and ends level with the total; a boxed
  // badge centres its text, with 7 pixels on either side.
  const QRect badge(right - badgeWidth, totalLine.bottom() + 5, badgeWidth, 20);
  QColor badgeColor = AppColors::green;
  bool boxed = false;
  if (credit) {
    boxed = true;
    // The same test as BadgeRole's, so CREDIT is red and PAID green.
    badgeColor = outstanding > 0 ? AppColors::red : AppColors::green;
  }
  if (boxed) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::withAlpha(badgeColor, 0.13));
    painter->drawRoundedRect(badge, 6, 6);
  }
  painter->setFont(badgeFont);
  painter->setPen(badgeColor);
  painter->drawText(badge, boxed ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter), badgeText);

  // The person name (with its delivery mark) over the item count and date.
  const int textLeft = leading.right() + 1 + kPadding;
  const int textRight = right - trailing - 12;
  const int textWidth = std::max(0, textRight - textLeft);
  const QFont titleFont = sized(15, QFont::Bold);
  const QFont subtitleFont = sized(13, QFont::Normal);
  const bool hasMark = marked(delivery);
  // Room for the mark is taken from the name alone: of 200 pixels it keeps 178, while the subtitle
  // below has all 200.
  const int titleWidth = hasMark ? std::max(0, textWidth - kMark - 6) : textWidth;
  painter->setFont(titleFont);
  painter->setPen(c.text);
  const QRect titleLine(textLeft, card.top() + kPadding + 3, titleWidth, 22);
  painter->drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(index.data(SaleListModel::TitleRole).toString(),
                                                       Qt::ElideRight, titleWidth));
  if (hasMark) {
    const QRect mark = deliveryMarkRect(option.rect, index, option.font);
    deliveryGlyph(delivery).paint(painter, QRectF(mark), deliveryColor(delivery, c));
  }
  painter->setFont(subtitleFont);
  painter->setPen(c.mutedText);
  painter->drawText(QRect(textLeft, titleLine.bottom() + 4, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(subtitleFont).elidedText(index.data(SaleListModel::SubtitleRole).toString(),
                                                          Qt::ElideRight, textWidth));
  painter->restore();
}

// Acts on the left button's release; other events return false and stay with the view. The button
// is tested before the card, so marking a sale paid does not open its tile as well.
bool SaleTileDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint at = mouse->position().toPoint();
  if (showsMarkPaid(index) && markPaidRect(option.rect).contains(at)) {
    Q_EMIT markPaidClicked(index);
  } else if (cardRect(option.rect).contains(at)) {
    Q_EMIT tileClicked(index);
  }
  return true;
}

bool SaleTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip) {
    if (showsMarkPaid(index) && markPaidRect(option.rect).contains(event->pos())) {
      QToolTip::showText(event->globalPos(), QStringLiteral("Mark as Paid"), view);
      return true;
    }
    const QString text = index.data(SaleListModel::DeliveryTextRole).toString();
    // The text is checked first because a null rectangle widened by 4 becomes a real area around
    // the origin. The widening makes the small mark easier to hit, 24 pixels across instead of 16.
    if (!text.isEmpty() && deliveryMarkRect(option.rect, index, option.font).adjusted(-4, -4, 4, 4).contains(event->pos())) {
      QToolTip::showText(event->globalPos(), text, view);
      return true;
    }
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

/*
 * Paints each row of a ProductListModel as a card and turns left clicks on it into signals.
 * paint() reads everything it shows through the model's roles. A picture the loader does not hold
 * yet is requested, the icon is drawn in its place, and the view is repainted on arrival so that
 * the next paint() finds the picture in the loader's cache. Painting, clicks, tooltips and row
 * actions all take the button's place from addStockRect(), so what is drawn and what reacts stay
 * in step.
 */
#include "features/products/presentation/widgets/product_tile_delegate.h"

#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "shared/widgets/money_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr int kLeading = 50;
constexpr int kPriceWidth = 116;

// The two uses differ only for InStock: blue for the leading square, green for the badge. The
// return after the switch covers an int that is no StockState, since paint() casts the model's
// value without checking it.
QColor stateColor(StockState s, bool forIcon) {
  switch (s) {
    case StockState::Out: return AppColors::red;
    case StockState::Low: return AppColors::orange;
    case StockState::InStock: return forIcon ? AppColors::brandBlue : AppColors::green;
  }
  return AppColors::brandBlue;
}

// The parameters are taken by value because the coroutine can outlive the call that starts it. The
// QPointer reads as null once the widget is destroyed, so a late picture touches nothing. A null
// image causes no repaint and the icon stays.
QCoro::Task<void> loadThenRepaint(QPointer<QWidget> view, NetworkImageLoader* loader, QString address) {
  const QImage image = co_await loader->load(std::move(address));
  if (view && !image.isNull()) view->update();
}

}  // namespace

// m_loader is a plain pointer used at every paint of a loadable picture, so a loader passed in
// must outlive this delegate.
ProductTileDelegate::ProductTileDelegate(QWidget* view, NetworkImageLoader* loader, QObject* parent)
    : CardRowDelegate(kTileHeight, parent), m_view(view), m_loader(loader ? loader : &NetworkImageLoader::instance()) {}

QRect ProductTileDelegate::addStockRect(const QRect& itemRect) const { return trailingButtonRect(itemRect); }

// The single action has index 0, which is what paint() compares the focused action with and why
// pressRowAction() can ignore its number.
QList<RowAction> ProductTileDelegate::rowActions(const QModelIndex&, const QRect& itemRect) const {
  return {{QStringLiteral("Add Stock"), addStockRect(itemRect)}};
}

void ProductTileDelegate::pressRowAction(const QModelIndex& index, int) { Q_EMIT addStockClicked(index); }

// Painting repeats on hover and scrolling, so m_requested limits each address to one load per
// delegate. The address goes in before the load starts, so a repaint during the wait does not
// start a second one.
void ProductTileDelegate::requestImage(const QString& address) const {
  if (m_requested.contains(address)) return;
  m_requested.insert(address);
  async::start(loadThenRepaint(m_view, m_loader, address), QStringLiteral("Product picture"));
}

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ThemeColors& colors = AppTheme::current().colors();
  const auto state = static_cast<StockState>(index.data(ProductListModel::StockStateRole).toInt());
  const QColor iconColor = stateColor(state, true);
  const QColor labelColor = stateColor(state, false);
  const QRect card = cardRect(option.rect);
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool focused = option.state & QStyle::State_HasFocus;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Comes after save(), so whatever it changes on the painter ends with the last restore() and
  // does not reach the next row.
  applyEntrance(painter, index, card);

  // The card.
  painter->setPen(QPen(focused ? colors.primary : colors.outline, 1.2));
  painter->setBrush(hovered ? colors.primaryTint : colors.surface);
  // Half a pixel inwards puts the outline, which is drawn centred on the rectangle's edge, on the
  // middle of the border pixels.
  painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

  // The leading square: the picture, else the product icon on the state's tint.
  const QRect leading(card.left() + kPadding, card.center().y() - kLeading / 2, kLeading, kLeading);
  QPainterPath square;
  square.addRoundedRect(QRectF(leading), 10, 10);
  painter->fillPath(square, AppColors::withAlpha(iconColor, 0.10));
  const QString image = index.data(ProductListModel::ImageRole).toString();
  bool drewImage = false;
  if (!image.isEmpty() && NetworkImageLoader::isLoadable(image)) {
    if (const auto cached = m_loader->cached(image)) {
      const QImage scaled = cached->scaled(leading.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      // Cuts the centre out of the picture, which was scaled to cover the square and may overhang
      // on one axis. A 200x100 picture becomes 100x50, and the cut starts at x = (100 - 50) / 2 =
      // 25, y = 0.
      const QRect source((scaled.width() - leading.width()) / 2, (scaled.height() - leading.height()) / 2,
                         leading.width(), leading.height());
      painter->save();
      painter->setClipPath(square);
      painter->drawImage(leading, scaled, source);
      painter->restore();
      drewImage = true;
    } else {
      requestImage(image);
    }
  }
  // Also the fallback while a picture is still loading or cannot be loaded. The inset of 12 leaves
  // 26 of the 50 pixels for the icon.
  if (!drewImage) AppIcons::line(LineIcon::Box1).paint(painter, QRectF(leading).adjusted(12, 12, -12, -12), iconColor);

  // The "Add Stock" button.
  const QRect button = addStockRect(option.rect);
  if (hovered) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::withAlpha(colors.primary, 0.10));
    painter->drawEllipse(button);
  }
  AppIcons::line(LineIcon::BoxAdd).paint(painter, QRectF(button).adjusted(8, 8, -8, -8), colors.primary);
  if (RowActions::focusedAction(option, index) == 0) RowActions::paintFocus(painter, button, button.width() / 2.0);

  // The prices, right-aligned before the button, as wide as they need up to two fifths
  // of the card, so a large price is shown whole.
  const QFont priceFont = AppFonts::sized(option.font, 14, QFont::Bold);
  const QFont costFont = AppFonts::sized(option.font, 12, QFont::Normal);
  const int needed = std::max(QFontMetrics(priceFont).horizontalAdvance(index.data(ProductListModel::PriceRole).toString()),
                              QFontMetrics(costFont).horizontalAdvance(index.data(ProductListModel::CostRole).toString()));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. On a card 400 wide the limit is 160, so a need of 130 gives 132 and a need of 200
  // gives 160; on one 250 wide, two fifths is 100 and the width is 116.
  const int priceWidth = std::clamp(needed + 2, kPriceWidth, std::max(kPriceWidth, card.width() * 2 / 5));
  const QRect prices(button.left() - 8 - priceWidth, card.top() + kPadding, priceWidth, card.height() - 2 * kPadding);
  // Covers the rows from 19 above the centre to the centre itself; the cost line starts one below,
  // so the two touch without overlapping.
  const QRect priceLine(prices.left(), prices.center().y() - 19, prices.width(), 20);
  moneytext::draw(painter, priceLine, Qt::AlignRight | Qt::AlignVCenter, index.data(ProductListModel::PriceRole).toString(),
                  priceFont, colors.text);
  const QRect costLine(prices.left(), prices.center().y() + 1, prices.width(), 18);
  moneytext::draw(painter, costLine, Qt::AlignRight | Qt::AlignVCenter, index.data(ProductListModel::CostRole).toString(),
                  costFont, colors.mutedText);

  // The name, the category and the stock badge.
  const int textLeft = leading.right() + 1 + kPadding;
  // On a narrow card the prices may leave no room; 0 keeps the width from turning negative.
  const int textWidth = std::max(0, prices.left() - 8 - textLeft);
  const QFont nameFont = AppFonts::sized(option.font, 15, QFont::Bold);
  const QFont categoryFont = AppFonts::sized(option.font, 13, QFont::Normal);
  const QFont badgeFont = AppFonts::sized(option.font, 11, QFont::DemiBold);
  int y = card.top() + kPadding - 1;
  painter->setFont(nameFont);
  painter->setPen(colors.text);
  painter->drawText(QRect(textLeft, y, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(index.data(ProductListModel::NameRole).toString(),
                                                      Qt::ElideRight, textWidth));
  y += 22;
  painter->setFont(categoryFont);
  painter->setPen(colors.mutedText);
  painter->drawText(QRect(textLeft, y, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(categoryFont).elidedText(index.data(ProductListModel::CategoryNameRole).toString(),
                                                          Qt::ElideRight, textWidth));
  y += 21;
  const QFontMetrics badgeMetrics(badgeFont);
  const QString badgeText =
      badgeMetrics.elidedText(index.data(ProductListModel::StockLabelRole).toString(), Qt::ElideRight,
                              std::max(0, textWidth - 12));
  // The 12 extra pixels are 6 on each side of the text. The text was elided to textWidth - 12 for
  // the same reason: a label 70 wide gives a badge of 82, and a long one stops at textWidth.
  const QRect badge(textLeft, y, std::min(textWidth, badgeMetrics.horizontalAdvance(badgeText) + 12), 20);
  painter->setPen(Qt::NoPen);
  painter->setBrush(AppColors::withAlpha(labelColor, 0.12));
  painter->drawRoundedRect(badge, 6, 6);
  painter->setFont(badgeFont);
  painter->setPen(labelColor);
  painter->drawText(badge, Qt::AlignCenter, badgeText);

  painter->restore();
}

// Acts on the release of the left button only. Other events return false, which leaves them to the
// view. The button is tested first, so a click on it never counts as a tile click too; a release
// outside both emits nothing but is still consumed.
bool ProductTileDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  if (addStockRect(option.rect).contains(mouse->position().toPoint())) {
    Q_EMIT addStockClicked(index);
  } else if (cardRect(option.rect).contains(mouse->position().toPoint())) {
    Q_EMIT tileClicked(index);
  }
  return true;
}

bool ProductTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip && addStockRect(option.rect).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), QStringLiteral("Add Stock"), view);
    return true;
  }
  // Elsewhere on the tile the base class decides, which shows the model's Qt::ToolTipRole text if
  // there is one.
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

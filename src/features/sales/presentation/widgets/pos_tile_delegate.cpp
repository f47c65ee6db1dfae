/*
 * Draws the products of the point of sale's grid and turns taps on them into a signal. The width
 * is divided by cellsFor, whose result comes back through setCellSize, and from then on sizeHint,
 * painting and hit testing all work from that one cell size and gap. Painting finds the product
 * through the filter model, measures the text first and gives the picture what height remains. A
 * picture not yet in the loader's cache is asked for while painting, and its arrival repaints the
 * view, which then finds it cached.
 */
#include "features/sales/presentation/widgets/pos_tile_delegate.h"

#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/focus_ring.h"
#include "core/utils/async.h"
#include "core/utils/formatters.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/sales/presentation/widgets/pos_product_filter.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/money_text.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr char32_t kPlaceholderIcon = LineIcon::Box1;
constexpr int kRadius = 12;
constexpr int kPad = 10;

// The text on at most `lines` lines of `width`, the last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width, int lines) {
  // The layout breaks the text itself; `consumed` remembers how far the lines taken so far reach,
  // so that text left over can be told from text that fitted.
  QStringList out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  int consumed = 0;
  while (out.size() < lines) {
    QTextLine line = layout.createLine();
    // An invalid line means the text ran out before the allowed lines did, so a short name gives
    // fewer lines and takes less height.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const int start = line.textStart();
    const int length = line.textLength();
    consumed = start + length;
    out << text.mid(start, length).trimmed();
  }
  layout.endLayout();
  if (consumed < text.size() && !out.isEmpty()) {
    const QFontMetrics metrics(font);
    out.last() = metrics.elidedText(out.last() + text.mid(consumed), Qt::ElideRight, width);
  }
  return out;
}

// Out of stock is asked first, so a product that also counts as low in stock still gets the red
// dot.
QColor stockDot(const Product& p) {
  if (p.isOutOfStock()) return AppColors::red;
  if (p.isLowStock()) return AppColors::orange;
  return AppColors::green;
}

}  // namespace

void presetPosGrid(QListView* view) {
  view->setViewMode(QListView::ListMode);
  view->setMovement(QListView::Static);
  view->setResizeMode(QListView::Adjust);
  // A list runs from top to bottom in one column by default; this flow and the wrapping below are
  // what make a grid of it.
  view->setFlow(QListView::LeftToRight);
  view->setWrapping(true);
  presetList(view);
}

// The view and the entrance are held through QPointer and may go first. The loader is a plain
// pointer, so when given it has to outlive the delegate.
PosTileDelegate::PosTileDelegate(QWidget* view, StaggeredEntrance* entrance, NetworkImageLoader* loader,
                                 QObject* parent)
    : QStyledItemDelegate(parent), m_view(view), m_entrance(entrance), m_loader(loader) {}

// With a gap of 12 the widest cell is 207. A width of 800 gives 4 columns of 200, a card of 188
// and a cell height of 251 + 12 = 263. A width of 250 starts at 2 columns, but 125 - 12 = 113 is
// under the least width, so it falls to 1 column, held to 207 with a card of 195 by 260. A width
// of 1000 stays at 4 columns of 207 and leaves 172 free.
PosTileDelegate::Cells PosTileDelegate::cellsFor(int usableWidth, int gap) {
  // A view not laid out yet can have no width; counting it as 1 still gives one column and a card
  // of at least one pixel.
  const int width = std::max(1, usableWidth);
  const int widest = kMaxCardWidth + gap;
  // This division rounds up: one pixel more than n widest cells hold already asks for another
  // column, which keeps the cards from being stretched.
  int columns = std::clamp((width + widest - 1) / widest, 1, kMaxColumns);
  while (columns > 1 && width / columns - gap < kMinCardWidth) --columns;
  const int cell = std::min(width / columns, widest);
  const int card = std::max(1, cell - gap);
  return Cells{columns, QSize(cell, int(std::lround(card / 0.75)) + gap)};
}

// The same for every row. setCellSize only stores the size and announces nothing, so its caller
// has to see that the view lays its rows out again.
QSize PosTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return m_cellSize; }

// Painting and hit testing both use this, so a click in the gap between cards belongs to no tile.
// An odd gap puts its extra pixel after the card: 13 is split into 6 and 7.
QRect PosTileDelegate::cardRect(const QRect& cell) const {
  const int before = m_gap / 2;
  const int after = m_gap - before;
  return cell.adjusted(before, before, -after, -after);
}

// Painting calls this each time it misses a picture, so the address is noted before the load
// starts and is asked for once. It is never taken out again: an address whose load brings nothing
// keeps its placeholder for the life of this delegate.
void PosTileDelegate::requestImage(const QString& address) const {
  if (!m_loader || m_requested.contains(address)) return;
  m_requested.insert(address);
  QPointer<QWidget> view = m_view;
  // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
  // would live in the lambda itself, which is gone when this function returns while the load is
  // still running.
  auto task = [](NetworkImageLoader* loader, QString a, QPointer<QWidget> v) -> QCoro::Task<void> {
    (void)co_await loader->load(a);
    // The view may have been destroyed during the wait.
    if (v) v->update();
  };
  async::start(task(m_loader, address, view), QStringLiteral("Product picture"));
}

void PosTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Rows can be painted only from a PosProductFilter directly; with any other model set on the
  // view the tiles stay blank.
  const auto* filter = qobject_cast<const PosProductFilter*>(index.model());
  const Product* product = filter ? filter->productAt(index) : nullptr;
  if (!product) return;
  const Entrance::Frame f = m_entrance ? m_entrance->frame(index.row()) : Entrance::Frame{};
  // A tile yet to enter is drawn at no opacity, which leaves every pixel as it was: at the
  // screen's first paint that is most of the grid, and shaping and filling it all cost
  // that paint a frame. Its picture is asked for all the same, to be there when it enters.
  if (f.opacity <= 0) {
    if (product->imagePath && NetworkImageLoader::isLoadable(*product->imagePath) && m_loader) {
      if (const auto image = m_loader->cached(*product->imagePath); !image || image->isNull())
        requestImage(*product->imagePath);
    }
    return;
  }
  const ThemeColors& c = AppTheme::current().colors();

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  // The half pixel puts the one pixel outline on whole pixels; on the edge itself antialiasing
  // would smear it over two.
  QRectF card = QRectF(cardRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
  painter->setOpacity(f.opacity);
  // The entrance's offset is a share of the card's own size: 0.1 down on a card 250 high moves it
  // 25 pixels.
  card.translate(f.offset.x() * card.width(), f.offset.y() * card.height());
  const bool hovered = option.state & QStyle::State_MouseOver;
  QPainterPath shape;
  shape.addRoundedRect(card, kRadius, kRadius);
  painter->fillPath(shape, c.surface);
  // A product out of stock does not light up under the mouse, as a tap on it adds nothing.
  painter->setPen(QPen(hovered && !product->isOutOfStock() ? c.primary : c.outline, 1));
  painter->drawPath(shape);
  // The tile the keyboard is on gets the same ring as every other control.
  if ((option.state & QStyle::State_HasFocus) && FocusRing::keyboardActive()) {
    QPainterPath ring;
    // The line's middle runs one pixel outside the card, so its two pixels lie in the gap and
    // cover nothing of the card.
    ring.addRoundedRect(card.adjusted(-1, -1, 1, 1), kRadius + 1, kRadius + 1);
    painter->strokePath(ring, QPen(c.primary, 2));
  }

  // Text area below the picture: the name (two lines), the price and the stock line.
  QFont nameFont = AppFonts::font(14, QFont::Bold);
  QFont priceFont = AppFonts::font(14, QFont::DemiBold);
  QFont stockFont = AppFonts::font(12);
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics priceMetrics(priceFont);
  const QFontMetrics stockMetrics(stockFont);
  const int textWidth = int(card.width()) - 2 * kPad;
  const QStringList nameLines = wrapped(product->name, nameFont, textWidth, 2);
  // A price too long for one line of the narrowest card takes a second line from the
  // picture (the currency over the number) rather than going unseen.
  const QString price = Formatters::currency(product->sellingPrice);
  const bool priceOnOneLine = moneytext::fit(price, priceFont, QSize(textWidth, priceMetrics.height())).shown();
  const int priceHeight = priceMetrics.height() + (priceOnOneLine ? 0 : priceMetrics.lineSpacing());
  const int textHeight =
      kPad + int(nameLines.size()) * nameMetrics.height() + 4 + priceHeight + 4 + stockMetrics.height() + kPad;

  // The picture area: what is left above the text.
  const QRectF picture(card.left(), card.top(), card.width(), std::max(0.0, card.height() - textHeight));
  QPainterPath top;
  // The shape reaches one radius below the picture, where the clip cuts it off: the upper corners
  // are round and the lower edge is straight.
  top.addRoundedRect(picture.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
  painter->save();
  // An expanded picture is larger than its area, so it is held both to the card's round corners
  // and to the area above the text. The restore after the picture lifts both clips before the text
  // is drawn.
  painter->setClipPath(shape);
  painter->setClipRect(picture, Qt::IntersectClip);
  painter->fillPath(top, c.primaryTint);
  bool drewPicture = false;
  if (product->imagePath && NetworkImageLoader::isLoadable(*product->imagePath) && m_loader) {
    if (const auto image = m_loader->cached(*product->imagePath); image && !image->isNull()) {
      // The picture fills the area and loses what sticks out: 400 by 200 in an area of 180 by 150
      // becomes 300 by 150, centred, with 60 cut from each side.
      const QSizeF scaled = QSizeF(image->size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
      const QRectF target(picture.center().x() - scaled.width() / 2, picture.center().y() - scaled.height() / 2,
                          scaled.width(), scaled.height());
      painter->drawImage(target, *image);
      drewPicture = true;
    } else {
      requestImage(*product->imagePath);
    }
  }
  if (!drewPicture) {
    // The icon shrinks with a low picture area: 60 high gives 30, and an area with no height gives
    // nothing.
    const qreal side = std::min<qreal>(48, picture.height() * 0.5);
    const QRectF box(picture.center().x() - side / 2, picture.center().y() - side / 2, side, side);
    AppIcons::line(kPlaceholderIcon).paint(painter, box, product->isOutOfStock() ? c.disabledText : c.primary);
  }
  painter->restore();

  qreal y = picture.bottom() + kPad;
  painter->setFont(nameFont);
  painter->setPen(c.text);
  for (const QString& line : nameLines) {
    painter->drawText(QRectF(card.left() + kPad, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      line);
    y += nameMetrics.height();
  }
  y += 4;
  moneytext::draw(painter, QRectF(card.left() + kPad, y, textWidth, priceHeight).toRect(),
                  Qt::AlignLeft | Qt::AlignVCenter, price, priceFont, c.primary);
  y += priceHeight + 4;

  const qreal dot = 8;
  painter->setPen(Qt::NoPen);
  painter->setBrush(stockDot(*product));
  painter->drawEllipse(QRectF(card.left() + kPad, y + (stockMetrics.height() - dot) / 2, dot, dot));
  painter->setFont(stockFont);
  // The dot was drawn with no pen, and text needs one again.
  painter->setPen(product->isOutOfStock() ? AppColors::red : c.mutedText);
  const QString stock = product->isOutOfStock() ? QStringLiteral("Out of stock")
                                                : QString::number(product->quantity) + u' ' + product->unit;
  const int stockWidth = textWidth - int(dot) - 6;
  painter->drawText(QRectF(card.left() + kPad + dot + 6, y, stockWidth, stockMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, stockMetrics.elidedText(stock, Qt::ElideRight, stockWidth));
  painter->restore();
}

bool PosTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  // The cast holds for mouse events only, so this may be called only from the mouse cases below.
  const auto onCard = [&] {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && cardRect(option.rect).contains(mouse->position().toPoint());
  };
  switch (event->type()) {
    // A double click whose release never came leaves the flag set; without this the next ordinary
    // tap would lose its release and go uncounted.
    case QEvent::MouseButtonPress: m_releaseAfterDoubleClick = false; break;
    case QEvent::MouseButtonDblClick:
      // The second press of quick taps arrives as a double click, and the view keeps the
      // release that follows it to itself: this tap counts here. Should the release come
      // after all, it is not counted twice.
      if (onCard()) {
        m_releaseAfterDoubleClick = true;
        Q_EMIT tileClicked(index);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // Reads the flag and clears it in one step. Two quick taps run press, release (counted),
      // double click (counted), and a release that ends here.
      if (std::exchange(m_releaseAfterDoubleClick, false)) return true;
      if (onCard()) {
        Q_EMIT tileClicked(index);
        return true;
      }
      break;
    default: break;
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

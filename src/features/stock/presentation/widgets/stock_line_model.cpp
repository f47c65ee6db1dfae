/*
 * Serves stock lines to a list view as ready-made texts and paints each line as a card. The model
 * keeps one of three list types in a variant and reads them all through their common
 * stockline::Fields part. A new list goes through show(), which tells the view either that the
 * contents changed or that the rows are different ones. The delegate takes its texts from the
 * model's roles but has its own direction for colour and arrow, so a model and its delegate must
 * be made with the same direction.
 */
#include "features/stock/presentation/widgets/stock_line_model.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/formatters.h"
#include "data/repositories/record_notifier.h"
#include "shared/widgets/money_text.h"

#include <QLocale>
#include <QPainter>

namespace {

// The space between two cards, split above and below each one.
constexpr int kGap = 10;
constexpr int kPadding = 12;

}  // namespace

StockLineModel::StockLineModel(StockDirection direction, QObject* parent)
    : QAbstractListModel(parent), m_direction(direction) {}

qsizetype StockLineModel::sizeOf(const Lines& lines) {
  return std::visit([](const auto& list) { return list.size(); }, lines);
}

// The explicit return type keeps this a reference into the list, without copying a line. It is
// valid only while that list is unchanged, and row must be in range.
const stockline::Fields& StockLineModel::lineOf(const Lines& lines, qsizetype row) {
  return std::visit([row](const auto& list) -> const stockline::Fields& { return list.at(row); }, lines);
}

// Takes over a new list and picks the mildest signal that is still true. With ids a, b shown, a
// new a, b with other quantities is a data change, which keeps the view's selection and scroll
// position; c, a, b is a reset.
void StockLineModel::show(Lines lines) {
  const qsizetype n = sizeOf(lines);
  const auto sharedWithShown = [this](const auto& list) {
    using List = std::decay_t<decltype(list)>;
    return std::holds_alternative<List>(m_lines) && list.isSharedWith(std::get<List>(m_lines));
  };
  // A list that still shares its storage with the shown one has the same rows, which is known
  // without walking it. Otherwise equal lengths are needed before ids are compared, and the first
  // different id ends the loop. This must happen before m_lines is emptied below.
  bool sameRows = std::visit(sharedWithShown, lines);
  if (!sameRows && n == sizeOf(m_lines)) {
    sameRows = true;
    for (qsizetype i = 0; i < n && sameRows; ++i) sameRows = lineOf(lines, i).id == lineOf(m_lines, i).id;
  }
  // The list replaced may be the last hold on it: a long one is freed on a worker.
  Lines replaced = std::exchange(m_lines, Lines());
  if (sameRows) {
    m_lines = std::move(lines);
    // An empty list has no first or last index to report.
    if (n > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
  } else {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
  }
  if (sizeOf(replaced) >= records::kWorkerReleaseRecords) records::releaseOnWorker(std::move(replaced));
}

int StockLineModel::rowCount(const QModelIndex& parent) const {
  // Rows have no children, so a valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(sizeOf(m_lines));
}

QVariant StockLineModel::data(const QModelIndex& index, int role) const {
  // Turns away indexes of another model, with a parent or past the end, so that lineOf() below
  // gets a row that exists.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const stockline::Fields& l = lineOf(m_lines, index.row());
  const bool in = m_direction == StockDirection::In;
  switch (role) {
    case Qt::DisplayRole:
    case NameRole: return l.name;
    case IdRole: return l.id;
    case DateTextRole:
      // The fixed locale keeps English month names and AM/PM on every system; AP makes hh a
      // 12-hour value, so 00:15 reads 12:15 AM.
      return QLocale(QLocale::English, QLocale::UnitedStates).toString(l.dateTime(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
    case QuantityTextRole:
      return (in ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(l.quantity) + QStringLiteral(" ") +
             l.measuringUnit;
    case PriceTextRole: return Formatters::currency(in ? l.buyingPrice : l.unitPrice);
    default: return {};
  }
}

QHash<int, QByteArray> StockLineModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(IdRole, "id");
  names.insert(NameRole, "name");
  names.insert(DateTextRole, "dateText");
  names.insert(QuantityTextRole, "quantityText");
  names.insert(PriceTextRole, "priceText");
  return names;
}

StockLineDelegate::StockLineDelegate(StockDirection direction, QObject* parent)
    : QStyledItemDelegate(parent), m_direction(direction) {}

QSize StockLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Before the view has given a width, 320 stands in. The height is 76 + 10 = 86, of which paint()
  // leaves the gap free.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 320, kTileHeight + kGap);
}

void StockLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ThemeColors& colors = AppTheme::current().colors();
  const bool in = m_direction == StockDirection::In;
  const QColor tone = in ? AppColors::green : colors.error;
  // With a gap of 10, 5 go above and 5 below. Subtracting the half instead of halving twice keeps
  // the sum right for an odd gap: 9 gives 4 and 5.
  const QRect card = option.rect.adjusted(0, kGap / 2, 0, -(kGap - kGap / 2));
  // The view uses the same painter for the other rows, so pen, brush, font and render hint are put
  // back at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(colors.outline, 1.2));
  painter->setBrush(colors.surface);
  painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

  const QRect square(card.left() + kPadding, card.center().y() - 24, 48, 48);
  painter->setPen(Qt::NoPen);
  painter->setBrush(AppColors::withAlpha(tone, 0.12));
  painter->drawRoundedRect(square, 10, 10);
  AppIcons::material(in ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_upward"))
      .paint(painter, QRectF(square).adjusted(12, 12, -12, -12), tone);

  // The same fonts measure the right column and draw it, so the measured widths fit the drawn
  // text.
  const QFont nameFont = AppFonts::sized(option.font, 15, QFont::DemiBold);
  const QFont small = AppFonts::sized(option.font, 12, QFont::Normal);
  const QFont qtyFont = AppFonts::sized(option.font, 15, QFont::Bold);
  // The quantity over the price, as wide as they need up to two fifths of the card.
  const int rightWidth =
      moneytext::columnWidth({{index.data(StockLineModel::QuantityTextRole).toString(), qtyFont},
                              {index.data(StockLineModel::PriceTextRole).toString(), small}},
                             130, card.width() * 2 / 5);
  const QRect right(card.right() - kPadding - rightWidth, card.top() + kPadding, rightWidth, card.height() - 2 * kPadding);
  // QRect::right() is the last pixel inside, hence the + 1. For a card 400 wide starting at 0 and
  // a right column of 160, the square ends at 59, the text starts at 72, the column at 227, and
  // 227 - 8 - 72 = 147 remain for the text. On a very narrow card the width stops at 0.
  const int textLeft = square.right() + 1 + kPadding;
  const int textWidth = std::max(0, right.left() - 8 - textLeft);

  painter->setFont(nameFont);
  painter->setPen(colors.text);
  // Name and date sit 21 above and 2 below the card's centre. The quantity and the price use the
  // same offsets, so change them in pairs to keep the rows level.
  painter->drawText(QRect(textLeft, card.center().y() - 21, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(index.data(StockLineModel::NameRole).toString(), Qt::ElideRight,
                                                      textWidth));
  painter->setFont(small);
  painter->setPen(colors.mutedText);
  painter->drawText(QRect(textLeft, card.center().y() + 2, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(index.data(StockLineModel::DateTextRole).toString(), Qt::ElideRight,
                                                   textWidth));

  painter->setFont(qtyFont);
  painter->setPen(tone);
  // Elided on the left, so a quantity that is too long keeps its end, the unit.
  painter->drawText(QRect(right.left(), card.center().y() - 21, right.width(), 22), Qt::AlignRight | Qt::AlignVCenter,
                    QFontMetrics(qtyFont).elidedText(index.data(StockLineModel::QuantityTextRole).toString(),
                                                     Qt::ElideLeft, right.width()));
  moneytext::draw(painter, QRect(right.left(), card.center().y() + 2, right.width(), 18), Qt::AlignRight | Qt::AlignVCenter,
                  index.data(StockLineModel::PriceTextRole).toString(), small, colors.mutedText);
  painter->restore();
}

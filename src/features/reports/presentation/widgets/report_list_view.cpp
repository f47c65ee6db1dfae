#include "features/reports/presentation/widgets/report_list_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "features/reports/presentation/widgets/report_card_model.h"
#include "shared/widgets/card_row_delegate.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/money_text.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

class ReportCardDelegate : public CardRowDelegate {
 public:
  explicit ReportCardDelegate(QObject* parent) : CardRowDelegate(kRowHeight, parent) {}

  void setHeaderHeight(int height) { m_headerHeight = height; }
  [[nodiscard]] int headerHeight() const { return m_headerHeight; }

  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize card = CardRowDelegate::sizeHint(option, index);
    if (ReportCardModel::isHeader(index)) return QSize(card.width(), m_headerHeight);
    // Asked of every row when the list is laid out: the card is read straight, not
    // through a QVariant.
    const ReportCard::Kind kind = static_cast<const ReportCardModel*>(index.model())->cardAt(index.row()).kind;
    // A category card carries its bar and share under the name, a credit card its total
    // over what was paid, and a debtor's card room for its limit on two lines in a narrow
    // window; an empty card is one line.
    if (kind == ReportCard::Kind::Category || kind == ReportCard::Kind::Credit || kind == ReportCard::Kind::Debtor)
      return card + QSize(0, 14);
    if (kind == ReportCard::Kind::Empty) return card - QSize(0, 8);
    return card;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static constexpr int kRowHeight = 72;
  static constexpr int kBadge = 40;
  static constexpr int kTrailingWidth = 130;

  int m_headerHeight = 0;
};

namespace {

void drawText(QPainter* p, const QRect& box, int flags, const QString& text, const QFont& font, const QColor& color) {
  p->setFont(font);
  p->setPen(color);
  p->drawText(
      box, flags,
      QFontMetrics(font).elidedText(text, (flags & Qt::AlignRight) ? Qt::ElideLeft : Qt::ElideRight, box.width()));
}

// An amount, or a line that carries one: shown whole, smaller, or not at all, never cut.
void drawFigure(QPainter* p, const QRect& box, int flags, const QString& text, const QFont& font, const QColor& color) {
  moneytext::draw(p, box, flags, text, font, color);
}

}  // namespace

void ReportCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (ReportCardModel::isHeader(index)) return;
  const auto* model = static_cast<const ReportCardModel*>(index.model());
  const ReportCard& c = model->cardAt(index.row());
  const ThemeColors& colors = AppTheme::current().colors();
  const QRect card = cardRect(option.rect);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  applyEntrance(painter, index, card);
  painter->setPen(QPen(colors.outline, 1.2));
  painter->setBrush(colors.surface);
  painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

  const QFont titleFont = AppFonts::sized(option.font, 15, QFont::Bold);
  const QFont bodyFont = AppFonts::sized(option.font, 13, QFont::Normal);
  const QFont smallFont = AppFonts::sized(option.font, 12, QFont::Normal);
  const QFont amountFont = AppFonts::sized(option.font, 15, QFont::Bold);
  const QRect inner = card.adjusted(kPadding + 4, kPadding, -(kPadding + 4), -kPadding);
  const QColor amountColor = c.trailingTone.isValid() ? c.trailingTone : colors.text;

  if (c.kind == ReportCard::Kind::Empty) {
    drawText(painter, inner, Qt::AlignCenter, c.title, bodyFont, colors.mutedText);
    painter->restore();
    return;
  }

  if (c.kind == ReportCard::Kind::Category) {
    const int top = inner.top();
    const QFont sumFont = AppFonts::sized(option.font, 14, QFont::Bold);
    // The sum takes what it needs, up to three fifths of the card; the name the rest.
    const int sumWidth = moneytext::columnWidth({{c.trailing, sumFont}}, kTrailingWidth, inner.width() * 3 / 5);
    drawText(painter, QRect(inner.left(), top, inner.width() - sumWidth - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
             c.title, AppFonts::sized(option.font, 14, QFont::DemiBold), colors.text);
    drawFigure(painter, QRect(inner.right() - sumWidth + 1, top, sumWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
               c.trailing, sumFont, colors.text);
    const QRectF track(inner.left(), top + 28, inner.width(), 6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.outline);
    painter->drawRoundedRect(track, 3, 3);
    if (c.share > 0) {
      painter->setBrush(c.tone);
      painter->drawRoundedRect(
          QRectF(track.left(), track.top(), track.width() * std::min(1.0, c.share), track.height()), 3, 3);
    }
    drawText(painter, QRect(inner.left(), top + 38, inner.width(), 16), Qt::AlignRight | Qt::AlignVCenter,
             c.trailingCaption, smallFont, colors.mutedText);
    painter->restore();
    return;
  }

  int textLeft = inner.left();
  if (c.kind != ReportCard::Kind::Credit) {
    const QRect badge(inner.left(), card.center().y() - kBadge / 2, kBadge, kBadge);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::withAlpha(c.tone, 0.14));
    painter->drawEllipse(badge);
    if (c.badgeIcon) {
      AppIcons::line(c.badgeIcon).paint(painter, QRectF(badge).adjusted(10, 10, -10, -10), c.tone);
    } else if (!c.badgeLetter.isEmpty()) {
      drawText(painter, badge, Qt::AlignCenter, c.badgeLetter, AppFonts::sized(option.font, 16, QFont::Bold), c.tone);
    }
    textLeft = badge.right() + 1 + kPadding;
  }

  // The right-hand column: the amount with its caption below, or, on a credit card, the
  // "Balance" caption above it. It is as wide as the amounts need, from a third of a
  // narrow card up to three fifths of what the text beside it leaves.
  const bool product = c.kind == ReportCard::Kind::Product;
  const QFont trailingFont =
      c.kind == ReportCard::Kind::Credit || c.kind == ReportCard::Kind::Debtor ? amountFont
                                                                               : AppFonts::sized(option.font, 14, QFont::Bold);
  const QFont captionFont = c.kind == ReportCard::Kind::Credit
                                ? smallFont
                                : AppFonts::sized(option.font, product ? 11 : 12, product ? QFont::DemiBold : QFont::Normal);
  const int trailingWidth =
      moneytext::columnWidth({{c.trailing, trailingFont}, {c.trailingCaption, captionFont}},
                             std::clamp(inner.width() / 3, 96, kTrailingWidth), (inner.right() - textLeft) * 3 / 5);
  const QRect trailing(inner.right() - trailingWidth + 1, inner.top(), trailingWidth, inner.height());
  const int mid = card.center().y();
  const QRect upper(trailing.left(), mid - 21, trailing.width(), 20);
  const QRect lower(trailing.left(), mid + 1, trailing.width(), 18);
  if (c.kind == ReportCard::Kind::Credit) {
    drawText(painter, upper.adjusted(0, 2, 0, 0), Qt::AlignRight | Qt::AlignVCenter, c.trailingCaption, captionFont,
             colors.mutedText);
    drawFigure(painter, lower.adjusted(0, 0, 0, 2), Qt::AlignRight | Qt::AlignVCenter, c.trailing, trailingFont,
               amountColor);
  } else if (c.kind == ReportCard::Kind::Debtor) {
    drawFigure(painter, QRect(trailing.left(), mid - 11, trailing.width(), 22), Qt::AlignRight | Qt::AlignVCenter,
               c.trailing, trailingFont, amountColor);
  } else {
    drawFigure(painter, upper, Qt::AlignRight | Qt::AlignVCenter, c.trailing, trailingFont, colors.text);
    drawFigure(painter, lower, Qt::AlignRight | Qt::AlignVCenter, c.trailingCaption, captionFont,
               product ? c.tone : AppColors::green);
  }

  // The title over the subtitle.
  const int textRight = trailing.left() - 8;
  // Their subtitles take two lines (a debtor's limit where it does not fit on one).
  const bool twoLineSubtitle = c.kind == ReportCard::Kind::Credit || c.kind == ReportCard::Kind::Debtor;
  const int lift = twoLineSubtitle ? 8 : 0;
  int titleRight = textRight;
  if (!c.titleTrailing.isEmpty()) {
    const int dateWidth = QFontMetrics(smallFont).horizontalAdvance(c.titleTrailing) + 4;
    titleRight = textRight - dateWidth - 8;
    drawText(painter, QRect(titleRight + 8, mid - 21 - lift, dateWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
             c.titleTrailing, smallFont, colors.mutedText);
  }
  drawText(painter, QRect(textLeft, mid - 21 - lift, std::max(0, titleRight - textLeft), 20),
           Qt::AlignLeft | Qt::AlignVCenter, c.title, titleFont, colors.text);
  const QRect sub(textLeft, mid + 1, std::max(0, textRight - textLeft), 18);
  if (c.subtitleAccent.isEmpty()) {
    // A debtor's subtitle is the limit, an amount; the others are words and dates.
    if (c.kind == ReportCard::Kind::Debtor)
      drawFigure(painter, QRect(sub.left(), mid - 7, sub.width(), 34), Qt::AlignLeft | Qt::AlignVCenter, c.subtitle,
                 bodyFont, colors.mutedText);
    else
      drawText(painter, sub, Qt::AlignLeft | Qt::AlignVCenter, c.subtitle, bodyFont, colors.mutedText);
  } else {
    // The credit card's total above what was paid, each on a line of its own so both
    // stay whole in a narrow window.
    drawFigure(painter, sub.translated(0, -4), Qt::AlignLeft | Qt::AlignVCenter, c.subtitle, bodyFont,
               colors.mutedText);
    drawFigure(painter, sub.translated(0, 14), Qt::AlignLeft | Qt::AlignVCenter, c.subtitleAccent, bodyFont,
               AppColors::green);
  }
  painter->restore();
}

ReportListView::ReportListView(QWidget* header, QWidget* parent)
    : PaddedListView(parent), m_header(header), m_model(new ReportCardModel(this)),
      m_delegate(new ReportCardDelegate(this)) {
  setModel(m_model);
  setItemDelegate(m_delegate);
  setUniformItemSizes(false);
  // Rows are measured a thousand at a time between turns of the event loop, so ten
  // thousand cards never hold the window up while they are laid out.
  setLayoutMode(QListView::Batched);
  setBatchSize(kLayoutBatch);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(24);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  showPageBehind(this);
  m_header->setParent(viewport());
  m_header->show();
  headerChanged();
}

void ReportListView::setCards(ReportCardList cards) {
  m_model->setCards(std::move(cards));
  placeHeader();
}

void ReportListView::headerChanged() {
  const int width = viewport()->width();
  const int height = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
  if (height != m_delegate->headerHeight()) {
    m_delegate->setHeaderHeight(height);
    Q_EMIT m_delegate->sizeHintChanged(m_model->index(ReportCardModel::kHeaderRow));
  }
  placeHeader();
}

void ReportListView::placeHeader() {
  const QRect row = visualRect(m_model->index(ReportCardModel::kHeaderRow));
  m_header->setGeometry(0, row.isValid() ? row.top() : -verticalOffset(), viewport()->width(),
                        m_delegate->headerHeight());
}

void ReportListView::resizeEvent(QResizeEvent* event) {
  PaddedListView::resizeEvent(event);
  headerChanged();
}

void ReportListView::scrollContentsBy(int dx, int dy) {
  PaddedListView::scrollContentsBy(dx, dy);
  placeHeader();
}

void ReportListView::updateGeometries() {
  PaddedListView::updateGeometries();
  placeHeader();
}

/*
 * Paints chat rows and turns clicks on them into signals. layOut() is the centre: from the row's
 * rectangle, the font and the model's roles it works out the rectangles and click targets, and
 * sizeHint(), paint(), targets() and contentRect() all use its result, so what is measured, drawn
 * and hit agrees. For money, poll and voice cards, layOut() and paint() call the same geometry
 * function with the same box. Mouse events arrive through an event filter on the viewport, where
 * press, long press and release share the pressed index and a flag. Heights are cached by message
 * revision.
 */
#include "features/chat/presentation/widgets/message_bubble_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "data/models/chat_message.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "features/chat/presentation/widgets/message_row_states.h"
#include "features/chat/presentation/widgets/system_message_card_state.h"
#include "shared/widgets/money_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

#include <cmath>

namespace {

constexpr int kSide = 12;  // the list's inner margin
constexpr int kAvatar = 28;
constexpr int kIndent = 40;  // others' content starts here, past the avatar
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kSeparator = 36;
constexpr int kChipHeight = 26;
// layOut() puts half of this above a row and half below it, so two neighbouring rows stand 6 px
// apart.
constexpr int kRowGap = 6;
constexpr int kPickerHeight = 44;
constexpr int kPickerCell = 36;
constexpr int kCardPad = 14;
constexpr int kPollBar = 6;
constexpr int kVoiceButton = 36;
constexpr int kVoiceBars = 20;
// The height of the whole image card, caption and time included; the picture gets what those
// leave.
constexpr int kImageMaxHeight = 240;

QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
  QFont f = base;
  f.setPixelSize(pixels);
  f.setWeight(weight);
  return f;
}

// The fonts all derive from one base. Measuring and painting must both build this from the
// option's font, or text would be drawn in rectangles measured for another size.
struct Fonts {
  explicit Fonts(const QFont& base)
      : body(sized(base, 15)), small(sized(base, 11)), bold(sized(base, 12, QFont::Bold)),
        title(sized(base, 15, QFont::Bold)), amount(sized(base, 20, QFont::Bold)),
        overline(sized(base, 11, QFont::Bold)), separator(sized(base, 11, QFont::Medium)), emoji(sized(base, 22)) {
    overline.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  }
  QFont body, small, bold, title, amount, overline, separator, emoji;
};

// The role carries a bare pointer wrapped as const void*, so the cast holds only while the model
// stores a ChatMessage there. An index without the role gives null, which layOut() and paint()
// check before going on.
const ChatMessage* messageOf(const QModelIndex& index) {
  return static_cast<const ChatMessage*>(index.data(ChatMessageModel::MessageRole).value<const void*>());
}

// Bubbles are limited to a share of the window, not of the list, hence the top-level window's
// width. Without a widget the row's own width stands in.
int windowWidth(const QStyleOptionViewItem& option) {
  const QWidget* w = option.widget ? option.widget->window() : nullptr;
  return w ? w->width() : option.rect.width();
}

// Wraps the text in a rectangle so tall that only the width limits it. Empty text is measured as a
// space and so still takes a line, and maxLines of 0 means no limit. With a line spacing of 18 and
// maxLines of 2, a text 90 px high is reported as 36.
int textHeight(const QFont& font, int width, const QString& text, int maxLines = 0) {
  const QFontMetrics fm(font);
  const int h = fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap,
                                text.isEmpty() ? QStringLiteral(" ") : text)
                    .height();
  return maxLines > 0 ? std::min(h, fm.lineSpacing() * maxLines) : h;
}

QColor raised(const ThemeColors& c, bool dark) { return dark ? c.fieldHover : c.field; }

// The geometry of a poll card at `box`, shared by measuring, painting and hit-testing.
struct PollGeometry {
  QRect header, question, footer;
  // `block` is the clickable area around an option; the other rectangles are what gets painted
  // inside it.
  struct Option {
    QRect block, check, text, percent, bar;
  };
  QList<Option> options;
  int height = 0;
};

// Reads the box's left, top and width but not its height, so layOut() can pass a box of height 0
// and take the real height from the result. Keep it so, or the card would depend on a height not
// known yet.
PollGeometry pollGeometry(const Fonts& f, const PollModel& poll, const QRect& box) {
  PollGeometry g;
  const int inner = box.width() - 2 * kCardPad;
  const int x = box.left() + kCardPad;
  int y = box.top() + kCardPad;
  const int overline = QFontMetrics(f.overline).height();
  g.header = QRect(x, y, inner, overline);
  y += overline + 4;
  const int question = textHeight(f.title, inner, poll.question);
  g.question = QRect(x, y, inner, question);
  y += question + 10;
  const QFontMetrics percentMetrics(f.bold);
  // Each option sets aside room for the widest figure, so its text wraps at the same width
  // whatever the votes, and the card does not change height as percentages grow.
  const int percentWidth = percentMetrics.horizontalAdvance(QStringLiteral("100%")) + 4;
  for (int i = 0; i < poll.options.size(); ++i) {
    if (i > 0) y += 8;
    PollGeometry::Option o;
    const int textLeft = x + 22;
    const int textWidth = inner - 22 - percentWidth - 6;
    const int textH = std::max(18, textHeight(f.body, textWidth, poll.options.at(i).text));
    o.check = QRect(x, y + (std::min(textH, 18) - 18) / 2, 18, 18);
    o.text = QRect(textLeft, y, textWidth, textH);
    o.percent = QRect(x + inner - percentWidth, y, percentWidth, 18);
    o.bar = QRect(x, y + textH + 4, inner, kPollBar);
    // Neighbouring blocks touch without overlapping. With text 18 px high a block is 18 + 4 + 6 +
    // 8 = 36 px tall and starts 4 px above y, while the next option begins 28 + 8 = 36 px further
    // down. A click between two bars therefore still lands on an option.
    o.block = QRect(x - 4, y - 4, inner + 8, textH + 4 + kPollBar + 8);
    y += textH + 4 + kPollBar;
    g.options.append(o);
  }
  y += 12;
  g.footer = QRect(x, y, inner, QFontMetrics(f.small).height());
  y += g.footer.height() + kCardPad;
  g.height = y - box.top();
  return g;
}

struct MoneyGeometry {
  QRect badge, amount, label, divider, to, from, time;
  int height = 0;
};

// The receiver and sharer lines are optional. A missing one takes no height and leaves its
// rectangle invalid, which paint() tests before drawing. The divider belongs to the receiver line,
// so a card with a sharer alone has none. As with polls, the box's height is not read.
MoneyGeometry moneyGeometry(const Fonts& f, const ChatMessage& m, const QRect& box) {
  MoneyGeometry g;
  const int x = box.left() + kCardPad;
  const int inner = box.width() - 2 * kCardPad;
  int y = box.top() + kCardPad;
  g.badge = QRect(x, y, 40, 40);
  const int amountH = QFontMetrics(f.amount).height();
  const int labelH = QFontMetrics(f.small).height();
  // The badge and the two text lines share one band as high as the taller of them, with the text
  // centred in it. With an amount 24 px and a label 13 px high the band is 40 px and the text
  // starts (40 - 37) / 2 = 1 px down.
  const int top = std::max(40, amountH + labelH);
  g.amount = QRect(x + 52, y + (top - amountH - labelH) / 2, inner - 52, amountH);
  g.label = QRect(g.amount.left(), g.amount.bottom() + 1, g.amount.width(), labelH);
  y += top + 8;
  const int lineH = QFontMetrics(f.small).height() + 4;
  if (!m.receiverName.isEmpty()) {
    g.divider = QRect(x, y, inner, 1);
    y += 9;
    g.to = QRect(x, y, inner, lineH);
    y += lineH;
  }
  if (!m.whoShared.isEmpty()) {
    g.from = QRect(x, y, inner, lineH);
    y += lineH;
  }
  g.time = QRect(x, y, inner, labelH);
  y += labelH + kCardPad - 4;
  g.height = y - box.top();
  return g;
}

struct ImageGeometry {
  QRect picture, caption, time;
  int height = 0;
};

// The card's height is fixed, so the picture shrinks to make room for the text. With a caption 36
// px high plus its 4 px gap and a time line of 13 px, the picture gets 240 - 40 - 13 - 12 = 175
// px. The limit of three caption lines keeps a long caption from using up that space.
ImageGeometry imageGeometry(const Fonts& f, const ChatMessage& m, const QRect& box) {
  ImageGeometry g;
  const int inner = box.width() - 2 * 8;
  const int captionH = m.caption.isEmpty() ? 0 : textHeight(f.body, inner, m.caption, 3) + 4;
  const int timeH = QFontMetrics(f.small).height();
  const int pictureH = kImageMaxHeight - captionH - timeH - 12;
  g.picture = QRect(box.left(), box.top(), box.width(), pictureH);
  // QRect::bottom() is the last pixel row inside the rectangle, so adding 5 leaves a gap of 4 px.
  int y = g.picture.bottom() + 5;
  if (captionH) {
    g.caption = QRect(box.left() + 8, y, inner, captionH - 4);
    y += captionH;
  }
  g.time = QRect(box.left() + 8, y, inner, timeH);
  g.height = kImageMaxHeight;
  return g;
}

struct VoiceGeometry {
  QRect button, bars, duration;
  int height = 0;
};

// The row is as high as the taller of the button and the bars with the duration under them. With a
// duration line of 13 px that is max(36, 41) = 41, so the button moves down by 2 px to the middle
// and the bubble is 61 px high. The box's height is not read.
VoiceGeometry voiceGeometry(const Fonts& f, const QRect& box) {
  VoiceGeometry g;
  const int x = box.left() + 10;
  const int durationH = QFontMetrics(f.small).height();
  const int content = std::max(kVoiceButton, 24 + 4 + durationH);
  g.button = QRect(x, box.top() + 10 + (content - kVoiceButton) / 2, kVoiceButton, kVoiceButton);
  const int left = g.button.right() + 9;
  g.bars = QRect(left, box.top() + 10, box.right() - 12 - left, 24);
  g.duration = QRect(left, g.bars.bottom() + 5, g.bars.width(), durationH);
  g.height = content + 20;
  return g;
}

void fillRounded(QPainter* p, const QRectF& r, qreal radius, const QColor& fill) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p->fillPath(path, fill);
}

// Stacks three faint shapes, from the widest to the narrowest, each shifted down by 1 px. Where
// they overlap the tint adds up, so the shadow fades outwards. It also tints the area under the
// card, so it must be drawn before the card's own fill.
void paintShadow(QPainter* p, const QRectF& r, qreal radius, const QColor& tint) {
  for (int i = 3; i >= 1; --i) {
    QPainterPath path;
    path.addRoundedRect(r.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
    p->fillPath(path, AppColors::withAlpha(tint, 0.03));
  }
}

}  // namespace

// The picker's width and cells are worked out from the length of this list, so another emoji
// widens the picker by one 36 px cell.
const QStringList MessageBubbleDelegate::kReactions = {QStringLiteral("👍"), QStringLiteral("❤️"),
                                                       QStringLiteral("😂"), QStringLiteral("😮"),
                                                       QStringLiteral("😢"), QStringLiteral("👎")};

// The result of layOut(), in the coordinates of the option's rectangle. A part the row does not
// have keeps an invalid rectangle or an empty list, and paint() skips it on that sign. The order
// of `targets` matters: where two overlap, released() takes the earlier one.
struct MessageBubbleDelegate::Layout {
  QString separator;
  QRect separatorRect;
  QRect avatar;
  QRect content;  // the bubble or the card
  Content kind = Content::Text;
  QRect name;
  QRect quote;
  QRect text;
  QRect time;
  QString body;
  QRect picker;
  QList<QPair<QString, QRect>> chips;  // emoji -> chip
  QRect notSent;
  QList<Target> targets;
  int height = 0;
};

MessageBubbleDelegate::MessageBubbleDelegate(QAbstractItemView* view, const MessageRowStates* states,
                                             ChatImages* images)
    : QStyledItemDelegate(view), m_view(view), m_states(states), m_images(images) {
  // The filter sees the viewport's mouse events before the view handles them, which lets
  // eventFilter() keep a release from the view.
  view->viewport()->installEventFilter(this);
  // The cards' decision buttons are reached by Tab; a click still leaves the focus where
  // it was (the message field).
  view->setFocusPolicy(Qt::TabFocus);
  RowActions::attach(view, this);
  m_longPress.setSingleShot(true);
  // Takes the platform's own press-and-hold time. Being single-shot, the timer fires at most once
  // for each start in pressed().
  m_longPress.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  connect(&m_longPress, &QTimer::timeout, this, &MessageBubbleDelegate::longPressed);
}

void MessageBubbleDelegate::setGroup(BusinessGroup group) {
  m_group = std::move(group);
  m_heights.clear();
}

void MessageBubbleDelegate::setEntrance(const MessageEntrance* entrance) { m_entrance = entrance; }

void MessageBubbleDelegate::setCurrentUserId(QString userId) { m_userId = std::move(userId); }

void MessageBubbleDelegate::setSpecialCards(const SpecialMessageCardState* cards) {
  // The same special message is measured as a card when this is set and as text when it is not, so
  // heights cached under the other form have to go.
  m_cards = cards;
  m_heights.clear();
}

// contentOf(), contentText() and isFrameless() all rely on this list, so a new kind of special
// message needs its flag here to be treated as one.
bool MessageBubbleDelegate::isSpecial(const ChatMessage& m) {
  return m.isLoanRequest || m.isMemberWithdrawalRequest || m.isMemberAccountTransactionCard || m.isAiAnalysis ||
         m.isAiReport || m.isGuarantorInvitation || m.isGuarantorNotification || m.isExtensionRequest ||
         m.isReviewRequest || m.isLoanApprovalRequest;
}

// This is about the message's flags, not about what contentOf() picks. A poll without its model is
// laid out as text yet counts as frameless, so its text is drawn without a bubble and in the
// page's text colour.
bool MessageBubbleDelegate::isFrameless(const ChatMessage& m) {
  return m.isMoneyShared || m.isPoll || m.isImageShared || m.isVoiceNote || isSpecial(m);
}

// The first matching flag wins, so a message marked both as money and as an image is a money card.
// A poll needs its model as well, since layOut() and paint() dereference it without another check.
MessageBubbleDelegate::Content MessageBubbleDelegate::contentOf(const ChatMessage& m) {
  if (m.isMoneyShared) return Content::Money;
  if (m.isImageShared) return Content::Image;
  if (m.isPoll && m.pollModel) return Content::Poll;
  if (m.isVoiceNote) return Content::VoiceNote;
  if (isSpecial(m)) return Content::Special;
  return Content::Text;
}

// Only a special message with no text of its own gets a substitute; an empty ordinary message
// stays empty.
QString MessageBubbleDelegate::contentText(const ChatMessage& m) {
  // A special message shows as its text until it has a card of its own.
  if (isSpecial(m) && m.message.isEmpty())
    return m.isAiAnalysis ? m.aiAnalysisText : QStringLiteral("View in the mobile app for full details.");
  return m.message;
}

// Rebuilds what the view would pass to paint(), for callers outside painting such as hit tests.
// visualRect() gives viewport coordinates, the same as the mouse positions, so targets can be
// compared with a click directly.
QStyleOptionViewItem MessageBubbleDelegate::optionFor(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  if (!m_view) return option;
  option.widget = m_view;
  option.font = m_view->font();
  option.rect = m_view->visualRect(index);
  return option;
}

// Walks down the row with y: day separator, content, picker, reaction chips, then the not-sent
// line. The option's height is not read, since sizeHint() calls this to find it. A row without a
// message gives height 0 and no targets.
MessageBubbleDelegate::Layout MessageBubbleDelegate::layOut(const QStyleOptionViewItem& option,
                                                            const QModelIndex& index) const {
  Layout l;
  const ChatMessage* m = messageOf(index);
  if (!m) return l;
  const Fonts f(option.font);
  const bool mine = index.data(ChatMessageModel::MineRole).toBool();
  const QRect r = option.rect;
  int y = r.top() + kRowGap / 2;
  l.separator = index.data(ChatMessageModel::DaySeparatorRole).toString();
  if (!l.separator.isEmpty()) {
    l.separatorRect = QRect(r.left() + kSide, y, r.width() - 2 * kSide, kSeparator);
    y += kSeparator;
  }
  l.kind = contentOf(*m);
  const int room = r.width() - 2 * kSide - (mine ? 0 : kIndent);
  // The limit is 65% of the window or the free room in the row, whichever is less, but at least
  // 120. With a window of 1000 and a row of 800, another person's message has 800 - 24 - 40 = 736
  // px of room and is limited to 650. In a row of 400 the room of 336 decides.
  const int maxBubble = std::max(120, std::min(int(windowWidth(option) * 0.65), room));
  const int left0 = r.left() + kSide + (mine ? 0 : kIndent);
  const auto place = [&](int width, int height) {
    // QRect::right() is the last pixel inside, hence the + 1. In a row covering 0 to 399, an own
    // bubble 100 wide starts at 288 and ends at 387, which leaves exactly the 12 px margin.
    const int left = mine ? r.right() - kSide - width + 1 : left0;
    l.content = QRect(left, y, width, height);
  };
  const int smallH = QFontMetrics(f.small).height();

  switch (l.kind) {
    case Content::Money: {
      const int width = std::clamp(maxBubble, 180, 280);
      // The height is not known yet; the geometry function needs just the position and width, and
      // the next step fills in the height.
      place(width, 0);
      l.content.setHeight(moneyGeometry(f, *m, l.content).height);
      break;
    }
    case Content::Image: {
      const int width = std::clamp(maxBubble, 160, 280);
      place(width, kImageMaxHeight);
      // A message marked as an image but with no image data still gets its card, though a click on
      // it opens nothing.
      if (!m->image.isEmpty()) l.targets.append({Target::Kind::Image, l.content, {}});
      break;
    }
    case Content::Poll: {
      const int width = std::clamp(maxBubble, 220, 320);
      place(width, 0);
      const PollGeometry g = pollGeometry(f, *m->pollModel, l.content);
      l.content.setHeight(g.height);
      // The option's id travels as the target's value, so a click can report the vote without
      // looking up the poll again.
      for (int i = 0; i < g.options.size(); ++i)
        l.targets.append({Target::Kind::PollOption, g.options.at(i).block, m->pollModel->options.at(i).id});
      break;
    }
    case Content::VoiceNote: {
      const int width = std::clamp(maxBubble, 200, 280);
      place(width, 0);
      const VoiceGeometry g = voiceGeometry(f, l.content);
      l.content.setHeight(g.height);
      l.targets.append({Target::Kind::VoiceButton, g.button, {}});
      break;
    }
    case Content::Special:
      // The card chooses its own size within a limit: at least its minimum width even if bubbles
      // are narrower, but not more than the row's room. Its buttons can be asked for only after
      // place() has set l.content, as their areas depend on it.
      if (m_cards) {
        const SpecialMessageCard card = m_cards->card(*m, chattext::timeText(m->dateTime()));
        const QSize size =
            card.sizeFor(std::min(room, std::max(maxBubble, SpecialMessageCard::kMinWidth)), option.font);
        place(size.width(), size.height());
        for (const auto& [button, rect] : card.buttonAreas(l.content, option.font))
          l.targets.append({Target::Kind::Decision, rect, button.action, button.label});
        break;
      }
      // Without card state a special message is laid out as text. paint() falls through on the
      // same condition; the two must stay alike, or paint() would use rectangles that were never
      // filled.
      [[fallthrough]];
    case Content::Text: {
      l.body = contentText(*m);
      const int inner = maxBubble - 2 * kPadX;
      const QRect textBounds = QFontMetrics(f.body).boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap,
                                                                 l.body.isEmpty() ? QStringLiteral(" ") : l.body);
      // The bubble shrinks to its widest part instead of filling the limit. Text 80 px wide over a
      // time of 30 px gives 80, and with the 12 px padding on both sides a bubble of 104. The
      // sender's name and a quote can widen it below.
      int contentWidth =
          std::max(textBounds.width(), QFontMetrics(f.small).horizontalAdvance(chattext::timeText(m->dateTime())));
      int nameHeight = 0, quoteHeight = 0;
      if (index.data(ChatMessageModel::SenderNameShownRole).toBool()) {
        nameHeight = QFontMetrics(f.bold).height() + 2;
        // The advance rounded up: rounded to the nearest pixel it can fall short of what
        // elidedText asks for, and a short message cut its sender's name.
        const int nameWidth = int(std::ceil(QFontMetricsF(f.bold).horizontalAdvance(m->senderName)));
        contentWidth = std::max(contentWidth, std::min(inner, nameWidth));
      }
      if (!m->replyToMessageId.isEmpty()) {
        // One line for the quoted sender and up to two for the text. The 14 px are the 4 px gap
        // under the quote, 4 px of padding at its top and at its bottom, and 2 px to spare.
        quoteHeight = QFontMetrics(f.bold).height() + textHeight(f.small, inner - 16, m->replyToText, 2) + 14;
        // A short reply such as "ok" would squeeze the quote, so the content is widened to 160 px
        // where the limit allows.
        contentWidth = std::max(contentWidth, std::min(inner, 160));
      }
      const int h = kPadY + nameHeight + quoteHeight + textBounds.height() + 2 + smallH + kPadY;
      place(std::min(maxBubble, contentWidth + 2 * kPadX), h);
      int cy = y + kPadY;
      const int cx = l.content.left() + kPadX;
      const int cw = l.content.width() - 2 * kPadX;
      if (nameHeight) {
        l.name = QRect(cx, cy, cw, nameHeight);
        cy += nameHeight;
      }
      if (quoteHeight) {
        l.quote = QRect(cx, cy, cw, quoteHeight - 4);
        cy += quoteHeight;
      }
      l.text = QRect(cx, cy, cw, textBounds.height());
      cy += textBounds.height() + 2;
      l.time = QRect(cx, cy, cw, smallH);
      break;
    }
  }
  // The avatar stands level with the bottom of the content, not of the row, so an open picker or
  // chips below do not pull it down.
  if (!mine) l.avatar = QRect(r.left() + kSide, l.content.bottom() - kAvatar + 1, kAvatar, kAvatar);
  y = l.content.bottom() + 1;

  const QString id = m->id;
  if (m_states && m_states->pickerOpen(id)) {
    y += 6;
    // Six emojis and the reply cell make 7 x 36 + 16 = 268 px, the 16 being 8 px of padding at
    // either end.
    const int width = (kReactions.size() + 1) * kPickerCell + 16;
    const int left = mine ? r.right() - kSide - width + 1 : left0;
    l.picker = QRect(left, y, width, kPickerHeight);
    int x = left + 8;
    const int top = y + (kPickerHeight - kPickerCell) / 2;
    for (const QString& emoji : kReactions) {
      l.targets.append({Target::Kind::PickerEmoji, QRect(x, top, kPickerCell, kPickerCell), emoji});
      x += kPickerCell;
    }
    l.targets.append({Target::Kind::PickerReply, QRect(x, top, kPickerCell, kPickerCell), {}});
    y += kPickerHeight;
  }

  if (!m->reactions.isEmpty()) {
    y += 4;
    const QFontMetrics fm(f.small);
    const int width = mine ? r.width() - 2 * kSide : room;
    // Wrapping rows of chips; each row is laid from the bubble's side.
    QList<QList<QPair<QString, QRect>>> lines(1);
    int used = 0;
    for (const Reaction& reaction : m->reactions) {
      const QString label = reaction.emoji + u' ' + QString::number(reaction.userIds.size());
      const int w = fm.horizontalAdvance(label) + 18;
      // A chip starts a new line when it would pass the width, but the first chip of a line stays
      // even if it is too wide, so no line is left empty. With a width of 100 and chips of 40, two
      // fit (44 + 40 = 84) and the third wraps (88 + 40 = 128).
      if (used > 0 && used + w > width) {
        lines.append(QList<QPair<QString, QRect>>());
        used = 0;
      }
      lines.last().append({reaction.emoji, QRect(0, 0, w, kChipHeight)});
      used += w + 4;
    }
    for (auto& line : lines) {
      // Starting at -4 cancels the gap counted after the last chip: three chips of 40 give -4 + 3
      // x 44 = 128. Own messages need this total first, because their lines end at the right
      // margin; that is why the chips get their positions in this second pass.
      int total = -4;
      for (const auto& chip : line) total += chip.second.width() + 4;
      int x = mine ? r.right() - kSide - total + 1 : left0;
      for (auto& [emoji, rect] : line) {
        rect.moveTopLeft(QPoint(x, y));
        x += rect.width() + 4;
        l.chips.append({emoji, rect});
        l.targets.append({Target::Kind::Chip, rect, emoji});
      }
      y += kChipHeight + 4;
    }
    // Takes back the gap added after the last line of chips.
    y -= 4;
  }
  if (index.data(ChatMessageModel::NotSentRole).toBool()) {
    y += 2;
    l.notSent = QRect(r.left() + kSide, y, r.width() - 2 * kSide, smallH + 2);
    y += l.notSent.height();
    // An unsent message can be sent again from its content or from the line below. These targets
    // come last, so a picture, poll option, voice button or decision button under the click keeps
    // its own action.
    l.targets.append({Target::Kind::Resend, l.content, {}});
    l.targets.append({Target::Kind::Resend, l.notSent, {}});
  }
  l.height = y - r.top() + kRowGap / 2;
  return l;
}

// Measures the row through layOut() and remembers the height under the message's revision;
// revision 0 is not cached. An entry counts only for the same row and window widths, since both
// shape the bubbles. Anything else that changes the height, such as opening the picker, has to
// bring a new revision or clear the cache, or the old height is returned.
QSize MessageBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  int rowWidth = option.widget ? option.widget->width() : 400;
  // The viewport leaves out the space a scroll bar takes, so its width is the one rows really get.
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) rowWidth = view->viewport()->width();
  o.rect = QRect(0, 0, rowWidth, 0);
  const int window = windowWidth(option);
  const quint64 revision = index.data(ChatMessageModel::RevisionRole).value<quint64>();
  if (revision != 0) {
    const auto it = m_heights.constFind(revision);
    if (it != m_heights.cend() && it->rowWidth == rowWidth && it->windowWidth == window)
      return QSize(rowWidth, it->height);
  }
  const int height = layOut(o, index).height;
  if (revision != 0) m_heights.insert(revision, Measured{rowWidth, window, height});
  return QSize(rowWidth, height);
}

// Lays the row out afresh on every call, so the rectangles fit the present scroll position and
// should not be kept.
QList<MessageBubbleDelegate::Target> MessageBubbleDelegate::targets(const QModelIndex& index) const {
  return layOut(optionFor(index), index).targets;
}

QRect MessageBubbleDelegate::contentRect(const QModelIndex& index) const {
  return layOut(optionFor(index), index).content;
}

// Lists the decision buttons in layout order. A button's place in this list is the action number
// pressRowAction() receives, so both must filter the targets in the same way.
QList<RowAction> MessageBubbleDelegate::rowActions(const QModelIndex& index, const QRect&) const {
  QList<RowAction> actions;
  for (const Target& t : targets(index))
    if (t.kind == Target::Kind::Decision) actions.append({t.label, t.rect});
  return actions;
}

void MessageBubbleDelegate::pressRowAction(const QModelIndex& index, int action) {
  QList<QString> decisions;
  for (const Target& t : targets(index))
    if (t.kind == Target::Kind::Decision) decisions.append(t.value);
  // The buttons are gathered anew at this moment, so a number past the present list is ignored.
  if (action >= 0 && action < decisions.size())
    Q_EMIT decisionRequested(index.data(ChatMessageModel::IdRole).toString(), decisions.at(action));
}

void MessageBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatMessage* m = messageOf(index);
  if (!m) return;
  const bool mine = index.data(ChatMessageModel::MineRole).toBool();
  const Entrance::Frame entering = m_entrance ? m_entrance->frame(index.row(), mine) : Entrance::Frame{};
  // The row keeps its full height while it waits; only its drawing is left out. Returning here,
  // before save(), leaves the painter as it was.
  if (entering.opacity <= 0.0) return;  // not in yet
  const Layout l = layOut(option, index);
  const Fonts f(option.font);
  const ThemeColors& c = AppTheme::current().colors();
  const bool dark = AppTheme::current().isDark();
  const QString time = chattext::timeText(m->dateTime());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  if (entering != Entrance::Frame{}) {
    // The opacity is multiplied into the painter's own. The offset is a share of the row's size:
    // 0.1 across a row of 400 px moves the drawing by 40 px. Click targets do not follow this
    // shift and stay at the resting place.
    p->setOpacity(p->opacity() * entering.opacity);
    p->translate(entering.offset.x() * option.rect.width(), entering.offset.y() * option.rect.height());
  }

  if (!l.separator.isEmpty()) {
    p->setFont(f.separator);
    // The extra 24 px keep 12 px free on either side of the text, and the two lines stop at the
    // edges of this label.
    const int w = QFontMetrics(f.separator).horizontalAdvance(l.separator) + 24;
    const QRect label(l.separatorRect.center().x() - w / 2, l.separatorRect.top(), w, l.separatorRect.height());
    p->setPen(c.outline);
    const int mid = l.separatorRect.center().y();
    p->drawLine(l.separatorRect.left(), mid, label.left(), mid);
    p->drawLine(label.right(), mid, l.separatorRect.right(), mid);
    p->setPen(c.mutedText);
    p->drawText(label, Qt::AlignCenter, l.separator);
  }

  if (l.avatar.isValid()) {
    const std::optional<GroupMember> member = m_group.getMember(m->senderID);
    // The member's image goes before the photo URL. If the member is unknown, has neither, or no
    // photo comes back, a tinted circle with initials is drawn instead.
    const std::optional<QString> address = member ? (member->image ? member->image : member->photoUrl) : std::nullopt;
    const std::optional<QImage> photo = address && m_images ? m_images->photo(*address) : std::nullopt;
    if (photo) {
      ChatImages::paintRound(p, l.avatar, *photo);
    } else {
      p->setPen(Qt::NoPen);
      p->setBrush(AppColors::withAlpha(c.primary, 0.18));
      p->drawEllipse(l.avatar);
      p->setPen(c.primary);
      p->setFont(f.bold);
      p->drawText(l.avatar, Qt::AlignCenter, member ? member->initials() : chattext::senderInitial(m->senderName));
    }
  }

  // As a QRectF the right edge is left + width, one more than QRect::right(), so the paths below
  // cover the full pixel size of the content.
  const QRectF box = l.content;
  switch (l.kind) {
    case Content::Money: {
      const MoneyGeometry g = moneyGeometry(f, *m, l.content);
      paintShadow(p, box, 14, AppColors::green);
      fillRounded(p, box, 14, c.surface);
      QPainterPath border;
      border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
      p->setPen(QPen(AppColors::withAlpha(AppColors::green, 0.7), 1.2));
      p->setBrush(Qt::NoBrush);
      p->drawPath(border);
      p->setPen(Qt::NoPen);
      p->setBrush(AppColors::withAlpha(AppColors::green, 0.18));
      p->drawEllipse(g.badge);
      p->setFont(sized(option.font, 20));
      p->setPen(c.text);
      p->drawText(g.badge, Qt::AlignCenter, QStringLiteral("💸"));
      moneytext::draw(p, g.amount, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KES ") + m->money, f.amount,
                      dark ? AppColors::green : AppColors::successText);
      p->setFont(f.small);
      p->setPen(c.mutedText);
      p->drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Money Shared"));
      if (g.divider.isValid()) p->fillRect(g.divider, c.outline);
      // The icon takes 14 px and the text starts 20 px in, so it is elided to the line's width
      // less those 20.
      const auto line = [&](const QRect& at, const Glyph& icon, const QString& text) {
        icon.paint(p, QRectF(at.left(), at.center().y() - 7, 14, 14), c.mutedText);
        p->setPen(c.mutedText);
        p->drawText(at.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f.small).elidedText(text, Qt::ElideRight, at.width() - 20));
      };
      if (g.to.isValid())
        line(g.to, AppIcons::material(QStringLiteral("person")), QStringLiteral("To: ") + m->receiverName);
      if (g.from.isValid())
        line(g.from, AppIcons::material(QStringLiteral("send")), QStringLiteral("From: ") + m->whoShared);
      p->setPen(c.mutedText);
      p->drawText(g.time, Qt::AlignRight | Qt::AlignVCenter, time);
      break;
    }
    case Content::Image: {
      const ImageGeometry g = imageGeometry(f, *m, l.content);
      QPainterPath clip;
      clip.addRoundedRect(box, 14, 14);
      p->fillPath(clip, raised(c, dark));
      // The clip rounds the picture's corners to the card's; the matching restore() ends it before
      // the caption and time are drawn.
      p->save();
      p->setClipPath(clip);
      const ChatImages::Picture picture = m_images ? m_images->picture(*m) : ChatImages::Picture{};
      const QRectF iconBox(g.picture.center().x() - 24, g.picture.center().y() - 24, 48, 48);
      switch (picture.shows) {
        case ChatImages::Shows::Picture: {
          const QSizeF target = g.picture.size();
          const QSizeF source = picture.image.size();
          // The larger of the two ratios makes the picture cover its area, and the overhang is cut
          // evenly from both sides. For an area of 280 x 175 and a picture of 1000 x 500 the
          // ratios are 0.28 and 0.35; 0.35 wins, and the middle 800 x 500 is drawn, starting at x
          // = 100.
          const qreal scale = std::max(target.width() / source.width(), target.height() / source.height());
          const QSizeF cut(target.width() / scale, target.height() / scale);
          p->drawImage(QRectF(g.picture), picture.image,
                       QRectF(QPointF((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2), cut));
          break;
        }
        case ChatImages::Shows::None: AppIcons::material(QStringLiteral("image")).paint(p, iconBox, c.mutedText); break;
        case ChatImages::Shows::Broken:
          AppIcons::material(QStringLiteral("broken_image")).paint(p, iconBox, c.mutedText);
          break;
        case ChatImages::Shows::Loading: {
          p->setPen(QPen(c.primary, 3, Qt::SolidLine, Qt::RoundCap));
          p->drawArc(iconBox.adjusted(10, 10, -10, -10), 90 * 16, -270 * 16);
          break;
        }
        case ChatImages::Shows::Blank: break;
      }
      p->restore();
      if (g.caption.isValid()) {
        p->setFont(f.body);
        p->setPen(c.text);
        p->drawText(g.caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m->caption);
      }
      p->setFont(f.small);
      p->setPen(c.mutedText);
      p->drawText(g.time, (mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, time);
      break;
    }
    case Content::Poll: {
      const PollModel& poll = *m->pollModel;
      const PollGeometry g = pollGeometry(f, poll, l.content);
      paintShadow(p, box, 14, QColor(Qt::black));
      fillRounded(p, box, 14, c.surface);
      p->setPen(QPen(AppColors::withAlpha(c.primary, 0.3), 1));
      p->setBrush(Qt::NoBrush);
      // Moving in by half a pixel puts the 1 px stroke wholly inside the card instead of astride
      // its edge.
      p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
      p->setFont(f.overline);
      p->setPen(c.mutedText);
      p->drawText(g.header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("📊 POLL"));
      p->setFont(f.title);
      p->setPen(c.text);
      p->drawText(g.question, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, poll.question);
      const qint64 total = chattext::pollTotal(poll);
      const std::optional<QString> voted = poll.votedOption(m_userId);
      for (int i = 0; i < g.options.size(); ++i) {
        const PollOption& option = poll.options.at(i);
        const PollGeometry::Option& o = g.options.at(i);
        const bool chosen = voted && *voted == option.id;
        if (chosen) AppIcons::material(QStringLiteral("check_circle")).paint(p, o.check, c.primary);
        p->setFont(chosen ? sized(option.text.isEmpty() ? f.body : f.body, 15, QFont::Bold) : f.body);
        p->setPen(c.text);
        // The chosen option's text leaves 22 px for the check mark. The others start at the card's
        // padding in a rectangle that much wider than the measured one, so they do not need more
        // lines than were measured.
        p->drawText(chosen ? o.text : o.text.adjusted(-22, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    option.text);
        p->setFont(f.bold);
        p->setPen(c.primary);
        p->drawText(o.percent, Qt::AlignRight | Qt::AlignVCenter,
                    QString::number(chattext::pollPercent(option.votes, total)) + u'%');
        fillRounded(p, o.bar, kPollBar / 2.0, raised(c, dark));
        const double fill = chattext::pollFill(option.votes, total);
        // The filled part is a share of the bar: 0.25 of a bar 264 px wide is 66 px. With no votes
        // nothing is drawn over the track.
        if (fill > 0) {
          QRectF filled = o.bar;
          filled.setWidth(o.bar.width() * fill);
          fillRounded(p, filled, kPollBar / 2.0, c.primary);
        }
      }
      p->setFont(f.small);
      p->setPen(c.mutedText);
      p->drawText(g.footer, Qt::AlignLeft | Qt::AlignVCenter, chattext::votesText(total));
      p->drawText(g.footer, Qt::AlignRight | Qt::AlignVCenter, time);
      break;
    }
    case Content::VoiceNote: {
      const VoiceGeometry g = voiceGeometry(f, l.content);
      fillRounded(p, box, 18, mine ? c.primary : raised(c, dark));
      const QColor icon = mine ? c.onPrimary : c.primary;
      const QColor textColor = mine ? c.onPrimary : c.text;
      const bool playing = m_states && m_states->playing(m->id);
      AppIcons::material(playing ? QStringLiteral("pause_circle_filled") : QStringLiteral("play_circle_filled"))
          .paint(p, g.button, icon);
      // In a card 280 px wide the bars get 213 px, so a slot is 10.65 px and a bar 8.65 px with
      // its gap. The heights 18, 12 and 8 repeat as a fixed pattern and do not come from the
      // recording.
      const qreal slot = g.bars.width() / qreal(kVoiceBars);
      for (int i = 0; i < kVoiceBars; ++i) {
        const int h = i % 3 == 0 ? 18 : i % 3 == 1 ? 12 : 8;
        const QRectF bar(g.bars.left() + i * slot + 1, g.bars.center().y() - h / 2.0, std::max(1.0, slot - 2), h);
        fillRounded(p, bar, 2, AppColors::withAlpha(icon, 0.5));
      }
      p->setFont(f.small);
      p->setPen(AppColors::withAlpha(textColor, 0.7));
      p->drawText(g.duration, Qt::AlignLeft | Qt::AlignVCenter, chattext::durationText(m->voiceNoteDuration));
      break;
    }
    case Content::Special:
      if (m_cards) {
        // Built from the same message and time text as in layOut(), and painted into the rectangle
        // sized there, so the drawn buttons lie on their click targets.
        m_cards->card(*m, time).paint(p, l.content, option.font, {std::nullopt, m_cards->progressPhase()});
        if (const int focused = RowActions::focusedAction(option, index); focused >= 0) {
          // k counts decision targets alone, which matches the numbering of rowActions(); counting
          // every target would put the focus frame on the wrong button.
          int k = 0;
          for (const Target& t : l.targets)
            if (t.kind == Target::Kind::Decision && k++ == focused) RowActions::paintFocus(p, t.rect.adjusted(-2, -2, 2, 2), 10);
        }
        break;
      }
      [[fallthrough]];
    case Content::Text: {
      const bool frameless = isFrameless(*m);
      // On no frame of its own the text takes the page's colour, so an own message stays
      // readable on the light page.
      const QColor text = mine && !frameless ? c.onPrimary : c.text;
      if (!frameless) {
        const QColor background = mine ? c.primary : raised(c, dark);
        QPainterPath bubble;
        const qreal big = 18, tail = 4;
        // The outline runs clockwise from the top edge. arcTo() first draws a straight line to
        // where its arc begins, so the sides need no lines of their own. The lower corner on the
        // sender's side, right for own messages and left for others, gets a radius of 4 instead of
        // 18.
        bubble.moveTo(box.left() + big, box.top());
        bubble.arcTo(QRectF(box.right() - 2 * big, box.top(), 2 * big, 2 * big), 90, -90);
        const qreal br = mine ? tail : big;
        const qreal bl = mine ? big : tail;
        bubble.arcTo(QRectF(box.right() - 2 * br, box.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
        bubble.arcTo(QRectF(box.left(), box.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        bubble.arcTo(QRectF(box.left(), box.top(), 2 * big, 2 * big), 180, -90);
        bubble.closeSubpath();
        p->fillPath(bubble, background);
      }
      const Qt::Alignment side = mine ? Qt::AlignRight : Qt::AlignLeft;
      if (l.name.isValid()) {
        p->setPen(c.primary);
        p->setFont(f.bold);
        p->drawText(l.name, side | Qt::AlignTop,
                    QFontMetrics(f.bold).elidedText(m->senderName, Qt::ElideRight, l.name.width()));
      }
      if (l.quote.isValid()) {
        QPainterPath quote;
        quote.addRoundedRect(l.quote, 8, 8);
        p->fillPath(quote, AppColors::withAlpha(text, 0.10));
        p->save();
        // Clipping to the rounded shape lets the 3 px strip at the left follow the quote's
        // corners.
        p->setClipPath(quote);
        p->fillRect(QRect(l.quote.left(), l.quote.top(), 3, l.quote.height()), mine ? c.onPrimary : c.primary);
        p->restore();
        const QRect inner = l.quote.adjusted(10, 4, -6, -4);
        p->setPen(text);
        p->setFont(f.bold);
        p->drawText(inner, Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(f.bold).elidedText(m->replyToSenderName, Qt::ElideRight, inner.width()));
        p->setFont(f.small);
        p->setPen(AppColors::withAlpha(text, 0.75));
        const QFontMetrics sm(f.small);
        const QRect preview = inner.adjusted(0, QFontMetrics(f.bold).height(), 0, 0);
        // At most two lines, the second cut with an ellipsis.
        QString shown = m->replyToText;
        // elidedText() works on a single line, so it is given the width of two lines less four
        // average characters, slack for the space wrapping loses at the end of the first. With a
        // preview 200 px wide and characters of 6 px that is 400 - 24 = 376.
        if (textHeight(f.small, preview.width(), shown) > sm.lineSpacing() * 2)
          shown = sm.elidedText(shown, Qt::ElideRight, preview.width() * 2 - sm.averageCharWidth() * 4);
        p->drawText(preview, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
      }
      p->setPen(text);
      p->setFont(f.body);
      p->drawText(l.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.body);
      p->setFont(f.small);
      p->setPen(AppColors::withAlpha(text, 0.6));
      p->drawText(l.time, Qt::AlignRight | Qt::AlignVCenter, time);
      break;
    }
  }

  if (l.picker.isValid()) {
    paintShadow(p, l.picker, kPickerHeight / 2.0, QColor(Qt::black));
    fillRounded(p, l.picker, kPickerHeight / 2.0, c.surface);
    p->setPen(QPen(c.outline, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(l.picker).adjusted(0.5, 0.5, -0.5, -0.5), kPickerHeight / 2.0, kPickerHeight / 2.0);
    p->setFont(f.emoji);
    p->setPen(c.text);
    // The cells are drawn from the click targets themselves, so what is seen and what is pressed
    // cannot drift apart.
    for (const Target& t : l.targets) {
      if (t.kind == Target::Kind::PickerEmoji) p->drawText(t.rect, Qt::AlignCenter, t.value);
      if (t.kind == Target::Kind::PickerReply)
        AppIcons::material(QStringLiteral("reply")).paint(p, QRectF(t.rect).adjusted(7, 7, -7, -7), c.mutedText);
    }
  }

  p->setFont(f.small);
  for (const auto& [emoji, rect] : l.chips) {
    const QStringList users = m->reactedBy(emoji);
    // Before a user id is set no chip is marked as the user's own.
    const bool own = !m_userId.isEmpty() && users.contains(m_userId);
    QPainterPath chip;
    chip.addRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    p->fillPath(chip, own ? AppColors::withAlpha(c.primary, 0.15) : raised(c, dark));
    if (own) {
      p->setPen(QPen(c.primary, 1));
      p->drawPath(chip);
    }
    p->setPen(c.text);
    p->drawText(rect, Qt::AlignCenter, emoji + u' ' + QString::number(users.size()));
  }
  if (l.notSent.isValid()) {
    p->setPen(c.error);
    p->setFont(sized(option.font, 11, QFont::DemiBold));
    p->drawText(l.notSent, (mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                QStringLiteral("Not sent · Tap to send again"));
  }
  // The view goes on to other rows with the same painter, so this row's opacity and shift must not
  // stay on it.
  p->restore();
}

bool MessageBubbleDelegate::eventFilter(QObject* watched, QEvent* event) {
  // Only mouse events are read, and the view is looked at only for them: the viewport
  // sends events while it is destroyed with the view, when the view's own part is gone.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  if (!m_view || watched != m_view->viewport()) return false;
  switch (type) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The press is passed on, so the view still handles it as usual.
      if (mouse->button() == Qt::LeftButton) pressed(mouse->position().toPoint());
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Moving away from the press point is a drag, not a hold. With a drag distance of 10, a move
      // of 6 across and 5 down counts as 11 and stops the timer.
      if (m_longPress.isActive() &&
          (mouse->position().toPoint() - m_pressAt).manhattanLength() > QApplication::startDragDistance())
        m_longPress.stop();
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      released(mouse->position().toPoint());
      // A left release ends here; the view's own handling of it does not run.
      return true;
    }
    default: return false;
  }
}

// Remembers the row and point for the later events. The hold timer starts only over the bubble or
// card, so holding the picker, a chip or empty space does not toggle the picker, though a click
// there can still count.
void MessageBubbleDelegate::pressed(const QPoint& at) {
  m_longPressFired = false;
  m_pressAt = at;
  const QModelIndex index = m_view->indexAt(at);
  m_pressIndex = index;
  if (index.isValid() && contentRect(index).contains(at)) m_longPress.start();
}

void MessageBubbleDelegate::longPressed() {
  if (!m_pressIndex.isValid()) return;
  // Set before the signal goes out, so the release that follows the hold is swallowed and does not
  // also act as a click on what lies underneath.
  m_longPressFired = true;
  Q_EMIT pickerToggleRequested(m_pressIndex.data(ChatMessageModel::IdRole).toString());
}

// Turns a press and release in one row into at most one signal. The timer is stopped first, or a
// quick click could still open the picker afterwards.
void MessageBubbleDelegate::released(const QPoint& at) {
  m_longPress.stop();
  if (m_longPressFired) {
    m_longPressFired = false;
    return;
  }
  const QModelIndex index = m_view->indexAt(at);
  // Releasing over another row than the one pressed cancels the click. Within the same row the
  // release point decides which target is meant.
  if (!index.isValid() || index != QModelIndex(m_pressIndex)) return;
  const QString id = index.data(ChatMessageModel::IdRole).toString();
  for (const Target& t : targets(index)) {
    if (!t.rect.contains(at)) continue;
    switch (t.kind) {
      // The last argument tells a tap on an existing chip (false) from a choice in the picker
      // (true).
      case Target::Kind::Chip: Q_EMIT reactionChosen(id, t.value, false); return;
      case Target::Kind::PickerEmoji: Q_EMIT reactionChosen(id, t.value, true); return;
      case Target::Kind::PickerReply: Q_EMIT replyRequested(id); return;
      case Target::Kind::PollOption: Q_EMIT voteRequested(id, t.value); return;
      case Target::Kind::Image: Q_EMIT imageOpened(id); return;
      case Target::Kind::VoiceButton: Q_EMIT voiceToggleRequested(id); return;
      case Target::Kind::Resend: Q_EMIT resendRequested(id); return;
      case Target::Kind::Decision: Q_EMIT decisionRequested(id, t.value); return;
    }
  }
}

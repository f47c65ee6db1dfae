#include "features/chat/presentation/widgets/message_bubble_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "data/models/chat_message.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_text.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int kSide = 12;  // the list's inner margin
constexpr int kAvatar = 28;
constexpr int kAvatarGap = 8;
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kSeparator = 36;
constexpr int kChipHeight = 24;
constexpr int kRowGap = 6;

QFont sized(QFont f, int pixels, QFont::Weight weight = QFont::Normal) {
  f.setPixelSize(pixels);
  f.setWeight(weight);
  return f;
}

const ChatMessage* messageOf(const QModelIndex& index) {
  return static_cast<const ChatMessage*>(index.data(ChatMessageModel::MessageRole).value<const void*>());
}

QString durationText(qint64 seconds) {
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isSpecial(const ChatMessage& m) {
  return m.isLoanRequest || m.isMemberWithdrawalRequest || m.isMemberAccountTransactionCard || m.isAiAnalysis ||
         m.isAiReport || m.isGuarantorInvitation || m.isGuarantorNotification || m.isExtensionRequest ||
         m.isReviewRequest || m.isLoanApprovalRequest;
}

int windowWidth(const QStyleOptionViewItem& option) {
  const QWidget* w = option.widget ? option.widget->window() : nullptr;
  return w ? w->width() : option.rect.width();
}

}  // namespace

struct MessageBubbleDelegate::Layout {
  QString separator;
  QRect separatorRect;
  QRect avatar;
  QRect bubble;
  QRect name;
  QRect quote;
  QRect text;
  QRect time;
  QRect notSent;
  QList<QPair<QString, QRect>> chips;  // emoji -> chip
  QString body;
  int height = 0;
};

MessageBubbleDelegate::MessageBubbleDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString MessageBubbleDelegate::contentText(const ChatMessage& m) {
  if (m.isMoneyShared) return QStringLiteral("💸 KES ") + m.money;
  if (m.isImageShared) return m.caption.isEmpty() ? QStringLiteral("📷 Photo") : QStringLiteral("📷 ") + m.caption;
  if (m.isPoll && m.pollModel) {
    QString text = QStringLiteral("📊 ") + m.pollModel->question;
    for (const PollOption& o : m.pollModel->options) text += QStringLiteral("\n• %1 (%2)").arg(o.text).arg(o.votes);
    return text;
  }
  if (m.isVoiceNote) return QStringLiteral("🎤 Voice note ") + durationText(m.voiceNoteDuration);
  if (isSpecial(m) && m.message.isEmpty())
    return m.isAiAnalysis ? m.aiAnalysisText : QStringLiteral("View in the mobile app for full details.");
  return m.message;
}

MessageBubbleDelegate::Layout MessageBubbleDelegate::layOut(const QStyleOptionViewItem& option,
                                                            const QModelIndex& index) const {
  Layout l;
  const ChatMessage* m = messageOf(index);
  if (!m) return l;
  const bool mine = index.data(ChatMessageModel::MineRole).toBool();
  const bool nameShown = index.data(ChatMessageModel::SenderNameShownRole).toBool();
  const QRect r = option.rect;
  int y = r.top() + kRowGap / 2;
  l.separator = index.data(ChatMessageModel::DaySeparatorRole).toString();
  if (!l.separator.isEmpty()) {
    l.separatorRect = QRect(r.left() + kSide, y, r.width() - 2 * kSide, kSeparator);
    y += kSeparator;
  }
  l.body = contentText(*m);
  const QFont body = sized(option.font, 15);
  const QFont small = sized(option.font, 11);
  const QFont bold = sized(option.font, 12, QFont::Bold);
  const int maxBubble =
      std::max(120, std::min(int(windowWidth(option) * 0.65), r.width() - 2 * kSide - kAvatar - kAvatarGap));
  const int inner = maxBubble - 2 * kPadX;
  const QFontMetrics bodyMetrics(body);
  const QRect textBounds = bodyMetrics.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap,
                                                    l.body.isEmpty() ? QStringLiteral(" ") : l.body);
  const QString time = chattext::timeText(m->dateTime());
  const QFontMetrics smallMetrics(small);
  int contentWidth = std::max(textBounds.width(), smallMetrics.horizontalAdvance(time));
  int h = kPadY;
  int nameHeight = 0, quoteHeight = 0;
  if (nameShown) {
    nameHeight = QFontMetrics(bold).height() + 2;
    contentWidth = std::max(contentWidth, std::min(inner, QFontMetrics(bold).horizontalAdvance(m->senderName)));
  }
  if (!m->replyToMessageId.isEmpty()) {
    quoteHeight = QFontMetrics(bold).height() + smallMetrics.height() * 2 + 10;
    contentWidth = std::max(contentWidth, std::min(inner, 160));
  }
  h += nameHeight + quoteHeight + textBounds.height() + 2 + smallMetrics.height() + kPadY;
  const int bubbleWidth = std::min(maxBubble, contentWidth + 2 * kPadX);
  const int left = mine ? r.right() - kSide - bubbleWidth + 1 : r.left() + kSide + kAvatar + kAvatarGap;
  l.bubble = QRect(left, y, bubbleWidth, h);
  if (!mine) l.avatar = QRect(r.left() + kSide, l.bubble.bottom() - kAvatar + 1, kAvatar, kAvatar);
  int cy = y + kPadY;
  const int cx = left + kPadX;
  const int cw = bubbleWidth - 2 * kPadX;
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
  l.time = QRect(cx, cy, cw, smallMetrics.height());
  y = l.bubble.bottom() + 1;

  if (!m->reactions.isEmpty()) {
    y += 4;
    int x = mine ? 0 : left;
    QList<QPair<QString, QRect>> chips;
    int total = 0;
    for (const Reaction& reaction : m->reactions) {
      const QString label = reaction.emoji + u' ' + QString::number(reaction.userIds.size());
      const int w = smallMetrics.horizontalAdvance(label) + 16;
      chips.append({reaction.emoji, QRect(0, y, w, kChipHeight)});
      total += w + 4;
    }
    x = mine ? r.right() - kSide - total + 5 : left;
    for (auto& [emoji, rect] : chips) {
      rect.moveLeft(x);
      x += rect.width() + 4;
    }
    l.chips = chips;
    y += kChipHeight;
  }
  if (index.data(ChatMessageModel::NotSentRole).toBool()) {
    y += 2;
    l.notSent = QRect(r.left() + kSide, y, r.width() - 2 * kSide, smallMetrics.height() + 2);
    y += l.notSent.height();
  }
  l.height = y - r.top() + kRowGap / 2;
  return l;
}

QSize MessageBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  o.rect = QRect(0, 0, option.widget ? option.widget->width() : 400, 0);
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    o.rect.setWidth(view->viewport()->width());
  return QSize(o.rect.width(), layOut(o, index).height);
}

void MessageBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatMessage* m = messageOf(index);
  if (!m) return;
  const Layout l = layOut(option, index);
  const ThemeColors& c = AppTheme::current().colors();
  const bool dark = AppTheme::current().isDark();
  const bool mine = index.data(ChatMessageModel::MineRole).toBool();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QFont small = sized(option.font, 11);
  const QFont bold = sized(option.font, 12, QFont::Bold);

  if (!l.separator.isEmpty()) {
    p->setFont(sized(option.font, 11, QFont::Medium));
    const int w = QFontMetrics(p->font()).horizontalAdvance(l.separator) + 24;
    const QRect label(l.separatorRect.center().x() - w / 2, l.separatorRect.top(), w, l.separatorRect.height());
    p->setPen(c.outline);
    const int mid = l.separatorRect.center().y();
    p->drawLine(l.separatorRect.left(), mid, label.left(), mid);
    p->drawLine(label.right(), mid, l.separatorRect.right(), mid);
    p->setPen(c.mutedText);
    p->drawText(label, Qt::AlignCenter, l.separator);
  }

  if (!mine) {
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::withAlpha(c.primary, 0.18));
    p->drawEllipse(l.avatar);
    p->setPen(c.primary);
    p->setFont(sized(option.font, 12, QFont::Bold));
    p->drawText(l.avatar, Qt::AlignCenter, chattext::initial(m->senderName, QStringLiteral("?")));
  }

  const QColor background = mine ? c.primary : (dark ? c.fieldHover : c.field);
  const QColor text = mine ? c.onPrimary : c.text;
  QPainterPath bubble;
  const qreal big = 18, tail = 4;
  const QRectF b = l.bubble;
  bubble.moveTo(b.left() + big, b.top());
  bubble.arcTo(QRectF(b.right() - 2 * big, b.top(), 2 * big, 2 * big), 90, -90);
  const qreal br = mine ? tail : big;
  const qreal bl = mine ? big : tail;
  bubble.arcTo(QRectF(b.right() - 2 * br, b.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  bubble.arcTo(QRectF(b.left(), b.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  bubble.arcTo(QRectF(b.left(), b.top(), 2 * big, 2 * big), 180, -90);
  bubble.closeSubpath();
  p->setPen(Qt::NoPen);
  p->setBrush(background);
  p->drawPath(bubble);

  if (l.name.isValid()) {
    p->setPen(c.primary);
    p->setFont(bold);
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignTop,
                QFontMetrics(bold).elidedText(m->senderName, Qt::ElideRight, l.name.width()));
  }
  if (l.quote.isValid()) {
    QPainterPath quote;
    quote.addRoundedRect(l.quote, 8, 8);
    p->fillPath(quote, AppColors::withAlpha(text, 0.10));
    p->fillRect(QRect(l.quote.left(), l.quote.top(), 3, l.quote.height()), mine ? c.onPrimary : c.primary);
    const QRect inner = l.quote.adjusted(10, 4, -6, -4);
    p->setPen(text);
    p->setFont(bold);
    p->drawText(inner, Qt::AlignLeft | Qt::AlignTop, m->replyToSenderName);
    p->setFont(small);
    p->setPen(AppColors::withAlpha(text, 0.75));
    const QRect preview = inner.adjusted(0, QFontMetrics(bold).height(), 0, 0);
    p->drawText(preview, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                QFontMetrics(small).elidedText(m->replyToText, Qt::ElideRight, preview.width() * 2 - 8));
  }
  p->setPen(text);
  p->setFont(sized(option.font, 15));
  p->drawText(l.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.body);
  p->setFont(small);
  p->setPen(AppColors::withAlpha(text, 0.6));
  p->drawText(l.time, Qt::AlignRight | Qt::AlignVCenter, chattext::timeText(m->dateTime()));

  for (const auto& [emoji, rect] : l.chips) {
    const QStringList users = m->reactedBy(emoji);
    const bool own = option.widget && users.contains(option.widget->property("currentUserId").toString());
    QPainterPath chip;
    chip.addRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    p->fillPath(chip, own ? AppColors::withAlpha(c.primary, 0.15) : (dark ? c.fieldHover : c.field));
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
  p->restore();
}

bool MessageBubbleDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
  const ChatMessage* m = messageOf(index);
  if (!m) return false;
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  const Layout l = layOut(option, index);
  for (const auto& [emoji, rect] : l.chips) {
    if (rect.contains(at)) {
      Q_EMIT reactionToggled(m->id, emoji);
      return true;
    }
  }
  if (index.data(ChatMessageModel::NotSentRole).toBool() && (l.bubble.contains(at) || l.notSent.contains(at))) {
    Q_EMIT resendRequested(m->id);
    return true;
  }
  return false;
}

/*
 * Builds, measures and paints the card of a message that has a special flag set. The first
 * matching flag gives the kind and title, the flags and fields give the body text, and the user's
 * role and the decision's progress give the buttons or the bar. One layout routine turns these
 * into rectangles for sizing, painting and hit-testing, so the three agree as long as the caller
 * passes the same width and font. No layout is kept between calls.
 */
#include "features/chat/presentation/widgets/system_message_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/money.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kPadding = 12;
constexpr int kRadius = 12;
constexpr int kTitlePixels = 16;
constexpr int kBodyPixels = 14;
constexpr qreal kBodyLineHeight = 1.4;
constexpr int kTimePixels = 11;
constexpr int kButtonHeight = 36;
constexpr int kButtonGap = 8;
constexpr int kBarHeight = 4;

const QString kFallbackText = QStringLiteral("View in the mobile app for full details.");

// The flag is a pointer to member, so one row ties a ChatMessage bool to its kind and title, and
// the two lookups cannot disagree about which flag wins.
struct KindRow {
  SpecialCardKind kind;
  bool ChatMessage::*flag;
  const char* title;
};

// In the order the title is chosen.
const std::array<KindRow, 10> kKinds{{
    {SpecialCardKind::loanRequest, &ChatMessage::isLoanRequest, "💸 New Loan Request"},
    {SpecialCardKind::loanApprovalRequest, &ChatMessage::isLoanApprovalRequest, "📋 Loan Approval Request"},
    {SpecialCardKind::withdrawalRequest, &ChatMessage::isMemberWithdrawalRequest, "🏦 Withdrawal Request"},
    {SpecialCardKind::accountTransaction, &ChatMessage::isMemberAccountTransactionCard, "💳 Account Transaction"},
    {SpecialCardKind::aiReport, &ChatMessage::isAiReport, "🤖 AI Business Report"},
    {SpecialCardKind::aiAnalysis, &ChatMessage::isAiAnalysis, "✨ AI Analysis"},
    {SpecialCardKind::guarantorInvitation, &ChatMessage::isGuarantorInvitation, "🤝 Guarantor Invitation"},
    // The shield is U+1F6E1 alone, without a presentation selector.
    {SpecialCardKind::guarantorNotification, &ChatMessage::isGuarantorNotification,
     "\U0001F6E1 Guarantor Notification"},
    {SpecialCardKind::extensionRequest, &ChatMessage::isExtensionRequest, "⏳ Extension Request"},
    {SpecialCardKind::reviewRequest, &ChatMessage::isReviewRequest, "⭐ Review Request"},
}};

QString textOr(const QString& text) { return text.isEmpty() ? kFallbackText : text; }

// A number in fixed-point notation, rounded half away from zero; decimal halves that a
// double stores a hair low still round up, as money does.
QString fixed(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  // The nudge is a few units in the last place, with the value's own sign. With 2 decimals, 1.005
  // scales to 100.49999999999999, is nudged just past 100.5, rounds to 101 and shows as 1.01.
  const double nudged = scaled + std::copysign(std::abs(scaled) * 8 * std::numeric_limits<double>::epsilon(), scaled);
  double rounded = std::round(nudged) / scale;
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  // No thousands separators are added: 50000 with 0 decimals shows as 50000.
  return QString::number(rounded, 'f', decimals);
}

// A figure of the loan details: a number, or text that reads as one; a missing key is 0.
// Anything else shows as a dash rather than as a made-up 0.
QString figure(const Json& details, const char* key, int decimals) {
  const auto it = details.find(key);
  // A null counts as missing, so an absent interestRate, asked for with one decimal, shows as 0.0.
  if (it == details.end() || it->is_null()) return fixed(0, decimals);
  if (it->is_number()) return fixed(it->get<double>(), decimals);
  if (it->is_string()) {
    // Text that does not parse falls through to the dash, as do booleans, arrays and objects.
    if (const auto n = money::parse(QString::fromStdString(it->get<std::string>()), true)) return fixed(*n, decimals);
  }
  return QStringLiteral("—");
}

// A detail as text: a text as it stands, another value as its JSON, missing or null: `fallback`.
QString detailText(const Json& details, const char* key, const QString& fallback) {
  const auto it = details.find(key);
  // Only a missing or null value takes the fallback; an empty text is returned empty.
  if (it == details.end() || it->is_null()) return fallback;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// An amount of 50000 and an interestRate of 12.5 give "Amount: KES 50000" and "Interest: 12.5%".
// Period and purpose lose their whole line when empty, while a missing status reads PENDING. Each
// line before the status brings its own line break, so the text ends without one.
QString loanRequestBody(const ChatMessage& m, const Json& details) {
  const QString name = detailText(details, "senderName", m.senderName);
  const QString period = detailText(details, "repaymentPeriod", QString());
  const QString purpose = detailText(details, "purpose", QString());
  const QString status = detailText(details, "status", QStringLiteral("pending"));
  QString text = name + QStringLiteral(" has requested a loan:\nAmount: KES ") + figure(details, "amount", 0) +
                 QStringLiteral("\nInterest: ") + figure(details, "interestRate", 1) +
                 QStringLiteral("%\nRepayment: KES ") + figure(details, "totalRepayment", 0) + u'\n';
  if (!period.isEmpty()) text += QStringLiteral("Period: ") + period + u'\n';
  if (!purpose.isEmpty()) text += QStringLiteral("Purpose: ") + purpose + u'\n';
  return text + QStringLiteral("Status: ") + status.toUpper();
}

QString withdrawalBody(const ChatMessage& m) {
  const QString name = m.memberWithdrawalMemberName.isEmpty() ? m.senderName : m.memberWithdrawalMemberName;
  // The optional lines below start with their line break instead of ending with it, so leaving
  // them out adds no blank line at the bottom of the card. The amount keeps two decimals: 1500
  // shows as 1500.00.
  QString text = name + QStringLiteral(" requested a withdrawal of KES ") + fixed(m.memberWithdrawalAmount, 2);
  if (!m.memberWithdrawalReason.isEmpty()) text += QStringLiteral("\nReason: ") + m.memberWithdrawalReason;
  if (!m.memberWithdrawalStatus.isEmpty()) text += QStringLiteral("\nStatus: ") + m.memberWithdrawalStatus.toUpper();
  return text;
}

// Paragraphs laid out in lines at a line height of 1.4 times the font's size, line breaks kept.
class Paragraphs {
 public:
  // The font must be sized in pixels, because pixelSize() is -1 for a font sized in points. A 14
  // pixel body at 1.4 steps 19.6 per line, so three lines take 58.8 and the height is rounded up
  // to 59.
  Paragraphs(const QString& text, const QFont& font, int width, qreal lineHeight) {
    const qreal step = font.pixelSize() * lineHeight;
    const QFontMetricsF metrics(font);
    // The glyphs sit in the middle of their taller line.
    const qreal lead = (step - metrics.height()) / 2;
    qreal y = 0;
    // QTextLayout does not break at a newline character itself, so each paragraph gets its own
    // layout. An empty paragraph still yields one line, which keeps blank lines at full height.
    for (const QString& paragraph : text.split(u'\n')) {
      auto layout = std::make_unique<QTextLayout>(paragraph, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout->setTextOption(option);
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width has to be set before the next createLine(), since it decides where this line
        // ends and the next one starts.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + lead));
        y += step;
      }
      layout->endLayout();
      m_layouts.push_back(std::move(layout));
    }
    m_height = int(std::ceil(y));
  }

  [[nodiscard]] int height() const { return m_height; }
  // Line positions are relative to the block's top left corner, so `at` places the whole text. The
  // colour is the painter's current pen, which the caller sets first.
  void draw(QPainter* p, const QPoint& at) const {
    for (const auto& layout : m_layouts) layout->draw(p, at);
  }

 private:
  // QTextLayout cannot be copied, so the vector holds pointers.
  std::vector<std::unique_ptr<QTextLayout>> m_layouts;
  int m_height = 0;
};

}  // namespace

// Rectangles and points share the coordinates of the card passed in; height is a plain length.
// Parts that are not shown keep a default, invalid QRect or an empty list, and painting relies on
// that to skip them.
struct SpecialMessageCard::Layout {
  QRect card;
  QFont titleFont;
  QFont bodyFont;
  QFont statusFont;
  QFont buttonFont;
  QFont timeFont;
  std::unique_ptr<Paragraphs> title;
  QPoint titleAt;
  int dividerY = 0;
  std::unique_ptr<Paragraphs> body;
  QPoint bodyAt;
  QRect status;
  QList<QPair<DecisionButton, QRect>> buttons;
  QRect progress;
  QRect time;
  int height = 0;
};

SpecialMessageCard::SpecialMessageCard(ChatMessage message, QString timeText, BusinessGroup group,
                                       QString currentUserId, DecisionProgress progress)
    : m_message(std::move(message)), m_timeText(std::move(timeText)), m_group(std::move(group)),
      m_currentUserId(std::move(currentUserId)), m_progress(progress) {}

bool SpecialMessageCard::handles(const ChatMessage& message) { return kindOf(message).has_value(); }

// The table's order decides when several flags are set: a message flagged as both a loan request
// and an AI report is a loan request.
std::optional<SpecialCardKind> SpecialMessageCard::kindOf(const ChatMessage& message) {
  for (const KindRow& row : kKinds)
    if (message.*row.flag) return row.kind;
  return std::nullopt;
}

QString SpecialMessageCard::title(const ChatMessage& message) {
  for (const KindRow& row : kKinds)
    if (message.*row.flag) return QString::fromUtf8(row.title);
  return QStringLiteral("💬 Message");
}

// A branch is taken only when its data is there, otherwise the message falls through towards its
// own text and finally the fallback sentence. A loan request without a model object, for instance,
// ends up showing its message. Kinds without a branch, such as the AI report, go straight there.
QString SpecialMessageCard::body(const ChatMessage& m) {
  if (m.isLoanRequest && m.loanRequestModel && m.loanRequestModel->is_object())
    return loanRequestBody(m, *m.loanRequestModel);
  if (m.isMemberWithdrawalRequest) return withdrawalBody(m);
  if (m.isMemberAccountTransactionCard)
    return m.memberAccountMemberName + u'\n' + m.memberAccountTransactionType.toUpper() + QStringLiteral(": KES ") +
           fixed(m.memberAccountTransactionAmount, 2);
  if (m.isAiAnalysis && !m.aiAnalysisText.isEmpty()) return m.aiAnalysisText;
  if (m.isGuarantorInvitation && m.message.isEmpty())
    return m.senderName + QStringLiteral(" invited ") + m.requestedGuarantorName +
           QStringLiteral(" to be a loan guarantor.");
  if (m.isGuarantorNotification && m.message.isEmpty())
    return QStringLiteral("You were selected as a guarantor for a loan.");
  return textOr(m.message);
}

QList<DecisionButton> SpecialMessageCard::decisionButtons(const ChatMessage& m, const BusinessGroup& group,
                                                          const QString& currentUserId, DecisionProgress progress) {
  // A decision under way or already recorded removes the buttons, so it cannot be asked for again
  // from this card.
  if (progress != DecisionProgress::None || !m.actionStatus.isEmpty()) return {};
  // Nobody signed in is nobody's admin or guarantor, even where an id is missing.
  if (currentUserId.isEmpty()) return {};
  if (m.isLoanApprovalRequest) {
    // An approval request is settled here either way: a user who is not an admin gets no buttons,
    // even if the guarantor flag is set as well.
    if (!group.isAdmin(currentUserId)) return {};
    return {{QStringLiteral("Reject"), QStringLiteral("reject"), false},
            {QStringLiteral("Approve"), QStringLiteral("approve"), true}};
  }
  if (m.isGuarantorInvitation && m.requestedGuarantorId == currentUserId)
    return {{QStringLiteral("Decline"), QStringLiteral("decline"), false},
            {QStringLiteral("Accept"), QStringLiteral("accept"), true}};
  return {};
}

// Turns "approve" into "Approve request?"; only the first letter changes.
QString SpecialMessageCard::confirmationTitle(const QString& action) {
  return action.left(1).toUpper() + action.mid(1) + QStringLiteral(" request?");
}

QList<DecisionButton> SpecialMessageCard::buttons() const {
  return decisionButtons(m_message, m_group, m_currentUserId, m_progress);
}

// A recorded status wins over progress, so the bar and the status line are never shown together.
// Buttons need a progress of None, so they never share the row with the bar either.
bool SpecialMessageCard::showsProgress() const {
  return m_progress != DecisionProgress::None && m_message.actionStatus.isEmpty();
}

int SpecialMessageCard::widthFor(int available) {
  // Below kMinWidth the clamp would return kMinWidth and overflow the row; the outer min brings it
  // back to what is available.
  return std::min(std::clamp(available, kMinWidth, kMaxWidth), available);
}

// Walks y down the card from top to bottom. Only the card's position and width are read, never its
// height, which is what lets the card be measured with a height of 0. One title line (20), two
// body lines (39.2, rounded up to 40) and a time line of 14 give 12 + 20 + 8 + 9 + 40 + 6 + 14 +
// 12 = 121.
SpecialMessageCard::Layout SpecialMessageCard::layOut(const QRect& card, const QFont& base) const {
  Layout l;
  l.card = card;
  l.titleFont = AppFonts::sized(base, kTitlePixels, QFont::Bold);
  l.bodyFont = AppFonts::sized(base, kBodyPixels, QFont::Normal);
  l.statusFont = AppFonts::sized(base, kBodyPixels, QFont::Bold);
  l.buttonFont = AppFonts::sized(base, kBodyPixels, QFont::DemiBold);
  l.timeFont = AppFonts::sized(base, kTimePixels, QFont::Normal);
  // Keeps the text width positive on a card narrower than its two paddings of 12.
  const int inner = std::max(1, card.width() - 2 * kPadding);
  const int x = card.left() + kPadding;
  int y = card.top() + kPadding;

  l.title = std::make_unique<Paragraphs>(title(m_message), l.titleFont, inner, 1.25);
  l.titleAt = QPoint(x, y);
  y += l.title->height() + 8;
  l.dividerY = y;
  y += 1 + 8;
  l.body = std::make_unique<Paragraphs>(body(m_message), l.bodyFont, inner, kBodyLineHeight);
  l.bodyAt = QPoint(x, y);
  y += l.body->height();

  if (!m_message.actionStatus.isEmpty()) {
    y += 8;
    const int h = QFontMetrics(l.statusFont).height();
    l.status = QRect(x, y, inner, h);
    y += h;
  }
  const QList<DecisionButton> row = buttons();
  // Buttons and bar take the same 36 pixels, so the card keeps its height when one replaces the
  // other. The bar, 4 high, sits 16 below the row's top.
  if (!row.isEmpty() || showsProgress()) {
    y += 10;
    if (showsProgress()) {
      l.progress = QRect(x, y + (kButtonHeight - kBarHeight) / 2, inner, kBarHeight);
    } else {
      const QFontMetrics metrics(l.buttonFont);
      int right = x + inner;
      // Places the buttons from the right edge inwards, and prepend restores their reading order.
      // With the edge at 288 and label widths of 56 and 42, the filled button is 96 wide and
      // starts at 192; the plain one is 66 wide, ends at 184 and starts at 118.
      for (auto it = row.crbegin(); it != row.crend(); ++it) {
        const int w = metrics.horizontalAdvance(it->label) + (it->filled ? 40 : 24);
        l.buttons.prepend({*it, QRect(right - w, y, w, kButtonHeight)});
        right -= w + kButtonGap;
      }
    }
    y += kButtonHeight;
  }
  y += 6;
  const int timeHeight = QFontMetrics(l.timeFont).height();
  l.time = QRect(x, y, inner, timeHeight);
  y += timeHeight + kPadding;
  l.height = y - card.top();
  return l;
}

QSize SpecialMessageCard::sizeFor(int available, const QFont& base) const {
  const int width = widthFor(available);
  return {width, layOut(QRect(0, 0, width, 0), base).height};
}

// The card should be as wide as the measured size, or the text wraps differently and no longer
// fits the height. The hover point is compared with the button rectangles directly, so it must be
// in the card's coordinates.
void SpecialMessageCard::paint(QPainter* p, const QRect& card, const QFont& base, const Paint& state) const {
  const Layout l = layOut(card, base);
  const ThemeColors& c = AppTheme::current().colors();
  const bool dark = AppTheme::current().isDark();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  // The half pixel inset centres the 1 pixel border on whole pixels and keeps it inside the card.
  const QRectF frame = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
  p->setPen(Qt::NoPen);
  p->setBrush(AppColors::keyShadow(dark));
  // Drawn before the surface, which covers all but the rim; shifted by 1.5, the shadow reaches 1
  // pixel below the card.
  p->drawRoundedRect(frame.translated(0, 1.5), kRadius, kRadius);
  p->setBrush(c.surface);
  p->setPen(QPen(AppColors::withAlpha(c.primary, 0.3), 1));
  p->drawRoundedRect(frame, kRadius, kRadius);

  p->setPen(c.text);
  l.title->draw(p, l.titleAt);
  p->setPen(QPen(c.outline, 1));
  p->drawLine(QPointF(card.left() + kPadding, l.dividerY + 0.5), QPointF(card.right() - kPadding, l.dividerY + 0.5));
  p->setPen(c.text);
  l.body->draw(p, l.bodyAt);

  if (l.status.isValid()) {
    p->setFont(l.statusFont);
    p->setPen(c.primary);
    // The layout reserves a single line for the status, so a long one is cut with an ellipsis
    // instead of wrapping.
    p->drawText(
        l.status, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(l.statusFont).elidedText(m_message.actionStatus.toUpper(), Qt::ElideRight, l.status.width()));
  }

  p->setFont(l.buttonFont);
  for (const auto& [button, rect] : l.buttons) {
    const bool hovered = state.hover && rect.contains(*state.hover);
    const QRectF shape = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // Reset for each button, because the pen left by the previous label would outline the next
    // shape.
    p->setPen(Qt::NoPen);
    if (button.filled) {
      p->setBrush(hovered ? AppColors::mix(c.primary, c.onPrimary, 0.12) : c.primary);
      p->drawRoundedRect(shape, rect.height() / 2.0, rect.height() / 2.0);
      p->setPen(c.onPrimary);
    } else {
      if (hovered) {
        p->setBrush(AppColors::withAlpha(c.primary, 0.08));
        p->drawRoundedRect(shape, rect.height() / 2.0, rect.height() / 2.0);
      }
      p->setPen(c.primary);
    }
    p->drawText(rect, Qt::AlignCenter, button.label);
  }

  if (l.progress.isValid()) {
    const QRectF track(l.progress);
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::withAlpha(c.primary, 0.2));
    p->drawRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
    // A segment of a third of the track sweeps across it, entering at the left.
    const qreal segment = track.width() / 3;
    // With a track of 276 the segment is 92 wide: phase 0 puts it just outside the left end, 0.5
    // in the middle from 92 to 184, and 1 just outside the right end, so starting over shows no
    // jump.
    const qreal left = track.left() - segment + std::clamp(state.progressPhase, 0.0, 1.0) * (track.width() + segment);
    // The segment hangs over the track's ends for part of the sweep; clipping has to be off again
    // before the time below is drawn.
    p->setClipRect(track);
    p->setBrush(c.primary);
    p->drawRoundedRect(QRectF(left, track.top(), segment, track.height()), kBarHeight / 2.0, kBarHeight / 2.0);
    p->setClipping(false);
  }

  p->setFont(l.timeFont);
  p->setPen(AppColors::withAlpha(c.text, 0.5));
  p->drawText(l.time, Qt::AlignRight | Qt::AlignVCenter, m_timeText);
  p->restore();
}

QList<QPair<DecisionButton, QRect>> SpecialMessageCard::buttonAreas(const QRect& card, const QFont& base) const {
  // Spares the text layout for cards without buttons.
  if (buttons().isEmpty()) return {};
  return layOut(card, base).buttons;
}

std::optional<QString> SpecialMessageCard::actionAt(const QRect& card, const QFont& base, const QPoint& point) const {
  // Needs the card's full painted rectangle, height included: a rectangle measured with height 0
  // contains no point. A press on the card but between or beside the buttons gives no action.
  if (!card.contains(point)) return std::nullopt;
  for (const auto& [button, rect] : buttonAreas(card, base))
    if (rect.contains(point)) return button.action;
  return std::nullopt;
}

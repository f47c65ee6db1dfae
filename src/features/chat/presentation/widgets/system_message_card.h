#pragma once
// The card of a system message (loan requests and approvals, withdrawals, account
// transactions, reports and analyses, guarantor invitations and notifications, extension
// and review requests): a title, a body composed from the message's fields, the recorded
// outcome, and, for the two kinds that wait for a decision, that decision's buttons for
// the one user entitled to it. The message list paints it inside a delegate, so the card
// is a value with three functions over one layout: its size for a width, its painting,
// and which of its buttons a point hits.
//
//   const SpecialMessageCard card(message, timeText, group, userId, cards.progressOf(message.id));
//   const QSize size = card.sizeFor(available, option.font);
//   card.paint(painter, QRect(topLeft, size), option.font, {hover, cards.progressPhase()});
//   if (auto action = card.actionAt(rect, option.font, click)) cards.decide(message, *action);
//
// What the user sees is decided by pure functions (kindOf, title, body, decisionButtons)
// that tests read without painting. Who may decide is also checked by the service; the
// buttons only spare others a refusal.
#include "data/models/business_group.h"
#include "data/models/chat_message.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

// The ten kinds, in the order in which a message's title is chosen.
enum class SpecialCardKind {
  loanRequest,
  loanApprovalRequest,
  withdrawalRequest,
  accountTransaction,
  aiReport,
  aiAnalysis,
  guarantorInvitation,
  guarantorNotification,
  extensionRequest,
  reviewRequest,
};

// Where a card's decision stands on this device.
enum class DecisionProgress {
  None,            // nothing asked here
  Posting,         // sent, no answer yet
  AwaitingOutcome  // the service took it; a fetch has not yet brought the outcome
};

// One button of a decision row: the label, the action it posts, and whether it is the
// filled one (the other is a plain text button).
struct DecisionButton {
  QString label;
  QString action;
  bool filled = false;

  bool operator==(const DecisionButton&) const = default;
};

class SpecialMessageCard {
 public:
  static constexpr int kMinWidth = 220;
  static constexpr int kMaxWidth = 340;

  // What a paint needs beyond the card: the pointer (to shade the button under it) and
  // where the running progress bar stands, from 0 to 1.
  struct Paint {
    std::optional<QPoint> hover;
    qreal progressPhase = 0.4;  // where a bar that does not move stands
  };

  SpecialMessageCard(ChatMessage message, QString timeText, BusinessGroup group, QString currentUserId,
                     DecisionProgress progress = DecisionProgress::None);

  // Whether the message carries any of the ten flags (the bubble then shows this card).
  [[nodiscard]] static bool handles(const ChatMessage& message);
  // The kind of the first flag set, in SpecialCardKind's order; none without a flag.
  [[nodiscard]] static std::optional<SpecialCardKind> kindOf(const ChatMessage& message);
  // "💸 New Loan Request", ..., or "💬 Message" for a message without a flag.
  [[nodiscard]] static QString title(const ChatMessage& message);
  // The body: the loan request, the withdrawal or the transaction composed from their
  // fields, the analysis, a sentence for an empty guarantor card, else the message text
  // (or "View in the mobile app for full details." when that is empty).
  [[nodiscard]] static QString body(const ChatMessage& message);
  // The decision row a user sees: "Reject" and "Approve" for the group's admin on an
  // undecided loan approval request, "Decline" and "Accept" for the requested guarantor
  // on an undecided invitation; nothing for anyone else, nothing once an outcome is
  // recorded, and nothing while a decision posted here is on its way or taken.
  [[nodiscard]] static QList<DecisionButton> decisionButtons(const ChatMessage& message, const BusinessGroup& group,
                                                             const QString& currentUserId, DecisionProgress progress);
  // The confirmation's title for an action: "Approve request?", "Reject request?", ...
  [[nodiscard]] static QString confirmationTitle(const QString& action);

  [[nodiscard]] const ChatMessage& message() const { return m_message; }
  [[nodiscard]] QList<DecisionButton> buttons() const;
  // The progress bar stands where the buttons would, from the post until the outcome.
  [[nodiscard]] bool showsProgress() const;

  // The card's width for the width available to it: within kMinWidth and kMaxWidth,
  // and never wider than what is available.
  [[nodiscard]] static int widthFor(int available);
  [[nodiscard]] QSize sizeFor(int available, const QFont& base) const;
  // Paints the card filling `card` (a rectangle of sizeFor's size).
  void paint(QPainter* painter, const QRect& card, const QFont& base, const Paint& state) const;
  // The buttons' rectangles in the card painted at `card`, in the row's order.
  [[nodiscard]] QList<QPair<DecisionButton, QRect>> buttonAreas(const QRect& card, const QFont& base) const;
  // The action of the button at `point` in the card painted at `card`; none elsewhere.
  [[nodiscard]] std::optional<QString> actionAt(const QRect& card, const QFont& base, const QPoint& point) const;

 private:
  struct Layout;
  [[nodiscard]] Layout layOut(const QRect& card, const QFont& base) const;

  ChatMessage m_message;
  QString m_timeText;
  BusinessGroup m_group;
  QString m_currentUserId;
  DecisionProgress m_progress;
};

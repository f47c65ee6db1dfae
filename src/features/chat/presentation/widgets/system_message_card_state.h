#pragma once
// Where the decisions on one conversation's cards stand, kept by message id so that it
// outlives every rebuild of the message list, and the decision itself: confirm, post,
// and fetch the conversation again so that the outcome the service records comes back
// on the card.
//
//   auto* cards = new SpecialMessageCardState(container, group, userId, messageList);
//   const SpecialMessageCard card = cards->card(message, timeText);   // in the delegate
//   cards->requestDecision(message, QStringLiteral("approve"));       // a button's click
//   connect(cards, &SpecialMessageCardState::changed, viewport, qOverload<>(&QWidget::update));
//
// A decision is posted once: from the post until a fetch brings the message's recorded
// outcome the card shows a progress bar instead of its buttons, also after the service
// took it (a later fetch may be skipped while another runs, and the service refuses a
// second decision anyway). A refusal shows "Action failed: " and the answer's body, a
// failure on the way shows why; both give the buttons back. An answer that comes when
// the card or its list is gone changes nothing.
#include "core/state/provider.h"
#include "data/models/business_group.h"
#include "data/models/chat_message.h"
#include "features/chat/presentation/widgets/system_message_card.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QVariantAnimation;
class QWidget;

class SpecialMessageCardState : public QObject {
  Q_OBJECT
 public:
  // `host` is the widget the cards are painted in (the message list): the dialog and the
  // snack bars open over its window, and the state ends with it.
  SpecialMessageCardState(state::ProviderContainer& container, BusinessGroup group, QString currentUserId,
                          QWidget* host);
  ~SpecialMessageCardState() override;

  [[nodiscard]] const BusinessGroup& group() const { return m_group; }
  [[nodiscard]] const QString& currentUserId() const { return m_currentUserId; }
  [[nodiscard]] DecisionProgress progressOf(const QString& messageId) const;
  // The card of `message` as it stands now.
  [[nodiscard]] SpecialMessageCard card(const ChatMessage& message, const QString& timeText) const;
  // Where the progress bars' sweep stands (0 to 1); still while motion is reduced.
  [[nodiscard]] qreal progressPhase() const { return m_phase; }

  // Starts decide() and lets it run.
  void requestDecision(const ChatMessage& message, const QString& action);
  // Asks "Approve request?" (and so on); on "Confirm" posts the action and, once the
  // service took it, fetches the conversation and waits for that. Nothing while this
  // card's decision is already under way or its outcome is known. Never throws.
  [[nodiscard]] QCoro::Task<void> decide(ChatMessage message, QString action);

 Q_SIGNALS:
  // A card's progress changed, or the bars moved: repaint the cards.
  void changed();

 private:
  void conversationChanged();
  [[nodiscard]] const ChatMessage* shownMessage(const QString& messageId) const;
  void setProgress(const QString& messageId, DecisionProgress progress);
  // The sweep runs while a card shows its bar.
  void updateSweep();

  state::ProviderContainer& m_container;
  BusinessGroup m_group;
  QString m_currentUserId;
  QPointer<QWidget> m_host;
  state::ProviderSubscription m_conversation;
  QHash<QString, DecisionProgress> m_progress;
  QVariantAnimation* m_sweep;  // Owned (child).
  qreal m_phase = 0.4;
};

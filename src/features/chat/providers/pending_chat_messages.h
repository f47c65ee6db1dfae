#pragma once
// This device's own chat messages that the service has not confirmed, per conversation,
// for the whole run: what a conversation shows apart from the service's page, marked
// Sending or NotSent. The conversation's notifier goes with its last screen; these do
// not, so a message that was not sent is there again, not sent, whenever the user comes
// back, and a post still under way when the screen closed settles here.
//
// Each message keeps the Idempotency-Key of its post, the same for every try: when an
// answer was lost after the service stored the message, sending it again gets the
// stored message back and stores nothing new.
//
//   auto& pending = container.read(pendingChatMessagesProvider);
//   pending.add(groupId, PendingChatMessage{message, userId});
//   for (const PendingChatMessage& p : pending.of(groupId, userId)) ...
#include "core/state/provider.h"
#include "data/models/chat_message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Where an own message stands that the service has not confirmed.
enum class Delivery { Sending, NotSent };

struct PendingChatMessage {
  PendingChatMessage() = default;
  // A fresh key, Sending.
  PendingChatMessage(ChatMessage message, QString userId);

  ChatMessage message;  // its id is the local one ("optimistic_...")
  QString userId;       // who posted it: another user signed in on this device never sees it
  Delivery delivery = Delivery::Sending;
  QString key;  // the post's Idempotency-Key
  // What the conversation showed when it was first posted: the newest time of the
  // service's messages, and the user's own messages alike. A message of the service's
  // that is alike, newer and not one of those is this one, stored although its answer
  // was lost.
  qint64 after = 0;
  QSet<QString> alreadyThere;

  // Whether the service's `stored` is what this message says (text and what it replies
  // to, or the picture and its caption), from the same sender.
  [[nodiscard]] bool isStoredAs(const ChatMessage& stored) const;
};

class PendingChatMessages : public state::NotifierBase {
  Q_OBJECT
 public:
  void add(const QString& groupId, PendingChatMessage message);
  // Nothing for a message no longer kept.
  void setDelivery(const QString& groupId, const QString& localId, Delivery delivery);
  // The service has it (or the user let it go); `storedId` names the service's copy,
  // when known, which no other pending message may then be taken for.
  void remove(const QString& groupId, const QString& localId, const QString& storedId = {});
  [[nodiscard]] bool isConfirmedCopy(const QString& groupId, const QString& storedId) const;

  [[nodiscard]] std::optional<PendingChatMessage> find(const QString& groupId, const QString& localId) const;
  // The user's, oldest first.
  [[nodiscard]] QList<PendingChatMessage> of(const QString& groupId, const QString& userId) const;

 Q_SIGNALS:
  void conversationChanged(const QString& groupId);

 private:
  QHash<QString, QList<PendingChatMessage>> m_byGroup;
  QHash<QString, QSet<QString>> m_confirmedCopies;
};

extern const state::Provider<PendingChatMessages> pendingChatMessagesProvider;

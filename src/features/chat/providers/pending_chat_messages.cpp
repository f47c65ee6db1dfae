/*
 * Keeps the unconfirmed messages in one list per conversation, and beside them the ids of service
 * copies already matched to a sent message. A message enters through add, changes state through
 * setDelivery and leaves through remove. Each real change emits conversationChanged after the data
 * is updated, so a listener that reads back through of sees the new state. Readers get copies,
 * which stay valid when the lists change later.
 */
#include "features/chat/providers/pending_chat_messages.h"

#include <QUrl>
#include <QUuid>

#include <algorithm>

PendingChatMessage::PendingChatMessage(ChatMessage m, QString user)
    : message(std::move(m)), userId(std::move(user)), key(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// Compares content only; time and earlier look-alikes are left to the caller. For pictures just
// the last path part counts, so /a/p1.jpg and /b/p1.jpg match when the captions agree after
// trimming.
bool PendingChatMessage::isStoredAs(const ChatMessage& stored) const {
  if (stored.isOptimistic() || stored.senderID != message.senderID) return false;
  if (stored.isImageShared != message.isImageShared) return false;
  if (message.isImageShared) {
    // The service gives the picture's address from where it listens; its name is its own.
    return QUrl(stored.image).fileName() == QUrl(message.image).fileName() &&
           stored.caption.trimmed() == message.caption.trimmed();
  }
  return stored.message.trimmed() == message.message.trimmed() && stored.replyToMessageId == message.replyToMessageId;
}

void PendingChatMessages::add(const QString& groupId, PendingChatMessage message) {
  QList<PendingChatMessage>& list = m_byGroup[groupId];
  list.append(std::move(message));
  // Keeps the order that of() relies on: times 5 and 9 followed by 7 become 5, 7, 9. Equal times
  // stay in the order they were added.
  std::stable_sort(list.begin(), list.end(), [](const PendingChatMessage& a, const PendingChatMessage& b) {
    return a.message.timestamp < b.message.timestamp;
  });
  Q_EMIT conversationChanged(groupId);
}

void PendingChatMessages::setDelivery(const QString& groupId, const QString& localId, Delivery delivery) {
  for (PendingChatMessage& p : m_byGroup[groupId]) {
    if (p.message.id != localId || p.delivery == delivery) continue;
    p.delivery = delivery;
    Q_EMIT conversationChanged(groupId);
    // Leaves the loop at once, since a listener may have changed the list being walked.
    return;
  }
}

void PendingChatMessages::remove(const QString& groupId, const QString& localId, const QString& storedId) {
  // Noted before the search, so the copy is remembered even when the message is no longer kept.
  if (!storedId.isEmpty()) m_confirmedCopies[groupId].insert(storedId);
  const auto it = m_byGroup.find(groupId);
  if (it == m_byGroup.end()) return;
  if (it->removeIf([&](const PendingChatMessage& p) { return p.message.id == localId; }) == 0) return;
  if (it->isEmpty()) m_byGroup.erase(it);
  Q_EMIT conversationChanged(groupId);
}

bool PendingChatMessages::isConfirmedCopy(const QString& groupId, const QString& storedId) const {
  const auto it = m_confirmedCopies.constFind(groupId);
  return it != m_confirmedCopies.constEnd() && it->contains(storedId);
}

std::optional<PendingChatMessage> PendingChatMessages::find(const QString& groupId, const QString& localId) const {
  for (const PendingChatMessage& p : m_byGroup.value(groupId))
    if (p.message.id == localId) return p;
  return std::nullopt;
}

QList<PendingChatMessage> PendingChatMessages::of(const QString& groupId, const QString& userId) const {
  QList<PendingChatMessage> mine;
  for (const PendingChatMessage& p : m_byGroup.value(groupId))
    if (p.userId == userId) mine.append(p);
  return mine;
}

const state::Provider<PendingChatMessages> pendingChatMessagesProvider{
    "pendingChatMessages", [](state::Ref&) { return std::make_unique<PendingChatMessages>(); }};

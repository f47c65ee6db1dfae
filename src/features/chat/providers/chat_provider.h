#pragma once
// A conversation kept in step with the service, and the user's chat actions.
//
//   * `chatMessagesProvider(groupId)`: one ChatMessagesNotifier per conversation, made
//     with its first watcher and disposed with its last (which stops its polling). It
//     polls every 3 seconds in the foreground: four times for the messages newer than
//     the newest it holds, merged into the list, then once for the whole newest page,
//     which replaces it. One fetch runs at a time; a poll that comes meanwhile is
//     skipped and the next one catches up.
//   * `chatNotifierProvider`: the one ChatNotifier, for the application's lifetime,
//     which sends texts and pictures, votes and reacts, showing each at once in the
//     conversation's notifier (when one is shown) before the service answers, and posts
//     the decisions of the loan and guarantor cards.
//
// What the user sent is never lost and never shown as sent before the service has it:
// an own message stays in the list, marked Sending, through every fetch until the
// service's answer replaces it by the stored message; when the post fails it stays,
// marked NotSent, until it is sent again (ChatNotifier::resend). It is kept for the run
// in PendingChatMessages, not in the conversation's notifier, so leaving the
// conversation loses nothing and a post under way when its screen closed still
// settles. Every post carries an Idempotency-Key, the same for each try: a repeat of a
// post the service stored gets the stored message back, and a page that brings the
// stored message of a post whose answer was lost shows it in the place of the own one.
// A failed fetch never empties a shown conversation.
//
//   auto& messages = container.read(chatMessagesProvider(groupId));
//   async::start(container.read(chatNotifierProvider).sendMessage(groupId, group, text),
//                QStringLiteral("Send message"));
#include "core/state/provider.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/models/business_group.h"
#include "data/models/chat_message.h"
#include "features/chat/providers/pending_chat_messages.h"
#include "features/chat/services/chat_api.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

class ApiService;

struct ChatMessagesState {
  enum class Phase { Loading, Data, Error };
  Phase phase = Phase::Loading;
  QList<ChatMessage> messages;           // with Data: oldest first
  std::exception_ptr error;              // with Error: friendlyError gives its sentence
  QHash<QString, Delivery> unconfirmed;  // message id -> where it stands

  [[nodiscard]] bool hasData() const { return phase == Phase::Data; }
  [[nodiscard]] bool isLoading() const { return phase == Phase::Loading; }
  [[nodiscard]] bool hasError() const { return phase == Phase::Error; }
  // Nothing for a message the service has (or one that is not the user's own).
  [[nodiscard]] std::optional<Delivery> delivery(const QString& messageId) const;
};

class ChatMessagesNotifier : public state::StateNotifier<ChatMessagesState> {
  Q_OBJECT
 public:
  // An empty group id shows an empty list and never polls; any other polls at once.
  // `pending` (not owned) outlives the notifier.
  ChatMessagesNotifier(QString groupId, ApiService* api, PendingChatMessages* pending, LifecycleSource* lifecycle,
                       std::chrono::milliseconds pollInterval = std::chrono::seconds(3));
  void dispose() override;

  [[nodiscard]] const QString& groupId() const { return m_groupId; }

  // One poll: an incremental fetch, or every fifth time (and whenever nothing from the
  // service was ever shown) a full one. Tests call it in place of the timer.
  [[nodiscard]] QCoro::Task<void> pollData();
  // The full fetch: the newest page replaces the list (own unconfirmed messages stay).
  // Does nothing while another fetch runs. Completes when done; never throws.
  [[nodiscard]] QCoro::Task<void> fetchInitialPage();

  // Keeps an own message among the pending ones, marked Sending, and shows it at once.
  void addOptimistic(ChatMessage message);
  // The service stored the message `localId` stands for: `stored`, when the answer
  // carried it, replaces it, and the message is no longer kept apart. A full fetch that
  // began before this still keeps it, so it never vanishes between the two.
  void confirmSent(const QString& localId, std::optional<ChatMessage> stored);

  // The user's vote, shown at once: one per user. When the poll knows the user's
  // choice, the same option again changes nothing and another moves the vote.
  void votePollLocal(const QString& messageId, const QString& optionId, const QString& userId);
  // The shown list with a fetched page merged in: a fetched message replaces the shown
  // one of its id, new ones are added, the rest stay; sorted oldest first.
  [[nodiscard]] static QList<ChatMessage> mergeFetched(QList<ChatMessage> shown, QList<ChatMessage> fetched);

  // Adds the user to the emoji's list, or takes them off it (and the emoji with its
  // last user).
  void toggleReactionLocal(const QString& messageId, const QString& emoji, const QString& userId);

 private:
  struct Kept {
    ChatMessage message;
    // The fetch ticket current when the service confirmed it.
    quint64 confirmedAt = 0;
  };

  [[nodiscard]] QCoro::Task<void> fetchIncremental();
  void showFetchedPage(QList<ChatMessage> fetched, quint64 ticket);
  // Shows `messages` (the service's, and those confirmed meanwhile) with the pending
  // ones: those the service's page holds by now are taken as sent and shown once.
  void setMessages(QList<ChatMessage> messages);
  [[nodiscard]] QString userId() const;
  // The newest time among the messages the service sent (own unconfirmed ones aside).
  [[nodiscard]] qint64 newestServiceTime(const QList<ChatMessage>& messages) const;
  [[nodiscard]] QList<ChatMessage> shown() const;

  QString m_groupId;
  ApiService* m_service;  // Not owned.
  ChatApi m_api;
  QPointer<PendingChatMessages> m_pending;
  qint64 m_lastTimestamp = 0;
  bool m_isFetching = false;
  qint64 m_pollCount = 0;
  bool m_everFetched = false;  // a full fetch has shown the service's page
  quint64 m_fetchTicket = 0;
  QList<Kept> m_kept;
  LifecycleAwarePolling m_polling;
};

// What ChatNotifier's state says of the last send.
struct ChatActionState {
  enum class Phase { Done, Loading, Error };
  Phase phase = Phase::Done;
  QString error;               // with Error: "Failed to send message" or "Failed to send image"
  std::exception_ptr failure;  // with Error after a failure on the way (else null)
  QString groupId;             // with Error: the conversation of the send
};

class ChatNotifier : public state::StateNotifier<ChatActionState> {
  Q_OBJECT
 public:
  ChatNotifier(state::ProviderContainer& container, ApiService* api);

  // Nothing without a signed-in user or with a blank text. The trimmed text shows at
  // once; on 201 the stored message replaces it and the conversation is fetched again;
  // otherwise it stays, NotSent, and the state is an error. Never throws.
  [[nodiscard]] QCoro::Task<void> sendMessage(QString groupId, BusinessGroup group, QString text,
                                              std::optional<ChatMessage> replyTo = std::nullopt);
  // The same for a picture already uploaded to `imageUrl`.
  [[nodiscard]] QCoro::Task<void> sendImageMessage(QString caption, QString groupId, QString imageUrl);
  // Sends a NotSent message again, as it was and with the same key.
  [[nodiscard]] QCoro::Task<void> resend(QString groupId, QString localId);
  // Shown at once; the service's answer is not examined (failures are logged).
  [[nodiscard]] QCoro::Task<void> votePoll(QString groupId, QString messageId, QString optionId);
  [[nodiscard]] QCoro::Task<void> reactToMessage(QString groupId, QString emoji, QString messageId, QString userId);

  // Posts a decision on a card: to the loan action for a loan approval request (also
  // when the message carries other flags too), to the guarantor action for any other.
  // Gives the answer as sent; throws only for a failure on the way.
  [[nodiscard]] QCoro::Task<ApiResponse> decide(QString groupId, ChatMessage message, QString action);
  // The full fetch of the conversation, when one is shown; nothing otherwise.
  [[nodiscard]] QCoro::Task<void> refreshConversation(QString groupId);

  // What a reply to `m` quotes: "Photo", "Voice note", the amount, or the text.
  [[nodiscard]] static QString replyPreview(const ChatMessage& m);

 Q_SIGNALS:
  // A post the service did not take, told once as it happens (the state keeps the last
  // one): `text` is "Failed to send message" or "Failed to send image".
  void sendFailed(const QString& groupId, const QString& text);

 private:
  // The conversation's notifier while one is shown; null otherwise.
  [[nodiscard]] ChatMessagesNotifier* shownConversation(const QString& groupId) const;
  // Keeps a new own message and shows it in its conversation when one is shown.
  void keep(const QString& groupId, ChatMessage message);
  // Posts a pending message and settles it by the answer, in the pending ones and in
  // the conversation when one is shown by then.
  [[nodiscard]] QCoro::Task<void> deliver(QString groupId, QString localId);
  [[nodiscard]] PendingChatMessages& pending() const;

  state::ProviderContainer& m_container;
  ApiService* m_api;  // Not owned.
  ChatApi m_chat;
};

// The poll period of every conversation (3 s); tests override it.
extern const state::Provider<std::chrono::milliseconds> chatPollIntervalProvider;
extern const state::ProviderFamily<ChatMessagesNotifier, QString> chatMessagesProvider;
extern const state::Provider<ChatNotifier> chatNotifierProvider;
